// menu through a real terminal emulator: what a person sees and types.
#include "screens.h"

#include <gtest/gtest.h>
#include <vterm_keycodes.h>

#include <signal.h>
#include <unistd.h>
#include <stdlib.h>

#include <cctype>
#include <fstream>
#include <map>
#include <optional>
#include <tuple>
#include <sstream>
#include <regex>

namespace {

using e2e::Cell;
using e2e::Options;
using e2e::Terminal;
using e2e::TempDir;
namespace keys = e2e::keys;

using e2e::colourDirectives;   // the highlight: the foreground's base colour (cyan) on blue
using e2e::productTitle;

const std::string prompt = " Arrows move, Enter runs, Esc leaves ";

struct MenuFile {
    std::string text;
    std::vector<std::string> labels;
    std::string prompt;
};

// A fixture like the sample menu file; its commands are never run.
const MenuFile sample = {colourDirectives + "SET TEXT \"" + prompt + "\"\n"
                         "bash -i\n"
                         "ls -la | more\n"
                         "df -h\n"
                         "date\n"
                         "notice\n"
                         "top\n",
                         {"bash", "ls", "df", "date", "notice", "top"}, prompt};

// Commands that show what they did: output, a file, the interpreter's own view.
const MenuFile commands = {colourDirectives +
                           "touch first.marker\n"
                           "printf OUTPUT-MARK; pwd > ran.txt; read reply\n"
                           "notice\n",
                           {"touch", "printf", "notice"}, ""};

struct Look {
    int normalFg = e2e::pcLightCyan, normalBg = e2e::pcBlue;
    int highFg = e2e::pcBlue, highBg = e2e::pcCyan;
    bool mono = false;   // NO_COLOR: the highlight is told by reverse video alone
};

std::string cellAt(int r, int c)
{
    return "(" + std::to_string(r) + ", " + std::to_string(c) + ")";
}

// The labels of the bar, from column 3 with two columns between them.
std::vector<int> labelColumns(const std::vector<std::string> &labels)
{
    std::vector<int> columns;
    int c = 3;
    for (const auto &label : labels) {
        columns.push_back(c);
        c += (int)label.size() + 2;
    }
    return columns;
}

// "" when the bar shows the labels with `highlighted` (and it alone) in the highlight and
// the cursor on its first character.
std::string barProblem(const Terminal &t, const MenuFile &file, int highlighted,
                       const Look &look = {})
{
    const std::vector<std::string> &labels = file.labels;
    std::vector<int> columns = labelColumns(labels);
    for (size_t i = 0; i < labels.size(); ++i) {
        std::string shown = t.text(22, columns[i], (int)labels[i].size());
        if (shown != labels[i])
            return "label " + std::to_string(i) + " shows \"" + shown + "\" at " +
                   cellAt(22, columns[i]) + ", not \"" + labels[i] + "\"";
        bool high = (int)i == highlighted;
        for (int c = columns[i]; c < columns[i] + (int)labels[i].size(); ++c) {
            Cell cell = t.cell(22, c);
            bool ok = look.mono ? cell.reverse == high
                                : high ? cell.shownFg() == look.highFg && cell.shownBg() == look.highBg
                                       : cell.shownFg() == look.normalFg && cell.shownBg() == look.normalBg;
            if (!ok)
                return "label \"" + labels[i] + "\" at " + cellAt(22, c) + " is " +
                       std::to_string(cell.shownFg()) + " on " + std::to_string(cell.shownBg()) +
                       (cell.reverse ? " (reverse)" : "") + ", expected it " +
                       (high ? "highlighted" : "normal");
        }
    }
    if (!(t.cursor() == e2e::Position{22, columns[(size_t)highlighted]}))
        return "cursor at " + cellAt(t.cursor().row, t.cursor().column) + ", not on label " +
               std::to_string(highlighted);
    return "";
}

// "" when the whole menu screen stands: the title's frame and the product title, the
// menu box and the bar.
std::string menuProblem(const Terminal &t, const MenuFile &file, int highlighted,
                        const Look &look = {})
{
    std::string shown = t.text(12, 54, 18);
    if (shown != productTitle)
        return "row 12, columns 54-71 show \"" + shown + "\"";
    std::string problem = e2e::frameProblem(t, 0, 0, 19, 79, e2e::doubleLine);
    if (!problem.empty())
        return problem;
    // The prompt stands in the middle of the box's top edge.
    int promptLength = (int)file.prompt.size();
    int promptColumn = 39 - promptLength / 2;
    if (t.text(21, promptColumn, promptLength) != file.prompt)
        return "no prompt \"" + file.prompt + "\" from " + cellAt(21, promptColumn);
    problem = e2e::frameProblem(t, 21, 0, 23, 79, e2e::doubleLine, promptColumn,
                                promptColumn + promptLength);
    if (problem.empty())
        problem = barProblem(t, file, highlighted, look);
    return problem;
}

// A screen of blanks in the terminal's default colours, as menu leaves it (the PC's
// light grey on black stays the DOS and Windows builds' end).
std::string blankProblem(const Terminal &t)
{
    for (int r = 0; r < t.rows(); ++r)
        for (int c = 0; c < t.columns(); ++c) {
            Cell cell = t.cell(r, c);
            if (cell.ch != U' ' || cell.bg.kind != e2e::Color::defaultColor ||
                cell.fg.kind != e2e::Color::defaultColor)
                return "cell " + cellAt(r, c) + " is " + e2e::describe(cell.ch) + " " +
                       std::to_string(cell.shownFg()) + " on " + std::to_string(cell.shownBg());
        }
    return "";
}

Options menuOptions(const TempDir &dir, const std::vector<std::string> &args = {"menu.dat"})
{
    return e2e::programOptions(MENU_PROGRAM, dir.path(), args);
}

std::string noticeDirectory()
{
    std::string path = NOTICE_PROGRAM;
    return path.substr(0, path.rfind('/'));
}

// Esc leaves: status 0, a blank light grey on black screen, the cursor home and visible,
// the terminal modes as they were.
void expectCleanEnd(Terminal &term)
{
    term.sendKeys(keys::esc);
    e2e::ExitResult result = term.waitForExit();
    ASSERT_TRUE(result.exited) << term.dump();
    EXPECT_EQ(result.status, 0);
    EXPECT_TRUE(waitUntil(term, blankProblem, 1));
    EXPECT_EQ(term.cursor(), (e2e::Position{0, 0}));
    EXPECT_EQ(e2e::givenBackProblem(term, term.termiosAtExit()), "");
}

TEST(MenuScreen, ShowsTitleBoxBarAndPromptInTheFilesColours)
{
    TempDir dir;
    dir.write("menu.dat", sample.text);
    Terminal term(menuOptions(dir));
    ASSERT_TRUE(waitUntil(term, [](const Terminal &t) { return menuProblem(t, sample, 0); }));

    int promptColumn = 39 - (int)prompt.size() / 2;
    EXPECT_EQ(term.text(21, promptColumn, (int)prompt.size()), prompt) << term.dump();
    EXPECT_EQ(term.cell(21, promptColumn - 1).ch, e2e::doubleLine.horizontal);
    EXPECT_EQ(term.cell(21, promptColumn + (int)prompt.size()).ch, e2e::doubleLine.horizontal);

    // Every cell of the 80 x 25 screen is in the file's colours but the highlighted label.
    for (int r = 0; r < 25; ++r)
        for (int c = 0; c < 80; ++c) {
            if (r == 22 && c >= 3 && c < 7)
                continue;
            Cell cell = term.cell(r, c);
            ASSERT_EQ(cell.shownBg(), e2e::pcBlue) << "cell " << cellAt(r, c) << "\n" << term.dump();
            if (cell.ch != U' ') {
                ASSERT_EQ(cell.shownFg(), e2e::pcLightCyan) << "cell " << cellAt(r, c) << "\n"
                                                              << term.dump();
            }
        }
    // The title's frame and the title itself are drawn, not only their blanks.
    EXPECT_EQ(term.cell(0, 0).shownFg(), e2e::pcLightCyan);
    EXPECT_EQ(term.cell(12, 54).shownFg(), e2e::pcLightCyan);
    EXPECT_EQ(term.scrolledLines(), 0);
    expectCleanEnd(term);
}

struct KeyStep {
    std::string keys;
    int highlighted;   // the label highlighted after the keys
};
struct KeyCase {
    const char *name;
    std::vector<KeyStep> steps;
};

void PrintTo(const KeyCase &c, std::ostream *out) { *out << c.name; }

class MenuKeys : public ::testing::TestWithParam<KeyCase> {};

// Labels: 0 bash, 1 ls, 2 df, 3 date, 4 notice, 5 top. A key that must do nothing is
// followed by one that moves, so that the test knows the first was read.
const KeyCase keyCases[] = {
    {"RightCsi", {{keys::right, 1}, {keys::right, 2}}},
    {"RightSs3", {{keys::appRight, 1}, {keys::appRight, 2}}},
    {"RightWrapsFromTheLast", {{keys::end, 5}, {keys::right, 0}}},
    {"LeftCsiWrapsFromTheFirst", {{keys::left, 5}, {keys::left, 4}}},
    {"LeftSs3", {{keys::appLeft, 5}, {keys::appLeft, 4}}},
    {"TabAndSpaceMoveOn", {{keys::tab, 1}, {keys::space, 2}, {keys::tab, 3}}},
    {"ShiftTabMovesBack", {{keys::shiftTab, 5}, {keys::shiftTab, 4}}},
    {"EndCsi", {{keys::end, 5}}},
    {"EndSs3", {{keys::appEnd, 5}}},
    {"EndConsole", {{keys::consoleEnd, 5}}},
    {"EndRxvt", {{keys::rxvtEnd, 5}}},
    {"HomeCsi", {{keys::right, 1}, {keys::right, 2}, {keys::home, 0}}},
    {"HomeSs3", {{keys::right, 1}, {keys::appHome, 0}}},
    {"HomeConsole", {{keys::right, 1}, {keys::consoleHome, 0}}},
    {"HomeRxvt", {{keys::right, 1}, {keys::rxvtHome, 0}}},
    {"LettersFindTheNextEntry", {{"d", 2}, {"d", 3}, {"D", 2}, {"n", 4}, {"T", 5}, {"b", 0}}},
    {"LetterOfNoEntryStays", {{"x", 0}, {"z", 0}, {keys::right, 1}}},
    {"UpDownAndFunctionKeysDoNothing",
     {{keys::up, 0}, {keys::down, 0}, {keys::appUp, 0}, {keys::f1, 0}, {keys::f5, 0},
      {keys::right, 1}}},
    // No label is passed twice on the way, so only the end state can satisfy the wait.
    {"KeysInOneBurst", {{keys::right + keys::consoleEnd + keys::appLeft + "d" + keys::tab, 3}}},
};

TEST_P(MenuKeys, MoveTheHighlight)
{
    TempDir dir;
    dir.write("menu.dat", sample.text);
    Terminal term(menuOptions(dir));
    ASSERT_TRUE(waitUntil(term, [](const Terminal &t) { return menuProblem(t, sample, 0); }));
    for (const KeyStep &step : GetParam().steps) {
        term.sendKeys(step.keys);
        ASSERT_TRUE(waitUntil(term, [&](const Terminal &t) {
            if (!term.running())
                return std::string("menu ended");
            return barProblem(t, sample, step.highlighted);
        })) << "after the keys " << ::testing::PrintToString(step.keys);
    }
    expectCleanEnd(term);
}

INSTANTIATE_TEST_SUITE_P(Keys, MenuKeys, ::testing::ValuesIn(keyCases),
                         [](const auto &info) { return std::string(info.param.name); });

// Keys as the emulator encodes them in the cursor-key mode that menu chose.
TEST(MenuScreen, KeysAsTheTerminalSendsThem)
{
    TempDir dir;
    dir.write("menu.dat", sample.text);
    Terminal term(menuOptions(dir));
    ASSERT_TRUE(waitUntil(term, [](const Terminal &t) { return menuProblem(t, sample, 0); }));
    const std::pair<int, int> presses[] = {{VTERM_KEY_RIGHT, 1}, {VTERM_KEY_END, 5},
                                           {VTERM_KEY_LEFT, 4},  {VTERM_KEY_HOME, 0},
                                           {VTERM_KEY_TAB, 1}};
    for (const auto &press : presses) {
        const int key = press.first, highlighted = press.second;
        term.pressKey(key);
        ASSERT_TRUE(waitUntil(term, [&](const Terminal &t) {
            return barProblem(t, sample, highlighted); })) << "key " << key;
    }
    term.pressKey(VTERM_KEY_TAB, VTERM_MOD_SHIFT);
    ASSERT_TRUE(waitUntil(term, [](const Terminal &t) { return barProblem(t, sample, 0); }));
    expectCleanEnd(term);
}

TEST(MenuCommands, EnterRunsTheLineAndTheMenuComesBackOnTheFirstEntry)
{
    TempDir dir;
    dir.write("menu.dat", commands.text);
    Terminal term(menuOptions(dir));
    ASSERT_TRUE(waitUntil(term, [](const Terminal &t) { return menuProblem(t, commands, 0); }));
    term.sendKeys(keys::right);
    ASSERT_TRUE(waitUntil(term, [](const Terminal &t) { return barProblem(t, commands, 1); }));
    term.sendKeys(keys::enter);

    // The command starts on a screen cleared in the terminal's default colours (its output
    // and every row it scrolls in look the same), its first output just behind the
    // chosen label: "printf" at column 10 ends before column 16.
    ASSERT_TRUE(waitUntil(term, [](const Terminal &t) -> std::string {
        if (t.text(22, 16, 11) != "OUTPUT-MARK")
            return "no output at (22, 16)";
        for (int r = 0; r < 25; ++r)
            for (int c = 0; c < 80; ++c) {
                Cell cell = t.cell(r, c);
                if (cell.bg.kind != e2e::Color::defaultColor)
                    return "cell " + cellAt(r, c) + " is not in the default background";
                if (!(r == 22 && c >= 16 && c < 27) && cell.ch != U' ')
                    return "cell " + cellAt(r, c) + " is not blank";
            }
        return "";
    }));
    // While the command runs the terminal is the command's: line mode, echo, a cursor,
    // the plain pen, autowrap.
    EXPECT_EQ(e2e::givenBackProblem(term, term.currentTermios()), "");

    term.sendKeys("fine\r");
    ASSERT_TRUE(waitUntil(term, [](const Terminal &t) { return menuProblem(t, commands, 0); }));
    EXPECT_EQ(term.text(22, 16, 11).find("OUTPUT"), std::string::npos);
    char *real = realpath(dir.path().c_str(), nullptr);
    EXPECT_EQ(dir.read("ran.txt"), std::string(real) + "\n");
    free(real);
    expectCleanEnd(term);
}

// The mouse as the terminal reports it: on only while the bar waits, reports taken whole
// (split over two writes, or malformed and dropped), none of their bytes as keys.
TEST(MenuMouse, ClicksAndTheWheelThroughTheTerminal)
{
    const MenuFile file = {colourDirectives + "touch first.marker\n"
                           "printf OUTPUT-MARK; read reply\n"
                           "Mark\n"
                           "3d\n",
                           {"touch", "printf", "Mark", "3d"}, ""};
    TempDir dir;
    dir.write("menu.dat", file.text);
    Terminal term(menuOptions(dir));
    auto bar = [&](int highlighted) {
        return waitUntil(term, [&, highlighted](const Terminal &t) {
            std::string problem = barProblem(t, file, highlighted);
            if (problem.empty() && !e2e::mouseReportingOn(term.output()))
                problem = "mouse reports off while the bar waits";
            return problem;
        });
    };
    ASSERT_TRUE(waitUntil(term, [&](const Terminal &t) { return menuProblem(t, file, 0); }));
    ASSERT_TRUE(bar(0));
    EXPECT_TRUE(term.output().find("\x1b[?1006h") != std::string::npos ||
                term.output().find("\x1b[?1006;1000h") != std::string::npos)
        << "the SGR form asked for";

    // Malformed: no key comes of it (its '3' or 'M' would move to "3d" or "Mark").
    term.sendKeys("\x1b[<0;;23M\x1b[<0;5;0M\x1b[<0;5M");
    term.sendKeys(keys::right);
    ASSERT_TRUE(bar(1));
    // A press on "Mark" split over two writes; the release comes later.
    term.sendKeys("\x1b[<0;20;2");
    term.sendKeys("3M");
    ASSERT_TRUE(bar(2));
    term.sendKeys("\x1b[<0;20;23m");
    // The wheel: towards the user is Right, away Left; then a press off the bar.
    term.sendKeys("\x1b[<65;20;23M");
    ASSERT_TRUE(bar(3));
    term.sendKeys("\x1b[<64;20;23M\x1b[<64;20;23M");
    ASSERT_TRUE(bar(1));
    term.sendKeys("\x1b[<0;40;10M\x1b[<0;40;10m\x1b[<2;12;23M\x1b[<2;12;23m");
    term.sendKeys(keys::left);
    ASSERT_TRUE(bar(0)) << "a press off the bar or of the right button moved nothing";
    // Two presses on "printf": the first highlights, the second runs it.
    term.sendKeys("\x1b[<0;12;23M\x1b[<0;12;23m");
    ASSERT_TRUE(bar(1));
    term.sendKeys("\x1b[<0;12;23M\x1b[<0;12;23m");
    ASSERT_TRUE(term.waitFor([](const Terminal &t) { return t.text(22, 16, 11) == "OUTPUT-MARK"; }))
        << term.dump();
    EXPECT_FALSE(e2e::mouseReportingOn(term.output())) << "the command gets a terminal without";
    EXPECT_EQ(e2e::givenBackProblem(term, term.currentTermios()), "");
    term.sendKeys("fine\r");
    ASSERT_TRUE(waitUntil(term, [&](const Terminal &t) { return menuProblem(t, file, 0); }));
    ASSERT_TRUE(bar(0));
    expectCleanEnd(term);
    EXPECT_FALSE(e2e::mouseReportingOn(term.output())) << "left on at the end";
    EXPECT_FALSE(dir.exists("first.marker"));
}

TEST(MenuMouse, OffOnEveryWayOutAndLeftAloneWithMenuMouse0)
{
    TempDir dir;
    dir.write("menu.dat", commands.text);
    {
        // A signal's way out.
        Terminal term(menuOptions(dir));
        ASSERT_TRUE(waitUntil(term, [](const Terminal &t) { return menuProblem(t, commands, 0); }));
        ASSERT_TRUE(term.waitFor([&](const Terminal &) { return e2e::mouseReportingOn(term.output()); }));
        kill(term.pid(), SIGTERM);
        e2e::ExitResult result = term.waitForExit();
        EXPECT_TRUE(result.signaled) << term.dump();
        EXPECT_FALSE(e2e::mouseReportingOn(term.output()));
    }
    {
        Options options = menuOptions(dir);
        options.env["MENU_MOUSE"] = "0";
        Terminal term(options);
        ASSERT_TRUE(waitUntil(term, [](const Terminal &t) { return menuProblem(t, commands, 0); }));
        term.sendKeys(keys::right);
        ASSERT_TRUE(waitUntil(term, [](const Terminal &t) { return barProblem(t, commands, 1); }));
        expectCleanEnd(term);
        EXPECT_EQ(term.output().find("\x1b[?1000"), std::string::npos);
    }
}

TEST(MenuCommands, CtrlCDuringACommandEndsTheCommandNotTheMenu)
{
    TempDir dir;
    dir.write("menu.dat", commands.text);
    Terminal term(menuOptions(dir));
    ASSERT_TRUE(waitUntil(term, [](const Terminal &t) { return menuProblem(t, commands, 0); }));
    term.sendKeys(keys::right + keys::enter);
    ASSERT_TRUE(term.waitFor([](const Terminal &t) { return t.text(22, 16, 11) == "OUTPUT-MARK"; }))
        << term.dump();
    term.sendKeys(keys::ctrlC);
    ASSERT_TRUE(waitUntil(term, [&](const Terminal &t) {
        return term.running() ? menuProblem(t, commands, 0) : "menu ended";
    }));
    expectCleanEnd(term);
}

TEST(MenuCommands, NoticeRunFromTheMenuTakesAKeyAndTheMenuComesBack)
{
    TempDir dir;
    dir.write("menu.dat", commands.text);
    Options options = menuOptions(dir);
    options.env["PATH"] = noticeDirectory() + ":/usr/bin:/bin";
    Terminal term(options);
    ASSERT_TRUE(waitUntil(term, [](const Terminal &t) { return menuProblem(t, commands, 0); }));
    term.sendKeys(keys::end);
    ASSERT_TRUE(waitUntil(term, [](const Terminal &t) { return barProblem(t, commands, 2); }));
    term.sendKeys(keys::enter);
    ASSERT_TRUE(term.waitFor([](const Terminal &t) {
        return t.text(23, 0, 29) == "Strike a key when ready . . ." &&
               t.cursor() == e2e::Position{23, 29};
    })) << term.dump();
    term.sendKeys("q");
    ASSERT_TRUE(waitUntil(term, [](const Terminal &t) { return menuProblem(t, commands, 0); }));
    expectCleanEnd(term);
}

// The interpreter: COMSPEC when set, else /bin/sh; one that cannot start is fatal.
struct InterpreterCase {
    const char *name;
    std::optional<std::string> comspec;
    bool runs;
};

void PrintTo(const InterpreterCase &c, std::ostream *out) { *out << c.name; }

class MenuInterpreter : public ::testing::TestWithParam<InterpreterCase> {};

const InterpreterCase interpreterCases[] = {
    {"ComspecUnsetFallsBackToBinSh", std::nullopt, true},
    {"ComspecNamesTheShell", std::string("/bin/sh"), true},
    {"ComspecThatDoesNotExist", std::string("/nonexistent"), false},
    {"ComspecEmpty", std::string(""), false},
};

TEST_P(MenuInterpreter, RunsTheChosenLine)
{
    TempDir dir;
    dir.write("menu.dat", commands.text);
    Options options = menuOptions(dir);
    options.env["COMSPEC"] = GetParam().comspec;
    Terminal term(options);
    ASSERT_TRUE(waitUntil(term, [](const Terminal &t) { return menuProblem(t, commands, 0); }));
    term.sendKeys(keys::right);
    ASSERT_TRUE(waitUntil(term, [](const Terminal &t) { return barProblem(t, commands, 1); }));
    term.sendKeys(keys::enter);
    if (GetParam().runs) {
        ASSERT_TRUE(term.waitFor([](const Terminal &t) { return t.text(22, 16, 11) == "OUTPUT-MARK"; }))
            << term.dump();
        term.sendKeys(keys::enter);
        ASSERT_TRUE(waitUntil(term, [](const Terminal &t) { return menuProblem(t, commands, 0); }));
        EXPECT_TRUE(dir.exists("ran.txt"));
        expectCleanEnd(term);
        return;
    }
    e2e::ExitResult result = term.waitForExit();
    ASSERT_TRUE(result.exited) << term.dump();
    EXPECT_EQ(result.status, 1);
    EXPECT_FALSE(dir.exists("ran.txt"));
    // The message goes out at the cursor, behind the chosen label.
    EXPECT_EQ(term.text(22, 16, 22), "can't find COMMAND.COM") << term.dump();
    EXPECT_EQ(e2e::givenBackProblem(term, term.termiosAtExit()), "");
}

INSTANTIATE_TEST_SUITE_P(Interpreter, MenuInterpreter, ::testing::ValuesIn(interpreterCases),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(MenuSwitch, FigureShowsAtRow24Column70)
{
    TempDir dir;
    dir.write("menu.dat", sample.text);
    Terminal term(menuOptions(dir, {"-", "menu.dat"}));
    ASSERT_TRUE(waitUntil(term, [](const Terminal &t) -> std::string {
        if (!std::isdigit((unsigned char)t.text(24, 70, 1)[0]))
            return "no figure at (24, 70)";
        return menuProblem(t, sample, 0);
    }));
    std::string row = term.text(24, 70, 10);
    EXPECT_TRUE(std::regex_match(row, std::regex("[0-9]{3,5} *"))) << row;
    long figure = std::stol(row);
    EXPECT_GT(figure, 256);
    EXPECT_LT(figure, 12288);
    EXPECT_EQ(term.cell(24, 70).shownBg(), e2e::pcBlue);
    EXPECT_EQ(term.text(24, 0, 70), std::string(70, ' '));
    expectCleanEnd(term);
}

TEST(MenuSwitch, FigureGoesToRedirectedOutput)
{
    TempDir dir;
    dir.write("menu.dat", sample.text);
    Options options = menuOptions(dir, {"-free", "menu.dat"});
    options.stdoutPath = dir.file("out.txt");
    Terminal term(options);
    ASSERT_TRUE(waitUntil(term, [](const Terminal &t) { return menuProblem(t, sample, 0); }));
    EXPECT_EQ(term.rowText(24), std::string(80, ' '));
    expectCleanEnd(term);
    std::string out = dir.read("out.txt");
    EXPECT_TRUE(std::regex_match(out, std::regex("[0-9]{3,5}"))) << "\"" << out << "\"";
}

TEST(MenuFile, FoundAlongPath)
{
    TempDir dir;
    dir.write("lib/vt7100.dat", sample.text);
    dir.write("cwd/.keep", "");
    Options options = menuOptions(dir, {});
    options.cwd = dir.file("cwd");
    options.env["PATH"] = "/nonexistent::" + dir.file("lib") + ":/usr/bin:/bin";
    Terminal term(options);
    ASSERT_TRUE(waitUntil(term, [](const Terminal &t) { return menuProblem(t, sample, 0); }));
    expectCleanEnd(term);
}

struct FatalCase {
    const char *name;
    std::vector<std::string> args;
    const char *message;
};

void PrintTo(const FatalCase &c, std::ostream *out) { *out << c.name; }

class MenuFatal : public ::testing::TestWithParam<FatalCase> {};

const FatalCase fatalCases[] = {
    {"MissingFile", {"nothere.dat"}, "can't find nothere.dat"},
    {"MissingDefaultFile", {}, "can't find vt7100.dat"},
    {"MissingFileAfterTheSwitch", {"-", "nothere.dat"}, "can't find nothere.dat"},
    {"DirectoryOfThatName", {"adir"}, "no commands defined\n"},
    {"FileWithDirectivesOnly", {"directives.dat"}, "no commands defined\n"},
};

TEST_P(MenuFatal, EndsWithTheMessageAndStatus1)
{
    TempDir dir;
    dir.write("adir/.keep", "");
    dir.write("directives.dat", colourDirectives);
    Options options = menuOptions(dir, GetParam().args);
    options.env["PATH"] = "/usr/bin:/bin";
    options.stderrPath = dir.file("err.txt");
    Terminal term(options);
    e2e::ExitResult result = term.waitForExit();
    ASSERT_TRUE(result.exited) << term.dump();
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(dir.read("err.txt"), GetParam().message);
    EXPECT_EQ(e2e::givenBackProblem(term, term.termiosAtExit()), "");
}

INSTANTIATE_TEST_SUITE_P(Fatal, MenuFatal, ::testing::ValuesIn(fatalCases),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(MenuTerminalSize, Rows80x24ShowWhatFitsAndNothingScrolls)
{
    TempDir dir;
    dir.write("menu.dat", sample.text);
    Options options = menuOptions(dir, {"-", "menu.dat"});   // the figure is on row 24
    options.rows = 24;
    Terminal term(options);
    ASSERT_TRUE(waitUntil(term, [](const Terminal &t) { return menuProblem(t, sample, 0); }));
    EXPECT_EQ(term.scrolledLines(), 0) << term.dump();
    EXPECT_EQ(term.cell(23, 79).ch, e2e::doubleLine.bottomRight);
    term.sendKeys(keys::right);
    ASSERT_TRUE(waitUntil(term, [](const Terminal &t) { return menuProblem(t, sample, 1); }));
    EXPECT_EQ(term.scrolledLines(), 0) << term.dump();
    expectCleanEnd(term);
    EXPECT_EQ(term.scrolledLines(), 0);
}

std::string outsideProblem(const Terminal &t, int colour)
{
    for (int r = 0; r < t.rows(); ++r)
        for (int c = 0; c < t.columns(); ++c) {
            if (r < 25 && c < 80)
                continue;
            Cell cell = t.cell(r, c);
            if (cell.ch != U' ' || cell.shownBg() != colour)
                return "outside cell " + cellAt(r, c) + " is " + e2e::describe(cell.ch) +
                       " on " + std::to_string(cell.shownBg()) + ", not a blank on " +
                       std::to_string(colour);
        }
    return "";
}

TEST(MenuTerminalSize, LargerWindowShowsTheBorderColourOutside)
{
    TempDir dir;
    dir.write("menu.dat", sample.text);
    Options options = menuOptions(dir);
    options.rows = 30;
    options.columns = 100;
    Terminal term(options);
    ASSERT_TRUE(waitUntil(term, [](const Terminal &t) {
        std::string problem = menuProblem(t, sample, 0);
        return problem.empty() ? outsideProblem(t, e2e::pcBlue) : problem;
    }));
    expectCleanEnd(term);
    EXPECT_TRUE(waitUntil(term, [](const Terminal &t) { return outsideProblem(t, e2e::pcBlack); }, 1));
}

// Each resize must bring every cell back from the screen model: the scribble marks the
// emulator's cells behind menu's back, so cells that were merely left over show it.
TEST(MenuTerminalSize, ResizeWhileWaitingForAKeyRepaintsEveryCell)
{
    TempDir dir;
    dir.write("menu.dat", sample.text);
    Options options = menuOptions(dir, {"-", "menu.dat"});
    options.rows = 30;
    options.columns = 100;
    Terminal term(options);
    ASSERT_TRUE(waitUntil(term, [](const Terminal &t) {
        std::string problem = menuProblem(t, sample, 0);
        return problem.empty() ? outsideProblem(t, e2e::pcBlue) : problem;
    }));
    e2e::ScreenImage whole = term.image();
    const std::pair<int, int> sizes[] = {{25, 80}, {24, 80}, {30, 100}, {26, 81}};
    for (auto [rows, columns] : sizes) {
        term.scribble('#');
        term.resize(rows, columns);
        e2e::ScreenImage want = whole.crop(rows, columns);
        ASSERT_TRUE(waitUntil(term, [&](const Terminal &t) {
            std::string difference;
            return t.image().sameAs(want, &difference) ? "" : difference;
        })) << "after the resize to " << rows << " x " << columns;
        EXPECT_EQ(term.scrolledLines(), 0);
    }
    // And the menu still answers.
    term.sendKeys(keys::right);
    ASSERT_TRUE(waitUntil(term, [](const Terminal &t) { return menuProblem(t, sample, 1); }));
    expectCleanEnd(term);
}

// The character set, by one rule in both builds (the development build on the system's
// C library, the release build on musl): UTF-8 when the first of LC_ALL, LC_CTYPE and LANG
// that is set and not empty names UTF-8, installed here or not; else frames and blocks
// through the terminal's line-drawing set, or ASCII stand-ins where it has none.
struct CharsetCase {
    const char *name;
    std::map<std::string, std::optional<std::string>> env;
    std::string term;
    char32_t topLeft, horizontal;   // of the title's double frame, as the terminal shows it
};

void PrintTo(const CharsetCase &c, std::ostream *out) { *out << c.name; }

const std::optional<std::string> unset;

const CharsetCase charsetCases[] = {
    {"Utf8Lang", {{"LC_ALL", unset}, {"LANG", "C.UTF-8"}}, "xterm-256color", U'\u2554', U'\u2550'},
    // The client's locale over ssh, not installed on this host.
    {"Utf8NotInstalled", {{"LC_ALL", unset}, {"LANG", unset}, {"LC_CTYPE", "xx_YY.utf8"}},
     "xterm-256color", U'\u2554', U'\u2550'},
    {"LcAllBeforeLang", {{"LC_ALL", "C"}, {"LANG", "en_US.UTF-8"}}, "xterm-256color",
     U'\u250C', U'\u2500'},
    {"EmptyLcAllSkipped", {{"LC_ALL", ""}, {"LC_CTYPE", ""}, {"LANG", "de_DE.UTF-8@euro"}},
     "xterm-256color", U'\u2554', U'\u2550'},
    {"NoLocaleAtAll", {{"LC_ALL", unset}, {"LANG", unset}}, "xterm-256color", U'\u250C', U'\u2500'},
    {"Latin1", {{"LC_ALL", unset}, {"LANG", "de_DE.ISO-8859-1"}}, "screen", U'\u250C', U'\u2500'},
    // A PC console's ANSI that the host has no entry for: the family's ASCII stand-ins.
    {"NoLineDrawingSet", {{"LC_ALL", "C"}}, "pcansi-nosuch", U'+', U'='},
    // TERM=linux where the console's keyboard mode cannot be asked (a pty): the console is
    // asked by the cursor, and the emulator's answer is a UTF-8 terminal's. The other
    // answers: MenuConsoleQuestion.
    {"LinuxConsoleAsked", {{"LC_ALL", "C"}}, "linux", U'\u2554', U'\u2550'},
};

class MenuCharset
    : public ::testing::TestWithParam<std::tuple<const char *, CharsetCase>> {};

TEST_P(MenuCharset, OneRuleInEveryBuild)
{
    const char *program = std::get<0>(GetParam());
    const CharsetCase &c = std::get<1>(GetParam());
    if (access(program, X_OK) != 0)
        GTEST_SKIP() << program << " is not built (make release)";
    TempDir dir;
    dir.write("menu.dat", sample.text);
    Options options = e2e::programOptions(program, dir.path(), {"menu.dat"});
    options.term = c.term;
    for (auto &[name, value] : c.env)
        options.env[name] = value;
    Terminal term(options);
    ASSERT_TRUE(waitUntil(term, [](const Terminal &t) -> std::string {
        if (t.text(12, 54, 18) != productTitle)
            return "no title";
        if (t.cell(23, 79).ch == U' ')
            return "no box";
        return barProblem(t, sample, 0);
    }));
    bool utf8 = c.topLeft == U'\u2554';
    // Only the Linux console is asked, and only where the locale does not say.
    if (c.term != "linux") {
        EXPECT_EQ(term.output().find("\x1b[6n"), std::string::npos);
    }
    if (!utf8) {
        for (char byte : term.output())
            ASSERT_LT((unsigned char)byte, 0x80) << "a byte above ASCII in the output";
    }
    EXPECT_EQ(term.cell(0, 0).ch, c.topLeft) << e2e::describe(term.cell(0, 0).ch);
    EXPECT_EQ(term.cell(0, 1).ch, c.horizontal) << e2e::describe(term.cell(0, 1).ch);
    // One glyph for each part of the frame, the same in both frames.
    e2e::FrameGlyphs seen = {term.cell(0, 0).ch,  term.cell(0, 79).ch, term.cell(19, 0).ch,
                             term.cell(19, 79).ch, term.cell(1, 0).ch, term.cell(0, 1).ch};
    EXPECT_EQ(e2e::frameProblem(term, 0, 0, 19, 79, seen), "");
    int promptColumn = 39 - (int)prompt.size() / 2;
    EXPECT_EQ(e2e::frameProblem(term, 21, 0, 23, 79, seen, promptColumn,
                                promptColumn + (int)prompt.size()), "");
    expectCleanEnd(term);
}

INSTANTIATE_TEST_SUITE_P(Builds, MenuCharset,
                         ::testing::Combine(::testing::Values(MENU_PROGRAM, RELEASE_MENU_PROGRAM),
                                            ::testing::ValuesIn(charsetCases)),
                         [](const auto &info) {
                             return std::string(std::string(std::get<0>(info.param)) ==
                                                        MENU_PROGRAM ? "Dev" : "Release") +
                                    std::get<1>(info.param).name;
                         });

// The Linux console where its keyboard mode cannot be asked (over ssh, a pty) and the
// locale names no UTF-8: a two-byte character at column 20, then the cursor position asked.
// The test answers as a console in Unicode mode would (the cursor one column on), as one
// in 8-bit mode (two columns), or not at all; keys typed before the answer count.
struct ConsoleAnswerCase {
    const char *name;
    std::string typedBefore;   // reaches the program before the answer
    std::string answer;        // "": none comes
    bool utf8;                 // the PC's glyphs, else the line-drawing set
    int highlighted;
};

void PrintTo(const ConsoleAnswerCase &c, std::ostream *out) { *out << c.name; }

const ConsoleAnswerCase consoleAnswerCases[] = {
    {"Unicode", "", "\x1b[7;21R", true, 0},
    {"EightBit", "", "\x1b[7;22R", false, 0},
    {"NoAnswer", "", "", false, 0},
    // An arrow key begins as the answer does (ESC [); a letter that names no entry between.
    {"KeysBeforeTheAnswer", keys::right + "x" + keys::right, "\x1b[1;21R", true, 2},
    {"KeysAndNoAnswer", keys::right, "", false, 1},
};

class MenuConsoleQuestion
    : public ::testing::TestWithParam<std::tuple<const char *, ConsoleAnswerCase>> {};

TEST_P(MenuConsoleQuestion, TheAnswerChoosesTheGlyphs)
{
    const char *program = std::get<0>(GetParam());
    const ConsoleAnswerCase &c = std::get<1>(GetParam());
    if (access(program, X_OK) != 0)
        GTEST_SKIP() << program << " is not built (make release)";
    TempDir dir;
    dir.write("menu.dat", sample.text);
    Options options = e2e::programOptions(program, dir.path(), {"menu.dat"});
    options.term = "linux";
    options.locale = "C";
    options.emulatorAnswers = false;
    Terminal term(options);
    const std::string question = "\x1b[20G\xC3\xA9\x1b[6n";
    ASSERT_TRUE(term.waitFor([&](const Terminal &t) {
        return t.output().find(question) != std::string::npos; })) << term.dump();
    // Asked once, before anything of the screen.
    EXPECT_EQ(term.output().find(question), 0u) << "before the question: " << term.output();
    if (!c.answer.empty()) {
        EXPECT_NE(term.text(12, 54, 18), productTitle) << "drawn before the answer";
    }
    term.sendKeys(c.typedBefore + c.answer);
    ASSERT_TRUE(waitUntil(term, [&](const Terminal &t) -> std::string {
        if (t.text(12, 54, 18) != productTitle)
            return "no title";
        if (t.cell(23, 79).ch == U' ')
            return "no box";
        return barProblem(t, sample, c.highlighted);
    }));
    // What was written is erased at once, over the cells it took, before the screen.
    // (By the linux entry's hpa, ech and cr.)
    std::string erase = c.utf8 ? "\x1b[20G\x1b[1X\r" : "\x1b[20G\x1b[2X\r";
    EXPECT_EQ(term.output().find(question + erase), 0u);
    EXPECT_EQ(term.output().find("\x1b[6n", question.size()), std::string::npos);
    if (!c.utf8) {
        for (size_t i = question.size(); i < term.output().size(); ++i)
            ASSERT_LT((unsigned char)term.output()[i], 0x80) << "a byte above ASCII at " << i;
    }
    char32_t topLeft = c.utf8 ? U'\u2554' : U'\u250C';
    char32_t horizontal = c.utf8 ? U'\u2550' : U'\u2500';
    e2e::FrameGlyphs seen = {topLeft, c.utf8 ? U'\u2557' : U'\u2510',
                             c.utf8 ? U'\u255A' : U'\u2514', c.utf8 ? U'\u255D' : U'\u2518',
                             c.utf8 ? U'\u2551' : U'\u2502', horizontal};
    EXPECT_EQ(e2e::frameProblem(term, 0, 0, 19, 79, seen), "");
    // The answer is not taken for keys: the menu still answers the next one as it should.
    term.sendKeys(keys::right);
    ASSERT_TRUE(waitUntil(term, [&](const Terminal &t) {
        return barProblem(t, sample, (c.highlighted + 1) % (int)sample.labels.size()); }));
    expectCleanEnd(term);
}

INSTANTIATE_TEST_SUITE_P(Builds, MenuConsoleQuestion,
                         ::testing::Combine(::testing::Values(MENU_PROGRAM, RELEASE_MENU_PROGRAM),
                                            ::testing::ValuesIn(consoleAnswerCases)),
                         [](const auto &info) {
                             return std::string(std::string(std::get<0>(info.param)) ==
                                                        MENU_PROGRAM ? "Dev" : "Release") +
                                    std::get<1>(info.param).name;
                         });

TEST(MenuNoColor, MonochromeWithTheHighlightInReverseVideo)
{
    TempDir dir;
    dir.write("menu.dat", sample.text);
    Options options = menuOptions(dir);
    options.env["NO_COLOR"] = "1";
    Terminal term(options);
    Look mono;
    mono.mono = true;
    ASSERT_TRUE(waitUntil(term, [&](const Terminal &t) { return menuProblem(t, sample, 0, mono); }));
    term.sendKeys(keys::right);
    ASSERT_TRUE(waitUntil(term, [&](const Terminal &t) { return barProblem(t, sample, 1, mono); }));
    expectCleanEnd(term);
    for (const auto &sgr : e2e::sgrSequences(term.output()))
        for (const std::string &p : sgr) {
            int n = std::atoi(p.c_str());
            bool colour = (n >= 30 && n <= 38) || (n >= 40 && n <= 48) || (n >= 90 && n <= 97) ||
                          (n >= 100 && n <= 107);
            ASSERT_FALSE(colour) << "colour SGR parameter " << p;
        }
}

// With the pace set the title builds up in view: some moment shows the frame with the
// picture unfinished, a later one the whole screen. Nothing here depends on how long.
TEST(MenuPacing, TheTitleBuildsUpInView)
{
    TempDir dir;
    dir.write("menu.dat", sample.text);
    Options options = menuOptions(dir);
    options.env["MENU_PACE"] = "200";   // cells a second: the picture in some seconds
    Terminal term(options);
    ASSERT_TRUE(waitUntil(term, [](const Terminal &t) -> std::string {
        if (!e2e::frameProblem(t, 0, 0, 19, 79, e2e::doubleLine).empty())
            return "no title frame yet";
        if (t.text(12, 54, 18) == productTitle)
            return "the title is already complete";
        return "";
    }));
    ASSERT_TRUE(waitUntil(term, [](const Terminal &t) { return menuProblem(t, sample, 0); }));
    expectCleanEnd(term);
}

// A resize in the middle of the reveal: the picture goes on and ends complete, and what
// the terminal then shows is cell for cell what a repaint from the screen model gives.
TEST(MenuTerminalSize, ResizeDuringTheTitleScreenLosesNoCell)
{
    TempDir dir;
    dir.write("menu.dat", sample.text);
    Options options = menuOptions(dir);
    options.env["MENU_PACE"] = "200";
    Terminal term(options);
    ASSERT_TRUE(waitUntil(term, [](const Terminal &t) -> std::string {
        if (!e2e::frameProblem(t, 0, 0, 19, 79, e2e::doubleLine).empty())
            return "no title frame yet";
        if (t.text(12, 54, 18) == productTitle)
            return "the title is already complete";
        return "";
    }));
    term.resize(30, 100);
    ASSERT_TRUE(waitUntil(term, [](const Terminal &t) {
        std::string problem = menuProblem(t, sample, 0);
        return problem.empty() ? outsideProblem(t, e2e::pcBlue) : problem;
    }));
    e2e::ScreenImage drawn = term.image();
    term.scribble('#');
    term.resize(30, 101);
    ASSERT_TRUE(waitUntil(term, [&](const Terminal &t) {
        std::string difference;
        return t.image().crop(30, 100).sameAs(drawn, &difference) ? "" : difference;
    }));
    EXPECT_EQ(term.scrolledLines(), 0);
    expectCleanEnd(term);
}

// The Linux console has no SGR 90-97: the bright foreground comes by bold, and a
// person still sees light cyan.
TEST(MenuTerminalKinds, BrightForegroundByBoldWhereTheTerminalLacksIt)
{
    TempDir dir;
    dir.write("menu.dat", sample.text);
    Options options = menuOptions(dir);
    options.term = "linux";
    Terminal term(options);
    ASSERT_TRUE(waitUntil(term, [](const Terminal &t) { return menuProblem(t, sample, 0); }));
    EXPECT_TRUE(term.cell(0, 0).bold);
    EXPECT_FALSE(term.cell(22, 3).bold);   // blue on cyan: nothing bright
    expectCleanEnd(term);
    for (const auto &sgr : e2e::sgrSequences(term.output()))
        for (const std::string &p : sgr) {
            int n = std::atoi(p.c_str());
            ASSERT_FALSE((n >= 90 && n <= 97) || (n >= 100 && n <= 107)) << "SGR " << p;
        }
}

// Keys typed before the menu is drawn are kept for it, not flushed.
TEST(MenuScreen, KeysTypedAheadAreKept)
{
    TempDir dir;
    dir.write("menu.dat", sample.text);
    Options options = menuOptions(dir);
    options.typeAhead = keys::right + keys::right + keys::appRight;
    Terminal term(options);
    ASSERT_TRUE(waitUntil(term, [](const Terminal &t) { return menuProblem(t, sample, 3); }));
    expectCleanEnd(term);
}

// The sample menu file of the package: its labels and prompt as its lines give them.
TEST(MenuScreen, TheBundledSampleFileShows)
{
    std::ifstream in(SAMPLE_MENU_FILE);
    ASSERT_TRUE(in) << SAMPLE_MENU_FILE;
    MenuFile bundled;
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty())
            continue;
        if (line.rfind("SET ", 0) == 0) {
            size_t open = line.find('"');
            if (line.find(" TEXT ") != std::string::npos && open != std::string::npos)
                bundled.prompt = line.substr(open + 1, line.rfind('"') - open - 1);
            continue;
        }
        bundled.labels.push_back(line.substr(0, line.find(' ')));
    }
    std::ostringstream text;
    text << std::ifstream(SAMPLE_MENU_FILE).rdbuf();
    TempDir dir;
    dir.write("vt7100.dat", text.str());
    Terminal term(menuOptions(dir, {}));
    ASSERT_TRUE(waitUntil(term, [&](const Terminal &t) { return menuProblem(t, bundled, 0); }));
    EXPECT_EQ(term.cell(22, 3).shownBg(), e2e::pcCyan);
    expectCleanEnd(term);
}

}  // namespace

