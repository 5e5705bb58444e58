// notice through a real terminal emulator.
#include "screens.h"

#include <gtest/gtest.h>

namespace {

using e2e::Cell;
using e2e::Options;
using e2e::Terminal;
using e2e::TempDir;
namespace keys = e2e::keys;

using e2e::noticePromptProblem;

Options noticeOptions(const TempDir &dir)
{
    return e2e::programOptions(NOTICE_PROGRAM, dir.path());
}

// The notice as a person sees it: the frame from column 3 to 77 on rows 0-22, the rule,
// the points, the prompt, everything light grey on black.
std::string noticeProblem(const Terminal &t)
{
    std::string problem = e2e::frameProblem(t, 0, 3, 22, 77, e2e::doubleLine);
    if (!problem.empty())
        return problem;
    if (t.text(3, 10, 61) != std::string(61, '-') || t.cell(3, 9).ch != U' ' ||
        t.cell(3, 71).ch != U' ')
        return "no rule of 61 '-' on row 3, columns 10-70";
    for (int row : {6, 9, 12, 15, 18})
        if (t.text(row, 4, 9) != "       * " || t.cell(row, 13).ch == U' ')
            return "no point on row " + std::to_string(row);
    for (int row : {7, 10, 13, 16})
        if (t.text(row, 4, 9) != std::string(9, ' ') || t.cell(row, 13).ch == U' ')
            return "no continuation on row " + std::to_string(row);
    for (int row : {1, 2, 4, 20, 21})
        if (t.text(row, 4, 73) == std::string(73, ' '))
            return "no text on row " + std::to_string(row);
    for (int row : {5, 8, 11, 14, 17, 19})
        if (t.text(row, 4, 73) != std::string(73, ' '))
            return "text on the empty row " + std::to_string(row);
    for (int r = 0; r < 25; ++r)
        for (int c = 0; c < 80; ++c) {
            Cell cell = t.cell(r, c);
            if (cell.shownBg() != e2e::pcBlack || (cell.ch != U' ' && cell.shownFg() != e2e::pcLightGray))
                return "cell (" + std::to_string(r) + ", " + std::to_string(c) +
                       ") is not light grey on black";
        }
    if (t.text(24, 0, 80) != std::string(80, ' ') || t.text(23, 29, 51) != std::string(51, ' '))
        return "something beside the prompt below the frame";
    return noticePromptProblem(t);
}

TEST(Notice, ShowsTheFramedNoticeAndEndsWithStatus1AfterAKey)
{
    TempDir dir;
    Terminal term(noticeOptions(dir));
    ASSERT_TRUE(waitUntil(term, noticeProblem));
    term.sendKeys("x");
    e2e::ExitResult result = term.waitForExit();
    ASSERT_TRUE(result.exited) << term.dump();
    EXPECT_EQ(result.status, 1);
    // The notice stays on the screen. The cursor is behind the prompt as on the PC, or
    // at the start of the row below, where this layer hands the terminal to the shell.
    std::string problem = noticeProblem(term);
    if (problem == "cursor not at (23, 29)" && term.cursor() == e2e::Position{24, 0})
        problem = "";
    EXPECT_EQ(problem, "") << term.dump();
    EXPECT_EQ(term.scrolledLines(), 0);
    EXPECT_EQ(e2e::givenBackProblem(term, term.termiosAtExit()), "");
    EXPECT_EQ(term.unreadInput(), "");
}

// A Linux console asked for its mode (TERM=linux on a pty, no UTF-8 locale) whose answer
// comes only after the wait (a slow link): the late answer, on the top row, is no key, so
// the notice still waits for one.
TEST(Notice, ALateAnswerOfTheConsoleIsNoKey)
{
    TempDir dir;
    Options options = noticeOptions(dir);
    options.term = "linux";
    options.locale = "C";
    options.emulatorAnswers = false;
    Terminal term(options);
    ASSERT_TRUE(waitUntil(term, noticePromptProblem));
    ASSERT_NE(term.output().find("\x1b[6n"), std::string::npos);
    term.sendKeys("\x1b[1;22Rx");
    e2e::ExitResult result = term.waitForExit();
    ASSERT_TRUE(result.exited) << term.dump();
    EXPECT_EQ(result.status, 1);
    // Taken for a key, the answer would have ended the notice and left the x unread.
    EXPECT_EQ(term.unreadInput(), "");
}

// A click ends the notice as a key does; the wheel does not; reports are off at the end.
TEST(Notice, AClickEndsItAndTheMouseIsOffAfter)
{
    TempDir dir;
    Terminal term(noticeOptions(dir));
    ASSERT_TRUE(waitUntil(term, noticeProblem));
    ASSERT_TRUE(term.waitFor([&](const Terminal &) { return e2e::mouseReportingOn(term.output()); }));
    term.sendKeys("\x1b[<65;10;10M");
    term.sendKeys("\x1b[<0;10;10M");
    e2e::ExitResult result = term.waitForExit();
    ASSERT_TRUE(result.exited) << term.dump();
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(noticeProblem(term).find("frame"), std::string::npos) << term.dump();
    EXPECT_FALSE(e2e::mouseReportingOn(term.output()));
    EXPECT_EQ(e2e::givenBackProblem(term, term.termiosAtExit()), "");
}

struct KeyCase {
    const char *name;
    std::string keys;
    bool typedAhead;        // in the input before notice starts, else after the prompt
    std::string leftOver;   // what the next program would read
};

void PrintTo(const KeyCase &c, std::ostream *out) { *out << c.name; }

class NoticeKeys : public ::testing::TestWithParam<KeyCase> {};

const KeyCase keyCases[] = {
    {"Letter", "x", false, ""},
    {"Enter", keys::enter, false, ""},
    {"Esc", keys::esc, false, ""},
    {"ArrowCsi", keys::up, false, ""},
    {"ArrowSs3", keys::appLeft, false, ""},
    {"HomeConsole", keys::consoleHome, false, ""},
    {"F1", keys::f1, false, ""},
    {"F5", keys::f5, false, ""},
    {"ArrowThenLetterTakesTheArrowOnly", keys::right + "z", false, "z"},
    {"TwoLettersTakeOne", "ab", false, "b"},
    {"LetterTypedAhead", "k", true, ""},
    {"ArrowTypedAhead", keys::down, true, ""},
    {"ArrowAndLetterTypedAhead", keys::down + "q", true, "q"},
};

TEST_P(NoticeKeys, EndsTheNoticeAndLeavesTheRest)
{
    const KeyCase &key = GetParam();
    TempDir dir;
    Options options = noticeOptions(dir);
    if (key.typedAhead)
        options.typeAhead = key.keys;
    Terminal term(options);
    if (!key.typedAhead) {
        ASSERT_TRUE(waitUntil(term, noticePromptProblem));
        term.sendKeys(key.keys);
    }
    e2e::ExitResult result = term.waitForExit();
    ASSERT_TRUE(result.exited) << term.dump();
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(term.text(23, 0, 29), e2e::noticePrompt) << term.dump();
    EXPECT_EQ(term.unreadInput(), key.leftOver);
    EXPECT_EQ(e2e::givenBackProblem(term, term.termiosAtExit()), "");
}

INSTANTIATE_TEST_SUITE_P(Keys, NoticeKeys, ::testing::ValuesIn(keyCases),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(Notice, CtrlCEndsIt)
{
    TempDir dir;
    Terminal term(noticeOptions(dir));
    ASSERT_TRUE(waitUntil(term, noticePromptProblem));
    term.sendKeys(keys::ctrlC);
    e2e::ExitResult result = term.waitForExit();
    ASSERT_FALSE(result.timedOut) << term.dump();
    EXPECT_TRUE(result.exited || result.signaled);
    EXPECT_EQ(e2e::givenBackProblem(term, term.termiosAtExit()), "");
}

}  // namespace
