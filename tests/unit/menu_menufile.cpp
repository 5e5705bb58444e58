// The menu definition file: finding it, reading it into the ring, the directives and
// the word helpers, on the in-memory PC.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "menu/menubar.h"
#include "menu/menufile.h"
#include "lib/heap.h"
#include "menu_fixture.h"

namespace {

// Loads small menu files through loadMenuFile on the simulated PC and checks the ring of entries,
// the colours, the prompt and the messages that result. A test puts files, PATH or failures into
// the shared sim object, runs load or loadNamed, then reads the ring back through texts or items,
// both of which walk from first. Colours, prompt and text pool are globals, so SetUp resets them,
// and a test that loads several times calls resetMenuState between rounds. The later tests call
// the directive and word helpers directly, without a file.
struct MenuFileTest : ::testing::Test {
    MenuItem *first = nullptr;

    void SetUp() override { resetMenuState(); }

    // Loads name under the exit trap; the status is 0 when the loader came back.
    int loadNamed(const char *name)
    {
        // Cleared first because a loader that exits never reaches the assignment, and the ring of
        // an earlier load must not pass for the result.
        first = nullptr;
        return simRunTrapped([&] {
            first = loadMenuFile(name);
            return 0;
        });
    }
    // Replaces the simulated vt7100.dat and loads it by its bare name, which is tried before PATH.
    // The status is that of loadNamed: 0 with first set, 1 when the loader exits.
    int load(const std::string &contents)
    {
        sim.files["vt7100.dat"] = contents;
        return loadNamed("vt7100.dat");
    }

    // The texts in ring order, after checking that the links agree both ways.
    std::vector<std::string> texts() const
    {
        std::vector<std::string> out;
        // A load that ended in an exit leaves no ring. That reads as an empty list here, whereas
        // items would follow the null pointer.
        if (first == nullptr)
            return out;
        const MenuItem *item = first;
        // The walk gives up after 21 entries, more than the 15 lines a load reads, so a ring that
        // never comes back to first fails the check below instead of looping forever.
        do {
            EXPECT_EQ(item->next->previous, item);
            out.push_back(item->text);
            item = item->next;
        } while (item != first && out.size() <= 20);
        EXPECT_EQ(item, first) << "the ring closes on its first entry";
        return out;
    }
    // Gives the entries themselves, for tests that look at positions and pointers. It dereferences
    // first without a check, so a successful load must come before it.
    std::vector<const MenuItem *> items() const
    {
        std::vector<const MenuItem *> out;
        const MenuItem *item = first;
        do {
            out.push_back(item);
            item = item->next;
        } while (item != first && out.size() <= 20);
        return out;
    }
    // Rebuilds the search order from the simulator's log of pathExists calls, so it shows each
    // name that was looked for and not just the one found.
    static std::vector<std::string> triedPaths()
    {
        std::vector<std::string> out;
        for (const SimEvent &e : simEventsOf(SimCall::pathExists))
            out.push_back(e.text);
        return out;
    }
};

using Texts = std::vector<std::string>;

// ---------------------------------------------------------------- the whole load

TEST_F(MenuFileTest, WorkedExample)
{
    // The LIGHT BLUE line is meant to be refused: 9 AND 7 is 1, the same base colour as the blue
    // background, so it stays in the ring as an ordinary entry.
    const std::string file =
        "SET COLOR FOREGRND LIGHT CYAN\n"
        "SET COLOR BACKGRND BLUE\n"
        "\n"
        "SET TEXT \"Choose a program\"\n"
        "Ledger ledger.exe /m\n"
        "Reports report /all\n"
        "SET COLOR FOREGRND LIGHT BLUE\n"
        "Directory dir /p\n";

    // The first directive on its own, to see the attributes it leaves.
    ASSERT_TRUE(applyColorDirective("SET COLOR FOREGRND LIGHT CYAN"));
    // LIGHT sets bit 3 on CYAN, so 3 becomes 11. The normal attribute is background 0 times 16
    // plus 11, 0x0B. The highlight swaps the layers and keeps the low three bits of the
    // foreground: 3 times 16 plus 0, 0x30.
    EXPECT_EQ(foregroundColor, 11);
    EXPECT_EQ(normalAttribute, 0x0B);
    EXPECT_EQ(highlightAttribute, 0x30);

    // The trial above changed the global colours, so they go back to their defaults before the
    // whole file is loaded.
    resetMenuState();
    ASSERT_EQ(load(file), 0);
    EXPECT_EQ(foregroundColor, 11);
    EXPECT_EQ(backgroundColor, 1);
    EXPECT_EQ(normalAttribute, 0x1B);
    EXPECT_EQ(highlightAttribute, 0x31);
    EXPECT_STREQ(promptText, "Choose a program");
    EXPECT_EQ(texts(), (Texts{"Ledger ledger.exe /m", "Reports report /all",
                              "SET COLOR FOREGRND LIGHT BLUE", "Directory dir /p"}));

    // Labels are counted up to the first space, so the refused directive shows as SET with 3.
    // Offsets add up each text and its terminator: 20 + 1 = 21, then 19 + 1 more gives 41, then 29
    // + 1 more gives 71.
    const int labels[] = {6, 7, 3, 9};
    const int offsets[] = {0, 21, 41, 71};
    std::vector<const MenuItem *> ring = items();
    ASSERT_EQ(ring.size(), 4u);
    // The offsets below are measured from block 0, which has a meaning only while the texts share
    // that one block.
    ASSERT_EQ(textPoolBlockCount, 1);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(ring[i]->labelLength, labels[i]) << i;
        EXPECT_EQ(ring[i]->text - textPoolBlocks[0], offsets[i]) << i;
        // Loading leaves the screen position at zero; the column is filled in by drawMenuBar
        // further down.
        EXPECT_EQ(ring[i]->row, 0);
        EXPECT_EQ(ring[i]->column, 0);
    }
    EXPECT_EQ(first->previous, ring[3]);

