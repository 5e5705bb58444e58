// The host layers' side of the character boundary: the UTF-8 decoder, the cell of each
// character, and the menu file read per file as UTF-8 or as code page 437, on the
// in-memory PC, alone and under the launcher's loader.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "menu/menufile.h"
#include "tests/support/support.h"
#include "menu_fixture.h"
#include "pc/host/charset.h"
#include "pc/host/hosttext.h"

namespace {

using support::hexBytes;
std::string hex(const std::string &bytes) { return hexBytes(bytes); }

// ---------------------------------------------------------------- decoding

struct Decoding {
    const char *name;
    std::string bytes;
    int result;          // utf8Decode's
    uint32_t point;      // when result > 0
};

const Decoding decodings[] = {
    {"ascii", "A", 1, 0x41},
    {"two bytes", "\xC3\xBC", 2, 0xFC},
    {"three bytes", "\xE2\x82\xAC", 3, 0x20AC},
    {"four bytes", "\xF0\x9F\x98\x80", 4, 0x1F600},
    {"last code point", "\xF4\x8F\xBF\xBF", 4, 0x10FFFF},
    {"stray continuation", "\x80", 0, 0},
    {"overlong two", "\xC0\xAF", 0, 0},
    {"overlong two C1", "\xC1\xBF", 0, 0},
    {"overlong three", "\xE0\x80\xAF", 0, 0},
    {"overlong four", "\xF0\x80\x80\xAF", 0, 0},
    {"surrogate", "\xED\xA0\x80", 0, 0},
    {"beyond U+10FFFF", "\xF4\x90\x80\x80", 0, 0},
    {"F5", "\xF5\x80\x80\x80", 0, 0},
    {"broken by ASCII", "\xE2\x28\xA1", 0, 0},
    {"broken by a lead", "\xE2\x82\xE2", 0, 0},
    {"cut short", "\xE2\x82", -1, 0},
    {"nothing", "", -1, 0},
};

TEST(HostCharset, DecodesUtf8AndRefusesWhatIsNot)
{
    for (const Decoding &d : decodings) {
        uint32_t point = 0xDEAD;
        int n = utf8Decode((const uint8_t *)d.bytes.data(), d.bytes.size(), &point);
        EXPECT_EQ(n, d.result) << d.name;
        if (d.result > 0) {
            EXPECT_EQ(point, d.point) << d.name;
        }
        EXPECT_EQ(utf8IsValid((const uint8_t *)d.bytes.data(), d.bytes.size()),
                  d.result > 0 || d.bytes.empty()) << d.name;
    }
}

TEST(HostCharset, EachCharacterIsOneCell)
{
    struct Case { uint32_t point; uint8_t cell; };
    const Case cases[] = {
        // glyphs of code page 437
        {U'Ä', 0x8E}, {U'Ö', 0x99}, {U'Ü', 0x9A}, {U'ä', 0x84}, {U'ö', 0x94}, {U'ü', 0x81},
        {U'ß', 0xE1}, {U'é', 0x82}, {U'à', 0x85}, {U'ç', 0x87}, {U'ñ', 0xA4}, {U'£', 0x9C},
        {U'¥', 0x9D}, {U'½', 0xAB}, {U'░', 0xB0}, {U'▒', 0xB1}, {U'▓', 0xB2}, {U'─', 0xC4},
        {U'│', 0xB3}, {U'┌', 0xDA}, {U'☺', 0x01}, {U'\u00A0', 0xFF},
        // ASCII, controls included, is its own byte as on DOS
        {U'a', 'a'}, {U'\t', '\t'}, {U'\r', '\r'}, {0, 0},
        // stand-ins
        {U'€', '?'}, {U'Š', 'S'}, {U'ő', 'o'}, {U'Ł', 'L'}, {U'È', 'E'}, {U'ã', 'a'},
        {U'ș', 's'}, {U'中', '?'}, {U'😀', '?'}, {0x0301, '?'}, {0xFEFF, '?'}, {0x80, '?'},
        {U'—', 0xC4}, {U'–', '-'}, {U'’', '\''}, {U'“', '?'}, {0x3000, 0xFF},
        // glyphs whose bytes are controls in the programs' text
        {U'•', 0xF9}, {U'○', 'o'}, {U'◘', '?'}, {U'◙', '?'}, {U'♪', '?'},
    };
    for (const Case &c : cases)
        EXPECT_EQ(cp437CellOf(c.point), c.cell) << "U+" << std::hex << c.point;

    // No character beyond ASCII ever acts in the menu file, the command tail or the
    // teletype: never a terminator, BEL, BS, tab, LF, CR, blank or double quote.
    auto check = [](uint32_t p) {
        uint8_t cell = cp437CellOf(p);
        ASSERT_TRUE(cell != 0 && cell != 7 && cell != 8 && cell != 9 && cell != 10 &&
                    cell != 13 && cell != ' ' && cell != '"')
            << "U+" << std::hex << p << " gives " << (int)cell;
    };
    for (uint32_t p = 0x80; p < 0x30000; ++p)
        check(p);
    for (uint32_t p = 0x10FF00; p <= 0x10FFFF; ++p)
        check(p);
}

TEST(HostCharset, TextIsWalkedByCharacterOnlyWhenItIsUtf8)
{
    auto cells = [](const std::string &text) {
        const uint8_t *bytes = (const uint8_t *)text.data();
        bool asUtf8 = utf8IsValid(bytes, text.size());
        std::string out;
        for (size_t i = 0, taken = 1; i < text.size(); i += taken)
            out.push_back((char)cp437CellAt(bytes + i, text.size() - i, asUtf8, &taken));
        return out;
    };
    EXPECT_EQ(hex(cells("can't find B\xC3\xBCro.dat")), hex("can't find B\x81ro.dat"));
    EXPECT_EQ(hex(cells("\xE2\x82\xAC 5\n")), hex("? 5\n"));
    // Latin-1 from an old system: not UTF-8, so byte for byte.
    EXPECT_EQ(hex(cells("B\xFCro")), hex("B\xFCro"));
}

// ---------------------------------------------------------------- the reader

struct FileCase {
    const char *name;
    std::string file;
    std::vector<std::string> reads;   // what each read of 80 gives, up to the end
    // A command made from the file and the bytes it runs with.
    std::string command, original;
};

const std::string a78(78, 'a');
const std::string fifteenLines = [] {
    std::string s;
    for (int i = 0; i < 14; ++i)
        s += "x\n";
    return s;
}();

const FileCase fileCases[] = {
    {"Ascii", "ls -l\r\nnotice", {"ls -l\n", "notice"}, "ls -l", "ls -l"},
    {"Cp437LettersInUtf8",
     "\xC3\x84\xC3\x96\xC3\x9C\xC3\xA4\xC3\xB6\xC3\xBC\xC3\x9F\xC3\xA9\xC3\xA0\xC3\xA7\xC3\xB1"
     "\xC2\xA3\xC2\xA5\xC2\xBD\xE2\x96\x91\xE2\x96\x92\xE2\x96\x93\xE2\x94\x80\xE2\x94\x82"
     "\xE2\x94\x8C x\n",
     {"\x8E\x99\x9A\x84\x94\x81\xE1\x82\x85\x87\xA4\x9C\x9D\xAB\xB0\xB1\xB2\xC4\xB3\xDA x\n"},
     "\x8E\x99\x9A\x84\x94\x81\xE1\x82\x85\x87\xA4\x9C\x9D\xAB\xB0\xB1\xB2\xC4\xB3\xDA x",
     "\xC3\x84\xC3\x96\xC3\x9C\xC3\xA4\xC3\xB6\xC3\xBC\xC3\x9F\xC3\xA9\xC3\xA0\xC3\xA7\xC3\xB1"
     "\xC2\xA3\xC2\xA5\xC2\xBD\xE2\x96\x91\xE2\x96\x92\xE2\x96\x93\xE2\x94\x80\xE2\x94\x82"
     "\xE2\x94\x8C x"},
    {"WithoutGlyphs", "echo \xE2\x82\xAC \xC5\xA0 \xC5\x91 \xE4\xB8\xAD \xF0\x9F\x98\x80\n",
     {"echo ? S o ? ?\n"}, "echo ? S o ? ?",
     "echo \xE2\x82\xAC \xC5\xA0 \xC5\x91 \xE4\xB8\xAD \xF0\x9F\x98\x80"},
    // The 79th character is three bytes long: the cut comes after it, not inside it.
    {"CharacterAtThe79thCut", a78 + "\xE2\x82\xAC" + "b\n", {a78 + "?", "b\n"}, a78 + "?",
     a78 + "\xE2\x82\xAC"},
    // é lies across the first two reads of 128 bytes.
    {"CharacterAcrossAFileRead", std::string(60, 'a') + "\n" + std::string(66, 'b') + "\xC3\xA9\n",
     {std::string(60, 'a') + "\n", std::string(66, 'b') + "\x82\n"},
     std::string(66, 'b') + "\x82", std::string(66, 'b') + "\xC3\xA9"},
    {"ByteOrderMark", "\xEF\xBB\xBF" "b\xC3\xBCro true\r\n", {"b\x81ro true\n"}, "b\x81ro true",
     "b\xC3\xBCro true"},
    {"ByteOrderMarkInside", "a\xEF\xBB\xBF b\n", {"a? b\n"}, "a? b", "a\xEF\xBB\xBF b"},
    {"TrimmedAndCutAtCarriageReturn", " \t\xC3\x9C" "bersicht ls \r x \n",
     {" \t\x9A" "bersicht ls \r x \n"}, "\x9A" "bersicht ls ", "\xC3\x9C" "bersicht ls "},
    {"Utf8WithCtrlZ", "b\xC3\xBCro true\r\n\x1A" "echo \xFF\n", {"b\x81ro true\n"}, "", ""},
    // What the reads never reach is never looked at.
    {"InvalidAfterFifteenReads", "\xC3\xA9\n" + fifteenLines + "\xFF\n",
     {"\x82\n", "x\n", "x\n", "x\n", "x\n", "x\n", "x\n", "x\n", "x\n", "x\n", "x\n", "x\n",
      "x\n", "x\n", "x\n"},
     "\x82", "\xC3\xA9"},
    // Not UTF-8: code page 437, byte for byte, commands included.
    {"Overlong", "echo \xC0\xAF\n", {"echo \xC0\xAF\n"}, "echo \xC0\xAF", "echo \xC0\xAF"},
    {"Surrogate", "echo \xED\xA0\x80\n", {"echo \xED\xA0\x80\n"}, "", ""},
    {"BeyondUnicode", "echo \xF4\x90\x80\x80\n", {"echo \xF4\x90\x80\x80\n"}, "", ""},
    {"CutOffByTheEnd", "\xC3\xA9\necho \xE2\x82", {"\xC3\xA9\n", "echo \xE2\x82"}, "", ""},
    {"CutOffByCtrlZ", "echo \xE2\x82\x1A\xAC\n", {"echo \xE2\x82"}, "", ""},
    {"DosFile", "\xC9\xCD\xBB Men\x81\r\nSET TEXT \"B\x81ro\"\r\n\x1Alost\n",
     {"\xC9\xCD\xBB Men\x81\n", "SET TEXT \"B\x81ro\"\n"}, "\xC9\xCD\xBB Men\x81",
     "\xC9\xCD\xBB Men\x81"},
    {"DosByteOrderMarkStays", "\xEF\xBB\xBF" "a\xFF\n", {"\xEF\xBB\xBF" "a\xFF\n"}, "", ""},
    {"DosLineOf100", std::string(99, '\xB0') + "\n",
     {std::string(79, '\xB0'), std::string(20, '\xB0') + "\n"}, "", ""},
    // Alike on the screen, different bytes: read as code page 437, as on DOS.
    {"AlikeOnTheScreen", "echo \xE2\x82\xAC\necho \xC2\xA4\n",
     {"echo \xE2\x82\xAC\n", "echo \xC2\xA4\n"}, "echo \xE2\x82\xAC", "echo \xE2\x82\xAC"},
    {"AlikeOnceTrimmed", "echo S\n  echo \xC5\xA0\t\n",
     {"echo S\n", "  echo \xC5\xA0\t\n"}, "", ""},
    // The same line twice is no ambiguity.
    {"SameLineTwice", "echo \xE2\x82\xAC\necho \xE2\x82\xAC\n", {"echo ?\n", "echo ?\n"},
     "echo ?", "echo \xE2\x82\xAC"},
};

void PrintTo(const FileCase &c, std::ostream *out) { *out << c.name; }

class HostReader : public ::testing::TestWithParam<FileCase> {};

TEST_P(HostReader, ServesCharactersAndGivesBackTheBytes)
{
    const FileCase &c = GetParam();
    simReset();
    sim.files["f.dat"] = c.file;
    TextFile file;
    ASSERT_TRUE(textOpen(&file, "f.dat"));
    std::vector<std::string> reads;
    char line[80];
    for (int i = 0; i < 15; ++i) {
        int16_t n = textReadLine(&file, line, sizeof line);
        if (n == 0)
            break;
        ASSERT_EQ((size_t)n, std::string(line).size());
        reads.push_back(line);
    }
    uintptr_t start, end;
    EXPECT_FALSE(hostTextDisposable(&start, &end)) << "while the file is open";
    textClose(&file);
    ASSERT_EQ(reads.size(), c.reads.size());
    for (size_t i = 0; i < reads.size(); ++i)
        EXPECT_EQ(hex(reads[i]), hex(c.reads[i])) << "read " << i;
    // The record said to be disposable goes (the POSIX layer gives its pages back, which
    // reads as zeros): the commands must still run with the file's own bytes.
    if (hostTextDisposable(&start, &end))
        memset((void *)start, 0, end - start);
    if (!c.command.empty()) {
        EXPECT_EQ(hex(hostTextOriginal(c.command.c_str())), hex(c.original));
    }
    // A text that no piece gives runs as it stands.
    EXPECT_STREQ(hostTextOriginal("true"), "true");
}

INSTANTIATE_TEST_SUITE_P(Files, HostReader, ::testing::ValuesIn(fileCases),
                         [](const ::testing::TestParamInfo<FileCase> &info) {
                             return std::string(info.param.name);
                         });

// Once the file is closed, the record is needed only where a command's bytes are not
// what the screen shows.
TEST(HostReaderRecord, DisposableOnceClosedUnlessACommandNeedsTheFilesBytes)
{
    struct Case {
        const char *name;
        std::string file;
        bool disposable;
    } cases[] = {
        {"ascii", "SET TEXT \"x\"\r\ndate\r\n  sleep 60\t\n", true},
        {"code page 437", "echo \x81\xFF\n", true},
        {"utf-8 beyond ascii", "date\necho \xC3\xA9\n", false},
        {"utf-8 in a line no read reaches", [] {
             std::string lines;
             for (int i = 0; i < 15; ++i)
                 lines += "x\n";
             return lines + "echo \xC3\xA9\n";
         }(), true},
        {"nothing", "", true},
    };
    for (const Case &c : cases) {
        simReset();
        sim.files["f.dat"] = c.file;
        TextFile file;
        ASSERT_TRUE(textOpen(&file, "f.dat")) << c.name;
        char line[80];
        while (textReadLine(&file, line, sizeof line) != 0) {
        }
        textClose(&file);
        uintptr_t start = 0, end = 0;
        EXPECT_EQ(hostTextDisposable(&start, &end), c.disposable) << c.name;
        EXPECT_LT(start, end);
    }
}

// ---------------------------------------------------------------- under the loader

struct HostLoad : ::testing::Test {
    void SetUp() override { resetMenuState(); }
    std::vector<const MenuItem *> load(const std::string &contents)
    {
        sim.files["vt7100.dat"] = contents;
        MenuItem *first = nullptr;
        int status = simRunTrapped([&] {
            first = loadMenuFile("vt7100.dat");
            return 0;
        });
        EXPECT_EQ(status, 0) << sim.standardError;
        std::vector<const MenuItem *> items;
        for (const MenuItem *m = first; m != nullptr && (items.empty() || m != first);
             m = m->next)
            items.push_back(m);
        return items;
    }
};

TEST_F(HostLoad, TheSampleCountsCharacters)
{
    auto items = load("SET TEXT \"W\xC3\xA4hlen Sie \xE2\x80\x94 bitte\"\n"
                      "\xC3\x9C" "bersicht ls\n"
                      "b\xC3\xBCro true\n");
    EXPECT_EQ(hex(promptText), hex("W\x84hlen Sie \xC4 bitte"));
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(hex(items[0]->text), hex("\x9A" "bersicht ls"));
    EXPECT_EQ(items[0]->labelLength, 9);
    EXPECT_EQ(items[1]->labelLength, 4);
    EXPECT_EQ(hex(hostTextOriginal(items[0]->text)), hex("\xC3\x9C" "bersicht ls"));
    EXPECT_EQ(hex(hostTextOriginal(items[1]->text)), hex("b\xC3\xBCro true"));
}

TEST_F(HostLoad, LimitsCountCharacters)
{
    std::string o40, e60;
    for (int i = 0; i < 40; ++i)
        o40 += "\xC3\xB6";
    for (int i = 0; i < 60; ++i)
        e60 += "\xC3\xA9";
    // 79 characters in 119 bytes are one line, not a line and a piece.
    auto items = load(o40 + " " + std::string(38, 'x') + "\nab x\n");
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(std::string(items[0]->text).size(), 79u);
    EXPECT_EQ(items[0]->labelLength, 40);
    EXPECT_EQ(std::string(items[1]->text), "ab x");

    // A label of 60 characters (120 bytes) begins at 3 and the next at 65 and 69: the
    // one at 69 is the last.
    resetMenuState();
    items = load(e60 + " cmd\nab x\ncd y\nef z\n");
    ASSERT_EQ(items.size(), 3u);
    EXPECT_EQ(items[0]->labelLength, 60);
    EXPECT_EQ(std::string(items[2]->text), "cd y");
    EXPECT_EQ(hostTextOriginal(items[0]->text), e60 + " cmd");
}

} // namespace
