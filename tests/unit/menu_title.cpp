// The title screen on the in-memory PC: the generator, the picture's table, the frame
// and the reveal, and the title screen in the launcher's cycle.
#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "menu_fixture.h"

namespace {

constexpr int pictureRows = 20;
constexpr int pictureCells = pictureRows * 80;
constexpr int frameWrites = 80 + 2 * 18 + 80;

void seed(uint32_t state)
{
    randomState[0] = (uint16_t)state;
    randomState[1] = (uint16_t)(state >> 16);
}

uint32_t state()
{
    return ((uint32_t)randomState[1] << 16) | randomState[0];
}

// The picture as 20 rows of 80 cells, read from the table without the module's help.
std::vector<std::string> decodedArt()
{
    std::vector<std::string> rows(1);
    for (int i = 1; i < titleArt[0]; ++i) {
        uint16_t word = titleArt[i];
        if (word == 0x000A)
            rows.emplace_back();
        else
            rows.back().append((word >> 8) + 1, (char)(word & 0xFF));
    }
    return rows;
}

// What the screen should show: the picture with the title centred on column 63 of row 12.
std::vector<std::string> expectedPicture(const std::string &title)
{
    std::vector<std::string> rows = decodedArt();
    rows[12].replace(63 - title.size() / 2, title.size(), title);
    return rows;
}

bool isFrameCell(int row, int column)
{
    return row == 0 || row == pictureRows - 1 || column == 0 || column == 79;
}

struct Write {
    int row, column;
    uint8_t character;
    bool operator==(const Write &o) const
    {
        return row == o.row && column == o.column && character == o.character;
    }
};

std::vector<Write> writesOnScreen()
{
    std::vector<Write> writes;
    for (const SimEvent &e : simEventsOf(SimCall::writeCharAttr)) {
        EXPECT_EQ(e.c, 1) << "one cell per write";
        writes.push_back({e.d, e.e, (uint8_t)e.a});
    }
    return writes;
}

struct TitleTest : ::testing::Test {
    char buffer[titleBufferSize];
    void SetUp() override
    {
        resetMenuState();
        std::memset(buffer, 0x55, sizeof buffer);   // what was there before does not matter
    }
    void show(const std::string &title = productTitle, int16_t attribute = 7)
    {
        sim.events.clear();
        showTitleScreen(buffer, attribute, title.data(), (int16_t)title.size());
    }
};

TEST(TitleArt, DecodesToTwentyFramedRowsOfEightyCells)
{
    std::vector<std::string> rows = decodedArt();
    ASSERT_EQ(rows.size(), 20u);
    for (int r = 0; r < 20; ++r) {
        ASSERT_EQ(rows[r].size(), 80u) << "row " << r;
        EXPECT_EQ(rows[r].find('\0'), std::string::npos) << "row " << r;
    }
    const std::string edge(78, '\xCD');
    EXPECT_EQ(rows[0], "\xC9" + edge + "\xBB");
    EXPECT_EQ(rows[19], "\xC8" + edge + "\xBC");
    int stars = 0;
    for (int r = 1; r <= 18; ++r) {
        EXPECT_EQ(rows[r][0], '\xBA');
        EXPECT_EQ(rows[r][79], '\xBA');
        for (int c = 1; c <= 78; ++c) {
            char cell = rows[r][c];
            bool logo = c >= 4 && c <= 47;
            bool credit = r >= 14 && r <= 16 && c >= 54 && c <= 71;
            if (logo) {
                EXPECT_TRUE(cell == '*' || cell == ' ') << r << "," << c;
                stars += cell == '*';
            } else if (credit) {
                EXPECT_TRUE(cell >= 0x20 && cell < 0x7F) << r << "," << c;
            } else {
                EXPECT_EQ(cell, ' ') << r << "," << c;
            }
        }
    }
    EXPECT_GT(stars, 100);
    for (int r = 14; r <= 16; ++r)
        EXPECT_NE(rows[r].substr(54, 18), std::string(18, ' ')) << "credit line on row " << r;
    // Word 0 counts the words, itself included; the last row has no newline after it.
    EXPECT_NE(titleArt[titleArt[0] - 1], 0x000A);
}

TEST(TitleGenerator, SeedComesFromTheTimeOfDay)
{
    simReset();
    sim.timeCx = 0x0A1E;   // 10:30
    sim.timeDx = 0x2D32;   // 45.50 s
    seedRandom();
    EXPECT_EQ(randomState[0], 0x0A1E);
    EXPECT_EQ(randomState[1], 0x2D32);
}

TEST(TitleGenerator, HandWorkedSteps)
{
    // Bit 31 alone: it leaves as the first bit of the result and, XORed with bit 28 (0),
    // comes back in at bit 0; the lone bit then travels up, and on reaching bit 28 it
    // feeds a second bit in behind it.
    seed(0x80000000);
    EXPECT_EQ(randomBits(11), 0x400);   // 1 followed by ten 0s
    EXPECT_EQ(state(), 0x00000400u);
    EXPECT_EQ(randomBits(11), 0);
    EXPECT_EQ(state(), 0x00200000u);
    EXPECT_EQ(randomBits(11), 1);       // bit 21 was the lowest of the top 11
    EXPECT_EQ(state(), 0x00000009u);    // bit 28 fed in 1 on the 8th step: 1000 + 1
    EXPECT_EQ(randomBits(11), 0);
    EXPECT_EQ(state(), 0x00004800u);

    // Bit 28 alone: the output bit is 0 but the feedback is 1.
    seed(0x10000000);
    EXPECT_EQ(randomBits(1), 0);
    EXPECT_EQ(randomState[1], 0x2000);
    EXPECT_EQ(randomState[0], 0x0001);

    // Bit 15 of the low word carries into bit 0 of the high word.
    seed(0x00008000);
    EXPECT_EQ(randomBits(1), 0);
    EXPECT_EQ(randomState[1], 0x0001);
    EXPECT_EQ(randomState[0], 0x0000);

    // Bits 31, 30 and 27 give exactly 1600, the first value past the picture.
    seed(0xC8000000);
    EXPECT_EQ(randomBits(11), 1600);
    EXPECT_EQ(state(), 0x00000440u);

    // All ones: bit 31 XOR bit 28 is 0, so zeros come in at the bottom, until the zeros
    // reach bit 28 on the 14th step of the second call and the last three steps feed 1s.
    seed(0xFFFFFFFF);
    EXPECT_EQ(randomBits(16), 0xFFFF);
    EXPECT_EQ(state(), 0xFFFF0000u);
    EXPECT_EQ(randomBits(16), 0xFFFF);
    EXPECT_EQ(state(), 0x00000007u);
}

TEST(TitleGenerator, ResultIsTheTopBitsOfTheStateBefore)
{
    for (uint32_t s : {0x12345678u, 0xDEADBEEFu, 0x2D320A1Eu, 0x00000001u})
        for (int16_t n = 1; n <= 16; ++n) {
            seed(s);
            EXPECT_EQ(randomBits(n), s >> (32 - n)) << std::hex << s << " n=" << n;
        }
}

TEST(TitleGenerator, ZeroStaysZero)
{
    seed(0);
    for (int i = 0; i < 5000; ++i)
        ASSERT_EQ(randomBits(11), 0);
    EXPECT_EQ(state(), 0u);
}

TEST_F(TitleTest, ShowsThePictureWithTheTitleAndLeavesTheCursorBelowIt)
{
    show(productTitle, 0x1E);
    std::vector<std::string> rows = expectedPicture(productTitle);
    for (int r = 0; r < 25; ++r)
        for (int c = 0; c < 80; ++c) {
            char want = r < 20 ? rows[r][c] : ' ';
            ASSERT_EQ((char)simCharacter(r, c), want) << r << "," << c;
            if (want != ' ') {
                ASSERT_EQ(simAttribute(r, c), 0x1E) << r << "," << c;
            }
        }
    EXPECT_EQ(simRowText(12).substr(54, 18), "Vantor Series 7100");
    EXPECT_EQ(screenModel.cursorRow, 20);
    EXPECT_EQ(screenModel.cursorColumn, 0);
    // Every cell of the picture used up; the rows below it stay blanks.
    for (int i = 0; i < titleBufferSize; ++i)
        ASSERT_EQ(buffer[i], i < pictureCells ? 0 : ' ') << i;
}

TEST_F(TitleTest, FrameGoesUpInOneSweepBeforeAnythingElse)
{
    seed(0x2D320A1E);
    show();
    std::vector<Write> writes = writesOnScreen();
    std::vector<std::string> rows = decodedArt();
    std::vector<Write> frame;
    for (int c = 0; c < 80; ++c)
        frame.push_back({0, c, (uint8_t)rows[0][c]});
    for (int r = 1; r <= 18; ++r) {
        frame.push_back({r, 0, 0xBA});
        frame.push_back({r, 79, 0xBA});
    }
    for (int c = 0; c < 80; ++c)
        frame.push_back({19, c, (uint8_t)rows[19][c]});
    ASSERT_GE(writes.size(), frame.size());
    EXPECT_TRUE(std::equal(frame.begin(), frame.end(), writes.begin()));
    for (size_t i = frame.size(); i < writes.size(); ++i)
        EXPECT_FALSE(isFrameCell(writes[i].row, writes[i].column)) << "frame cell drawn again";
}

TEST_F(TitleTest, EveryCharacterIsDrawnOnceAndNoBlankIsDrawn)
{
    for (uint32_t s : {0x2D320A1Eu, 0x3B631700u, 0x00000001u}) {
        SetUp();
        seed(s);
        show();
        std::vector<std::string> rows = expectedPicture(productTitle);
        std::vector<Write> writes = writesOnScreen();
        std::set<int> drawn;
        for (size_t i = frameWrites; i < writes.size(); ++i) {
            const Write &w = writes[i];
            EXPECT_TRUE(drawn.insert(w.row * 80 + w.column).second)
                << "drawn twice: " << w.row << "," << w.column;
            EXPECT_EQ((char)w.character, rows[w.row][w.column]);
            EXPECT_NE(w.character, ' ');
        }
        size_t characters = 0;
        for (int r = 1; r <= 18; ++r)
            for (int c = 1; c <= 78; ++c)
                characters += rows[r][c] != ' ';
        EXPECT_EQ(drawn.size(), characters) << std::hex << s;
    }
}

TEST_F(TitleTest, ZeroSeedRevealsInReadingOrder)
{
    show();
    std::vector<Write> writes = writesOnScreen();
    std::vector<std::string> rows = expectedPicture(productTitle);
    std::vector<Write> inOrder;
    for (int r = 1; r <= 18; ++r)
        for (int c = 1; c <= 78; ++c)
            if (rows[r][c] != ' ')
                inOrder.push_back({r, c, (uint8_t)rows[r][c]});
    ASSERT_EQ(writes.size(), frameWrites + inOrder.size());
    EXPECT_TRUE(std::equal(inOrder.begin(), inOrder.end(), writes.begin() + frameWrites));
    EXPECT_EQ(state(), 0u);
}

// The order of the reveal worked out from the generator's draws with a model of its own:
// a draw at or past the picture's end is thrown away, any other takes the first cell
// still to do at or after it, going round to cell 0.
struct PredictedReveal {
    std::vector<int> order;   // cells in the order they are used up
    int draws = 0;
    int wraps = 0;            // searches that went round to cell 0
    uint32_t finalState = 0;
};

PredictedReveal predictReveal(uint32_t start)
{
    PredictedReveal p;
    seed(start);
    std::set<int> left;
    for (int i = 0; i < pictureCells; ++i)
        left.insert(i);
    while (!left.empty()) {
        int m = randomBits(11);
        ++p.draws;
        if (m >= pictureCells)
            continue;
        auto at = left.lower_bound(m);
        if (at == left.end()) {
            at = left.begin();
            ++p.wraps;
        }
        p.order.push_back(*at);
        left.erase(at);
    }
    p.finalState = state();
    return p;
}

TEST_F(TitleTest, RevealFollowsTheDrawsAndRejectedDrawsUseUpNothing)
{
    // 0xC8000000 draws exactly 1600 first; 0xFFE00000 draws 2047 first.
    int wraps = 0;
    for (uint32_t s : {0xC8000000u, 0xFFE00000u, 0x2D320A1Eu, 0x0B1C0E2Au}) {
        SetUp();
        PredictedReveal p = predictReveal(s);
        seed(s);
        show();
        EXPECT_EQ(state(), p.finalState) << std::hex << s << ": the number of draws differs";
        std::vector<std::string> rows = expectedPicture(productTitle);
        std::vector<Write> predicted;
        for (int cell : p.order) {
            int r = cell / 80, c = cell % 80;
            if (!isFrameCell(r, c) && rows[r][c] != ' ')
                predicted.push_back({r, c, (uint8_t)rows[r][c]});
        }
        std::vector<Write> writes = writesOnScreen();
        ASSERT_EQ(writes.size(), frameWrites + predicted.size()) << std::hex << s;
        EXPECT_TRUE(std::equal(predicted.begin(), predicted.end(), writes.begin() + frameWrites))
            << std::hex << s;
        wraps += p.wraps;
    }
    EXPECT_GT(wraps, 0) << "no seed made the search go round to cell 0";
}

TEST_F(TitleTest, TitleIsCentredOnColumn63)
{
    struct Case { std::string title; int first; };
    const Case cases[] = {
        {"Vantor Series 7100", 54},
        {"Vantor Series 710", 55},
        {"Series 7100", 58},
        {"7", 63},
        {"", 63},
    };
    for (const Case &c : cases) {
        SetUp();
        seed(0x0B1C0E2A);
        show(c.title);
        std::string row = simRowText(12);
        EXPECT_EQ(row.substr(c.first, c.title.size()), c.title) << c.title;
        EXPECT_EQ(row.substr(48, c.first - 48), std::string(c.first - 48, ' ')) << c.title;
        size_t after = c.first + c.title.size();
        EXPECT_EQ(row.substr(after, 79 - after), std::string(79 - after, ' ')) << c.title;
    }
}

TEST_F(TitleTest, GeneratorCarriesOnFromOneTitleScreenToTheNext)
{
    seed(0x2D320A1E);
    show();
    uint32_t afterFirst = state();
    std::vector<Write> first = writesOnScreen();
    PredictedReveal p = predictReveal(afterFirst);
    seed(afterFirst);
    show();
    EXPECT_EQ(state(), p.finalState);
    EXPECT_FALSE(first == writesOnScreen()) << "the second screen repeats the first order";
}

TEST(TitleInTheCycle, EveryCycleStartsWithTheTitleScreen)
{
    resetMenuState();
    sim.files["vt7100.dat"] = "Ledger ledger.exe\n";
    sim.environment["COMSPEC"] = "C:\\COMMAND.COM";
    sim.timeCx = 0x0A1E;
    sim.timeDx = 0x2D32;
    sim.keys = {simKey::enter};   // run the entry, then stop in the second cycle's menu
    EXPECT_EQ(simRun({}), simKeysExhausted);
    ASSERT_EQ(sim.execs.size(), 1u);
    EXPECT_EQ(simEventsOf(SimCall::getTime).size(), 1u) << "seeded once";
    std::vector<std::string> rows = expectedPicture(productTitle);
    for (int r = 0; r < 20; ++r)
        EXPECT_EQ(simRowText(r), rows[r]) << "row " << r;
    EXPECT_EQ(simRowText(12).substr(54, 18), "Vantor Series 7100");
    EXPECT_EQ(simRowText(21).substr(0, 1), "\xC9");
    // Both cycles drew the whole frame: its top-left corner went up twice.
    int corners = 0;
    for (const SimEvent &e : simEventsOf(SimCall::writeCharAttr))
        corners += e.a == 0xC9 && e.d == 0 && e.e == 0;
    EXPECT_EQ(corners, 2);
}

} // namespace