    drawMenuBar(first, 22, 3, normalAttribute);
    // A label starts two columns after the end of the one before: 3 + 6 + 2 = 11, 11 + 7 + 2 = 20,
    // 20 + 3 + 2 = 25.
    const int columns[] = {3, 11, 20, 25};
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(ring[i]->column, columns[i]) << i;

    EXPECT_EQ(sim.openFiles, 0) << "the file is closed";
    EXPECT_LT(freeSpaceLowWater, 0xFFFF) << "the guard ran";
}

// The loader stops after fifteen reads, whatever they yield. One-letter labels keep the bar short,
// 3 + 15 * 3 = 48, so the column limit cannot be what ends this load.
TEST_F(MenuFileTest, OnlyFifteenReads)
{
    std::string twenty;
    for (char c = 'A'; c < 'A' + 20; ++c)
        twenty += std::string(1, c) + " x\n";
    twenty.insert(twenty.find("P x"), "SET TEXT late\n");   // 16th line: never read
    ASSERT_EQ(load(twenty), 0);
    Texts ring = texts();
    ASSERT_EQ(ring.size(), 15u);
    EXPECT_EQ(ring.back(), "O x");
    EXPECT_STREQ(promptText, "");

    // A blank line and a directive among the first fifteen cost an entry each.
    resetMenuState();
    // Of the fifteen reads, one goes to A, one to the blank line and one to the prompt. That
    // leaves twelve for B to M, and a ring of 13.
    std::string mixed = "A x\n\nSET TEXT hi\n";
    for (char c = 'B'; c < 'B' + 18; ++c)
        mixed += std::string(1, c) + " x\n";
    ASSERT_EQ(load(mixed), 0);
    ring = texts();
    ASSERT_EQ(ring.size(), 13u);
    EXPECT_EQ(ring.back(), "M x");
    EXPECT_STREQ(promptText, "hi");
}

// The running total starts at 3 and grows by the label length plus 2; reading goes on while it is
// at most 70. After five labels of 10 it stands at 63, so the sixth is still taken. That makes 75,
// and the seventh line is not read.
TEST_F(MenuFileTest, ReadingStopsOnceTheNextLabelWouldBeginPastColumn70)
{
    // Six 10-character labels: totals 15, 27, 39, 51, 63, 75.
    std::string file;
    for (char c = 'A'; c < 'A' + 7; ++c)
        file += std::string(10, c) + " run\n";
    file.insert(file.find("GGG"), "SET COLOR BACKGRND BLUE\n");
    ASSERT_EQ(load(file), 0);
    Texts ring = texts();
    ASSERT_EQ(ring.size(), 6u);
    EXPECT_EQ(ring.back(), "FFFFFFFFFF run");
    EXPECT_EQ(backgroundColor, 0) << "the directive after the sixth entry is never read";

    struct Case { int label; size_t entries; };
    // After one label the total is its length plus 5, so 65 is the longest that lets a second
    // entry in. B then brings the total to 73 and shuts out C.
    const Case cases[] = {
        {68, 1},   // total 73 at once
        {66, 1},   // 71
        {65, 2},   // 70: a label may still begin at column 70
    };
    for (const Case &c : cases) {
        resetMenuState();
        ASSERT_EQ(load(std::string(c.label, 'L') + "\nB b\nC c\n"), 0);
        ring = texts();
        EXPECT_EQ(ring.size(), c.entries) << c.label;
        EXPECT_EQ(first->labelLength, c.label);
        // A ring of one entry must link to itself in both directions.
        if (c.entries == 1) {
            EXPECT_EQ(first->next, first);
            EXPECT_EQ(first->previous, first);
        }
    }
}

TEST_F(MenuFileTest, LabelIsTheTextBeforeTheFirstSpace)
{
    struct Case { std::string line; const char *text; int label; };
    // A line without a space is all label, which gives 6 + 1 + 10 = 17 for the first tab case.
    // Blanks are trimmed before the label is measured, as the padded line with its 6 shows. The
    // NUL case passes a length of 11 because a plain literal would end at the NUL when the string
    // is built.
    const Case cases[] = {
        {"Ledger ledger.exe /m\n", "Ledger ledger.exe /m", 6},
        {"Ledger\tledger.exe\n", "Ledger\tledger.exe", 17},        // a tab ends no label
        {"Ledger\tledger.exe /m\n", "Ledger\tledger.exe /m", 17},
        {"\"My prog\" run\n", "\"My prog\" run", 3},              // quotes mean nothing here
        {"  \t padded  line \t \n", "padded  line", 6},
        {"A\n", "A", 1},
        {"SET COLOR FOREGROUND RED\n", "SET COLOR FOREGROUND RED", 3},
        {"SET COLOR RED\n", "SET COLOR RED", 3},
        {"SETUP TEST\n", "SETUP TEST", 5},
        {"a\rb c\n", "a\rb c", 3},                                // a lone CR is a character
        {std::string("A\0junk\nB b\n", 11), "A", 1},               // a NUL ends the text
        {"\xB0\xB1\x01 x\n", "\xB0\xB1\x01 x", 3},
    };
    for (const Case &c : cases) {
        resetMenuState();
        ASSERT_EQ(load(c.line), 0) << c.text;
        EXPECT_STREQ(first->text, c.text);
        EXPECT_EQ(first->labelLength, c.label) << c.text;
    }
}

