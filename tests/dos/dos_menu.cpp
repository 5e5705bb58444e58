// MENU.COM and NOTICE.COM on a real BIOS and DOS (DOSBox). The screens saved at each
// wait for a key are checked cell by cell, some against the in-memory PC running the
// same menu file and keys.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <iostream>
#include <sstream>

#include "dosbox.h"
#include "pc/host/screenmodel.h"
#include "pc/sim/sim.h"
#include "tests/unit/screen_at_wait.h"

namespace {

using namespace simKey;

#define RUN_DOSBOX(box)                         \
    do {                                        \
        std::string problem;                    \
        ASSERT_TRUE((box).run(&problem)) << problem; \
    } while (0)

void expectSameScreen(const DosScreen &dos, const ScreenModel &model, const std::string &where)
{
    ASSERT_EQ(dos.cells.size(), 4000u) << where;
    int differences = 0;
    std::string first;
    for (int row = 0; row < 25; ++row)
        for (int column = 0; column < 80; ++column) {
            const ScreenCell &cell = model.cells[row][column];
            if (dos.character(row, column) != cell.character ||
                dos.attribute(row, column) != cell.attribute) {
                if (differences++ < 5)
                    first += " (" + std::to_string(row) + "," + std::to_string(column) + ")";
            }
        }
    EXPECT_EQ(differences, 0) << where << ": cells differ at" << first << "\n" << dos.text();
    EXPECT_EQ(dos.cursorRow, model.cursorRow) << where;
    EXPECT_EQ(dos.cursorColumn, model.cursorColumn) << where;
    EXPECT_EQ(dos.border, model.border) << where;
}

void expectSameCells(const DosScreen &a, const DosScreen &b, const std::string &where)
{
    EXPECT_TRUE(a.cells == b.cells) << where << "\n" << a.text() << "\n" << b.text();
    EXPECT_EQ(a.cursorRow, b.cursorRow) << where;
    EXPECT_EQ(a.cursorColumn, b.cursorColumn) << where;
}

// The message ends at the cursor: fatal messages go out at the cursor, with no line end.
void expectMessageBeforeCursor(const DosScreen &screen, const std::string &message)
{
    ASSERT_FALSE(screen.cells.empty());
    int start = screen.cursorColumn - (int)message.size();
    ASSERT_GE(start, 0) << screen.text();
    EXPECT_EQ(screen.rowText(screen.cursorRow).substr((size_t)start, message.size()), message)
        << screen.text();
}

int highlightedCells(const DosScreen &screen, int row, uint8_t attribute)
{
    int count = 0;
    for (int column = 0; column < 80; ++column)
        count += screen.attribute(row, column) == attribute;
    return count;
}

// The paragraphs menu keeps: the program segment prefix, the image (whose last paragraph
// may hold the start of the data area) and the 768 paragraphs of the data area.
long menuParagraphs()
{
    auto image = (long)std::filesystem::file_size(std::filesystem::path(DOS_IMAGE_DIR) / "MENU.COM");
    return (0x100 + image + 15) / 16 + 768;
}

// Every scenario runs twice: as it is, and with CLOBBER resident, which changes the
// upper halves of the 32-bit registers in every interrupt call of the programs as the
// PC's conventions allow. Both runs must give the same screens.
class DosMenu : public ::testing::TestWithParam<bool> {};
class DosNotice : public ::testing::TestWithParam<bool> {};

std::string runName(const ::testing::TestParamInfo<bool> &info)
{
    return info.param ? "Clobbered" : "Plain";
}

INSTANTIATE_TEST_SUITE_P(Registers, DosMenu, ::testing::Bool(), runName);
INSTANTIATE_TEST_SUITE_P(Registers, DosNotice, ::testing::Bool(), runName);

TEST_P(DosMenu, WorkedExampleAndKeyWalkMatchTheInMemoryPc)
{
    // The label highlighted at each wait (the cursor at its first column), and the key
    // then given.
    struct Label { int column, width; };
    const Label ledger = {3, 6}, reports = {11, 7}, set = {20, 3}, directory = {25, 9};
    struct Step { const Label &at; uint16_t key; };
    const Step steps[] = {
        {ledger, right},          {reports, tab},          {set, shiftTab},
        {reports, end},           {directory, home},       {ledger, left},
        {directory, letter('r')}, {reports, letter('s')}, {set, letter('l')},
        {ledger, space},          {reports, letter('x')}, {reports, esc},
    };
    std::vector<uint16_t> script;
    for (const Step &s : steps)
        script.push_back(s.key);

    DosBox box("walk", GetParam());
    box.put("VT7100.DAT", workedExample);
    box.keys(script);
    box.command("menu");
    box.saveErrorlevel("RC.TXT");
    box.saveScreen("END.SCR");
    RUN_DOSBOX(box);

    std::vector<DosScreen> waits = box.waits();
    ASSERT_EQ(waits.size(), script.size());

    const DosScreen &first = waits[0];
    EXPECT_EQ(first.rowText(22).substr(0, 36), "\xBA  Ledger  Reports  SET  Directory  ");
    EXPECT_EQ(first.rowText(21).substr(29, 20), "\xCD\xCD" "Choose a program\xCD\xCD");
    EXPECT_EQ(first.attribute(22, 0), 0x1B);
    EXPECT_EQ(first.attribute(21, 31), 0x1B);
    EXPECT_EQ(first.border, 1);
    EXPECT_EQ(first.rowText(12).substr(54, 18), "Vantor Series 7100");

    for (size_t i = 0; i < waits.size(); ++i) {
        std::string where = "wait " + std::to_string(i);
        EXPECT_EQ(waits[i].cursorRow, 22) << where;
        EXPECT_EQ(waits[i].cursorColumn, steps[i].at.column) << where;
        EXPECT_EQ(waits[i].attribute(22, steps[i].at.column), 0x31) << where;
        EXPECT_EQ(highlightedCells(waits[i], 22, 0x31), steps[i].at.width) << where;
        expectSameScreen(waits[i], simScreenAtWait(workedExample, script, i), where);
    }

    // Esc: a blank light grey on black screen, black border, cursor home, status 0.
    EXPECT_EQ(box.errorlevel("RC.TXT"), 0);
    DosScreen end = box.screen("END.SCR");
    ASSERT_EQ(end.cells.size(), 4000u);
    for (int row = 0; row < 25; ++row)
        for (int column = 0; column < 80; ++column) {
            ASSERT_EQ(end.character(row, column), ' ') << row << "," << column;
            ASSERT_EQ(end.attribute(row, column), 7) << row << "," << column;
        }
    EXPECT_EQ(end.cursorRow, 0);
    EXPECT_EQ(end.cursorColumn, 0);
    EXPECT_EQ(end.border, 0);
}

// The in-memory PC's screen when menu finds input number `wait` (keys and mouse acts in
// the order they happen: an act before the key of its number), with the same mouse.
ScreenModel simScreenAtMouseWait(const std::string &menuFile, const std::vector<uint16_t> &keys,
                                 const std::vector<DosBox::MouseAct> &acts, size_t wait)
{
    resetMenuState();
    sim.files["vt7100.dat"] = menuFile;
    sim.environment["COMSPEC"] = "C:\\COMMAND.COM";
    sim.mouse.present = true;
    size_t taken = 0, key = 0, next = 0;
    while (taken < wait) {
        if (next < acts.size() && acts[next].afterKeys <= key) {
            const DosBox::MouseAct &a = acts[next++];
            SimMouseEvent e;
            e.kind = (SimMouseEvent::Kind)a.kind;
            e.button = a.button;
            e.row = a.row;
            e.column = a.column;
            e.turns = a.turns;
            e.afterKeys = a.afterKeys;
            sim.mouseScript.push_back(e);
        } else {
            sim.keys.push_back(keys.at(key++));
        }
        ++taken;
    }
    EXPECT_EQ(simRun({}), simKeysExhausted);
    return screenModel;
}

// The same presses and turns of the scripted mouse on the real machine and on the
// in-memory PC: a press highlights, the wheel moves, a press off the bar or of another
// button does nothing, screen by screen alike.
TEST_P(DosMenu, ScriptedMouseMatchesTheInMemoryPc)
{
    const std::vector<uint16_t> script = {right, esc};
    using Act = DosBox::MouseAct;
    const std::vector<Act> acts = {
        {0, 0, 0, 22, 12, 0}, {0, 1, 0, 22, 12, 0},   // Reports
        {0, 2, 0, 22, 12, 1},                         // the wheel towards the user: SET
        {0, 0, 0, 10, 40, 0}, {0, 1, 0, 10, 40, 0},   // off the bar
        {0, 0, 1, 22, 4, 0}, {0, 1, 1, 22, 4, 0},     // the right button on Ledger
        {1, 0, 0, 22, 4, 0}, {1, 1, 0, 22, 4, 0},     // after Right (Directory): Ledger
    };
    // Where the highlight stands when each input comes: Ledger 3, Reports 11, SET 20,
    // Directory 25.
    const std::vector<int> highlightColumn = {3, 11, 11, 20, 20, 20, 20, 20, 25, 3, 3};
    DosBox box("mouse", GetParam());
    box.put("VT7100.DAT", workedExample);
    box.keys(script);
    box.mouse(acts);
    box.command("menu");
    box.saveErrorlevel("RC.TXT");
    RUN_DOSBOX(box);

    std::vector<DosScreen> waits = box.waits();
    ASSERT_EQ(waits.size(), script.size() + acts.size());
    for (size_t i = 0; i < waits.size(); ++i) {
        std::string where = "input " + std::to_string(i);
        EXPECT_EQ(waits[i].attribute(22, highlightColumn[i]), 0x31) << where;
        expectSameScreen(waits[i], simScreenAtMouseWait(workedExample, script, acts, i), where);
    }
    EXPECT_EQ(box.errorlevel("RC.TXT"), 0);
}

// Without a mouse driver nothing changes: the walk of keys as on the in-memory PC
// without a mouse, and notice after it.
TEST_P(DosMenu, WithoutAMouseDriverTheKeysAloneAsBefore)
{
    const std::vector<uint16_t> script = {right, tab, letter('d'), home, esc};
    DosBox box("nomouse", GetParam());
    box.put("VT7100.DAT", workedExample);
    box.keys(script);
    box.noMouseDriver();
    box.command("menu");
    box.saveErrorlevel("RC.TXT");
    box.command("notice");
    RUN_DOSBOX(box);
    std::vector<DosScreen> waits = box.waits();
    ASSERT_EQ(waits.size(), script.size() + 1);
    for (size_t i = 0; i < script.size(); ++i) {
        EXPECT_EQ(waits[i].function, 0x00) << i;
        expectSameScreen(waits[i], simScreenAtWait(workedExample, script, i),
                         "wait " + std::to_string(i));
    }
    EXPECT_EQ(box.errorlevel("RC.TXT"), 0);
    EXPECT_EQ(waits.back().rowText(23).substr(0, 29), "Strike a key when ready . . .");
}

TEST_P(DosMenu, EnterRunsTheLineThroughTheInterpreterAndTheMenuComesBack)
{
    const std::string menuFile = "SET TEXT \"Commands\"\r\n"
                                 "WRITE one two  three\r\n"
                                 "NOTICE\r\n"
                                 "keyfeed /m c:\\MEM.TXT\r\n";
    // Run WRITE; move to NOTICE and run it, answering it with an extended key; run the
    // memory probe (the last entry); leave.
    const std::vector<uint16_t> script = {enter, right, enter, left, end, enter, esc};
    DosBox box("enter", GetParam());
    box.put("VT7100.DAT", menuFile);
    box.put("WRITE.BAT", "@echo off\r\necho %1 %2 %3 > WROTE.TXT\r\n");
    box.keys(script);
    box.command("menu");
    box.saveErrorlevel("RC.TXT");
    RUN_DOSBOX(box);

    std::vector<DosScreen> waits = box.waits();
    ASSERT_EQ(waits.size(), 7u);
    EXPECT_EQ(box.read("WROTE.TXT"), "one two three\r\n");

    // Each command brings back the title screen and the menu, first entry highlighted.
    const DosScreen &menu = waits[0];
    EXPECT_EQ(menu.rowText(22).substr(0, 27), "\xBA  WRITE  NOTICE  keyfeed  ");
    EXPECT_EQ(menu.cursorColumn, 3);
    for (size_t i : {1, 4, 6})
        expectSameCells(waits[i], menu, "wait " + std::to_string(i));
    // The menu's own screens, before and after the first command, are the in-memory PC's.
    for (size_t i : {0, 2})
        expectSameScreen(waits[i], simScreenAtWait(menuFile, script, i),
                         "wait " + std::to_string(i));

    EXPECT_EQ(waits[2].cursorColumn, 10);   // NOTICE
    const DosScreen &notice = waits[3];
    EXPECT_EQ(notice.rowText(23).substr(0, 30), "Strike a key when ready . . . ");
    EXPECT_EQ(notice.cursorRow, 23);
    EXPECT_EQ(notice.cursorColumn, 29);
    EXPECT_EQ(waits[5].cursorColumn, 18);   // keyfeed, the last entry

    EXPECT_EQ(box.errorlevel("RC.TXT"), 0);

    // What menu keeps while a command runs, seen from inside the command: its memory
    // block is the program segment prefix, the image and at most 768 paragraphs.
    std::istringstream memory(box.read("MEM.TXT"));
    std::string role;
    long segment = 0, paragraphs = 0, free = 0, kept = -1;
    memory >> role >> free;
    EXPECT_EQ(role, "free");
    while (memory >> role >> segment >> paragraphs)
        if (role == "grandparent")
            kept = paragraphs;
    EXPECT_GT(kept, menuParagraphs() - 768);
    EXPECT_LE(kept, menuParagraphs());
    EXPECT_GE(free, 0x440);
    std::cout << "MENU.COM keeps " << kept << " paragraphs while a command runs; the largest "
              << "free block seen from the command is " << free << " paragraphs\n";
    ::testing::Test::RecordProperty("menuParagraphsDuringCommand", (int)kept);
}

TEST_P(DosMenu, FreeSpaceFigureOnTheScreenAndRedirectedToAFile)
{
    DosBox box("free", GetParam());
    box.put("VT7100.DAT", "Ledger\r\nReports\r\n");
    box.keys({esc, esc, esc});
    box.command("menu -");
    box.command("menu - > FREE.TXT");
    // Less memory than the data area wants: the stack stands at the end of what DOS gave.
    box.command("keyfeed /e 1100");
    box.command("menu - > SHORT.TXT");
    RUN_DOSBOX(box);

    std::vector<DosScreen> waits = box.waits();
    ASSERT_EQ(waits.size(), 3u);
    std::string figure = box.read("FREE.TXT");
    ASSERT_FALSE(figure.empty());
    EXPECT_EQ(figure.find_first_not_of("0123456789"), std::string::npos) << figure;
    long value = std::stol(figure);
    EXPECT_GE(value, 256);
    EXPECT_LT(value, 12288);

    // On the screen the same figure from (24, 70), in the cells' own attribute.
    EXPECT_EQ(waits[0].rowText(24).substr(70, figure.size()), figure);
    EXPECT_EQ(waits[0].attribute(24, 70), 7);
    // Redirected, it is in the file and not on the screen.
    EXPECT_EQ(waits[1].rowText(24), std::string(80, ' '));
    long shortFigure = std::stol("0" + box.read("SHORT.TXT"));
    EXPECT_GE(shortFigure, 256);
    EXPECT_LT(shortFigure, value - 2000);
    EXPECT_EQ(waits[2].rowText(22).substr(0, 9), "\xBA  Ledger");
    std::cout << "free-space figure under DOS: " << figure << " bytes (" << shortFigure
              << " with 1100 paragraphs to load in)\n";
    ::testing::Test::RecordProperty("freeSpaceFigure", (int)value);
}

TEST_P(DosMenu, MenuFileNotFoundAndFoundAlongPath)
{
    DosBox box("missing", GetParam());
    std::filesystem::create_directory(box.folder() / "c" / "MENUS");
    box.put("MENUS/VT7100.DAT", "Found\r\n");
    box.keys({esc});
    box.command("menu");
    box.saveErrorlevel("E1.TXT");
    box.saveScreen("M1.SCR");
    box.command("menu -abc MY.DAT");
    box.saveErrorlevel("E2.TXT");
    box.saveScreen("M2.SCR");
    // An empty entry stands for the root of the current drive, which has no menu file.
    box.command("set PATH=Z:\\;;C:\\NOPE;C:\\MENUS");
    box.command("menu");
    box.saveErrorlevel("E3.TXT");
    RUN_DOSBOX(box);

    expectMessageBeforeCursor(box.screen("M1.SCR"), "can't find vt7100.dat");
    EXPECT_EQ(box.errorlevel("E1.TXT"), 1);
    expectMessageBeforeCursor(box.screen("M2.SCR"), "can't find MY.DAT");
    EXPECT_EQ(box.errorlevel("E2.TXT"), 1);

    std::vector<DosScreen> waits = box.waits();
    ASSERT_EQ(waits.size(), 1u);
    EXPECT_EQ(waits[0].rowText(22).substr(0, 10), "\xBA  Found  ");
    EXPECT_EQ(box.errorlevel("E3.TXT"), 0);
}

TEST_P(DosMenu, NoInterpreterToRun)
{
    DosBox box("comspec", GetParam());
    box.put("VT7100.DAT", "Ledger ledger.exe\r\nReports\r\n");
    box.keys({enter, enter, enter});
    box.command("set COMSPEC=");
    box.command("menu");
    box.saveErrorlevel("E1.TXT");
    box.saveScreen("M1.SCR");
    // Only the name COMSPEC itself counts.
    box.command("set COMSPECX=Z:\\COMMAND.COM");
    box.command("menu");
    box.saveErrorlevel("E2.TXT");
    box.saveScreen("M2.SCR");
    box.command("set COMSPEC=C:\\NONE.COM");
    box.command("menu");
    box.saveErrorlevel("E3.TXT");
    box.saveScreen("M3.SCR");
    RUN_DOSBOX(box);

    for (const char *file : {"M1.SCR", "M2.SCR", "M3.SCR"}) {
        DosScreen screen = box.screen(file);
        // On the cleared screen, behind the place where the chosen label stood.
        EXPECT_EQ(screen.cursorRow, 22) << file;
        EXPECT_EQ(screen.cursorColumn, 9 + 22) << file;
        expectMessageBeforeCursor(screen, "can't find COMMAND.COM");
        EXPECT_EQ(screen.rowText(21), std::string(80, ' ')) << file;
    }
    for (const char *file : {"E1.TXT", "E2.TXT", "E3.TXT"})
        EXPECT_EQ(box.errorlevel(file), 1) << file;
}

// With only so much memory left for menu, the line runs when the rest after menu's own
// data area is 0x440 paragraphs or more, and is refused below that. Both sides are
// tried with a margin for the environment's copy and the blocks' own paragraphs; a menu
// that kept the memory DOS first gave it would be refused on both.
TEST_P(DosMenu, TheInterpreterGetsTheMemoryMenuGaveBack)
{
    for (long margin : {48L, -48L}) {
        DosBox box(margin > 0 ? "enough" : "short", GetParam());
        box.put("VT7100.DAT", "WRITE done\r\n");
        box.put("WRITE.BAT", "@echo off\r\necho %1 > WROTE.TXT\r\n");
        box.keys({enter, esc});
        box.command("keyfeed /e " + std::to_string(menuParagraphs() + 0x440 + margin));
        box.command("menu");
        box.saveErrorlevel("RC.TXT");
        box.saveScreen("END.SCR");
        RUN_DOSBOX(box);

        std::vector<DosScreen> waits = box.waits();
        if (margin > 0) {
            EXPECT_EQ(box.read("WROTE.TXT"), "done\r\n");
            EXPECT_EQ(waits.size(), 2u);
            EXPECT_EQ(box.errorlevel("RC.TXT"), 0);
        } else {
            EXPECT_FALSE(box.exists("WROTE.TXT"));
            EXPECT_EQ(waits.size(), 1u);
            expectMessageBeforeCursor(box.screen("END.SCR"), "can't find COMMAND.COM");
            EXPECT_EQ(box.errorlevel("RC.TXT"), 1);
        }
    }
}

TEST_P(DosNotice, LayoutCursorStatusAndAWholeExtendedKey)
{
    DosBox box("notice", GetParam());
    box.keys({left, letter('x')});
    box.command("notice");
    box.saveErrorlevel("E1.TXT");
    // Had the first run left the second half of the arrow key behind, this run would
    // take it and end without asking the keyboard.
    box.command("notice");
    box.saveErrorlevel("E2.TXT");
    box.saveScreen("END.SCR");
    RUN_DOSBOX(box);

    std::vector<DosScreen> waits = box.waits();
    ASSERT_EQ(waits.size(), 2u);
    const DosScreen &screen = waits[0];
    const std::string blank(80, ' ');

    EXPECT_EQ(screen.rowText(0), "   \xC9" + std::string(73, '\xCD') + "\xBB  ");
    EXPECT_EQ(screen.rowText(22), "   \xC8" + std::string(73, '\xCD') + "\xBC  ");
    const std::vector<int> emptyRows = {5, 8, 11, 14, 17, 19};
    for (int row = 1; row <= 21; ++row) {
        std::string text = screen.rowText(row);
        EXPECT_EQ(text.substr(0, 4), "   \xBA") << row;
        EXPECT_EQ(text.substr(77), "\xBA  ") << row;
        bool empty = std::find(emptyRows.begin(), emptyRows.end(), row) != emptyRows.end();
        if (empty)
            EXPECT_EQ(text.substr(4, 73), std::string(73, ' ')) << row;
        else
            EXPECT_NE(text.substr(5, 72), std::string(72, ' ')) << row;
    }
    EXPECT_EQ(screen.rowText(3).substr(9, 63), " " + std::string(61, '-') + " ");
    for (int row : {6, 9, 12, 15, 18})
        EXPECT_EQ(screen.rowText(row).substr(10, 3), " * ") << row;
    EXPECT_EQ(screen.rowText(23), "Strike a key when ready . . ." + std::string(51, ' '));
    EXPECT_EQ(screen.rowText(24), blank);
    for (int row = 0; row < 25; ++row)
        for (int column = 0; column < 80; ++column)
            ASSERT_EQ(screen.attribute(row, column), 7) << row << "," << column;
    EXPECT_EQ(screen.cursorRow, 23);
    EXPECT_EQ(screen.cursorColumn, 29);
    EXPECT_EQ(screen.border, -1);   // left alone

    EXPECT_EQ(box.errorlevel("E1.TXT"), 1);
    EXPECT_EQ(box.errorlevel("E2.TXT"), 1);
    // The notice stays on the screen when the program has ended.
    expectSameCells(box.screen("END.SCR"), screen, "after the end");
}

} // namespace
