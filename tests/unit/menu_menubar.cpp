// The menu bar: laying the labels out, the keys, the search by letter and what each
// key redraws, on the in-memory PC.
#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <vector>

#include "menu/menubar.h"
#include "menu_fixture.h"

namespace {

using namespace simKey;

struct MenuBarTest : ::testing::Test {
    std::vector<std::string> lines;
    std::vector<MenuItem> items;
    MenuItem *chosen = nullptr;

    void SetUp() override
    {
        resetMenuState();
        // Distinct attributes, so that the two states of a label can be told apart.
        foregroundColor = 14;
        backgroundColor = 1;
        computeAttributes();
    }

    // A ring in the loader's shape, drawn on row 22 from column 3 unless told not to.
    MenuItem *ring(const std::vector<std::string> &texts, bool draw = true)
    {
        lines = texts;
        items.assign(lines.size(), MenuItem{});
        for (size_t i = 0; i < items.size(); ++i) {
            MenuItem &item = items[i];
            item.text = lines[i].data();
            size_t space = lines[i].find(' ');
            item.labelLength = (int16_t)(space == std::string::npos ? lines[i].size() : space);
            item.next = &items[(i + 1) % items.size()];
            item.previous = &items[(i + items.size() - 1) % items.size()];
        }
        if (draw)
            drawMenuBar(&items[0], 22, 3, normalAttribute);
        return &items[0];
    }
    // Runs the selection over a script of keys; the status is 0 when it came back.
    int choose(std::deque<uint16_t> keys)
    {
        sim.keys = std::move(keys);
        chosen = nullptr;
        return simRunTrapped([&] {
            chosen = chooseMenuItem(&items[0], normalAttribute, highlightAttribute);
            return 0;
        });
    }
    int chosenIndex() const { return chosen == nullptr ? -1 : (int)(chosen - &items[0]); }
    // The item whose label is shown in the highlight (-1 when none is).
    int highlighted() const
    {
        int found = -1;
        for (size_t i = 0; i < items.size(); ++i)
            if (simAttribute(items[i].row, items[i].column) == highlightAttribute) {
                EXPECT_EQ(found, -1) << "two labels highlighted";
                found = (int)i;
            }
        return found;
    }
};

TEST_F(MenuBarTest, LabelsStandTwoColumnsApartAndOnlyLabelsAreWritten)
{
    // The whole screen filled, so that a stray cell anywhere shows.
    for (int r = 0; r < 25; ++r)
        for (int c = 0; c < 80; ++c) {
            setCursor((int16_t)r, (int16_t)c);
            writeRepeated('.', 0x5A, 1);
        }
    freeSpaceLowWater = 0xFFFF;
    ring({"Ledger ledger.exe /m", "Reports report /all", "SET COLOR FOREGRND LIGHT BLUE",
          "Directory dir /p"});
    EXPECT_LT(freeSpaceLowWater, 0xFFFF) << "the guard runs first";
    const int columns[] = {3, 11, 20, 25};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(items[i].row, 22);
        EXPECT_EQ(items[i].column, columns[i]);
    }
    EXPECT_EQ(simRowText(22), "...Ledger..Reports..SET..Directory" + std::string(46, '.'));
    for (int c = 0; c < 80; ++c) {
        bool label = simCharacter(22, c) != '.';
        EXPECT_EQ(simAttribute(22, c), label ? normalAttribute : 0x5A) << c;
    }
    for (int r = 0; r < 25; ++r) {
        if (r == 22)
            continue;
        EXPECT_EQ(simRowText(r), std::string(80, '.')) << r;
        for (int c = 0; c < 80; ++c)
            EXPECT_EQ(simAttribute(r, c), 0x5A) << r << "," << c;
    }
}

TEST_F(MenuBarTest, TheGuardComesBeforeAnyDrawing)
{
    sim.stackDepth = 12288 - 100;
    ring({"Ledger l"}, false);
    // Nothing with a destructor may live inside the trap: the exit jumps over it.
    int status = simRunTrapped([&] {
        drawMenuBar(&items[0], 22, 3, normalAttribute);
        return 0;
    });
    EXPECT_EQ(status, 1);
    EXPECT_EQ(sim.standardError, "internal error - memory overflow");
    EXPECT_TRUE(simEventsOf(SimCall::writeCharAttr).empty());
}