// A read takes at most 79 characters. The rest of the line comes back as the next read, which
// costs one of the fifteen and can become an entry of its own.
TEST_F(MenuFileTest, LongLinesAreTakenInPiecesOf79)
{
    // 100 characters: a line of 79, then one of 21.
    std::string hundred = "A " + std::string(98, 'x');
    ASSERT_EQ(load(hundred + "\nB b\n"), 0);
    EXPECT_EQ(texts(), (Texts{hundred.substr(0, 79), std::string(21, 'x'), "B b"}));

    // 10,000 characters without a blank: the first piece is a label of 79, which fills
    // the bar at once.
    resetMenuState();
    ASSERT_EQ(load(std::string(10000, 'z') + "\nB b\n"), 0);
    // The total is 3 + 79 + 2 = 84, past 70, so neither the rest of the long line nor B is read.
    EXPECT_EQ(texts(), (Texts{std::string(79, 'z')}));
    EXPECT_EQ(first->labelLength, 79);

    // Exactly 79 before the line end: an empty piece follows, blank, but one of the 15.
    for (const char *end : {"\n", "\r\n"}) {
        resetMenuState();
        std::string file = "A " + std::string(77, 'y') + end;
        // Fourteen more lines are offered, but the full piece and the empty one have used two of
        // the fifteen reads, so only B to N get in. With the first entry that makes 14.
        for (char c = 'B'; c < 'B' + 14; ++c)
            file += std::string(1, c) + end;
        ASSERT_EQ(load(file), 0);
        Texts ring = texts();
        ASSERT_EQ(ring.size(), 14u) << "line end " << (end[0] == '\r' ? "CR LF" : "LF");
        EXPECT_EQ(ring[0].size(), 79u);
        EXPECT_EQ(ring.back(), "N");
    }
}

// CR is dropped only directly before LF. Ctrl-Z ends the file wherever it stands: text before it
// on the same line is kept, and whatever follows is lost.
TEST_F(MenuFileTest, CarriageReturnsAndCtrlZ)
{
    struct Case { std::string file; Texts ring; };
    // The literal is split after \x1A because a hex escape takes in the hex digits that follow,
    // and the C would become part of it. In the last case 126 spaces, A and CR make 128 bytes, so
    // the LF opens the next buffer. The first 79 spaces are a blank piece of their own, and the
    // remaining 47 are trimmed off in front of A.
    const Case cases[] = {
        {"Ledger l /m\r\nReports r\r\n", {"Ledger l /m", "Reports r"}},
        {"Ledger l\r\nReports r", {"Ledger l", "Reports r"}},       // no final line end
        {"A a\nB b\x1A" "C c\n", {"A a", "B b"}},
        {"A a\n\x1A" "SET TEXT late\nB b\n", {"A a"}},
        {"A a\r\x1A", {"A a\r"}},                                    // CR not before LF
        {"A a\rB b\n", {"A a\rB b"}},
        // A CR LF split by the reader's 128-byte buffer.
        {std::string(127 - 1, ' ') + "A\r\nB b\n", {"A", "B b"}},
    };
    for (const Case &c : cases) {
        resetMenuState();
        ASSERT_EQ(load(c.file), 0) << c.file;
        EXPECT_EQ(texts(), c.ring) << c.file;
        EXPECT_STREQ(promptText, "");
    }
}

TEST_F(MenuFileTest, AReadErrorCountsAsTheEnd)
{
    // Eight bytes cover exactly the first two lines, so what came before the failure is kept and C
    // is missing.
    sim.readFailsAfter = 8;
    ASSERT_EQ(load("A a\nB b\nC c\n"), 0);
    EXPECT_EQ(texts(), (Texts{"A a", "B b"}));
}

// A load that ends without a single entry exits with status 1, whether the file is empty, blank,
// made up of directives or ended by a leading Ctrl-Z.
TEST_F(MenuFileTest, NoCommandsDefined)
{
    const char *files[] = {"", "\n\n  \t\n", "SET TEXT hello\nSET COLOR BACKGRND BLUE\n", ("\x1A" "A a\n")};
    for (const char *file : files) {
        resetMenuState();
        EXPECT_EQ(load(file), 1) << file;
        // The message is written with a bare LF and arrives on standard error as CR LF, so the two
        // checks differ in their line end.
        EXPECT_EQ(sim.standardError, "no commands defined\r\n");
        EXPECT_EQ(simEventsOf(SimCall::write).back().text, "no commands defined\n");
        EXPECT_EQ(sim.openFiles, 0);
    }
}