namespace {

// The PC's underline cursor while menu holds the terminal (a block would hide the
// highlighted label's first letter), and the terminal's own shape back at every
// hand-back: a command, the end by Esc, a fatal message, SIGTERM. (A stop is the
// signal tests', which look at the terminal while the job is stopped.)
enum class HandBack { command, esc, fatal, sigterm };
struct HandBackCase {
    const char *name;
    HandBack how;
    std::string term;
    bool shapes;     // the terminal takes DECSCUSR
};

void PrintTo(const HandBackCase &c, std::ostream *out) { *out << c.name; }

const HandBackCase handBackCases[] = {
    {"Command", HandBack::command, "xterm-256color", true},
    {"Esc", HandBack::esc, "xterm-256color", true},
    {"FatalMessage", HandBack::fatal, "xterm-256color", true},
    {"Sigterm", HandBack::sigterm, "xterm-256color", true},
    // The Linux console's cursor is its own underline already, and older consoles print
    // what they do not know: left alone.
    {"EscOnTheLinuxConsole", HandBack::esc, "linux", false},
};

class MenuCursor : public ::testing::TestWithParam<HandBackCase> {};

TEST_P(MenuCursor, UnderlineWhileShownTheTerminalsOwnAtEveryHandBack)
{
    const HandBackCase &c = GetParam();
    TempDir dir;
    dir.write("menu.dat", commands.text);
    Options options = menuOptions(dir);
    options.term = c.term;
    if (c.how == HandBack::fatal)
        options.env["COMSPEC"] = dir.file("no-such-interpreter");
    Terminal term(options);
    ASSERT_TRUE(waitUntil(term, [](const Terminal &t) { return menuProblem(t, commands, 0); }));
    EXPECT_EQ(e2e::lastCursorShape(term.output()), c.shapes ? "4" : "");
    switch (c.how) {
    case HandBack::command:
        term.sendKeys(keys::right + keys::enter);
        ASSERT_TRUE(term.waitFor([](const Terminal &t) { return t.text(22, 16, 11) == "OUTPUT-MARK"; }))
            << term.dump();
        EXPECT_EQ(e2e::lastCursorShape(term.output()), "0");
        term.sendKeys(keys::enter);
        ASSERT_TRUE(waitUntil(term, [](const Terminal &t) { return menuProblem(t, commands, 0); }));
        EXPECT_EQ(e2e::lastCursorShape(term.output()), "4");
        expectCleanEnd(term);
        break;
    case HandBack::esc:
        expectCleanEnd(term);
        EXPECT_EQ(e2e::lastCursorShape(term.output()), c.shapes ? "0" : "");
        break;
    case HandBack::fatal:
    case HandBack::sigterm: {
        if (c.how == HandBack::fatal)
            term.sendKeys(keys::enter);
        else
            kill(term.pid(), SIGTERM);
        e2e::ExitResult result = term.waitForExit();
        EXPECT_TRUE(c.how == HandBack::fatal ? result.exited && result.status == 1
                                             : result.signaled && result.signal == SIGTERM)
            << term.dump();
        EXPECT_EQ(e2e::lastCursorShape(term.output()), "0");
        EXPECT_EQ(e2e::givenBackProblem(term, term.termiosAtExit()), "");
        break;
    }
    }
}

INSTANTIATE_TEST_SUITE_P(HandBacks, MenuCursor, ::testing::ValuesIn(handBackCases),
                         [](const auto &info) { return std::string(info.param.name); });

// The end leaves the terminal's default colours in every colour mode, as with NO_COLOR.
TEST(MenuEnd, DefaultColoursInEveryColourMode)
{
    const std::map<std::string, std::optional<std::string>> modes[] = {
        {{"COLORTERM", "truecolor"}}, {{"COLORTERM", std::nullopt}}, {{"MENU_COLORS", "16"}},
        {{"NO_COLOR", "1"}}};
    for (auto &env : modes) {
        TempDir dir;
        dir.write("menu.dat", sample.text);
        Options options = menuOptions(dir);
        for (auto &[name, value] : env)
            options.env[name] = value;
        Terminal term(options);
        ASSERT_TRUE(waitUntil(term, [](const Terminal &t) { return t.text(12, 54, 18) == productTitle ? "" : "no title"; }));
        expectCleanEnd(term);
    }
}

}  // namespace
