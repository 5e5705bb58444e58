// What a braille or speech user gets from menu and notice on the Linux console, read by the
// real BRLTTY (reader.h): every move of the highlight is heard as the highlighted label and
// no other, and shown on the braille window with the cursor on its first letter; the
// title's reveal is not a flood of speech, at the start or after a command; notice's
// prompt is spoken once.
#include "reader.h"

#include "tests/support/support.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace {

using a11y::Reader;

enum { barRow = 22 };

// The reveal, as a reader hears it from the start (or the end of a command) to the bar.
enum { revealUtterances = 3, revealCharacters = 240 };

struct Setting {
    const char *name;
    std::map<std::string, std::string> env;
};

const Setting settings[] = {
    {"DefaultPace", {}},
    {"NoColor", {{"NO_COLOR", "1"}}},
    {"PaceOff", {{"MENU_PACE", "0"}}},
};

std::string joined(const std::vector<std::string> &said)
{
    std::string out;
    for (const std::string &s : said)
        out += "[" + s + "] ";
    return out.size() > 1200 ? out.substr(0, 1200) + "..." : out;
}

std::string utf8(const std::u32string &text)
{
    std::string out;
    for (char32_t c : text) {
        if (c < 0x80) {
            out += (char)c;
        } else if (c < 0x800) {
            out += (char)(0xC0 | c >> 6);
            out += (char)(0x80 | (c & 0x3F));
        } else {
            out += (char)(0xE0 | c >> 12);
            out += (char)(0x80 | (c >> 6 & 0x3F));
            out += (char)(0x80 | (c & 0x3F));
        }
    }
    return out;
}

class MenuHeard : public ::testing::TestWithParam<Setting> {
protected:
    void SetUp() override
    {
        std::string why;
        if (!reader.start(&why))
            GTEST_SKIP() << "no screen reader test here: " << why;
        ASSERT_EQ(reader.failure(), "");
        folder = support::makeTempFolder("a11y-menu");
        std::filesystem::copy_file(SAMPLE_MENU_FILE, folder + "/vt7100.dat");
        ASSERT_TRUE(reader.waitStill()) << reader.log();
    }

    void TearDown() override
    {
        if (!folder.empty()) {
            std::error_code ignored;
            std::filesystem::remove_all(folder, ignored);
        }
    }

    // menu started on the sample file; what the reader said until the bar was still.
    std::vector<std::string> startMenu()
    {
        size_t first = reader.eventCount();
        std::string notice = std::filesystem::path(NOTICE_PROGRAM).parent_path();
        reader.run({MENU_PROGRAM}, folder, notice + ":/usr/bin:/bin", GetParam().env);
        EXPECT_TRUE(reader.waitStill()) << "the reader never came to rest";
        return reader.saidSince(first);
    }

    std::vector<std::string> press(const std::string &keys)
    {
        size_t first = reader.eventCount();
        EXPECT_TRUE(reader.type(keys));
        EXPECT_TRUE(reader.waitStill()) << "the reader never came to rest";
        return reader.saidSince(first);
    }

    // The column of a label on the bar's row, or -1.
    int labelColumn(const std::string &label)
    {
        a11y::Screen screen = reader.screen();
        if ((int)screen.text.size() <= barRow)
            return -1;
        std::string row = utf8(screen.text[barRow]);
        size_t at = row.find(" " + label + " ");
        // The row's text is UTF-8 here: the frame's glyphs before the labels are wider.
        return at == std::string::npos ? -1 : (int)a11y::characterCount(row.substr(0, at + 1));
    }