// The search asks only whether the name exists, so a directory satisfies it. The load then ends
// with the message for a menu without entries instead of the one for a file not found.
TEST_F(MenuFileTest, ADirectoryOfThatNameIsFoundButDefinesNoCommands)
{
    for (bool inPath : {false, true}) {
        resetMenuState();
        if (inPath) {
            sim.environment["PATH"] = "C:\\UTIL";
            sim.directories.push_back("C:\\UTIL\\vt7100.dat");
        } else {
            sim.directories.push_back("vt7100.dat");
        }
        EXPECT_EQ(loadNamed("vt7100.dat"), 1);
        EXPECT_EQ(sim.standardError, "no commands defined\r\n");
    }
}

// Every read beginning within 432 bytes of the pool lands back to back in the one
// block; beyond that, a long line goes to a fresh block instead of past the end.
TEST_F(MenuFileTest, PoolHoldsTextsBackToBackAndNeverPastItsEnd)
{
    // Six texts of 71 characters fill the pool to 432; a seventh of 79 ends on its
    // last byte; the eighth could not fit and starts the next block.
    std::string file;
    // A text of 71 takes 72 bytes with its terminator, and 6 * 72 = 432. A read can need 80 bytes,
    // and 432 + 80 = 512 is the end of the block, so 432 is the last offset at which a read may
    // still begin there.
    for (char c = 'A'; c < 'A' + 6; ++c)
        file += std::string(1, c) + " " + std::string(69, c) + "\n";
    file += "G " + std::string(77, 'g') + "\nH h\n";
    ASSERT_EQ(load(file), 0);
    std::vector<const MenuItem *> ring = items();
    ASSERT_EQ(ring.size(), 8u);
    for (int i = 0; i < 7; ++i)
        EXPECT_EQ(ring[i]->text - textPoolBlocks[0], 72 * i) << i;
    // The empty piece that follows the 79 characters of G makes no entry and takes up no room, so
    // H sits at the very start of the second block.
    ASSERT_EQ(textPoolBlockCount, 2);
    EXPECT_EQ(ring[7]->text, textPoolBlocks[1]);
    EXPECT_STREQ(ring[7]->text, "H h");

    // At 433 bytes a piece of 79 characters and its terminator would end one byte past
    // the block: it goes to the next one.
    resetMenuState();
    file.clear();
    // Five texts make 5 * 72 = 360, and F with its 72 characters and terminator adds 73, which
    // gives 433. G would then need the bytes up to 513.
    for (char c = 'A'; c < 'A' + 5; ++c)
        file += std::string(1, c) + " " + std::string(69, c) + "\n";
    file += "F " + std::string(70, 'f') + "\n";
    file += "G " + std::string(77, 'g');
    ASSERT_EQ(load(file), 0);
    ring = items();
    ASSERT_EQ(ring.size(), 7u);
    EXPECT_EQ(ring[5]->text - textPoolBlocks[0], 360);
    ASSERT_EQ(textPoolBlockCount, 2);
    EXPECT_EQ(ring[6]->text, textPoolBlocks[1]);
    EXPECT_EQ(std::string(ring[6]->text), "G " + std::string(77, 'g'));

    // Fifteen pieces of 79 characters (one line of 1185, so no empty pieces between
    // them): 1200 bytes of text, each intact in a block.
    resetMenuState();
    file.clear();
    Texts expected;
    // Every piece starts with a letter and a space, so trimming takes nothing away and the label
    // has length 1. Fifteen of them bring the bar total to 48, well below the limit.
    for (char c = 'a'; c < 'a' + 15; ++c) {
        expected.push_back(std::string(1, c) + " " + std::string(77, c));
        file += expected.back();
    }
    ASSERT_EQ(load(file), 0);
    EXPECT_EQ(texts(), expected);
    for (const MenuItem *item : items()) {
        bool inside = false;
        // A text must lie within one block with all of its 80 bytes, the full piece and its
        // terminator, so the end is checked as well as the start.
        for (int b = 0; b < textPoolBlockCount; ++b)
            inside |= item->text >= textPoolBlocks[b] &&
                      item->text + 80 <= textPoolBlocks[b] + textPoolSize;
        EXPECT_TRUE(inside) << item->text;
    }
}

// The colours start at 7 on 0. BLUE makes way for WHITE, whose base is 7, and BLACK and LIGHT
// BLACK may follow because both have base 0. The attributes end as 7 * 16 + 8 = 0x78 and 0 * 16 +
// 15 = 0x0F. SETUP TEST stays an entry because TEST differs from TEXT in its third letter, and the
// last colour line because LIGHT is not accepted for a background.
TEST_F(MenuFileTest, DirectivesTakeEffectInFileOrderAndRefusedOnesBecomeEntries)
{
    ASSERT_EQ(load("SET COLOR FOREGRND BLUE\n"
                   "SET COLOR BACKGRND WHITE\n"
                   "SET COLOR FOREGRND BLACK\n"
                   "SET COLOR FOREGRND LIGHT BLACK\n"    // 8 on 15: the bases differ
                   "SET TEXT first\n"
                   "SET TEXT second\n"
                   "SETUP TEST\n"
                   "SET COLOR BACKGRND LIGHT BLUE\n"
                   "SETUP T\n"),
              0);
    EXPECT_EQ(foregroundColor, 8);
    EXPECT_EQ(backgroundColor, 15);
    EXPECT_EQ(normalAttribute, 0x78);
    EXPECT_EQ(highlightAttribute, 0x0F);
    EXPECT_STREQ(promptText, "") << "SETUP T clears the prompt";
    EXPECT_EQ(texts(), (Texts{"SETUP TEST", "SET COLOR BACKGRND LIGHT BLUE"}));
}