// Every key of the table, and keys that share a scan code or an ASCII byte with one of
// them, from the first item of L, R, 4, D.
TEST_F(MenuBarTest, KeysAreComparedOnAllSixteenBits)
{
    struct Case { std::deque<uint16_t> keys; int chosen; const char *what; };
    const Case cases[] = {
        {{right, enter}, 1, "Right"},
        {{left, enter}, 3, "Left wraps to the last"},
        {{tab, enter}, 1, "Tab"},
        {{shiftTab, enter}, 3, "Shift-Tab"},
        {{space, enter}, 1, "Space"},
        {{end, enter}, 3, "End"},
        {{right, right, home, enter}, 0, "Home"},
        {{right, end, enter}, 3, "End from the middle"},
        {{right, right, right, right, enter}, 0, "Right wraps to the first"},
        {{left, left, enter}, 2, "Left twice"},
        {{esc}, -1, "Esc"},
        {{right, esc}, -1, "Esc after a move"},
        {{0x4B34, enter}, 2, "keypad 4 with Num Lock: the letter search for '4'"},
        {{0x4D36, enter}, 0, "keypad 6 with Num Lock: no '6', nothing moves"},
        {{0x4F31, enter}, 0, "keypad 1 with Num Lock is no End"},
        {{0x4737, enter}, 0, "keypad 7 with Num Lock is no Home"},
        {{0x4BE0, enter}, 0, "grey Left of an enhanced keyboard"},
        {{0x4DE0, enter}, 0, "grey Right of an enhanced keyboard"},
        {{0x1A1B, enter}, 0, "Ctrl-[ is no Esc"},
        {{0xE00D, esc}, -1, "keypad Enter is no Enter"},
        {{0x1C0A, esc}, -1, "Ctrl-Enter is no Enter"},
        {{0x1709, enter}, 0, "Ctrl-I is no Tab"},
        {{0x0F01, enter}, 0, "no Shift-Tab with another ASCII byte"},
        {{0x3900, enter}, 0, "no Space without its ASCII byte"},
        {{up, down, f1, 0x0000, enter}, 0, "keys without an ASCII byte do nothing"},
    };
    for (const Case &c : cases) {
        SetUp();
        ring({"Ledger l", "Reports r", "4track t", "Directory d"});
        ASSERT_EQ(choose(c.keys), 0) << c.what;
        EXPECT_EQ(chosenIndex(), c.chosen) << c.what;
        EXPECT_TRUE(sim.keys.empty()) << c.what;
    }
}

TEST_F(MenuBarTest, ARingOfOneItem)
{
    ring({"Only one"});
    const uint16_t keys[] = {left, right, tab, shiftTab, space, home, end, letter('o'), letter('O'), letter('x')};
    for (uint16_t key : keys) {
        ASSERT_EQ(choose({key, enter}), 0) << std::hex << key;
        EXPECT_EQ(chosenIndex(), 0) << std::hex << key;
    }
    EXPECT_EQ(choose({enter}), 0);
    EXPECT_EQ(chosenIndex(), 0);
}

TEST_F(MenuBarTest, SearchByLetterStartsBehindTheCurrentItem)
{
    ring({"COPY a b", "CHECK", "EDIT x"});
    struct Step { uint16_t key; int current; };
    const Step steps[] = {
        {letter('c'), 1}, {letter('c'), 0}, {letter('e'), 2}, {letter('E'), 2},
        {letter('C'), 0}, {letter('z'), 0}, {letter('1'), 0},
    };
    std::deque<uint16_t> keys;
    for (const Step &s : steps) {
        keys.push_back(s.key);
        ASSERT_EQ(choose(keys), simKeysExhausted);
        EXPECT_EQ(highlighted(), s.current) << "after " << keys.size() << " keys";
    }
}

TEST_F(MenuBarTest, SearchIgnoresCaseAndTheKeysHighBit)
{
    struct Case { std::vector<std::string> ring; uint16_t key; int chosen; };
    const Case cases[] = {
        {{"alpha", "Beta", "b2", "9lives"}, letter('b'), 1},
        {{"alpha", "beta", "B2", "9lives"}, letter('B'), 1},
        {{"alpha", "Beta", "b2", "9lives"}, letter('9'), 3},
        {{"alpha", "[x]", "{y}"}, letter('{'), 2},               // only a-z are folded
        {{"alpha", "\xC2zz", "Beta"}, 0x00C2, 2},                // 0xC2 acts as 'B'
        {{"alpha", "\xC2zz", "Beta"}, 0x30E2, 2},                // 0xE2 acts as 'b'
        {{"alpha", "\xC2zz"}, 0x00C2, 0},                        // a text of 128+ is never found
        {{"alpha", "Beta"}, letter('a'), 0},                     // the current item is tried last
    };
    for (const Case &c : cases) {
        SetUp();
        ring(c.ring);
        ASSERT_EQ(choose({c.key, enter}), 0);
        EXPECT_EQ(chosenIndex(), c.chosen) << c.ring[c.chosen < 0 ? 0 : c.chosen];
    }
}

