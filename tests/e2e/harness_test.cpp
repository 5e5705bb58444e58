// The terminal harness itself, driven with /bin/sh: what the other terminal tests take
// for granted about it.
#include "harness.h"

#include <gtest/gtest.h>

#include <signal.h>

namespace {

using e2e::Options;
using e2e::Terminal;

// The script travels as one argv element, so no second layer of quoting applies to it. The size
// stays at the default 25 by 80, on which the row and column numbers in the tests below rest.
Options shell(const std::string &script)
{
    Options options;
    options.argv = {"/bin/sh", "-c", script};
    return options;
}

TEST(Harness, ShowsTextColoursAttributesAndTheExitStatus)
{
    // ANSI blue (34) is the PC's 1, ANSI red (41) the PC's 4; bold cyan is light cyan.
    Terminal term(shell("printf '\\033[2;5H\\033[34;41mAB\\033[0m\\033[1;36mC\\033[7mD"
                        "\\033[0m\\033[38;2;250;70;70mE\\033[m\\342\\225\\224'; exit 3"));
    e2e::ExitResult result = term.waitForExit();
    ASSERT_TRUE(result.exited) << term.dump();
    EXPECT_EQ(result.status, 3);
    // The sequence 2;5H counts from one, so the text starts at row 1, column 4 here. A to E fill
    // columns 4 to 8, the three octal bytes make one glyph at column 9, and the cursor rests at
    // column 10.
    EXPECT_EQ(term.text(1, 4, 6), "ABCDE\u2554");
    EXPECT_EQ(term.cell(1, 4).shownFg(), e2e::pcBlue);
    EXPECT_EQ(term.cell(1, 4).shownBg(), e2e::pcRed);
    EXPECT_EQ(term.cell(1, 6).shownFg(), e2e::pcLightCyan);
    EXPECT_EQ(term.cell(1, 6).shownBg(), e2e::pcBlack);
    // D keeps the bold cyan of C and adds reverse video, so its shown colours are swapped.
    EXPECT_TRUE(term.cell(1, 7).reverse);
    EXPECT_EQ(term.cell(1, 7).shownFg(), e2e::pcBlack);
    EXPECT_EQ(term.cell(1, 7).shownBg(), e2e::pcLightCyan);
    EXPECT_EQ(term.cell(1, 8).shownFg(), e2e::pcLightRed);
    EXPECT_EQ(term.cell(0, 0).shownFg(), e2e::pcLightGray);
    EXPECT_EQ(term.cursor(), (e2e::Position{1, 10}));
    EXPECT_GT(term.bytesWritten(), 20u);
}

TEST(Harness, WaitsForTheScreenAndReadsTheQueueLeftBehind)
{
    // Only "first" ends with a newline, so read takes that line and "rest" stays queued. The
    // echoed newline moves the answer to row 1.
    Options options = shell("read line; printf '[%s]' \"$line\"; exit 0");
    options.typeAhead = "first\nrest";
    Terminal term(options);
    ASSERT_TRUE(term.waitFor([](const Terminal &t) {
        return t.rowText(1).find("[first]") != std::string::npos; })) << term.dump();
    ASSERT_TRUE(term.waitForExit().exited);
    EXPECT_TRUE(term.termiosAtExit().c_lflag & ICANON);
    EXPECT_EQ(term.unreadInput(), "rest");
}

TEST(Harness, CtrlCReachesTheProgramThroughItsControllingTerminal)
{
    // With exec, sleep replaces the shell, so the signal ends the harness's own child and is
    // reported as a signal, not as a shell's exit status.
    Terminal term(shell("printf ready; exec sleep 60"));
    ASSERT_TRUE(term.waitFor([](const Terminal &t) { return t.rowText(0).find("ready") == 0; }));
    term.sendKeys(e2e::keys::ctrlC);
    e2e::ExitResult result = term.waitForExit();
    ASSERT_TRUE(result.signaled) << term.dump();
    EXPECT_EQ(result.signal, SIGINT);
}

TEST(Harness, ResizeSignalsTheProgramAndCountsScrolledLines)
{
    // The shell runs its trap once the sleep in progress has ended.
    Terminal term(shell("trap 'stty size; exit 0' WINCH; i=0; while [ $i -lt 30 ]; do"
                        " echo line$i; i=$((i+1)); done; while :; do sleep 0.05; done"));
    // Thirty lines, each with a newline, need 31 rows; on 25 rows that scrolls 6. Reaching 6 also
    // shows that the trap is already set before the resize.
    ASSERT_TRUE(term.waitFor([](const Terminal &t) { return t.scrolledLines() >= 6; }))
        << term.dump();
    term.resize(30, 100);
    ASSERT_TRUE(term.waitForExit().exited) << term.dump();
    bool seen = false;
    for (int r = 0; r < term.rows(); ++r)
        seen = seen || term.rowText(r).find("30 100") == 0;
    EXPECT_TRUE(seen) << term.dump();
}

TEST(Harness, ScribbleMarksEveryCellAndKeepsThePen)
{
    // The blue background is never reset, so Y can come out blue only if scribble() restored the
    // pen. Each read keeps the program idle while the screen is checked.
    Terminal term(shell("printf '\\033[44mX'; read x; printf 'Y'; read x"));
    ASSERT_TRUE(term.waitFor([](const Terminal &t) { return t.cell(0, 0).ch == U'X'; }));
    term.scribble('#');
    EXPECT_EQ(term.cell(0, 0).ch, U'#');
    EXPECT_EQ(term.cell(24, 79).ch, U'#');
    EXPECT_EQ(term.cursor(), (e2e::Position{0, 1}));
    term.sendKeys("\r");
    ASSERT_TRUE(term.waitFor([](const Terminal &t) { return t.cell(1, 0).ch == U'Y'; }))
        << term.dump();
    EXPECT_EQ(term.cell(1, 0).shownBg(), e2e::pcBlue);
}

TEST(Harness, FindsTheSgrSequences)
{
    // Sequences ending in l or J are not SGR and are left out. Parameters are split at semicolons
    // only, so 38:5:3 stays whole.
    auto found = e2e::sgrSequences("a\x1b[0;1;34mb\x1b[mc\x1b[?25l\x1b[2J\x1b[38:5:3m");
    ASSERT_EQ(found.size(), 3u);
    EXPECT_EQ(found[0], (std::vector<std::string>{"0", "1", "34"}));
    EXPECT_EQ(found[1], (std::vector<std::string>{""}));
    EXPECT_EQ(found[2], (std::vector<std::string>{"38:5:3"}));
}

}  // namespace