// ---------------------------------------------------------------- finding the file

TEST_F(MenuFileTest, SearchOrderAlongPath)
{
    struct Case {
        char list, join;
        std::string path;
        std::vector<std::string> tried;
    };
    // The directory separator is added even after an empty entry or one that already ends in it,
    // hence the names that begin with a separator and the doubled ones. An empty entry at the
    // front or in the middle counts, but nothing is tried after a final list separator. With a
    // semicolon as list separator, the colon in /usr/bin:/opt is an ordinary character.
    const Case cases[] = {
        {';', '\\', "C:\\DOS;;C:\\UTIL",
         {"vt7100.dat", "C:\\DOS\\vt7100.dat", "\\vt7100.dat", "C:\\UTIL\\vt7100.dat"}},
        {';', '\\', ";C:\\DOS\\;", {"vt7100.dat", "\\vt7100.dat", "C:\\DOS\\\\vt7100.dat"}},
        {';', '\\', "", {"vt7100.dat"}},
        {';', '\\', "/usr/bin:/opt", {"vt7100.dat", "/usr/bin:/opt\\vt7100.dat"}},
        {':', '/', "/usr/bin::/opt/", {"vt7100.dat", "/usr/bin/vt7100.dat", "/vt7100.dat", "/opt//vt7100.dat"}},
        {':', '/', ":", {"vt7100.dat", "/vt7100.dat"}},
    };
    for (const Case &c : cases) {
        resetMenuState();
        sim.pathListSeparator = c.list;
        sim.directorySeparator = c.join;
        sim.environment["PATH"] = c.path;
        EXPECT_EQ(loadNamed("vt7100.dat"), 1) << c.path;
        EXPECT_EQ(triedPaths(), c.tried) << c.path;
        EXPECT_EQ(sim.standardError, "can't find vt7100.dat");
        // Entries are taken off the list by changing it in place, so the search must work on a
        // copy and leave the environment as it was.
        EXPECT_EQ(sim.environment["PATH"], c.path);
    }
}

TEST_F(MenuFileTest, FoundAlongPathIsOpenedUnderTheFoundName)
{
    sim.environment["PATH"] = "C:\\DOS;C:\\UTIL;C:\\LAST";
    // The first directory lacks the file and the last one has a different version, so the search
    // must pass over the one and stop before the other.
    sim.files["C:\\UTIL\\vt7100.dat"] = "Ledger l\n";
    sim.files["C:\\LAST\\vt7100.dat"] = "Other o\n";
    uintptr_t top = heapTop();
    char candidate[candidateSize];
    ASSERT_TRUE(findMenuFile("vt7100.dat", candidate));
    EXPECT_STREQ(candidate, "C:\\UTIL\\vt7100.dat");
    EXPECT_EQ(heapTop(), top) << "the copy of PATH is given back";

    ASSERT_EQ(loadNamed("vt7100.dat"), 0);
    EXPECT_EQ(texts(), (Texts{"Ledger l"}));
    // Opening the bare name would not do, since the current directory has no such file; the joined
    // name from the search has to reach the open call.
    EXPECT_EQ(simEventsOf(SimCall::fileOpen).back().text, "C:\\UTIL\\vt7100.dat");
}

TEST_F(MenuFileTest, TheCurrentDirectoryComesFirstAndAloneWithoutPath)
{
    sim.files["MY.DAT"] = "Ledger l\n";
    sim.environment["PATH"] = "C:\\DOS";
    sim.files["C:\\DOS\\MY.DAT"] = "Other o\n";
    ASSERT_EQ(loadNamed("MY.DAT"), 0);
    EXPECT_EQ(texts(), (Texts{"Ledger l"}));
    EXPECT_TRUE(simEventsOf(SimCall::getEnv).empty()) << "PATH is not even looked at";

    // No PATH is set after the reset, so the bare name is the whole search.
    resetMenuState();
    EXPECT_EQ(loadNamed("NOSUCH.DAT"), 1);
    EXPECT_EQ(triedPaths(), (std::vector<std::string>{"NOSUCH.DAT"}));
    EXPECT_EQ(sim.standardError, "can't find NOSUCH.DAT") << "no line end";
}