TEST_F(MenuBarTest, EachKeyRedrawsTheOldLabelThenTheNewOneAndNothingElse)
{
    ring({"Ledger l", "Reports r", "SET x", "Directory d"});
    sim.events.clear();
    ASSERT_EQ(choose({right, right, left, end, letter('l'), esc}), 0);

    // Split the calls at each key; between two keys come exactly the old label in the
    // normal attribute and the new one in the highlight, each followed by the cursor.
    std::vector<std::vector<SimEvent>> between(1);
    for (const SimEvent &e : sim.events) {
        if (e.call == SimCall::readKey)
            between.emplace_back();
        else
            between.back().push_back(e);
    }
    const int path[] = {0, 1, 2, 1, 3, 0};
    ASSERT_EQ(between.size(), 7u);

    auto writes = [&](const std::vector<SimEvent> &events) {
        std::vector<std::pair<int, int>> cells;   // (item, attribute) per cell written
        for (const SimEvent &e : events)
            if (e.call == SimCall::writeCharAttr)
                for (size_t i = 0; i < items.size(); ++i)
                    if (e.d == items[i].row && e.e >= items[i].column &&
                        e.e < items[i].column + items[i].labelLength)
                        cells.push_back({(int)i, e.b});
        return cells;
    };
    auto label = [&](int item, int attribute) {
        return std::vector<std::pair<int, int>>(items[item].labelLength, {item, attribute});
    };
    auto concat = [](std::vector<std::pair<int, int>> a, const std::vector<std::pair<int, int>> &b) {
        a.insert(a.end(), b.begin(), b.end());
        return a;
    };

    EXPECT_EQ(writes(between[0]), label(0, highlightAttribute));
    for (int k = 1; k <= 5; ++k) {
        EXPECT_EQ(writes(between[k]),
                  concat(label(path[k - 1], normalAttribute), label(path[k], highlightAttribute)))
            << "key " << k;
        size_t cellWrites = 0;
        for (const SimEvent &e : between[k])
            cellWrites += e.call == SimCall::writeCharAttr;
        EXPECT_EQ(cellWrites, (size_t)(items[path[k - 1]].labelLength + items[path[k]].labelLength));
        // The cursor waits on the first character of the highlighted label.
        const SimEvent &last = between[k].back();
        ASSERT_EQ(last.call, SimCall::setCursor);
        EXPECT_EQ(std::make_pair(last.a, last.b), std::make_pair(22, (int)items[path[k]].column));
    }
    EXPECT_EQ(writes(between[6]), label(0, normalAttribute)) << "Esc: the label back to normal";
}

TEST_F(MenuBarTest, TheCursorIsLeftBehindTheCurrentLabel)
{
    struct Case { std::deque<uint16_t> keys; int row, column; };
    const Case cases[] = {
        {{enter}, 22, 9},
        {{right, enter}, 22, 18},
        {{end, esc}, 22, 25 + 9},
    };
    for (const Case &c : cases) {
        SetUp();
        ring({"Ledger l", "Reports r", "SET x", "Directory d"});
        ASSERT_EQ(choose(c.keys), 0);
        EXPECT_EQ(screenModel.cursorRow, c.row);
        EXPECT_EQ(screenModel.cursorColumn, c.column);
        EXPECT_EQ(highlighted(), -1) << "no label left highlighted";
    }
}

TEST_F(MenuBarTest, ALabelPastColumn79GoesOnInRow23)
{
    // 3 + 70 + 2: the second label begins at column 75 and has 10 characters.
    ring({std::string(70, 'A'), "BBBBBBBBBB run"});
    EXPECT_EQ(items[1].row, 22);
    EXPECT_EQ(items[1].column, 75);
    EXPECT_EQ(simRowText(22).substr(75), "BBBBB");
    EXPECT_EQ(simRowText(23).substr(0, 6), "BBBBB ");
    ASSERT_EQ(choose({right, enter}), 0);
    EXPECT_EQ(chosenIndex(), 1);
    EXPECT_EQ(screenModel.cursorRow, 23);
    EXPECT_EQ(screenModel.cursorColumn, 5);

    // Its highlight covers the same cells.
    ASSERT_EQ(choose({right}), simKeysExhausted);
    for (int c = 75; c < 80; ++c)
        EXPECT_EQ(simAttribute(22, c), highlightAttribute) << c;
    for (int c = 0; c < 5; ++c)
        EXPECT_EQ(simAttribute(23, c), highlightAttribute) << c;
    EXPECT_NE(simAttribute(23, 5), highlightAttribute);
    EXPECT_EQ(simAttribute(22, 72), normalAttribute);
}

