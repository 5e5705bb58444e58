// The launcher from start to end on the in-memory PC: command line, cycle, fatal paths.
#include <gtest/gtest.h>

#include "menu/main.h"
#include "lib/bytes.h"
#include "lib/heap.h"
#include "menu_fixture.h"

namespace {

using namespace simKey;

// Runs the whole launcher on the in-memory PC and holds what it leaves behind against fixed
// expectations. A test stores a menu file, scripts keys or presses, calls simRun, then reads the
// status, the screen model, the recorded calls and the two output streams. Esc ends a run with
// status 0 and a cleared screen; a script that runs out ends it with simKeysExhausted and the menu
// still drawn, which is how the drawing tests get their picture. Settings go in after SetUp and
// before simRun, since SetUp starts from a fresh machine.
struct MainTest : ::testing::Test {
    void SetUp() override
    {
        resetMenuState();
        sim.environment["COMSPEC"] = "C:\\COMMAND.COM";
    }
    void menuFile(const std::string &name, const std::string &contents) { sim.files[name] = contents; }
    // Columns 70 to 79 of the bottom row, so a shorter figure comes back with blanks behind it.
    static std::string figureOnScreen()
    {
        return simRowText(24).substr(70);
    }
};

TEST_F(MainTest, CommandLineSwitchAndFileName)
{
    struct Case { std::vector<std::string> arguments; bool figure; std::string file; };
    // Only a first word that begins with '-' asks for the figure, whatever follows the dash; the
    // next word is then the file. In {"MY.DAT", "-"} the dash comes second and counts for nothing,
    // and "/x" is a plain file name.
    const Case cases[] = {
        {{}, false, "vt7100.dat"},
        {{"-"}, true, "vt7100.dat"},
        {{"-abc", "MY.DAT"}, true, "MY.DAT"},
        {{"-free", "MY.DAT", "extra"}, true, "MY.DAT"},
        {{"MY.DAT", "-"}, false, "MY.DAT"},
        {{"/x"}, false, "/x"},
    };
    for (const Case &c : cases) {
        SetUp();
        menuFile(c.file, "Ledger ledger.exe\n");
        sim.keys = {esc};
        EXPECT_EQ(simRun(c.arguments), 0) << c.file;
        EXPECT_EQ(showFreeSpace, c.figure ? 1 : 0);
        // The words are gone once the run is over: the name is seen in the search.
        std::vector<SimEvent> tried = simEventsOf(SimCall::pathExists);
        // Stops the test here when no search was recorded, because front() on an empty vector is
        // undefined.
        ASSERT_FALSE(tried.empty());
        EXPECT_EQ(tried.front().text, c.file);
        EXPECT_EQ(sim.standardOutput.empty(), !c.figure);
    }
}

TEST_F(MainTest, EscInTheFirstMenuLeavesABlankGreyScreen)
{
    menuFile("vt7100.dat", "SET COLOR BACKGRND BLUE\nLedger ledger.exe\n");
    sim.keys = {esc};
    EXPECT_EQ(simRun({}), 0);
    for (int r = 0; r < 25; ++r)
        for (int c = 0; c < 80; ++c) {
            // The menu was blue, yet each cell must end as a blank in attribute 7, so the exit may
            // not clear with the menu's own colours.
            ASSERT_EQ(simCharacter(r, c), ' ');
            ASSERT_EQ(simAttribute(r, c), 7);
        }
    EXPECT_EQ(screenModel.border, 0);
    EXPECT_EQ(screenModel.cursorRow, 0);
    EXPECT_EQ(screenModel.cursorColumn, 0);
    EXPECT_TRUE(sim.standardError.empty());
}

TEST_F(MainTest, OneCycleDrawsTitleBoxBarAndPrompt)
{
    // The worked example; the script has no key, so the run stops in the first menu.
    menuFile("vt7100.dat",
             "SET COLOR FOREGRND LIGHT CYAN\nSET COLOR BACKGRND BLUE\n\n"
             "SET TEXT \"Choose a program\"\nLedger ledger.exe /m\nReports report /all\n"
             "SET COLOR FOREGRND LIGHT BLUE\nDirectory dir /p\n");
    EXPECT_EQ(simRun({}), simKeysExhausted);
    // Background blue (1) is the high digit and light cyan (0xB) the low one. The highlight swaps
    // them, and light cyan loses its intensity bit as a background: 0xB becomes 3, giving 0x31.
    EXPECT_EQ(normalAttribute, 0x1B);
    EXPECT_EQ(highlightAttribute, 0x31);
    EXPECT_EQ(screenModel.border, 1);
    EXPECT_EQ(simCharacter(0, 0), 0xC9) << "title frame";
    EXPECT_EQ(simRowText(12).substr(54, 18), "Vantor Series 7100");
    EXPECT_EQ(simCharacter(21, 0), 0xC9);
    EXPECT_EQ(simCharacter(23, 79), 0xBC);
    EXPECT_EQ(simRowText(21).substr(31, 16), "Choose a program");
    EXPECT_EQ(simRowText(22).substr(3, 6), "Ledger");
    EXPECT_EQ(simAttribute(22, 3), 0x31) << "first entry highlighted";
    EXPECT_EQ(simRowText(22).substr(11, 7), "Reports");
    EXPECT_EQ(simAttribute(22, 11), 0x1B);
    // A SET COLOR line behind the first entries is an entry itself, labelled SET, and leaves the
    // colours alone. Each label starts two columns behind the last: 3, 3+6+2 = 11, 11+7+2 = 20,
    // 20+3+2 = 25.
    EXPECT_EQ(simRowText(22).substr(20, 3), "SET");
    EXPECT_EQ(simRowText(22).substr(25, 9), "Directory");
    EXPECT_EQ(screenModel.cursorRow, 22);
    EXPECT_EQ(screenModel.cursorColumn, 3);
}

TEST_F(MainTest, PromptIsCentredInTheTopEdge)
{
    struct Case { int length; int column; };
    // The column is (79 - length) / 2, rounded down: 10 gives 34, and so does 11. The -1 stands
    // for no prompt, where the edge must be unbroken.
    const Case cases[] = {{1, 39}, {10, 34}, {11, 34}, {79, 0}, {0, -1}};
    for (const Case &c : cases) {
        SetUp();
        std::string prompt(c.length, 'p');
        // No line of the file can carry a prompt of 79 characters behind the keywords,
        // so the longest one is set as the loader would leave it.
        if (c.length > 70) {
            menuFile("vt7100.dat", "Ledger x\n");
            // The extra byte is the terminating zero. The file above has no SET TEXT line, which
            // would replace this prompt.
            copyBytes(promptText, prompt.c_str(), prompt.size() + 1);
        } else {
            menuFile("vt7100.dat", "SET TEXT " + prompt + "\nLedger x\n");
        }
        simRun({});
        std::string top = simRowText(21);
        if (c.length == 0) {
            EXPECT_EQ(top, "\xC9" + std::string(78, '\xCD') + "\xBB");
            continue;
        }
        EXPECT_EQ(top.find('p'), (size_t)c.column) << c.length;
        EXPECT_EQ(top.substr(c.column, c.length), prompt);
    }
}

TEST_F(MainTest, FigureIsWrittenEveryCycleAndIsTheLowestSeen)
{
    menuFile("vt7100.dat", "Ledger x\n");
    // Each Enter runs the command and starts another cycle, so two of them and Esc make three
    // cycles.
    sim.keys = {enter, enter, esc};
    EXPECT_EQ(simRun({"-"}), 0);
    std::string one = std::to_string(freeSpaceLowWater);
    // The figures follow each other with no separator.
    EXPECT_EQ(sim.standardOutput, one + one + one) << "three cycles, the same lowest figure";
    EXPECT_GT(freeSpaceLowWater, 1000u);
    EXPECT_LT(freeSpaceLowWater, 12288u);
}

TEST_F(MainTest, FigureStandsAt24x70OnTheScreen)
{
    menuFile("vt7100.dat", "SET COLOR BACKGRND BLUE\nLedger x\n");
    sim.standardOutputIsScreen = true;
    EXPECT_EQ(simRun({"-"}), simKeysExhausted);
    std::string figure = std::to_string(freeSpaceLowWater);
    EXPECT_EQ(figureOnScreen().substr(0, figure.size()), figure);
    // 0x17 is the default foreground 7 on the blue background 1.
    EXPECT_EQ(simAttribute(24, 70), 0x17);
}

TEST_F(MainTest, FigureWithRedirectedOutputLeavesTheScreenAlone)
{
    menuFile("vt7100.dat", "Ledger x\n");
    sim.standardOutputIsScreen = false;
    EXPECT_EQ(simRun({"-"}), simKeysExhausted);
    EXPECT_EQ(sim.standardOutput, std::to_string(freeSpaceLowWater));
    EXPECT_EQ(figureOnScreen(), std::string(10, ' '));
}

TEST_F(MainTest, TheFigureStaysTheLowestEvenWhenACycleGivesMemoryBack)
{
    menuFile("vt7100.dat", "Ledger x\n");
    sim.keys = {enter, esc};
    // The command runs with a deeper stack than any cycle: the figure taken during it
    // stays the low water mark for the cycles after it.
    sim.onExec = [&](const SimExec &) {
        sim.stackDepth = 4000;
        checkFreeSpace();
        // Put back before the command returns, or the next cycle would itself run with the deep
        // stack.
        sim.stackDepth = 1024;
    };
    EXPECT_EQ(simRun({"-"}), 0);
    std::string low = std::to_string(freeSpaceLowWater);
    EXPECT_LT(freeSpaceLowWater, 12288 - 4000);
    const std::string &out = sim.standardOutput;
    // Guards the subtractions below: the output must hold an earlier figure in front of the low
    // one.
    ASSERT_GT(out.size(), low.size());
    EXPECT_EQ(out.substr(out.size() - low.size()), low) << "the second cycle shows the low water mark";
    EXPECT_GT(std::stoul(out.substr(0, out.size() - low.size())), (unsigned long)freeSpaceLowWater);
}

TEST_F(MainTest, ChosenLineRunsAndTheMenuComesBackOnTheFirstEntry)
{
    menuFile("vt7100.dat", "Ledger ledger.exe /m\nReports report /all\n");
    sim.keys = {right, enter};
    EXPECT_EQ(simRun({}), simKeysExhausted);
    ASSERT_EQ(sim.execs.size(), 1u);
    EXPECT_EQ(sim.execs[0].path, "C:\\COMMAND.COM");
    const std::vector<uint8_t> &tail = sim.execs[0].tail;
    // Byte 0 counts the bytes behind it, and three of those precede the line. "Reports report
    // /all" has 19 characters, so the count is 22 and the line fills bytes 4 to 22.
    std::string line(tail.begin() + 4, tail.begin() + 4 + tail[0] - 3);
    EXPECT_EQ(line, "Reports report /all");
    EXPECT_EQ(simAttribute(22, 3), 0x70) << "first entry highlighted again";
    EXPECT_EQ(simAttribute(22, 11), 0x07);
    EXPECT_EQ(simRowText(12).substr(54, 18), "Vantor Series 7100");
}

// Presses during the title's reveal and while a command runs are not the bar's: only
// the two presses in the bar's wait choose, and the command runs once.
TEST_F(MainTest, OnlyPressesInTheBarsWaitChoose)
{
    menuFile("vt7100.dat", "Ledger ledger.exe /m\nReports report /all\n");
    sim.mouse.present = true;
    for (int press = 0; press < 2; ++press) {
        SimMouseEvent e;
        e.row = 22;
        e.column = 12;
        e.duringWrite = 100 + press;   // in the middle of the reveal
        sim.mouseScript.push_back(e);
    }
    // The first press highlights Reports, the second runs it.
    simClick(22, 12, 0);
    simClick(22, 12, 0);
    sim.onExec = [&](const SimExec &) {
        // The command's own clicks on where the label stood.
        sim.mouse.presses[0] = 2;
        // The driver reports positions in pixels, eight to a cell.
        sim.mouse.pressX[0] = 12 * 8;
        sim.mouse.pressY[0] = 22 * 8;
    };
    EXPECT_EQ(simRun({}), simKeysExhausted);
    // Had the presses from the reveal or the command counted, the command could have run again.
    ASSERT_EQ(sim.execs.size(), 1u);
    const std::vector<uint8_t> &tail = sim.execs[0].tail;
    EXPECT_EQ(std::string(tail.begin() + 4, tail.begin() + 4 + tail[0] - 3), "Reports report /all");
    EXPECT_EQ(simAttribute(22, 3), 0x70) << "the next cycle starts on the first entry";
}

TEST_F(MainTest, TheScreenIsClearedBeforeTheCommandWithTheCursorBehindTheLabel)
{
    menuFile("vt7100.dat", "SET COLOR BACKGRND BLUE\nLedger ledger.exe /m\nReports report /all\n");
    sim.keys = {right, enter, esc};
    // Proves that the hook ran; without it the test would pass even if no command started. A
    // failed ASSERT in the hook leaves only the lambda.
    bool checked = false;
    sim.onExec = [&](const SimExec &) {
        checked = true;
        for (int r = 0; r < 25; ++r)
            ASSERT_EQ(simRowText(r), std::string(80, ' '));
        EXPECT_EQ(simAttribute(0, 0), 0x17);
        EXPECT_EQ(screenModel.cursorRow, 22);
        // Reports starts at column 11 and is 7 long.
        EXPECT_EQ(screenModel.cursorColumn, 18);
    };
    EXPECT_EQ(simRun({}), 0);
    EXPECT_TRUE(checked);
}

TEST_F(MainTest, NoInterpreterEndsWithTheFatalMessageBehindTheLabel)
{
    sim.environment.erase("COMSPEC");
    menuFile("vt7100.dat", "Ledger ledger.exe\n");
    sim.keys = {enter};
    EXPECT_EQ(simRun({}), 1);
    EXPECT_EQ(sim.standardError, "can't find COMMAND.COM");
    EXPECT_TRUE(sim.execs.empty());
    EXPECT_EQ(screenModel.cursorRow, 22);
    EXPECT_EQ(screenModel.cursorColumn, 9);
    // The row is blank because the screen is cleared before the interpreter is looked for, and the
    // message goes to standard error.
    EXPECT_EQ(simRowText(22), std::string(80, ' ')) << "screen left as it was";
}

TEST_F(MainTest, ARefusedStartIsFatal)
{
    // COMSPEC is set here, but the start itself fails; the message is the same as without an
    // interpreter.
    sim.execResult = 2;
    menuFile("vt7100.dat", "Ledger ledger.exe\n");
    sim.keys = {enter};
    EXPECT_EQ(simRun({}), 1);
    EXPECT_EQ(sim.standardError, "can't find COMMAND.COM");
}

TEST_F(MainTest, AMissingMenuFileNamesTheFileAsGiven)
{
    EXPECT_EQ(simRun({"-", "NOSUCH.DAT"}), 1);
    EXPECT_EQ(sim.standardError, "can't find NOSUCH.DAT");
    // The switch was given, yet no figure appears: the run ends before its first cycle.
    EXPECT_TRUE(sim.standardOutput.empty());
    EXPECT_TRUE(simEventsOf(SimCall::scrollUp).empty()) << "nothing drawn";
}

TEST_F(MainTest, TheMenuFileIsReadOnce)
{
    menuFile("vt7100.dat", "Ledger ledger.exe\n");
    sim.keys = {enter, esc};
    // Swaps the file's contents between two cycles; a second read would show up as another
    // fileOpen.
    sim.onExec = [&](const SimExec &) { sim.files["vt7100.dat"] = "Other other.exe\n"; };
    EXPECT_EQ(simRun({}), 0);
    EXPECT_EQ(simEventsOf(SimCall::fileOpen).size(), 1u);
}

TEST_F(MainTest, MemoryOverflowIsFatal)
{
    menuFile("vt7100.dat", "Ledger ledger.exe\n");
    // Leaves 200 bytes of the 12288, too few for the launcher's own guard, which ends with status
    // 1.
    sim.stackDepth = 12288 - 200;
    EXPECT_EQ(simRun({}), 1);
    EXPECT_EQ(sim.standardError, "internal error - memory overflow");
}

TEST_F(MainTest, TheHeapsOwnStop)
{
    // Room for the menu but not for the title screen's buffer.
    menuFile("vt7100.dat", "Ledger ledger.exe\n");
    // With 2400 bytes left the guard passes and the allocation fails instead: status 7, and the
    // word on standard output rather than standard error.
    sim.stackDepth = 12288 - 2400;
    EXPECT_EQ(simRun({}), 7);
    EXPECT_EQ(sim.standardOutput, "ALLOC");
    EXPECT_TRUE(sim.standardError.empty());
}

TEST_F(MainTest, TheTitleBufferIsGivenBackEveryCycle)
{
    menuFile("vt7100.dat", "Ledger ledger.exe\n");
    sim.keys = {enter, enter, enter, esc};
    std::vector<uintptr_t> tops;
    // Taken at the same point of each cycle, so a buffer that was not given back would raise the
    // top from one command to the next.
    sim.onExec = [&](const SimExec &) { tops.push_back(heapTop()); };
    EXPECT_EQ(simRun({}), 0);
    ASSERT_EQ(tops.size(), 3u);
    EXPECT_EQ(tops[0], tops[1]);
    EXPECT_EQ(tops[1], tops[2]);
}

} // namespace