// Directory, separator and name together may have 79 characters. A longer candidate is passed over
// without asking whether it exists, and the search goes on: the file in C:\UTIL is still found
// behind it.
TEST_F(MenuFileTest, CandidatesLongerThan79AreSkipped)
{
    const std::string name = "vt7100.dat";   // 10 characters
    struct Case { std::string entry; bool tried; };
    const Case cases[] = {
        {std::string(68, 'd'), true},     // 68 + 1 + 10 = 79
        {std::string(69, 'd'), false},
        {std::string(79, 'd'), false},
        {std::string(80, 'd'), false},
        {std::string(300, 'd'), false},
    };
    for (const Case &c : cases) {
        resetMenuState();
        sim.environment["PATH"] = c.entry + ";C:\\UTIL";
        sim.files["C:\\UTIL\\" + name] = "Ledger l\n";
        ASSERT_EQ(loadNamed(name.c_str()), 0) << c.entry.size();
        std::vector<std::string> expected = {name};
        if (c.tried)
            expected.push_back(c.entry + "\\" + name);
        expected.push_back("C:\\UTIL\\" + name);
        EXPECT_EQ(triedPaths(), expected) << c.entry.size();
    }

    // A name of 79 characters is tried as it stands; one of 80 nowhere, and the message
    // still gives it whole.
    for (size_t length : {79u, 80u}) {
        resetMenuState();
        std::string longName(length, 'n');
        sim.environment["PATH"] = "C:\\UTIL";
        EXPECT_EQ(loadNamed(longName.c_str()), 1);
        // Joined to C:\UTIL and a separator, even the shorter name makes 7 + 1 + 79 = 87
        // characters, so the PATH candidate is skipped in both rounds.
        EXPECT_EQ(triedPaths(), length == 79 ? std::vector<std::string>{longName}
                                             : std::vector<std::string>{});
        EXPECT_EQ(sim.standardError, "can't find " + longName);
    }
}

// The only directory with the file stands last, so a copy of PATH cut to some fixed size would
// lose it.
TEST_F(MenuFileTest, AVeryLongPathIsSearchedToItsEnd)
{
    std::string path;
    for (int i = 0; i < 500; ++i)
        path += "C:\\DIR" + std::to_string(1000 + i) + ";";   // 5,500 characters
    path += "C:\\END";
    sim.environment["PATH"] = path;
    sim.files["C:\\END\\vt7100.dat"] = "Ledger l\n";
    ASSERT_EQ(loadNamed("vt7100.dat"), 0);
    // One look in the current directory, 500 misses and the hit in C:\END make 502.
    EXPECT_EQ(triedPaths().size(), 502u);
    EXPECT_EQ(texts(), (Texts{"Ledger l"}));
}

// Runs without the fixture, so it resets the simulator and sets the list separator itself. A call
// removes the front entry from the list passed in. An empty entry still returns true; false comes
// once the list is used up.
TEST(NextPathEntry, TakesOneEntryOffTheFront)
{
    simReset();
    sim.pathListSeparator = ';';
    char list[] = "A;;B\\;C";
    char entry[80];
    std::vector<std::string> entries;
    while (nextPathEntry(list, entry, sizeof entry))
        entries.push_back(entry);
    EXPECT_EQ(entries, (std::vector<std::string>{"A", "", "B\\", "C"}));
    EXPECT_STREQ(list, "");

    char shortBuffer[4];
    char longList[] = "ABCDEFG;H";
    // Four bytes hold three characters and the terminator. The rest of the entry is dropped along
    // with it, so DEFG does not come back as an entry of its own.
    ASSERT_TRUE(nextPathEntry(longList, shortBuffer, sizeof shortBuffer));
    EXPECT_STREQ(shortBuffer, "ABC") << "cut to the buffer";
    EXPECT_STREQ(longList, "H");
}

// ---------------------------------------------------------------- directives

