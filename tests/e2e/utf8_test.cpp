// Menu files in UTF-8 and in code page 437 through a real terminal: what a person sees
// (each character one cell, labels where a person counts them) and the bytes that the
// interpreter is handed when an entry is chosen, recorded by a tiny interpreter.
#include "screens.h"
#include "tests/support/support.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using e2e::Cell;
using e2e::Options;
using e2e::Terminal;
using e2e::TempDir;
namespace keys = e2e::keys;

// Stands in for the interpreter (COMSPEC): keeps its switch and the bytes of the line in
// hex, shows that it ran and waits for Enter.
const char recorder[] =
    "#!/bin/sh\n"
    "printf '%s' \"$1\" > switch.txt\n"
    "printf '%s' \"$2\" | od -An -tx1 -v | tr -d ' \\n' > command.hex\n"
    "printf RECORDED\n"
    "read reply\n";

// As od writes them, run together.
std::string hex(const std::string &bytes) { return support::hexBytes(bytes, ""); }

// Cells a UTF-8 text takes: one a character.
int cells(const std::string &text)
{
    int n = 0;
    for (unsigned char c : text)
        n += (c & 0xC0) != 0x80;
    return n;
}

struct FileCase {
    const char *name;
    std::string file;
    std::string locale;
    std::string prompt;                  // as the screen shows it
    std::vector<std::string> labels;     // as the screen shows them
    int chosen;                          // the entry that Enter runs
    std::string commandBytes;            // what the interpreter must get for it
};

void PrintTo(const FileCase &c, std::ostream *out) { *out << c.name; }

const std::string sampleFile = "SET TEXT \"W\xC3\xA4hlen Sie \xE2\x80\x94 bitte\"\n"
                               "\xC3\x9C" "bersicht ls\n"
                               "b\xC3\xBCro true\n";

const FileCase fileCases[] = {
    // The sample of a user's first file: the dash has no glyph of its own and shows as
    // the nearest, a line.
    {"Sample", sampleFile, "C.UTF-8", "Wählen Sie ─ bitte", {"Übersicht", "büro"}, 0,
     "\xC3\x9C" "bersicht ls"},
    {"EuroWithoutGlyph",
     "SET TEXT \"Preise in \xE2\x82\xAC\"\n\xE2\x82\xAC-Kurs echo 5 \xE2\x82\xAC\n"
     "\xC3\x9C" "bersicht ls\n",
     "C.UTF-8", "Preise in ?", {"?-Kurs", "Übersicht"}, 0, "\xE2\x82\xAC-Kurs echo 5 \xE2\x82\xAC"},
    {"UmlautChosenSecond", sampleFile, "C.UTF-8", "Wählen Sie ─ bitte", {"Übersicht", "büro"},
     1, "b\xC3\xBCro true"},
    // A terminal without UTF-8 gets the ASCII stand-ins (the long dash, a line of the PC's,
    // through the line-drawing set); the command is still the file's.
    {"SampleOnAnAsciiTerminal", sampleFile, "C", "W?hlen Sie \u2500 bitte", {"?bersicht", "b?ro"}, 0,
     "\xC3\x9C" "bersicht ls"},
    // From DOS, in code page 437: shown by its glyphs and run byte for byte, as on the PC.
    {"DosFile", "SET TEXT \"Men\x81\"\r\n\x9A" "bersicht ls\r\n\xC9\xCD\xBB x\r\n", "C.UTF-8",
     "Menü", {"Übersicht", "╔═╗"}, 0, "\x9A" "bersicht ls"},
    // Two commands that would look alike: the file is read as code page 437, so the one
    // chosen runs, with its own bytes.
    {"AlikeOnTheScreen", "echo \xE2\x82\xAC\necho \xC2\xA4\n", "C.UTF-8", "", {"echo", "echo"}, 1,
     "echo \xC2\xA4"},
};

// "" when the prompt and the labels stand where a person counts them, the chosen label
// highlighted over all its cells and the others not.
std::string screenProblem(const Terminal &t, const FileCase &c, int highlighted)
{
    int promptCells = cells(c.prompt);
    int promptColumn = 39 - promptCells / 2;
    if (promptCells > 0 && t.text(21, promptColumn, promptCells) != c.prompt)
        return "prompt shows \"" + t.text(21, promptColumn, promptCells) + "\" from column " +
               std::to_string(promptColumn);
    int column = 3;
    for (size_t i = 0; i < c.labels.size(); ++i) {
        int length = cells(c.labels[i]);
        std::string shown = t.text(22, column, length);
        if (shown != c.labels[i])
            return "label " + std::to_string(i) + " shows \"" + shown + "\" at column " +
                   std::to_string(column);
        bool high = (int)i == highlighted;
        for (int k = column - 1; k <= column + length; ++k) {
            Cell cell = t.cell(22, k);
            bool inside = k >= column && k < column + length;
            bool lit = cell.shownFg() == e2e::pcBlack && cell.shownBg() == e2e::pcLightGray;
            if (lit != (high && inside))
                return "cell (22, " + std::to_string(k) + ") of label " + std::to_string(i) +
                       (lit ? " is" : " is not") + " highlighted";
        }
        column += length + 2;
    }
    return "";
}