TEST_F(MenuBarTest, EveryCallStartsOnTheFirstItem)
{
    ring({"Ledger l", "Reports r", "SET x"});
    ASSERT_EQ(choose({right, right, enter}), 0);
    EXPECT_EQ(chosenIndex(), 2);
    drawMenuBar(&items[0], 22, 3, normalAttribute);
    ASSERT_EQ(choose({}), simKeysExhausted);
    EXPECT_EQ(highlighted(), 0);
}


// The PC's letters above 7Fh: a key of such a letter finds a label that begins with it
// in either case of the PC's pairs; every other key keeps the 7-bit rule.
TEST_F(MenuBarTest, SearchFindsThePcLettersAbove7FhInEitherCase)
{
    struct Case { std::vector<std::string> ring; uint16_t key; int chosen; };
    const Case cases[] = {
        {{"Zeta", "\x9A" "bersicht", "b\x81ro", "\x84lter"}, 0x0081, 1},   // u: U-umlaut
        {{"Zeta", "\x9A" "bersicht", "b\x81ro", "\x84lter"}, 0x009A, 1},   // U: U-umlaut
        {{"Zeta", "\x9A" "bersicht", "b\x81ro", "\x84lter"}, 0x008E, 3},   // A: a-umlaut
        {{"Zeta", "\x9A" "bersicht", "b\x81ro", "\x84lter"}, letter('b'), 2},
        {{"Zeta", "\x9A" "bersicht", "b\x81ro", "\x84lter"}, letter('u'), 0},   // no fold to ASCII
        {{"Zeta", "\x81" "ber"}, 0x1A00 | 0x9A, 1},   // a German driver's scan code is no matter
        {{"Zeta", "\x90" "t\x82"}, 0x0082, 1},        // e-acute
        {{"Zeta", "\xA5" "and\x81"}, 0x00A4, 1},      // n-tilde
        {{"Zeta", "\x8F" "sa"}, 0x0086, 1},           // a-ring
        {{"Zeta", "\x92" "ble"}, 0x0091, 1},          // ae
        {{"Zeta", "\x94" "l"}, 0x0099, 1},            // o-umlaut
        {{"Zeta", "\x80" "a"}, 0x0087, 1},            // c-cedilla
        {{"Zeta", "\xE1" "x"}, 0x00E1, 1},            // sharp s, one case only
        {{"Zeta", "\x85" "x", "\x83" "y"}, 0x0083, 2},   // letters without a pair: exactly
        {{"Zeta", "\x9A" "x", "\x1A" "y"}, 0x009A, 1},   // the whole letter, not its low 7 bits
        {{"Zeta", "\x9A" "x", "Dy"}, 0x00C4, 2},         // not a letter: the 7-bit rule
        {{"Zeta", "\xC4" "x"}, 0x00C4, 0},               // ... which never finds 128+
    };
    for (const Case &c : cases) {
        SetUp();
        ring(c.ring);
        ASSERT_EQ(choose({c.key, enter}), 0);
        EXPECT_EQ(chosenIndex(), c.chosen) << std::hex << c.key;
    }
}

// The mouse: press a label to highlight it, press the highlighted one to run it, turn
// the wheel to move; presses elsewhere, with other buttons or before the wait are nobody's.
struct MenuBarMouseTest : MenuBarTest {
    void SetUp() override
    {
        MenuBarTest::SetUp();
        sim.mouse.present = true;
        ring({"Ledger", "Reports", "Directory", "Quit"});   // columns 3, 11, 20, 31
    }
    int run(std::deque<uint16_t> keys = {})
    {
        sim.keys = std::move(keys);
        chosen = nullptr;
        return simRunTrapped([&] {
            chosen = chooseMenuItem(&items[0], normalAttribute, highlightAttribute);
            return 0;
        });
    }
    void wheel(int turns, size_t afterKeys = 0)
    {
        SimMouseEvent e;
        e.kind = SimMouseEvent::wheel;
        e.turns = turns;
        e.afterKeys = afterKeys;
        sim.mouseScript.push_back(e);
    }
};