TEST_F(MenuFileTest, ColourDirectives)
{
    struct Case {
        const char *line;
        uint16_t fg, bg;          // colours before
        bool consumed;
        uint16_t fgAfter, bgAfter;
    };
    // A word matches a keyword over the shorter of the two lengths, and colours are tried in a
    // fixed order, so BL finds BLACK while BLU finds BLUE. LIGHT sets bit 3 instead of adding 8,
    // so YELLOW stays 14 and WHITE 15. A change is refused when both colours would agree in their
    // low three bits: LIGHT BLUE on blue is 9 AND 7 = 1 against 1. LIGHTBLUE matches LIGHT, and
    // then the colour word is missing.
    const Case cases[] = {
        {"SET COLOR FOREGRND RED", 7, 0, true, 4, 0},
        {"set color foregrnd red", 7, 0, true, 4, 0},
        {"S COL F RED", 7, 0, true, 4, 0},
        {"S COL B BL", 7, 1, true, 7, 0},
        {"SETUP COLORS FOREGRND RED", 7, 0, true, 4, 0},
        {"SET\tCOLOR\tFOREGRND\tRED and more", 7, 0, true, 4, 0},
        {"\"SET\" \"COLOR\" \"FOREGRND\" \"RED\"", 7, 0, true, 4, 0},
        {"SET COLOR \"\" RED", 7, 0, true, 4, 0},            // an empty word matches FOREGRND
        {"SET COLOR BACKGRND \"\"", 7, 1, true, 7, 0},       // BLACK, and never bright
        {"SET COLOR FOREGRND LIGHT RED", 7, 0, true, 12, 0},
        {"SET COLOR FOREGRND LIGHT YELLOW", 7, 0, true, 14, 0},
        {"SET COLOR FOREGRND LIGHT WHITE", 1, 0, true, 15, 0},
        {"SET COLOR FOREGRND G", 7, 0, true, 2, 0},          // GREEN before GRAY
        {"SET COLOR FOREGRND GRA", 4, 0, true, 7, 0},
        {"SET COLOR BACKGRND B", 7, 1, true, 7, 0},
        {"SET COLOR BACKGRND BL", 7, 1, true, 7, 0},
        {"SET COLOR BACKGRND BLU", 7, 0, true, 7, 1},
        {"SET COLOR BACKGRND BLUEISH", 7, 0, true, 7, 1},
        {"SET COLOR FOREGRND magenta", 7, 0, true, 5, 0},
        {"SET COLOR BACKGRND YELLOW", 7, 0, true, 7, 14},
        // Refused: the layers would share a base colour.
        {"SET COLOR FOREGRND BLACK", 7, 0, false, 7, 0},
        {"SET COLOR FOREGRND LIGHT BLACK", 7, 0, false, 7, 0},
        {"SET COLOR BACKGRND WHITE", 7, 0, false, 7, 0},
        {"SET COLOR BACKGRND GRAY", 15, 0, false, 15, 0},
        {"SET COLOR FOREGRND LIGHT BLUE", 11, 1, false, 11, 1},
        // Not a colour directive at all.
        {"SET COLOR FOREGROUND RED", 7, 0, false, 7, 0},
        {"SET COLOR RED", 7, 0, false, 7, 0},
        {"SET COLOURS FOREGRND RED", 7, 0, false, 7, 0},
        {"SETCOLOR FOREGRND RED", 7, 0, false, 7, 0},
        {"SET TEXT FOREGRND RED", 7, 0, false, 7, 0},
        {"SET COLOR LIGHT RED", 7, 0, false, 7, 0},
        // No colour word, or one that names no colour: no directive, colours kept.
        {"SET COLOR FOREGRND LIGHTBLUE", 7, 0, false, 7, 0},
        {"SET COLOR FOREGRND LIGHT", 7, 0, false, 7, 0},
        {"SET COLOR BACKGRND LIGHT BLUE", 7, 0, false, 7, 0},
        {"SET COLOR FOREGRND PURPLE", 7, 0, false, 7, 0},
        {"SET COLOR FOREGRND \"\"", 7, 1, false, 7, 1},       // "" matches LIGHT: word 5 missing
    };
    for (const Case &c : cases) {
        foregroundColor = c.fg;
        backgroundColor = c.bg;
        // The colours were set directly, so the attributes must be brought into line before the
        // call. The copy taken next is what a refused line has to leave behind.
        computeAttributes();
        TextAttribute normal = normalAttribute;
        EXPECT_EQ(applyColorDirective(c.line), c.consumed) << c.line;
        EXPECT_EQ(foregroundColor, c.fgAfter) << c.line;
        EXPECT_EQ(backgroundColor, c.bgAfter) << c.line;
        if (c.consumed)
            EXPECT_EQ(normalAttribute, (c.bgAfter & 7) * 16 + c.fgAfter) << c.line;
        else
            EXPECT_EQ(normalAttribute, normal) << c.line;
        // The highlight swaps the layers, so here the foreground loses bit 3 and the background
        // keeps it. It must hold after a refused line too, since neither colour has moved.
        EXPECT_EQ(highlightAttribute, (foregroundColor & 7) * 16 + backgroundColor) << c.line;
    }
}

TEST_F(MenuFileTest, YellowBackgroundAndBlackOnWhite)
{
    ASSERT_TRUE(applyColorDirective("SET COLOR BACKGRND YELLOW"));
    EXPECT_EQ(normalAttribute, 0x67) << "background 14 AND 7";
    EXPECT_EQ(highlightAttribute, 0x7E) << "the highlighted label is written in yellow";

    // Black on white cannot be reached in one step from 7 on 0: white shares base 7 with the
    // foreground, and black shares base 0 with the background. Going through a blue foreground
    // keeps the two bases apart at every step.
    resetMenuState();
    EXPECT_FALSE(applyColorDirective("SET COLOR BACKGRND WHITE"));
    ASSERT_TRUE(applyColorDirective("SET COLOR FOREGRND BLUE"));
    ASSERT_TRUE(applyColorDirective("SET COLOR BACKGRND WHITE"));
    ASSERT_TRUE(applyColorDirective("SET COLOR FOREGRND BLACK"));
    EXPECT_EQ(foregroundColor, 0);
    EXPECT_EQ(backgroundColor, 15);
    EXPECT_EQ(normalAttribute, 0x70);
    EXPECT_EQ(highlightAttribute, 0x0F);
}

// The third word becomes the prompt, so an unquoted text loses all but its first word. A missing
// third word still makes a valid directive, and it clears the prompt.
TEST_F(MenuFileTest, PromptDirectives)
{
    struct Case { const char *line; bool consumed; const char *prompt; };
    const Case cases[] = {
        {"SET TEXT \"Choose a program\"", true, "Choose a program"},
        {"set text hello", true, "hello"},
        {"S T \"x\"", true, "x"},
        {"SET TEXT one two three", true, "one"},
        {"SET TEXT \"a b\" c", true, "a b"},
        {"SET TEXT", true, ""},
        {"SET TEXT \"\"", true, ""},
        {"SET TEXT \"runs to the end", true, "runs to the end"},
        {"SET TEXT a\"b", true, "a\"b"},
        {"SET\tTEXT\t\"tab\tinside\"", true, "tab\tinside"},
        {"SETUP T", true, ""},
        {"SET TEXT 1 2 3 4 5 6 7 8 9", true, "1"},
        {"SETUP TEST", false, "old"},
        {"SET", false, "old"},
        {"SET COLOR", false, "old"},
        {"TEXT SET hi", false, "old"},
    };
    for (const Case &c : cases) {
        // A known earlier prompt tells one that was cleared from one that was never touched.
        std::strcpy(promptText, "old");
        EXPECT_EQ(applyTextDirective(c.line), c.consumed) << c.line;
        EXPECT_STREQ(promptText, c.prompt) << c.line;
    }
}

