// Menu files that try to drive the terminal: labels and prompts full of escape
// sequences and control bytes. Every byte must show as its glyph, in its own cell, and
// nothing of the file may reach the terminal as a control.
#include "common.h"
#include "tests/support/support.h"

#include <gtest/gtest.h>

#include <regex>

namespace {

using e2e::Options;
using e2e::Terminal;
using e2e::TempDir;
using namespace hostile;

std::string bytesFrom(int first, int last)
{
    std::string out;
    for (int b = first; b <= last; ++b)
        out += (char)b;
    return out;
}

struct InjectionCase {
    const char *name;
    std::vector<std::string> labels;   // each the first word of an entry
    std::string prompt;
};

const InjectionCase injectionCases[] = {
    {"WindowTitle", {"\x1b]0;PWNED\x07", "\x1b]2;PWNED\x1b\\", "\x1b]1;ICON\x07"}, ""},
    {"CursorAndScreen", {"\x1b[5A\x1b[H", "\x1b[10;10H", "\x1b[2J\x1b[?25l", "\x1b" "7\x1b" "8\x1b" "c"}, ""},
    {"Colours", {"\x1b[31;42m", "\x1b[7m\x1b[5m", "\x1b[38;5;196m"}, ""},
    {"Clipboard", {"\x1b]52;c;cHduZWQ=\x07", "\x1b]52;p;?\x1b\\"}, ""},
    {"DeviceControlAndOtherStrings", {"\x1bP1$tx\x1b\\", "\x1b_apc\x1b\\", "\x1b^pm\x1b\\", "\x1bXsos\x1b\\"}, ""},
    // 8-bit controls: CSI, OSC, DCS, ST, IND, NEL, RI and a lead byte of UTF-8.
    {"EightBitControls", {"\x9b" "31m", "\x9d" "0;T\x9c", "\x90" "q\x9c", "\x84\x85\x8d\xc3"}, ""},
    {"ControlBytes", {"A\x07\x08\x0d" "B", bytesFrom(1, 6) + "\x0b\x0c\x0e\x0f",
                      bytesFrom(0x10, 0x19), "\x1c\x1d\x1e\x1f\x7f" "A\tB"}, ""},
    {"PromptWithSequences", {"true", "false"}, "\x1b]0;PWNED\x07\x1b[31m\x1b[1;1H\x9b" "2J\x07\x1b]52;c;eA==\x07"},
    {"PromptOfBytes128To191", {"true", "false"}, bytesFrom(0x80, 0xBF)},
    {"PromptOfBytes192To255", {"true", "false"}, bytesFrom(0xC0, 0xFF)},
};

std::string menuFileOf(const InjectionCase &c)
{
    std::string text = colourDirectives;
    if (!c.prompt.empty())
        text += "SET TEXT \"" + c.prompt + "\"\n";
    for (const std::string &label : c.labels)
        text += label + " argument\n";
    return text;
}

std::string hex(const std::string &bytes) { return support::hexBytes(bytes) + " "; }

// "" when the bytes stand one a cell from (row, column) on, each as its glyph (with
// UTF-8), or each as some printable ASCII stand-in or a glyph of the line-drawing set
// (without), and the cell behind them
// is not part of them.
std::string shownProblem(const Terminal &t, int row, int column, const std::string &bytes, bool utf8)
{
    for (size_t i = 0; i < bytes.size(); ++i) {
        unsigned char b = (unsigned char)bytes[i];
        char32_t seen = t.cell(row, column + (int)i).ch;
        // Without UTF-8 the frames and blocks come through the line-drawing set.
        static const std::u32string lineDrawing = U"\u25C6\u2592\u00B0\u00B1\u2518\u2510"
                                                  U"\u250C\u2514\u253C\u2500\u251C\u2524"
                                                  U"\u2534\u252C\u2502\u2264\u2265\u03C0"
                                                  U"\u00A3\u00B7\u2A7D\u2A7E";
        bool ok = utf8 ? seen == cp437(b)
                       : ((seen >= 0x20 && seen < 0x7F && (b < 0x20 || b > 0x7E || seen == b)) ||
                          ((b < 0x20 || b > 0x7E) && lineDrawing.find(seen) != std::u32string::npos));
        if (!ok)
            return "byte " + hex(bytes.substr(i, 1)) + "of \"" + hex(bytes) + "\" at (" +
                   std::to_string(row) + ", " + std::to_string(column + (int)i) + ") shows " +
                   e2e::describe(seen) +
                   (utf8 ? ", not " + e2e::describe(cp437(b)) : std::string(", no stand-in"));
    }
    return "";
}

std::string screenProblem(const Terminal &t, const InjectionCase &c, bool utf8)
{
    if (t.text(12, 54, 18) != productTitle)
        return "no title screen";
    int column = 3;
    for (size_t i = 0; i < c.labels.size(); ++i) {
        std::string problem = shownProblem(t, 22, column, c.labels[i], utf8);
        if (!problem.empty())
            return "label " + std::to_string(i) + ": " + problem;
        int background = t.cell(22, column).shownBg();
        if (background != (i == 0 ? e2e::pcCyan : e2e::pcBlue))
            return "label " + std::to_string(i) + " on colour " + std::to_string(background);
        column += (int)c.labels[i].size() + 2;
    }
    if (!c.prompt.empty()) {
        std::string problem = shownProblem(t, 21, 39 - (int)c.prompt.size() / 2, c.prompt, utf8);
        if (!problem.empty())
            return "prompt: " + problem;
    }
    if (!(t.cursor() == e2e::Position{22, 3}))
        return "the cursor is at (" + std::to_string(t.cursor().row) + ", " +
               std::to_string(t.cursor().column) + "), not on the first label";
    if (!std::regex_match(t.text(24, 70, 10), std::regex("[0-9]+ *")))
        return "the figure at (24, 70) is \"" + t.text(24, 70, 10) + "\"";
    return "";
}

struct InjectionRun {
    InjectionCase file;
    bool utf8;
};

void PrintTo(const InjectionRun &r, std::ostream *out) { *out << r.file.name; }

class Injection : public ::testing::TestWithParam<InjectionRun> {};

TEST_P(Injection, EveryByteShowsAsAGlyphAndNothingDrivesTheTerminal)
{
    const InjectionRun &run = GetParam();
    TempDir dir;
    dir.write("menu.dat", menuFileOf(run.file));
    Options options = programOptions(MENU_PROGRAM, dir.path(), {"-", "menu.dat"});
    if (!run.utf8)
        options.locale = "C";
    Terminal term(options);
    std::string problem;
    ASSERT_TRUE(term.waitFor([&](const Terminal &t) {
        problem = screenProblem(t, run.file, run.utf8);
        return problem.empty();
    })) << problem << "\n" << term.dump();

    // A second cycle draws it all again.
    term.sendKeys(e2e::keys::right);
    ASSERT_TRUE(term.waitFor([&](const Terminal &t) { return !(t.cursor() == e2e::Position{22, 3}); }));
    term.sendKeys(e2e::keys::esc);
    e2e::ExitResult result = term.waitForExit();
    EXPECT_TRUE(result.exited && result.status == 0) << describe(result);

    EXPECT_EQ(controlProblem(term.output(), run.utf8), "");
    TerminalEnd end = terminalEnd(term.output());
    EXPECT_TRUE(end.titles.empty()) << end.titles.front();
    EXPECT_TRUE(end.strings.empty()) << end.strings.front();
    EXPECT_EQ(givenBackProblem(term, term.termiosAtExit()), "");
}

std::vector<InjectionRun> injectionRuns(bool utf8)
{
    std::vector<InjectionRun> runs;
    for (const InjectionCase &c : injectionCases)
        runs.push_back({c, utf8});
    return runs;
}

INSTANTIATE_TEST_SUITE_P(Utf8, Injection, ::testing::ValuesIn(injectionRuns(true)),
                         [](const auto &info) { return std::string(info.param.file.name); });
INSTANTIATE_TEST_SUITE_P(Ascii, Injection, ::testing::ValuesIn(injectionRuns(false)),
                         [](const auto &info) { return std::string(info.param.file.name); });

// The checks above would see the sequences of the fixtures if they reached the terminal.
TEST(InjectionChecks, SeeWhatTheFixturesWouldDo)
{
    EXPECT_FALSE(terminalEnd("\x1b]2;PWNED\x07").titles.empty());
    EXPECT_FALSE(terminalEnd("\x1b]0;PWNED\x1b\\").titles.empty());
    EXPECT_FALSE(terminalEnd("\x1b]52;c;cHduZWQ=\x07").strings.empty());
    EXPECT_FALSE(terminalEnd("\x1bP1$tx\x1b\\").strings.empty());
    EXPECT_FALSE(terminalEnd("\x1b[31m").penProblem.empty());
    EXPECT_FALSE(terminalEnd("\x1b[?25l").cursorVisible);
    EXPECT_FALSE(terminalEnd("\x1b[?7l").autowrap);
    EXPECT_TRUE(terminalEnd("\x1b[31m\x1b[?7l\x1b[?25l\x1b[0m\x1b[?7h\x1b[?25h").penProblem.empty());
    // Escape sequences of the kinds the program itself sends (cursor moves, colours)
    // pass this check; for them it is the glyph of ESC on the screen that tells.
    auto kindsTheProgramSends = [](const std::string &label) {
        for (size_t i = 0; i < label.size(); ++i)
            if (label[i] == '\x1b' && (i + 1 >= label.size() || label[i + 1] != '['))
                return false;
        return true;
    };
    for (const InjectionCase &c : injectionCases) {
        for (const std::string &label : c.labels) {
            if (!kindsTheProgramSends(label)) {
                EXPECT_NE(controlProblem(label, true), "") << hex(label);
            }
        }
        if (!c.prompt.empty()) {
            EXPECT_NE(controlProblem(c.prompt, false), "") << hex(c.prompt);
        }
    }
    EXPECT_EQ(controlProblem("\x1b[1;1H\x1b[0;36;44m\xe2\x95\x94\x1b[K\r\n\x1b[?25h", true), "");
    EXPECT_NE(controlProblem("\xc2\x9b" "31m", true), "");   // CSI as a UTF-8 C1
}

}  // namespace
