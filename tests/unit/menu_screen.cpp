// The screen primitives against the BIOS effects they promise.
#include <gtest/gtest.h>

#include "lib/draw.h"
#include "menu_fixture.h"

namespace {

// Checks the text, scroll and box primitives by what they leave on the simulated 25 by 80 screen
// and by the BIOS calls they make. A test places the cursor, calls a primitive, then reads cells,
// attributes and cursor from the screen model, or the calls from sim.events. Both are shared
// state, so the fixture resets them before a test, and loops over cases reset them again. Where
// the call log is compared, tests clear it after their own preparation, or start from a fresh
// reset, so that only the primitive's calls are in it.
struct ScreenTest : ::testing::Test {
    void SetUp() override { resetMenuState(); }
    static std::pair<int, int> cursor() { return {screenModel.cursorRow, screenModel.cursorColumn}; }
};

TEST_F(ScreenTest, WriteTextWrapsAtColumn80AndLeavesCursorBehind)
{
    struct Case { int row, column; int length; std::vector<std::pair<int, int>> cells; std::pair<int, int> after; };
    // Three characters from column 78 fill 78 and 79 and go on at column 0 of the next row.
    // Exactly 80 fill a row and leave the cursor at the start of the next one, not at column 80.
    // Length 0 moves nothing.
    const Case cases[] = {
        {5, 78, 3, {{5, 78}, {5, 79}, {6, 0}}, {6, 1}},
        {0, 0, 80, {{0, 0}, {0, 79}}, {1, 0}},
        {7, 7, 0, {}, {7, 7}},
    };
    for (const Case &c : cases) {
        resetMenuState();
        setCursor(c.row, c.column);
        std::string text(c.length, 'x');
        writeText(text.data(), c.length, 0x1E);
        for (auto [r, col] : c.cells) {
            EXPECT_EQ(simCharacter(r, col), 'x') << r << "," << col;
            EXPECT_EQ(simAttribute(r, col), 0x1E);
        }
        EXPECT_EQ(cursor(), c.after);
        // Counting over the whole screen catches stray writes that the sampled cells would miss.
        // It relies on the reset having removed the previous case's text.
        int written = 0;
        for (int r = 0; r < 25; ++r)
            for (int col = 0; col < 80; ++col)
                written += simCharacter(r, col) == 'x';
        EXPECT_EQ(written, c.length);
    }
}

TEST_F(ScreenTest, WriteTextReadsTheCursorOnceThenWritesAndMovesPerCharacter)
{
    setCursor(3, 4);
    // Drops the test's own setCursor, which would otherwise head the list.
    sim.events.clear();
    writeText("ab", 2, 7);
    std::vector<SimCall> calls;
    for (auto &e : sim.events)
        calls.push_back(e.call);
    EXPECT_EQ(calls, (std::vector<SimCall>{SimCall::readCursor, SimCall::writeCharAttr,
                                           SimCall::setCursor, SimCall::writeCharAttr,
                                           SimCall::setCursor}));
    // Field c is the repeat count: writeText puts out one cell at a time, even for a run of equal
    // characters.
    for (auto &e : simEventsOf(SimCall::writeCharAttr))
        EXPECT_EQ(e.c, 1);
}

TEST_F(ScreenTest, ControlBytesAndZeroAreWrittenAsCells)
{
    // The length is passed explicitly, so the zero does not end the text. Carriage return, line
    // feed and bell take a cell each instead of acting on the cursor, which ends at 10 + 6 = 16.
    const char text[] = {'A', 13, 10, 0, 7, 'B'};
    setCursor(2, 10);
    writeText(text, 6, 7);
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(simCharacter(2, 10 + i), (uint8_t)text[i]);
    EXPECT_EQ(cursor(), std::make_pair(2, 16));
}

TEST_F(ScreenTest, WritesPastTheScreenChangeNothingOutsideIt)
{
    setCursor(24, 78);
    writeText("abcd", 4, 0x4F);
    EXPECT_EQ(simCharacter(24, 78), 'a');
    EXPECT_EQ(simCharacter(24, 79), 'b');
    // The cursor keeps counting past the last row: c and d fall on columns 0 and 1 of row 25,
    // which is off the screen. Nothing scrolls or wraps round to row 0.
    EXPECT_EQ(cursor(), std::make_pair(25, 2));
    for (int c = 0; c < 80; ++c)
        EXPECT_EQ(simCharacter(0, c), ' ');
    setCursor(24, 70);
    // Only 10 cells are left from column 70 to the end of the screen, so 490 of the 500 must
    // vanish.
    writeRepeated('z', 7, 500);
    EXPECT_EQ(simCharacter(24, 79), 'z');
    EXPECT_EQ(simCharacter(0, 0), ' ');
}

TEST_F(ScreenTest, WriteRepeatedLeavesTheCursorAndCountZeroWritesNothing)
{
    setCursor(4, 5);
    writeRepeated('*', 0x2F, 3);
    // The cursor has not moved, so this starts on the first star; writing even one cell would
    // replace it.
    writeRepeated('#', 0x2F, 0);
    EXPECT_EQ(simRowText(4).substr(4, 5), " *** ");
    EXPECT_EQ(simCharacter(4, 5), '*');
    EXPECT_EQ(cursor(), std::make_pair(4, 5));
}

TEST_F(ScreenTest, ClearScreenSetsTheBorderFirstThenBlanksAllCells)
{
    setCursor(9, 9);
    writeText("junk", 4, 0x70);
    sim.events.clear();
    clearScreen(0x1E);
    ASSERT_EQ(sim.events.size(), 2u);
    EXPECT_EQ(sim.events[0].call, SimCall::setBorder);
    // The border takes the background half of the attribute: 0x1E gives 1, and 7 further down
    // gives 0.
    EXPECT_EQ(sim.events[0].a, 1);
    EXPECT_EQ(sim.events[1].call, SimCall::scrollUp);
    EXPECT_EQ(screenModel.border, 1);
    for (int r = 0; r < 25; ++r)
        for (int c = 0; c < 80; ++c) {
            ASSERT_EQ(simCharacter(r, c), ' ');
            ASSERT_EQ(simAttribute(r, c), 0x1E);
        }
    // Column 13 is where the four characters of junk left the cursor; clearing does not send it
    // home.
    EXPECT_EQ(cursor(), std::make_pair(9, 13));
    clearScreen(7);
    EXPECT_EQ(screenModel.border, 0);
}

TEST_F(ScreenTest, ScrollUpMovesTheWindowAndBlanksTheFreedRows)
{
    for (int r = 0; r < 5; ++r) {
        setCursor(r, 0);
        writeRepeated('0' + r, 7, 10);
    }
    // Moves rows 1 to 4, columns 2 to 5, up by two: rows 3 and 4 land on 1 and 2, and the freed
    // rows 3 and 4 become blanks in attribute 0x30. Columns outside the window keep their digits.
    scrollUp(2, 1, 2, 4, 5, 0x30);
    EXPECT_EQ(simRowText(1).substr(0, 8), "11333311");
    EXPECT_EQ(simRowText(2).substr(0, 8), "22444422");
    EXPECT_EQ(simRowText(3).substr(0, 8), "33    33");
    EXPECT_EQ(simAttribute(4, 2), 0x30);
    EXPECT_EQ(simAttribute(4, 6), 7);
    EXPECT_EQ(simRowText(0).substr(0, 8), "00000000");
}

TEST_F(ScreenTest, DrawBoxOfTheMenuBox)
{
    setCursor(0, 0);
    drawBox(21, 0, 23, 79, 1, 0x1B);
    EXPECT_EQ(simCharacter(21, 0), 0xC9);
    EXPECT_EQ(simCharacter(21, 79), 0xBB);
    EXPECT_EQ(simCharacter(23, 0), 0xC8);
    EXPECT_EQ(simCharacter(23, 79), 0xBC);
    for (int c = 1; c < 79; ++c) {
        EXPECT_EQ(simCharacter(21, c), 0xCD);
        EXPECT_EQ(simCharacter(23, c), 0xCD);
        EXPECT_EQ(simCharacter(22, c), ' ');
        EXPECT_EQ(simAttribute(22, c), 7) << "inside left alone";
    }
    EXPECT_EQ(simCharacter(22, 0), 0xBA);
    EXPECT_EQ(simCharacter(22, 79), 0xBA);
    EXPECT_EQ(simAttribute(21, 40), 0x1B);
    // The cursor stays on the bottom right corner, the last part drawn, rather than returning to
    // where it was.
    EXPECT_EQ(cursor(), std::make_pair(23, 79));
}

TEST_F(ScreenTest, DrawBoxWritesItsPartsInOrder)
{
    // The inner width is 13 - 10 - 1 = 2, hence one write with count 2 for each horizontal edge.
    // The sides go row by row, left before right.
    drawBox(2, 10, 4, 13, 0, 7);
    std::vector<std::tuple<int, int, int, int>> writes;   // row, column, glyph, count
    for (auto &e : simEventsOf(SimCall::writeCharAttr))
        writes.emplace_back(e.d, e.e, e.a, e.c);
    const std::vector<std::tuple<int, int, int, int>> expected = {
        {2, 10, 0xDA, 1}, {2, 11, 0xC4, 2}, {2, 13, 0xBF, 1},
        {3, 10, 0xB3, 1}, {3, 13, 0xB3, 1},
        {4, 10, 0xC0, 1}, {4, 11, 0xC4, 2}, {4, 13, 0xD9, 1},
    };
    EXPECT_EQ(writes, expected);
}

TEST_F(ScreenTest, DrawBoxThinFrames)
{
    drawBox(5, 5, 6, 9, 0, 7);   // no side cells
    EXPECT_EQ(simRowText(5).substr(5, 5), "\xDA\xC4\xC4\xC4\xBF");
    EXPECT_EQ(simRowText(6).substr(5, 5), "\xC0\xC4\xC4\xC4\xD9");
    resetMenuState();
    // Both corners are adjacent, so the right one goes straight after the left. The blank behind
    // them shows that an edge with count 0 spills nothing.
    drawBox(5, 5, 8, 6, 1, 7);   // no horizontal cells: counts of 0
    EXPECT_EQ(simRowText(5).substr(5, 3), "\xC9\xBB ");
    EXPECT_EQ(simRowText(6).substr(5, 3), "\xBA\xBA ");
    EXPECT_EQ(simRowText(8).substr(5, 3), "\xC8\xBC ");
}

TEST_F(ScreenTest, DrawBoxRefusesArgumentsOutsideItsGuards)
{
    struct Case { int top, left, bottom, right, style; };
    // The inner size is the difference of the edges minus 1, so 27 - 0 - 1 = 26 and 82 - 0 - 1 =
    // 81 are each one over the limit.
    const Case refused[] = {
        {5, 5, 5, 10, 0},    // bottom = top
        {5, 5, 4, 10, 0},    // bottom < top
        {5, 5, 8, 5, 0},     // right = left
        {5, 5, 8, 10, 2},    // style 2
        {5, 5, 8, 10, -1},   // style -1
        {0, 0, 27, 10, 0},   // inner height 26
        {0, 0, 3, 82, 0},    // inner width 81
    };
    for (const Case &c : refused) {
        resetMenuState();
        // An unusual position serves as a marker: a refused call must not even move the cursor.
        setCursor(1, 2);
        sim.events.clear();
        drawBox(c.top, c.left, c.bottom, c.right, c.style, 7);
        EXPECT_TRUE(simEventsOf(SimCall::writeCharAttr).empty()) << c.top << "," << c.bottom;
        EXPECT_EQ(cursor(), std::make_pair(1, 2));
    }
    // The largest frames the guards admit: inner height 25, inner width 80.
    resetMenuState();
    // Row 26 lies below the screen, yet the box is drawn: the guards limit the size of the frame,
    // not where it ends.
    drawBox(0, 0, 26, 10, 0, 7);
    EXPECT_EQ(simCharacter(0, 0), 0xDA);
    drawBox(0, 0, 3, 81, 0, 7);
    EXPECT_FALSE(simEventsOf(SimCall::writeCharAttr).empty());
}

} // namespace
