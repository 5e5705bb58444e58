// MENU.EXE and NOTICE.EXE in a Windows console under wine. The console's cells,
// attributes and cursor at each wait for a key are checked cell by cell against the
// in-memory PC running the same menu file and keys.
#include <gtest/gtest.h>

#include <algorithm>
#include <iostream>
#include <sstream>

#include "pc/host/screenmodel.h"
#include "pc/host/charset.h"
#include "pc/sim/sim.h"
#include "tests/unit/screen_at_wait.h"
#include "wine.h"

namespace {

using namespace simKey;

#define START(run, line, ...)                                      \
    do {                                                           \
        std::string problem;                                       \
        ASSERT_TRUE((run).start(line, &problem, ##__VA_ARGS__)) << problem; \
    } while (0)

const uint16_t controlC = 0x2E03;
const long long controlCExit = 0xC000013A;

// The differences of the console's top left 80 x 25 cells and cursor from the model;
// empty when they are the same.
std::string differences(const WinScreen &screen, const ScreenModel &model)
{
    if (screen.columns < 80 || screen.rows < 25)
        return "console too small";
    int count = 0;
    std::string first;
    for (int row = 0; row < 25; ++row)
        for (int column = 0; column < 80; ++column) {
            const ScreenCell &cell = model.cells[row][column];
            if (screen.character(row, column) != cp437CodePoint(cell.character) ||
                screen.attribute(row, column) != cell.attribute) {
                if (count++ < 5)
                    first += " (" + std::to_string(row) + "," + std::to_string(column) + ")";
            }
        }
    std::string problems;
    if (count > 0)
        problems += std::to_string(count) + " cells differ, at" + first + "; ";
    if (screen.cursorRow != model.cursorRow || screen.cursorColumn != model.cursorColumn)
        problems += "cursor (" + std::to_string(screen.cursorRow) + "," +
                    std::to_string(screen.cursorColumn) + ") not (" +
                    std::to_string(model.cursorRow) + "," + std::to_string(model.cursorColumn) +
                    "); ";
    return problems;
}

// Waits until the console shows the model's screen; a failure names the differences.
void expectScreen(WineRun &run, const ScreenModel &model, const std::string &where)
{
    WinScreen last;
    bool same = run.waitForScreen([&](const WinScreen &s) { return differences(s, model).empty(); },
                                  &last);
    EXPECT_TRUE(same) << where << ": " << differences(last, model) << "\n" << last.text();
}

// The console's input mode bits (the tests are built without the Windows headers).
constexpr unsigned ENABLE_MOUSE_INPUT_BIT = 0x10, ENABLE_QUICK_EDIT_BIT = 0x40;

bool rowStartsWith(const WinScreen &screen, int row, const std::string &text)
{
    return screen.rows > row && screen.rowText(row).compare(0, text.size(), text) == 0;
}

// The message ends at the cursor: fatal messages go out at the cursor, with no line end.
bool messageBeforeCursor(const WinScreen &screen, const std::string &message)
{
    int start = screen.cursorColumn - (int)message.size();
    return start >= 0 && screen.cursorRow >= 0 && screen.cursorRow < screen.rows &&
           screen.rowText(screen.cursorRow).substr((size_t)start, message.size()) == message;
}

bool blankGreyOnBlack(const WinScreen &screen)
{
    for (int row = 0; row < 25; ++row)
        for (int column = 0; column < 80; ++column)
            if (screen.character(row, column) != ' ' || screen.attribute(row, column) != 7)
                return false;
    return true;
}

TEST(WinMenu, WorkedExampleAndKeyWalkMatchTheInMemoryPc)
{
    const std::vector<uint16_t> script = {right, tab, shiftTab, end, home, left, letter('r'),
                                          letter('s'), letter('l'), space, letter('x'), esc};
    WineRun run("walk");
    run.put("vt7100.dat", workedExample);
    START(run, "MENU.EXE");
    for (size_t i = 0; i < script.size(); ++i) {
        expectScreen(run, simScreenAtWait(workedExample, script, i), "wait " + std::to_string(i));
        if (script[i] == shiftTab)
            run.key({0x10, 0x2A, 0, 0x10});   // Shift pressed alone first: no key
        run.pcKey(script[i]);
    }
    // Esc: a blank light grey on black screen, cursor home, status 0, the console's modes
    // as they were.
    EXPECT_EQ(run.waitForExit(), 0);
    WinScreen end = run.screen();
    EXPECT_TRUE(blankGreyOnBlack(end)) << end.text();
    EXPECT_EQ(end.cursorRow, 0);
    EXPECT_EQ(end.cursorColumn, 0);
    EXPECT_TRUE(end.cursorVisible);
    EXPECT_EQ(run.modes(), run.initialModes());
    EXPECT_EQ(run.finish(), 0);   // as the shell that started wine sees it
}

// With the pacing on (MENU_PACE, as on POSIX), the title builds itself up where the
// console shows it: some screen between the blank one and the whole picture is seen.
TEST(WinMenu, TheTitleIsRevealedStepByStep)
{
    WineRun run("paced");
    run.put("vt7100.dat", "Ledger\r\n");
    run.setEnv("MENU_PACE", "400");
    START(run, "MENU.EXE");
    auto titleCells = [](const WinScreen &s) {
        int count = 0;
        for (int row = 1; row < 20; ++row)
            for (int column = 1; column < 79; ++column)
                count += s.character(row, column) != ' ';
        return count;
    };
    std::vector<int> counts;
    WinScreen last;
    EXPECT_TRUE(run.waitForScreen(
        [&](const WinScreen &s) {
            counts.push_back(titleCells(s));
            return rowStartsWith(s, 22, "\xBA  Ledger");
        },
        &last))
        << last.text();
    int whole = titleCells(last);
    EXPECT_GT(whole, 300);
    EXPECT_TRUE(std::any_of(counts.begin(), counts.end(),
                            [&](int n) { return n > 0 && n < whole; }))
        << "screens seen: " << counts.size();
    run.pcKey(esc);
    EXPECT_EQ(run.waitForExit(), 0);
}

TEST(WinMenu, TheBorderColourFillsAConsoleLargerThanTheScreen)
{
    WineRun run("border");
    run.put("vt7100.dat", workedExample);
    START(run, "MENU.EXE", 90, 30);
    // The screen in light cyan on blue, everything outside it blank in blue (the border).
    auto borderShown = [](const WinScreen &s) {
        if (!rowStartsWith(s, 22, "\xBA  Ledger  Reports") || s.attribute(22, 0) != 0x1B)
            return false;
        for (int row = 0; row < 30; ++row)
            for (int column = row < 25 ? 80 : 0; column < 90; ++column)
                if (s.character(row, column) != ' ' || s.attribute(row, column) != 0x10)
                    return false;
        return true;
    };
    WinScreen screen;
    EXPECT_TRUE(run.waitForScreen(borderShown, &screen)) << screen.text();
    run.pcKey(esc);
    EXPECT_EQ(run.waitForExit(), 0);
    // The end's black border.
    WinScreen end = run.screen();
    EXPECT_EQ(end.attribute(27, 85), 0);
}

TEST(WinMenu, EnterRunsTheLineThroughTheInterpreterAndTheMenuComesBack)
{
    const std::string menuFile =
        "SET TEXT \"Commands\"\r\n"
        "ECHO hello from the interpreter\r\n"
        "MARK one two\r\n"
        "WAITING\r\n"
        "NOTICE\r\n";
    // The menu's own keys; NOTICE takes one more between the last two.
    const std::vector<uint16_t> script = {enter, right, enter, end, left, enter, end, enter, esc};
    WineRun run("enter");
    run.put("vt7100.dat", menuFile);
    run.put("MARK.BAT", "@echo off\r\necho %1 %2> MARKER.TXT\r\n");
    run.put("WAITING.BAT", "@echo off\r\npause\r\necho %CD%> WAITED.TXT\r\n");
    START(run, "MENU.EXE");
    for (size_t i = 0; i < script.size(); ++i) {
        expectScreen(run, simScreenAtWait(menuFile, script, i), "wait " + std::to_string(i));
        if (script[i] == enter && i == 5) {
            // WAITING: the command has the console and its keys; what menu keeps meanwhile.
            run.pcKey(enter);
            WinScreen paused;
            EXPECT_TRUE(run.waitForScreen(
                [](const WinScreen &s) {
                    for (int row = 0; row < s.rows; ++row)
                        if (s.rowText(row).find("ress any key") != std::string::npos)
                            return true;
                    return false;
                },
                &paused))
                << paused.text();
            std::string memory = run.request("memory");
            std::istringstream figures(memory);
            std::string word;
            long long workingSet = 0, peak = 0;
            figures >> word >> workingSet >> peak;
            EXPECT_EQ(word, "memory");
            std::cout << "MENU.EXE while a command runs: working set " << workingSet
                      << " bytes, peak " << peak << " bytes\n";
            ::testing::Test::RecordProperty("workingSetDuringCommand", (int)workingSet);
            run.pcKey(letter('x'));
            continue;
        }
        if (script[i] == enter && i == 7) {
            // NOTICE from the menu, answered with a key.
            run.pcKey(enter);
            WinScreen notice;
            EXPECT_TRUE(run.waitForScreen(
                [](const WinScreen &s) {
                    return rowStartsWith(s, 23, "Strike a key when ready . . .") &&
                           s.cursorRow == 23 && s.cursorColumn == 29;
                },
                &notice))
                << notice.text();
            run.pcKey(letter('x'));
            continue;
        }
        run.pcKey(script[i]);
    }
    EXPECT_EQ(run.waitForExit(), 0);
    EXPECT_EQ(run.read("MARKER.TXT"), "one two\r\n");
    EXPECT_TRUE(run.exists("WAITED.TXT"));
    EXPECT_EQ(run.modes(), run.initialModes());
}

// A menu file in UTF-8 is shown as written, a character a cell (the in-memory PC reads
// it with the same reader), and its line reaches the interpreter with the file's own
// characters; a file in code page 437 is the PC's, byte for byte (É: C3 89 in UTF-8, 90
// in code page 437).
TEST(WinMenu, TheChosenLineRunsAsItsFileWroteIt)
{
    for (const std::string &name : {std::string("CAF\xC3\x89"), std::string("CAF\x90")}) {
        const std::string menuFile = name + " one\r\n";
        const std::vector<uint16_t> script = {enter, esc};
        WineRun run("encoding");
        run.put("vt7100.dat", menuFile);
        run.put("CAF\xC3\x89.BAT", "@echo off\r\necho %1> MARK.TXT\r\n");
        START(run, "MENU.EXE");
        for (size_t i = 0; i < script.size(); ++i) {
            expectScreen(run, simScreenAtWait(menuFile, script, i), "wait " + std::to_string(i));
            run.pcKey(script[i]);
        }
        EXPECT_EQ(run.waitForExit(), 0);
        EXPECT_EQ(run.read("MARK.TXT"), "one\r\n") << (name.size() == 5 ? "UTF-8" : "CP437");
        ScreenModel menu = simScreenAtWait(menuFile, script, 0);
        EXPECT_EQ(menu.cells[22][6].character, 0x90) << "one cell for the character";
        EXPECT_EQ(menu.cells[22][7].character, ' ');
    }
}

TEST(WinMenu, FreeSpaceFigureOnTheScreenAndRedirectedToAFile)
{
    std::string shown;
    {
        WineRun run("free");
        run.put("vt7100.dat", "Ledger\r\nReports\r\n");
        START(run, "MENU.EXE -");
        WinScreen screen;
        ASSERT_TRUE(run.waitForScreen(
            [](const WinScreen &s) { return rowStartsWith(s, 22, "\xBA  Ledger") && s.cursorRow == 22; },
            &screen))
            << screen.text();
        shown = screen.rowText(24).substr(70);
        shown = shown.substr(0, shown.find(' '));
        EXPECT_EQ(screen.attribute(24, 70), 7);
        run.pcKey(esc);
        EXPECT_EQ(run.waitForExit(), 0);
    }
    ASSERT_FALSE(shown.empty());
    EXPECT_EQ(shown.find_first_not_of("0123456789"), std::string::npos) << shown;
    long value = std::stol(shown);
    EXPECT_GE(value, 256);
    EXPECT_LT(value, 12288);

    WineRun run("redirected");
    run.put("vt7100.dat", "Ledger\r\nReports\r\n");
    START(run, "cmd /c MENU.EXE - > FREE.TXT");
    WinScreen screen;
    ASSERT_TRUE(run.waitForScreen(
        [](const WinScreen &s) { return rowStartsWith(s, 22, "\xBA  Ledger") && s.cursorRow == 22; },
        &screen))
        << screen.text();
    EXPECT_EQ(screen.rowText(24), std::string(80, ' '));
    run.pcKey(esc);
    EXPECT_EQ(run.waitForExit(), 0);
    EXPECT_EQ(run.read("FREE.TXT"), shown);
    std::cout << "free-space figure in the Windows console: " << shown << " bytes\n";
}

TEST(WinMenu, MenuFileNotFoundAndFoundAlongPath)
{
    for (const char *arguments : {"", " -abc MY.DAT"}) {
        WineRun run("missing");
        START(run, std::string("MENU.EXE") + arguments);
        EXPECT_EQ(run.waitForExit(), 1) << arguments;
        WinScreen screen = run.screen();
        std::string message = *arguments ? "can't find MY.DAT" : "can't find vt7100.dat";
        EXPECT_TRUE(messageBeforeCursor(screen, message)) << screen.text();
        EXPECT_EQ(run.modes(), run.initialModes());
    }

    WineRun run("path");
    run.put("menus/vt7100.dat", "Found\r\n");
    // An empty entry and folders without the file come first.
    run.setEnv("PATH", "Z:\\nonexistent;;" + run.windowsPath("nothing") + ";" +
                           run.windowsPath("menus"));
    START(run, "MENU.EXE");
    WinScreen screen;
    EXPECT_TRUE(run.waitForScreen(
        [](const WinScreen &s) { return rowStartsWith(s, 22, "\xBA  Found  "); }, &screen))
        << screen.text();
    run.pcKey(esc);
    EXPECT_EQ(run.waitForExit(), 0);
}

// --version and --check as on POSIX; "-c" is no shell's convention here, but the PC's
// free-space switch as any hyphen is.
TEST(WinMenu, LongOptionsAndDashCKeepingThePcRule)
{
    {
        WineRun run("version");
        run.put("vt7100.dat", "Ledger\r\nSET COLOR FOREGRND PURPLE\r\n");
        START(run, "cmd /c MENU.EXE --version > V.TXT");
        EXPECT_EQ(run.waitForExit(), 0);
        EXPECT_EQ(run.read("V.TXT").rfind("menu ", 0), 0u) << run.read("V.TXT");
    }
    {
        WineRun run("check");
        run.put("vt7100.dat", "Ledger\r\nSET COLOR FOREGRND PURPLE\r\n");
        START(run, "cmd /c MENU.EXE --check vt7100.dat > C.TXT");
        EXPECT_EQ(run.waitForExit(), 1);
        std::string report = run.read("C.TXT");
        EXPECT_NE(report.find("vt7100.dat:2: not a directive: \"PURPLE\" names no colour"),
                  std::string::npos)
            << report;
    }
    WineRun run("dashc");
    run.put("vt7100.dat", "Ledger\r\nReports\r\n");
    START(run, "MENU.EXE -c");
    WinScreen screen;
    ASSERT_TRUE(run.waitForScreen(
        [](const WinScreen &s) {
            return rowStartsWith(s, 22, "\xBA  Ledger") && s.rowText(24)[70] >= '0' &&
                   s.rowText(24)[70] <= '9';
        },
        &screen))
        << screen.text();
    run.pcKey(esc);
    EXPECT_EQ(run.waitForExit(), 0);
}

TEST(WinMenu, NoInterpreterToRun)
{
    for (int kind = 0; kind < 2; ++kind) {
        WineRun run("comspec");
        run.put("vt7100.dat", "Ledger ledger.exe\r\nReports\r\n");
        if (kind == 0)
            run.unsetEnv("COMSPEC");
        else
            run.setEnv("COMSPEC", run.windowsPath("NONE.EXE"));
        START(run, "MENU.EXE");
        WinScreen screen;
        ASSERT_TRUE(run.waitForScreen(
            [](const WinScreen &s) { return rowStartsWith(s, 22, "\xBA  Ledger") && s.cursorRow == 22; },
            &screen))
            << screen.text();
        run.pcKey(enter);
        EXPECT_EQ(run.waitForExit(), 1) << kind;
        screen = run.screen();
        // On the cleared screen, behind the place where the chosen label stood.
        EXPECT_EQ(screen.cursorRow, 22) << kind;
        EXPECT_EQ(screen.cursorColumn, 9 + 22) << kind;
        EXPECT_TRUE(messageBeforeCursor(screen, "can't find COMMAND.COM")) << screen.text();
        EXPECT_EQ(screen.rowText(21), std::string(80, ' ')) << kind;
        EXPECT_EQ(run.modes(), run.initialModes()) << kind;
    }
}

// Ctrl-C is a key in menu, whether it comes as a key event or as the console's control
// event; it never ends the program.
TEST(WinMenu, ControlCIsAKeyOfTheMenu)
{
    const std::string menuFile = "Ledger\r\nReports\r\n";
    const std::vector<uint16_t> script = {right, controlC, controlC, right, esc};
    WineRun run("ctrlc");
    run.put("vt7100.dat", menuFile);
    START(run, "MENU.EXE");
    for (size_t i = 0; i < script.size(); ++i) {
        expectScreen(run, simScreenAtWait(menuFile, script, i), "wait " + std::to_string(i));
        if (i == 2)
            run.controlC();   // the control event, as wine sends it for a typed Ctrl-C
        else
            run.pcKey(script[i]);
    }
    EXPECT_EQ(run.waitForExit(), 0);
}

// The mouse in the console: mouse events only while the bar waits (and quick edit off
// then), a first press highlights, a second runs, the wheel moves; the modes as found
// while the command runs and at the end.
TEST(WinMenu, ClicksAndTheWheelOnTheBar)
{
    const std::string menuFile = "Ledger\r\nMARK one two\r\nZeta\r\n";   // columns 3, 11, 17
    WineRun run("mouse");
    run.put("vt7100.dat", menuFile);
    run.put("MARK.BAT", "@echo off\r\necho %1 %2> MARKER.TXT\r\npause\r\n");
    START(run, "MENU.EXE");
    auto highlighted = [&](int column) {
        WinScreen last;
        bool ok = run.waitForScreen(
            [&](const WinScreen &s) { return s.rows > 22 && s.attribute(22, column) == 0x70; },
            &last);
        EXPECT_TRUE(ok) << "no highlight at column " << column << "\n" << last.text();
        return ok;
    };
    ASSERT_TRUE(highlighted(3));
    std::string modes = run.modes();
    unsigned input = (unsigned)std::stoul(modes.substr(0, modes.find(' ')), nullptr, 16);
    EXPECT_TRUE(input & ENABLE_MOUSE_INPUT_BIT) << modes;
    EXPECT_FALSE(input & ENABLE_QUICK_EDIT_BIT) << modes;

    run.mouse(40, 10, 1);   // off the bar
    run.mouse(40, 10, 0);
    run.mouse(12, 22, 2);   // the right button
    run.mouse(12, 22, 0);
    run.mouse(18, 22, 1);
    run.mouse(18, 22, 0);
    ASSERT_TRUE(highlighted(17));
    run.mouse(18, 22, 0, 1);   // away from the user: Left
    ASSERT_TRUE(highlighted(11));
    run.mouse(12, 22, 1);
    run.mouse(12, 22, 0);
    WinScreen paused;
    EXPECT_TRUE(run.waitForScreen(
        [](const WinScreen &s) {
            for (int row = 0; row < s.rows; ++row)
                if (s.rowText(row).find("ress any key") != std::string::npos)
                    return true;
            return false;
        },
        &paused))
        << paused.text();
    run.pcKey(letter('x'));
    ASSERT_TRUE(highlighted(3));
    run.pcKey(esc);
    EXPECT_EQ(run.waitForExit(), 0);
    EXPECT_EQ(run.read("MARKER.TXT"), "one two\r\n");
    EXPECT_EQ(run.modes(), run.initialModes());
}

// While a command runs, Ctrl-C is the command's: NOTICE.EXE, run from the menu, takes
// the control event as DOS's break and ends; menu comes back and goes on.
TEST(WinMenu, ControlCWhileACommandRunsIsTheCommands)
{
    const std::string menuFile = "NOTICE\r\nLedger\r\n";
    WineRun run("ctrlccommand");
    run.put("vt7100.dat", menuFile);
    START(run, "MENU.EXE");
    expectScreen(run, simScreenAtWait(menuFile, {enter, esc}, 0), "the menu");
    run.pcKey(enter);
    WinScreen notice;
    ASSERT_TRUE(run.waitForScreen(
        [](const WinScreen &s) {
            return rowStartsWith(s, 23, "Strike a key when ready . . .") && s.cursorColumn == 29;
        },
        &notice))
        << notice.text();
    run.controlC();
    expectScreen(run, simScreenAtWait(menuFile, {enter, esc}, 1), "the menu again");
    run.pcKey(esc);
    EXPECT_EQ(run.waitForExit(), 0);
    EXPECT_EQ(run.modes(), run.initialModes());
}

TEST(WinNotice, LayoutAndTheEndByAKeyOrByDosBreak)
{
    // 0: a key; 1: Ctrl-C as a key event; 2: Ctrl-C as the control event.
    for (int how = 0; how < 3; ++how) {
        WineRun run("notice");
        START(run, "NOTICE.EXE");
        WinScreen screen;
        ASSERT_TRUE(run.waitForScreen(
            [](const WinScreen &s) {
                return rowStartsWith(s, 23, "Strike a key when ready . . .") && s.cursorRow == 23 &&
                       s.cursorColumn == 29;
            },
            &screen))
            << screen.text();
        EXPECT_EQ(screen.rowText(0).substr(0, 5), "   \xC9\xCD");
        EXPECT_EQ(screen.rowText(22).substr(0, 5), "   \xC8\xCD");
        for (int row = 0; row < 25; ++row)
            for (int column = 0; column < 80; ++column)
                ASSERT_EQ(screen.attribute(row, column), 7) << row << "," << column;
        if (how == 0)
            run.pcKey(left);   // an extended key: both halves taken, the status 1
        else if (how == 1)
            run.pcKey(controlC);
        else
            run.controlC();
        long long status = run.waitForExit();
        WinScreen end = run.screen();
        if (how == 0) {
            EXPECT_EQ(status, 1);
            EXPECT_EQ(end.rowText(23), screen.rowText(23));
        } else {
            EXPECT_EQ(status, controlCExit) << how;
            EXPECT_EQ(end.rowText(23).substr(29, 2), "^C") << end.text();
            EXPECT_EQ(end.cursorRow, 24);
            EXPECT_EQ(end.cursorColumn, 0);
        }
        EXPECT_EQ(run.modes(), run.initialModes()) << how;
    }
}

} // namespace