TEST_F(MenuFileTest, ALongPromptIsKeptWhole)
{
    // The ten characters in front and the 69 themselves fill one read of 79 exactly. An open quote
    // runs to the end of the text, so all 69 reach the prompt.
    std::string words(69, 'w');   // the line is 79 characters, its quote left open
    ASSERT_EQ(load("SET TEXT \"" + words + "\nLedger l\n"), 0);
    EXPECT_EQ(std::string(promptText), words);
}

// ---------------------------------------------------------------- words

TEST(MenuWords, TrimBlanks)
{
    struct Case { const char *line; const char *trimmed; };
    // Space, tab and LF count as blanks; CR, Ctrl-Z and 0xFF do not. Blanks inside the text are
    // kept.
    const Case cases[] = {
        {"", ""}, {" ", ""}, {"\t\n", ""}, {"\n", ""}, {"x", "x"}, {"a\n", "a"},
        {"  a b  ", "a b"}, {"\ta\tb\t\n", "a\tb"}, {"\r", "\r"}, {" a\r", "a\r"},
        {"\x1A ", "\x1A"}, {" \xFF", "\xFF"},
    };
    for (const Case &c : cases) {
        char line[80];
        std::strcpy(line, c.line);
        // The trimmed length is returned, and the trimmed text must begin at the start of the same
        // buffer.
        EXPECT_EQ(trimBlanks(line), (int16_t)std::strlen(c.trimmed)) << c.line;
        EXPECT_STREQ(line, c.trimmed);
    }
}

TEST(MenuWords, SplitTokens)
{
    struct Case { const char *buffer; int limit; std::vector<std::string> words; };
    // A quote has a meaning only at the start of a word. The closing one ends the word even with
    // no blank after it, so "a"b gives two words. The last slot allowed takes the whole remainder:
    // with limit 8 that is 8 9 10, and if it starts with a quote, only that opening quote is
    // dropped.
    const Case cases[] = {
        {"", 8, {}},
        {"  \t ", 8, {}},
        {"a b  c", 8, {"a", "b", "c"}},
        {"a\tb\nc", 8, {"a", "b", "c"}},
        {"\"a b\" c", 8, {"a b", "c"}},
        {"\"\" x", 8, {"", "x"}},
        {"\"open quote", 8, {"open quote"}},
        {"ab\"cd ef", 8, {"ab\"cd", "ef"}},
        {"\"a\"b", 8, {"a", "b"}},
        {"1 2 3 4 5 6 7 8 9 10", 8, {"1", "2", "3", "4", "5", "6", "7", "8 9 10"}},
        {"1 2 3 4 5 6 7 \"8 9\" 10", 8, {"1", "2", "3", "4", "5", "6", "7", "8 9\" 10"}},
        {"1 2 3 4 5 6 7 8", 8, {"1", "2", "3", "4", "5", "6", "7", "8"}},
        {"a b c", 2, {"a", "b c"}},
        {"a", 0, {}},
    };
    for (const Case &c : cases) {
        char buffer[80];
        std::strcpy(buffer, c.buffer);
        char *words[8];
        // The slots start out pointing at marker, which lies outside the buffer, so a slot set to
        // null can be told from one never written.
        char marker = 0;
        for (char *&w : words)
            w = &marker;
        int16_t count = splitTokens(buffer, words, (int16_t)c.limit);
        ASSERT_EQ(count, (int16_t)c.words.size()) << c.buffer;
        // Slots between the word count and the limit must be null, so a missing word can be
        // recognised by its pointer alone.
        for (int i = 0; i < c.limit; ++i) {
            if (i < count)
                EXPECT_EQ(std::string(words[i]), c.words[i]) << c.buffer << " word " << i;
            else
                EXPECT_EQ(words[i], nullptr) << c.buffer << " slot " << i;
        }
        // The array has eight slots, but only the first limit of them belong to the call.
        for (int i = c.limit; i < 8; ++i)
            EXPECT_EQ(words[i], &marker) << "slot beyond the limit touched";
    }
}

TEST(MenuWords, KeywordMatches)
{
    struct Case { const char *word, *keyword; bool match; };
    // Both SE and SETUP match SET because only the shorter length is compared, and an empty string
    // on either side matches. FOREGROUND fails at its seventh letter, O against N. The pairs { and
    // [, ` and @, and \xE4 and \xC4 differ by 0x20 just as lower and upper case do, so they would
    // match if the comparison simply ignored that bit; case is folded for the letters A to Z
    // alone.
    const Case cases[] = {
        {"S", "SET", true},        {"SE", "SET", true},      {"SET", "SET", true},
        {"SETUP", "SET", true},    {"set", "SET", true},     {"sEt", "SET", true},
        {"", "SET", true},         {"x", "", true},          {"SEX", "SET", false},
        {"FOREGROUND", "FOREGRND", false},                    {"T", "SET", false},
        {"{", "[", false},         {"`", "@", false},        {"\xE4", "\xC4", false},
        {"LIGHTBLUE", "LIGHT", true},
    };
    for (const Case &c : cases)
        EXPECT_EQ(keywordMatches(c.word, c.keyword), c.match) << c.word << " / " << c.keyword;
}

} // namespace