    // The highlighted label as a sighted user and a braille user see it: the console's
    // cursor on its first letter, the bar's row the PC's (no mark left on it), and the
    // braille window showing the label with the cursor's dots on its first letter.
    void expectShownOn(const std::string &label)
    {
        int column = labelColumn(label);
        ASSERT_GE(column, 0) << label << " is not on the bar";
        a11y::Screen screen = reader.screen();
        EXPECT_EQ(screen.cursorRow, barRow);
        EXPECT_EQ(screen.cursorColumn, column);
        EXPECT_EQ(screen.text[barRow].find(U'\u00a0'), std::u32string::npos)
            << "a no-break space is left on the bar: " << utf8(screen.text[barRow]);
        std::u32string window = reader.window();
        std::vector<bool> cursor = reader.cursorCells();
        size_t at = utf8(window).find(" " + label + " ");
        ASSERT_NE(at, std::string::npos) << "braille window: [" << utf8(window) << "]";
        size_t cell = a11y::characterCount(utf8(window).substr(0, at + 1));
        ASSERT_LT(cell, cursor.size());
        EXPECT_TRUE(cursor[cell]) << "the braille cursor is not on the first letter of " << label;
        // The letters after the first have no dots 7 and 8 of their own (lower case).
        for (size_t i = cell + 1; i < cell + label.size() && i < cursor.size(); ++i)
            EXPECT_FALSE(cursor[i]) << "the braille cursor also on cell " << i;
    }

    void expectQuietReveal(const std::vector<std::string> &said, const char *when)
    {
        size_t characters = 0;
        for (const std::string &s : said)
            characters += a11y::characterCount(s);
        EXPECT_LE(said.size(), (size_t)revealUtterances) << when << ": " << joined(said);
        EXPECT_LE(characters, (size_t)revealCharacters) << when << ": " << joined(said);
    }

    void leave()
    {
        ASSERT_TRUE(reader.type("\x1b"));
        int status = -1;
        ASSERT_TRUE(reader.waitExit(&status));
        EXPECT_EQ(status, 0);
    }

    Reader reader;
    std::string folder;
};

// The mouse as the console reports a click (the X10 form): a press, then a release.
std::string clickAt(int row, int column)
{
    std::string at = {(char)(33 + column), (char)(33 + row)};
    return "\x1b[M " + at + "\x1b[M#" + at;
}

TEST_P(MenuHeard, EveryMoveSpeaksTheHighlightedLabelAlone)
{
    expectQuietReveal(startMenu(), "from the start to the bar");
    expectShownOn("bash");

    struct Move {
        const char *name;
        std::string keys;   // as the Linux console's keyboard sends them
        const char *label;
    };
    const Move moves[] = {
        {"Right", "\x1b[C", "ls"},     {"Right", "\x1b[C", "df"},
        {"Left", "\x1b[D", "ls"},      {"Tab", "\t", "df"},
        {"Shift-Tab", "\x1b[Z", "ls"}, {"Space", " ", "df"},
        {"End", "\x1b[4~", "top"},     {"Home", "\x1b[1~", "bash"},
        {"a first letter", "n", "notice"}, {"a click", "", "ls"},
    };
    for (const Move &move : moves) {
        SCOPED_TRACE(move.name);
        std::string keys = move.keys;
        if (keys.empty())
            keys = clickAt(barRow, labelColumn(move.label));
        std::vector<std::string> said = press(keys);
        ASSERT_EQ(said.size(), 1u) << joined(said);
        EXPECT_EQ(a11y::trimmed(said[0]), move.label) << joined(said);
        expectShownOn(move.label);
    }
    leave();
}

TEST_P(MenuHeard, AfterACommandTheRevealIsQuietAndTheFirstEntryHighlighted)
{
    expectQuietReveal(startMenu(), "from the start to the bar");
    // df's line ends by asking for Enter.
    press("\x1b[C\x1b[C");
    press("\r");
    expectQuietReveal(press("\r"), "from the end of the command to the bar");
    expectShownOn("bash");

    // notice, run from the bar: its prompt is spoken, once.
    press("n");
    std::vector<std::string> said = press("\r");
    int prompts = 0;
    for (const std::string &s : said)
        prompts += s.find("Strike a key when ready") != std::string::npos;
    EXPECT_EQ(prompts, 1) << joined(said);
    expectQuietReveal(press("x"), "from the end of notice to the bar");
    expectShownOn("bash");
    leave();
}

INSTANTIATE_TEST_SUITE_P(Settings, MenuHeard, ::testing::ValuesIn(settings),
                         [](const ::testing::TestParamInfo<Setting> &info) {
                             return std::string(info.param.name);
                         });

}  // namespace