class Utf8Menu : public ::testing::TestWithParam<FileCase> {};

TEST_P(Utf8Menu, ShowsAsWrittenAndRunsTheFilesBytes)
{
    const FileCase &c = GetParam();
    TempDir dir;
    dir.write("menu.dat", c.file);
    std::string interpreter = dir.write("recorder", recorder, true);
    Options options;
    options.argv = {MENU_PROGRAM, "menu.dat"};
    options.cwd = dir.path();
    options.locale = c.locale;
    options.env["COMSPEC"] = interpreter;
    Terminal term(options);
    ASSERT_TRUE(waitUntil(term, [&](const Terminal &t) { return screenProblem(t, c, 0); }));
    for (int i = 0; i < c.chosen; ++i)
        term.sendKeys(keys::right);
    ASSERT_TRUE(waitUntil(term, [&](const Terminal &t) { return screenProblem(t, c, c.chosen); }));

    term.sendKeys(keys::enter);
    // The command's output starts where the cursor was left, behind the chosen label.
    ASSERT_TRUE(term.waitFor([](const Terminal &t) {
        for (int r = 0; r < t.rows(); ++r)
            if (t.rowText(r).find("RECORDED") != std::string::npos)
                return true;
        return false;
    })) << term.dump();
    EXPECT_EQ(dir.read("switch.txt"), "-c");
    EXPECT_EQ(dir.read("command.hex"), hex(c.commandBytes));
    term.sendKeys(keys::enter);
    ASSERT_TRUE(waitUntil(term, [&](const Terminal &t) { return screenProblem(t, c, 0); }));
    term.sendKeys(keys::esc);
    e2e::ExitResult result = term.waitForExit();
    ASSERT_TRUE(result.exited) << term.dump();
    EXPECT_EQ(result.status, 0);
}

INSTANTIATE_TEST_SUITE_P(Files, Utf8Menu, ::testing::ValuesIn(fileCases),
                         [](const auto &info) { return std::string(info.param.name); });

// The first letter of a label beyond ASCII, typed on a UTF-8 terminal, finds the label,
// in either case; the ASCII letters as before.
TEST(Utf8Menu, TheFirstLetterBeyondAsciiFindsItsLabel)
{
    FileCase c;
    c.file = "\xC3\x9C" "bersicht\nb\xC3\xBC" "ro\n\xC3\xA4lter\nZeta\n";
    c.locale = "C.UTF-8";
    c.labels = {"\xC3\x9C" "bersicht", "b\xC3\xBC" "ro", "\xC3\xA4lter", "Zeta"};
    TempDir dir;
    dir.write("menu.dat", c.file);
    Options options;
    options.argv = {MENU_PROGRAM, "menu.dat"};
    options.cwd = dir.path();
    options.locale = c.locale;
    Terminal term(options);
    ASSERT_TRUE(waitUntil(term, [&](const Terminal &t) { return screenProblem(t, c, 0); }));
    const struct { const char *typed; int highlighted; } steps[] = {
        {"z", 3}, {"\xC3\xBC", 0}, {"b", 1}, {"\xC3\x84", 2}, {"\xC3\x9C", 0}, {"\xC3\xA4", 2},
    };
    for (const auto &step : steps) {
        term.sendKeys(step.typed);
        ASSERT_TRUE(waitUntil(term, [&](const Terminal &t) {
            return screenProblem(t, c, step.highlighted);
        })) << "typed " << step.typed;
    }
    term.sendKeys(keys::esc);
    e2e::ExitResult result = term.waitForExit();
    ASSERT_TRUE(result.exited) << term.dump();
    EXPECT_EQ(result.status, 0);
}

// A name from the command line in a message on the terminal shows as the user typed it.
TEST(Utf8Message, NameOfAMissingFileShowsAsTyped)
{
    TempDir dir;
    Options options;
    options.argv = {MENU_PROGRAM, "B\xC3\xBCro.dat"};
    options.cwd = dir.path();
    Terminal term(options);
    e2e::ExitResult result = term.waitForExit();
    ASSERT_TRUE(result.exited) << term.dump();
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(term.rowText(0).substr(0, 20), "can't find B\xC3\xBCro.dat") << term.dump();
}

}  // namespace
