// The notice program on the in-memory PC: its page cell by cell, its one key, its end.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pc/sim/sim.h"

namespace {

// Where each line of the notice stands: its row, its length and its leading blanks,
// all written from column 5.
struct LineLayout { int row, length, leading; };
const LineLayout lineLayout[] = {
    {1, 69, 1},  {2, 48, 20}, {3, 66, 5},  {4, 70, 1},   {6, 62, 6},
    {7, 32, 8},  {9, 65, 6},  {10, 70, 8}, {12, 64, 6},  {13, 36, 8},
    {15, 68, 6}, {16, 26, 8}, {18, 70, 6}, {20, 70, 1},  {21, 30, 1},
};
const int pointRows[] = {6, 9, 12, 15, 18};
const int continuationRows[] = {7, 10, 13, 16};
const std::string prompt = "Strike a key when ready . . .";

struct NoticeTest : ::testing::Test {
    void SetUp() override { simReset(); }
    int run() { return simRun({}, "notice"); }
    static char cell(int row, int column) { return (char)simCharacter(row, column); }
};

TEST_F(NoticeTest, FrameAndPromptStandWhereTheyBelong)
{
    sim.keys = {simKey::letter('x')};
    EXPECT_EQ(run(), 1);
    const std::string edge(73, '\xCD');
    EXPECT_EQ(simRowText(0), "   \xC9" + edge + "\xBB  ");
    EXPECT_EQ(simRowText(22), "   \xC8" + edge + "\xBC  ");
    for (int r = 1; r <= 21; ++r) {
        std::string row = simRowText(r);
        EXPECT_EQ(row.substr(0, 4), "   \xBA") << "row " << r;
        EXPECT_EQ(row.substr(77), "\xBA  ") << "row " << r;
    }
    EXPECT_EQ(simRowText(23), prompt + std::string(80 - prompt.size(), ' '));
    EXPECT_EQ(simRowText(24), std::string(80, ' '));
    EXPECT_EQ(screenModel.cursorRow, 23);
    EXPECT_EQ(screenModel.cursorColumn, 29);
}

TEST_F(NoticeTest, LinesKeepTheirRowsColumnsAndLengths)
{
    sim.keys = {simKey::letter('x')};
    run();
    std::vector<bool> textRow(22, false);
    for (const LineLayout &l : lineLayout) {
        textRow[l.row] = true;
        int first = 5 + l.leading, last = 5 + l.length - 1;
        ASSERT_LE(last, 76) << "row " << l.row;
        for (int c = 4; c < first; ++c)
            EXPECT_EQ(cell(l.row, c), ' ') << l.row << "," << c;
        EXPECT_NE(cell(l.row, first), ' ') << "row " << l.row;
        EXPECT_NE(cell(l.row, last), ' ') << "row " << l.row;
        for (int c = last + 1; c <= 76; ++c)
            EXPECT_EQ(cell(l.row, c), ' ') << l.row << "," << c;
    }
    for (int r = 1; r <= 21; ++r) {
        if (!textRow[r]) {
            EXPECT_EQ(simRowText(r).substr(4, 73), std::string(73, ' ')) << "row " << r;
        }
    }

    EXPECT_EQ(simRowText(3).substr(10, 61), std::string(61, '-'));
    for (int r : pointRows) {
        EXPECT_EQ(cell(r, 11), '*') << "row " << r;
        EXPECT_EQ(cell(r, 12), ' ') << "row " << r;
        EXPECT_NE(cell(r, 13), ' ') << "row " << r;
    }
    for (int r : continuationRows)
        EXPECT_NE(cell(r, 13), ' ') << "row " << r;
    EXPECT_NE(simRowText(1).find("ASKLY"), std::string::npos);
    EXPECT_NE(simRowText(2).find("Vantor 7100"), std::string::npos);
}

TEST_F(NoticeTest, EverythingInLightGreyAndTheBorderLeftAlone)
{
    // Whatever colours the screen had before, say those of a blue menu.
    for (int r = 0; r < 25; ++r)
        for (int c = 0; c < 80; ++c)
            screenModel.cells[r][c] = {'#', 0x1E};
    modelSetBorder(1);
    sim.keys = {simKey::letter('x')};
    run();
    for (int r = 0; r < 25; ++r)
        for (int c = 0; c < 80; ++c) {
            ASSERT_EQ(simAttribute(r, c), 7) << r << "," << c;
            ASSERT_NE(cell(r, c), '#') << r << "," << c;
        }
    EXPECT_EQ(screenModel.border, 1);
    EXPECT_TRUE(simEventsOf(SimCall::setBorder).empty());

    // The screen is blanked first, as one window over the whole screen.
    ASSERT_FALSE(sim.events.empty());
    const SimEvent &first = sim.events.front();
    EXPECT_EQ(first.call, SimCall::scrollUp);
    EXPECT_EQ(std::vector<int>({first.a, first.b, first.c, first.d, first.e, first.f}),
              std::vector<int>({0, 7, 0, 0, 24, 79}));
    // Nothing reaches the last column, so no write wraps to the next row.
    for (const SimEvent &e : simEventsOf(SimCall::writeCharAttr)) {
        EXPECT_EQ(e.b, 7);
        EXPECT_LE(e.e, 77);
    }
}

// The key comes last: the whole page is up before the program reads, and nothing is
// drawn or cleared after it.
TEST_F(NoticeTest, ReadsOneKeyAfterThePromptAndLeavesThePage)
{
    sim.keys = {simKey::letter('a'), simKey::letter('b')};   // typed ahead
    EXPECT_EQ(run(), 1);
    size_t read = 0;   // the first read
    size_t lastWrite = 0;
    for (size_t i = 0; i < sim.events.size(); ++i) {
        if (sim.events[i].call == SimCall::readChar && read == 0)
            read = i;
        if (sim.events[i].call == SimCall::writeCharAttr)
            lastWrite = i;
    }
    ASSERT_GT(read, 0u);
    EXPECT_LT(lastWrite, read);
    EXPECT_EQ(simEventsOf(SimCall::readChar).size(), 1u);
    EXPECT_EQ(read, sim.events.size() - 1) << "something done after the key";
    // The key typed after it stays for whoever reads next: no type-ahead is thrown away.
    ASSERT_EQ(sim.keys.size(), 1u);
    EXPECT_EQ(sim.keys.front(), simKey::letter('b'));
    EXPECT_EQ(simRowText(23).substr(0, 29), prompt);
}

TEST_F(NoticeTest, ExtendedKeyIsTakenWhole)
{
    for (uint16_t key : {simKey::f1, simKey::up, simKey::end}) {
        SetUp();
        sim.keys = {key, simKey::letter('z')};
        EXPECT_EQ(run(), 1);
        std::vector<SimEvent> reads = simEventsOf(SimCall::readChar);
        ASSERT_EQ(reads.size(), 2u);
        EXPECT_EQ(reads[0].a, 0);
        EXPECT_EQ(reads[1].a, key >> 8);
        EXPECT_FALSE(sim.pendingScan) << "half of the key left for the next program";
        ASSERT_EQ(sim.keys.size(), 1u);
        EXPECT_EQ(sim.keys.front(), simKey::letter('z'));
    }
}

TEST_F(NoticeTest, WaitsWhenNoKeyIsThere)
{
    EXPECT_EQ(run(), simKeysExhausted);
    EXPECT_EQ(simRowText(23).substr(0, 29), prompt);
    EXPECT_EQ(screenModel.cursorColumn, 29);
}

// A click ends the notice as a key does; a turn of the wheel does not, nor a key in the
// wait when the mouse is left alone.
TEST_F(NoticeTest, AClickEndsTheWaitAndAWheelTurnDoesNot)
{
    sim.mouse.present = true;
    SimMouseEvent turn;
    turn.kind = SimMouseEvent::wheel;
    turn.turns = 1;
    sim.mouseScript.push_back(turn);
    EXPECT_EQ(run(), simKeysExhausted);

    simReset();
    sim.mouse.present = true;
    sim.mouseScript.push_back(turn);
    simClick(5, 40, 0);
    EXPECT_EQ(run(), 1);
    EXPECT_EQ(sim.mouse.pointer, -1);
    EXPECT_EQ(screenModel.cursorRow, 23);
    EXPECT_EQ(screenModel.cursorColumn, 29);

    simReset();
    sim.mouse.present = true;
    sim.keys = {simKey::f1};   // an extended key, both halves taken
    EXPECT_EQ(run(), 1);
    EXPECT_FALSE(sim.pendingScan);
}

} // namespace