TEST_F(MenuBarMouseTest, APressHighlightsAndASecondOnTheSameLabelRunsIt)
{
    simClick(22, 12, 0);   // Reports
    EXPECT_EQ(run(), simKeysExhausted);
    EXPECT_EQ(highlighted(), 1);

    SetUp();
    simClick(22, 24, 0);   // Directory, inside the label
    simClick(22, 20, 0);   // its first cell
    ASSERT_EQ(run(), 0);
    EXPECT_EQ(chosenIndex(), 2);
    // As after Enter: the label back in normal, the cursor just behind it.
    EXPECT_EQ(highlighted(), -1);
    EXPECT_EQ(screenModel.cursorRow, 22);
    EXPECT_EQ(screenModel.cursorColumn, 29);

    SetUp();
    simClick(22, 3, 0);    // the highlighted first label runs at once
    ASSERT_EQ(run(), 0);
    EXPECT_EQ(chosenIndex(), 0);
}

TEST_F(MenuBarMouseTest, PressesOffTheLabelsOrOfOtherButtonsDoNothing)
{
    const int cells[][2] = {{22, 9}, {22, 10}, {22, 2}, {22, 35}, {21, 12}, {23, 12}, {0, 0}};
    for (const auto &cell : cells) {
        SetUp();
        simClick(cell[0], cell[1], 0);
        simClick(cell[0], cell[1], 0);
        EXPECT_EQ(run(), simKeysExhausted) << cell[0] << "," << cell[1];
        EXPECT_EQ(highlighted(), 0) << cell[0] << "," << cell[1];
    }
    SetUp();
    SimMouseEvent right;
    right.row = 22;
    right.column = 12;
    right.button = 1;
    sim.mouseScript.push_back(right);
    EXPECT_EQ(run(), simKeysExhausted);
    EXPECT_EQ(highlighted(), 0);
}

TEST_F(MenuBarMouseTest, TheWheelMovesAsLeftAndRightDo)
{
    wheel(1);
    wheel(2);
    EXPECT_EQ(run(), simKeysExhausted);
    EXPECT_EQ(highlighted(), 3);
    SetUp();
    wheel(-1);
    ASSERT_EQ(run({enter}), 0);
    EXPECT_EQ(chosenIndex(), 3) << "wraps to the last";
    SetUp();
    wheel(-1, 1);
    ASSERT_EQ(run({right, enter}), 0);
    EXPECT_EQ(chosenIndex(), 0) << "the key, then the turn back, then Enter";
}

TEST_F(MenuBarMouseTest, KeysAndPressesMixInTheirOrderAndThePointerShowsOnlyWhileWaiting)
{
    simClick(22, 32, 1);   // after Right: Quit
    ASSERT_EQ(run({right, enter}), 0);
    EXPECT_EQ(chosenIndex(), 3) << "the press came between Right and Enter";

    SetUp();
    simClick(22, 32, 1);
    ASSERT_EQ(run({right, letter('d'), enter}), 0);
    EXPECT_EQ(chosenIndex(), 2);

    // Every wait shows the pointer and every return hides it: balanced, hidden at the end,
    // and hidden while a label is drawn.
    int shown = -1;
    for (const SimEvent &e : sim.events) {
        if (e.call == SimCall::mouseShow)
            ++shown;
        else if (e.call == SimCall::mouseHide)
            --shown;
        else if (e.call == SimCall::writeCharAttr) {
            EXPECT_LT(shown, 0) << "a label drawn under the pointer";
        }
    }
    EXPECT_EQ(shown, -1);
    EXPECT_EQ(sim.mouse.pointer, -1);
}

TEST_F(MenuBarMouseTest, PressesCountedBeforeTheWaitAreDropped)
{
    // Pressed while something else had the screen: the driver counted it, the reset of
    // the bar's wait drops it.
    sim.mouse.presses[0] = 2;
    sim.mouse.pressX[0] = 20 * 8;
    sim.mouse.pressY[0] = 22 * 8;
    EXPECT_EQ(run(), simKeysExhausted);
    EXPECT_EQ(highlighted(), 0);
}

TEST_F(MenuBarMouseTest, WithoutADriverOrWithMenuMouseOffTheWaitIsForKeysAlone)
{
    for (int which = 0; which < 2; ++which) {
        SetUp();
        if (which == 0)
            sim.mouse.present = false;
        else
            sim.environment["MENU_MOUSE"] = "0";
        simClick(22, 12, 0);
        ASSERT_EQ(run({right, enter}), 0);
        EXPECT_EQ(chosenIndex(), 1);
        for (const SimEvent &e : sim.events) {
            EXPECT_NE(e.call, SimCall::peekKey);
            EXPECT_NE(e.call, SimCall::idle);
            if (which == 1) {
                EXPECT_TRUE(e.call != SimCall::mouseReset && e.call != SimCall::mouseShow)
                    << "MENU_MOUSE=0 leaves the driver alone";
            }
        }
    }
}

} // namespace
