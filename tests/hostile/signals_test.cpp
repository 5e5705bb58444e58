// Signals at every moment of a run, a terminal that goes away, Ctrl-Z and fg: the
// terminal always comes back as the shell needs it, and nothing is left running.
#include "common.h"

#include <gtest/gtest.h>
#include <vterm_keycodes.h>

#include <fcntl.h>
#include <poll.h>
#include <sys/syscall.h>
#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstring>

namespace {

using e2e::Options;
using e2e::Terminal;
using e2e::TempDir;
using namespace hostile;

// A program ended by SIGQUIT would leave a core file in the test's directory.
const bool noCoreFiles = [] {
    struct rlimit none = {0, 0};
    setrlimit(RLIMIT_CORE, &none);
    return true;
}();

enum Phase { drawingTitle, waitingForKey, runningCommand };

// Cells a second for the runs that catch the title while it draws: a reveal of about two
// seconds, ages beside the moment a signal takes to land.
const std::string titlePace = "200";

// Brings a menu run on signalMenu to the phase; in runningCommand, returns the command's
// process (the first entry's shell, which became sleep).
pid_t reachPhase(Terminal &term, const TempDir &dir, Phase phase)
{
    if (phase == drawingTitle) {
        EXPECT_TRUE(term.waitFor(titleDrawing)) << term.dump();
        return -1;
    }
    EXPECT_TRUE(term.waitFor([](const Terminal &t) { return menuReady(t); })) << term.dump();
    if (phase == waitingForKey)
        return -1;
    term.sendKeys(e2e::keys::enter);
    std::string pidFile = dir.file("cmd.pid");
    EXPECT_TRUE(term.waitFor([&](const Terminal &) { return pidIn(pidFile) > 0; }))
        << "the command never started\n" << term.dump();
    return pidIn(pidFile);
}

// ------------------------------------------------------------------ signals

enum class Target { program, group };
enum class Outcome { endsBySignal, menuComesBack };

struct SignalCase {
    const char *name;
    bool notice;
    Phase phase;
    int signal;
    Target target;
    Outcome outcome;
};

void PrintTo(const SignalCase &c, std::ostream *out) { *out << c.name; }

class Signals : public ::testing::TestWithParam<SignalCase> {};

const SignalCase signalCases[] = {
    // kill(1) and the like, at any moment of menu's own work: the end by that signal.
    {"MenuTermWhileTheTitleDraws", false, drawingTitle, SIGTERM, Target::program, Outcome::endsBySignal},
    {"MenuHupWhileTheTitleDraws", false, drawingTitle, SIGHUP, Target::program, Outcome::endsBySignal},
    {"MenuIntWhileTheTitleDraws", false, drawingTitle, SIGINT, Target::program, Outcome::endsBySignal},
    {"MenuQuitWhileTheTitleDraws", false, drawingTitle, SIGQUIT, Target::program, Outcome::endsBySignal},
    {"MenuTermWhileWaitingForAKey", false, waitingForKey, SIGTERM, Target::program, Outcome::endsBySignal},
    {"MenuHupWhileWaitingForAKey", false, waitingForKey, SIGHUP, Target::program, Outcome::endsBySignal},
    {"MenuIntWhileWaitingForAKey", false, waitingForKey, SIGINT, Target::program, Outcome::endsBySignal},
    {"MenuQuitWhileWaitingForAKey", false, waitingForKey, SIGQUIT, Target::program, Outcome::endsBySignal},
    // While a command runs, SIGTERM and SIGHUP end both, to menu alone or to the job.
    {"MenuTermWhileACommandRuns", false, runningCommand, SIGTERM, Target::program, Outcome::endsBySignal},
    {"MenuHupWhileACommandRuns", false, runningCommand, SIGHUP, Target::program, Outcome::endsBySignal},
    {"JobTermWhileACommandRuns", false, runningCommand, SIGTERM, Target::group, Outcome::endsBySignal},
    {"JobHupWhileACommandRuns", false, runningCommand, SIGHUP, Target::group, Outcome::endsBySignal},
    // Interrupt and quit from the terminal belong to the command, as with system(3); the
    // command killed by them counts as run and the menu comes back.
    {"JobIntWhileACommandRuns", false, runningCommand, SIGINT, Target::group, Outcome::menuComesBack},
    {"JobQuitWhileACommandRuns", false, runningCommand, SIGQUIT, Target::group, Outcome::menuComesBack},
    {"MenuIntWhileACommandRunsIsIgnored", false, runningCommand, SIGINT, Target::program, Outcome::menuComesBack},
    {"CommandKilled", false, runningCommand, SIGKILL, Target::program, Outcome::menuComesBack},
    {"NoticeTerm", true, waitingForKey, SIGTERM, Target::program, Outcome::endsBySignal},
    {"NoticeHup", true, waitingForKey, SIGHUP, Target::program, Outcome::endsBySignal},
    {"NoticeInt", true, waitingForKey, SIGINT, Target::program, Outcome::endsBySignal},
    {"NoticeQuit", true, waitingForKey, SIGQUIT, Target::program, Outcome::endsBySignal},
};

TEST_P(Signals, TheTerminalComesBack)
{
    const SignalCase &c = GetParam();
    TempDir dir;
    dir.write("menu.dat", signalMenu);
    Options options = c.notice ? programOptions(NOTICE_PROGRAM, dir.path())
                               : programOptions(MENU_PROGRAM, dir.path(), {"menu.dat"});
    if (c.phase == drawingTitle)
        options.env["MENU_PACE"] = titlePace;
    Terminal term(options);

    pid_t command = -1;
    if (c.notice) {
        ASSERT_TRUE(term.waitFor(noticeReady)) << term.dump();
    } else {
        command = reachPhase(term, dir, c.phase);
    }
    ASSERT_FALSE(::testing::Test::HasFailure());

    if (c.signal == SIGKILL)
        kill(command, SIGKILL);          // the command dies, menu is not told
    else if (c.target == Target::group)
        kill(-term.pid(), c.signal);     // menu is its session's and group's leader
    else
        kill(term.pid(), c.signal);

    if (c.outcome == Outcome::endsBySignal) {
        e2e::ExitResult result = term.waitForExit();
        ASSERT_FALSE(result.timedOut) << "the program did not end\n" << term.dump();
        EXPECT_TRUE(result.signaled && result.signal == c.signal)
            << describe(result) << ", not " << strsignal(c.signal);
        EXPECT_EQ(givenBackProblem(term, term.termiosAtExit()), "") << term.dump();
        if (command > 0) {
            EXPECT_TRUE(waitUntilGone(command, 30)) << "the command " << command << " still runs";
        }
        return;
    }

    // The menu comes back once the command has gone, and then works as ever.
    if (c.target == Target::program && c.signal == SIGINT) {
        // Ignored by menu while the command runs: the command goes on until it is ended.
        ASSERT_TRUE(processAlive(command));
        kill(command, SIGTERM);
    }
    ASSERT_TRUE(waitUntilGone(command, 30)) << "the command " << command << " still runs";
    ASSERT_TRUE(term.waitFor([](const Terminal &t) { return menuReady(t); }))
        << (term.running() ? "the menu did not come back\n" : "menu ended\n") << term.dump();
    term.sendKeys(e2e::keys::right);
    ASSERT_TRUE(term.waitFor([](const Terminal &t) { return t.cursor() == e2e::Position{22, 9}; }))
        << term.dump();
    term.sendKeys(e2e::keys::esc);
    e2e::ExitResult result = term.waitForExit();
    EXPECT_TRUE(result.exited && result.status == 0) << describe(result);
    EXPECT_EQ(givenBackProblem(term, term.termiosAtExit()), "") << term.dump();
}

INSTANTIATE_TEST_SUITE_P(Hostile, Signals, ::testing::ValuesIn(signalCases),
                         [](const auto &info) { return std::string(info.param.name); });

// A terminal that stops reading (a frozen window, a stalled connection) leaves menu
// blocked in a write. A signal that ends the program must still end it: nothing is
// read from the terminal while the test waits.
TEST(SignalsStalled, TermEndsMenuWhoseOutputIsBlocked)
{
    TempDir dir;
    dir.write("menu.dat", colourDirectives + "true\n");
    Terminal term(programOptions(MENU_PROGRAM, dir.path(), {"menu.dat"}));
    ASSERT_TRUE(term.waitFor([](const Terminal &t) { return menuReady(t, "true"); })) << term.dump();
    // Each cycle repaints the whole screen: far more than the terminal's buffers hold.
    term.sendKeys(std::string(60, '\r'));
    // Blocked once it waits in a write that the terminal does not take.
    auto blockedInWrite = [&] {
        std::string call = firstLine("/proc/" + std::to_string(term.pid()) + "/syscall");
        return call.rfind(std::to_string(SYS_write) + " ", 0) == 0;
    };
    bool blocked = false;
    for (int i = 0; i < 3000 && !blocked; ++i) {
        struct pollfd none = {-1, 0, 0};
        poll(&none, 1, 10);   // a look every 10 ms, for 30 s at most
        blocked = blockedInWrite();
    }
    if (!blocked)
        GTEST_SKIP() << "the terminal's buffers took all the output";
    kill(term.pid(), SIGTERM);
    EXPECT_TRUE(waitUntilGone(term.pid(), 20)) << "menu still runs, blocked in its write";
    e2e::ExitResult result = term.waitForExit();
    EXPECT_TRUE(result.signaled && result.signal == SIGTERM) << describe(result);
    EXPECT_TRUE(e2e::modesRestored(term.initialTermios(), term.termiosAtExit()));
}

// ------------------------------------------------------------------ the terminal goes away

// Closes the terminal's master side, as a terminal emulator that is closed or an ssh
// connection that drops does: the system hangs the terminal up (SIGHUP to the session,
// end of input and errors on output). The harness goes on reading a quiet pipe instead.
int hangUp(Terminal &term)
{
    term.pump();
    int quiet[2];
    if (pipe2(quiet, O_NONBLOCK | O_CLOEXEC) != 0)
        return -1;
    dup2(quiet[0], term.masterFd());   // closes the master: its one reference
    close(quiet[0]);
    return quiet[1];                   // the writer is kept, so the pipe never ends
}

struct HangupCase {
    const char *name;
    Phase phase;
    bool hupIgnored;   // started under nohup (SIGHUP ignored from the start)
};

void PrintTo(const HangupCase &c, std::ostream *out) { *out << c.name; }

class Hangup : public ::testing::TestWithParam<HangupCase> {};

const HangupCase hangupCases[] = {
    {"WhileWaitingForAKey", waitingForKey, false},
    {"WhileACommandRuns", runningCommand, false},
    {"UnderNohupWhileWaitingForAKey", waitingForKey, true},
    {"UnderNohupWhileACommandRuns", runningCommand, true},
};

TEST_P(Hangup, MenuEndsAtOnceWithoutBusyLoopOrOrphan)
{
    const HangupCase &c = GetParam();
    TempDir dir;
    dir.write("menu.dat", signalMenu);
    Options options = programOptions(MENU_PROGRAM, dir.path(), {"menu.dat"});
    if (c.hupIgnored)
        options.argv = {"/bin/sh", "-c", std::string("trap '' HUP; exec ") + MENU_PROGRAM + " menu.dat"};
    options.stderrPath = dir.file("err.txt");
    double cpuBefore = childrenCpuSeconds();
    Terminal term(options);
    pid_t command = reachPhase(term, dir, c.phase);
    ASSERT_FALSE(::testing::Test::HasFailure());

    int keep = hangUp(term);
    ASSERT_GE(keep, 0);
    // The system sends SIGHUP to menu alone, the session's leader. Under nohup menu
    // keeps waiting for its command, as nohup asks; it ends once the command has.
    if (c.hupIgnored && command > 0)
        kill(command, SIGTERM);
    e2e::ExitResult result = term.waitForExit(60);
    close(keep);
    ASSERT_FALSE(result.timedOut) << "menu still runs after the hang-up";
    // The whole run, start and drawing included, is far below this; a loop that spins
    // after the hang-up until the harness's timeout is far above it.
    double cpu = childrenCpuSeconds() - cpuBefore;
    EXPECT_LT(cpu, 3.0) << "CPU seconds of menu and its command";
    if (c.hupIgnored) {
        EXPECT_TRUE(result.exited && result.status == 1) << describe(result);
        EXPECT_EQ(dir.read("err.txt"), "menu: the terminal went away\n");
    } else {
        EXPECT_TRUE(result.signaled && result.signal == SIGHUP) << describe(result);
        EXPECT_EQ(dir.read("err.txt"), "");
    }
    if (command > 0) {
        EXPECT_TRUE(waitUntilGone(command, 30)) << "the command " << command << " still runs";
    }
}

INSTANTIATE_TEST_SUITE_P(Hostile, Hangup, ::testing::ValuesIn(hangupCases),
                         [](const auto &info) { return std::string(info.param.name); });

// ------------------------------------------------------------------ Ctrl-Z and fg

enum class Stop { typedCtrlZ, sigtstp, sigstop };

struct StopCase {
    const char *name;
    bool notice;
    Phase phase;
    Stop how;
};

void PrintTo(const StopCase &c, std::ostream *out) { *out << c.name; }

class StopAndGo : public ::testing::TestWithParam<StopCase> {};

const StopCase stopCases[] = {
    {"CtrlZWhileWaitingForAKey", false, waitingForKey, Stop::typedCtrlZ},
    {"SigtstpWhileWaitingForAKey", false, waitingForKey, Stop::sigtstp},
    {"CtrlZWhileTheTitleDraws", false, drawingTitle, Stop::typedCtrlZ},
    {"CtrlZWhileACommandRuns", false, runningCommand, Stop::typedCtrlZ},
    // A stop that cannot be caught gives nothing back, but the screen comes back after it.
    {"SigstopWhileWaitingForAKey", false, waitingForKey, Stop::sigstop},
    {"NoticeCtrlZ", true, waitingForKey, Stop::typedCtrlZ},
};

bool noted(const TempDir &dir, const std::string &prefix)
{
    std::string notes = dir.read("notes.txt");
    return notes.find("\n" + prefix) != std::string::npos || notes.rfind(prefix, 0) == 0;
}

TEST_P(StopAndGo, TheTerminalIsGivenBackAndTakenBack)
{
    const StopCase &c = GetParam();
    TempDir dir;
    dir.write("menu.dat", signalMenu);
    Options options;
    options.argv = {JOBCTL_PROGRAM, dir.file("notes.txt"), c.notice ? NOTICE_PROGRAM : MENU_PROGRAM};
    if (!c.notice)
        options.argv.push_back("menu.dat");
    options.cwd = dir.path();
    if (c.phase == drawingTitle)
        options.env["MENU_PACE"] = titlePace;
    Terminal term(options);
    ASSERT_TRUE(term.waitFor([&](const Terminal &) { return noted(dir, "pid "); })) << term.dump();
    pid_t job = (pid_t)std::stol(firstLine(dir.file("notes.txt")).substr(4));

    // The command of the second entry waits for a line.
    if (c.notice) {
        ASSERT_TRUE(term.waitFor(noticeReady)) << term.dump();
    } else if (c.phase == runningCommand) {
        ASSERT_TRUE(term.waitFor([](const Terminal &t) { return menuReady(t); })) << term.dump();
        term.sendKeys(e2e::keys::right + e2e::keys::enter);
        // Not the cleared screen: the command must have started.
        ASSERT_TRUE(term.waitFor([&](const Terminal &) { return pidIn(dir.file("read.pid")) > 0; }))
            << term.dump();
    } else {
        reachPhase(term, dir, c.phase);
        ASSERT_FALSE(::testing::Test::HasFailure());
    }

    if (c.how == Stop::typedCtrlZ)
        term.sendKeys("\x1a");
    else
        kill(job, c.how == Stop::sigtstp ? SIGTSTP : SIGSTOP);
    ASSERT_TRUE(term.waitFor([&](const Terminal &) { return noted(dir, "stopped "); }))
        << "the job did not stop\n" << dir.read("notes.txt") << term.dump();
    if (c.phase == drawingTitle) {
        // The stop came while the title drew: it stands unfinished on the screen.
        EXPECT_TRUE(titleDrawing(term)) << "the title was complete before the stop\n"
                                        << term.dump();
    }

    if (c.how != Stop::sigstop) {
        std::string problem;
        EXPECT_TRUE(term.waitFor([&](const Terminal &t) {
            problem = givenBackProblem(t, t.currentTermios());
            return problem.empty();
        })) << "while stopped: " << problem << "\n" << term.dump();
    }

    // The shell has the terminal meanwhile: whatever it shows is gone from the screen
    // once the job is back, when the job is menu's or notice's own.
    term.scribble();
    kill(term.pid(), SIGUSR1);   // fg
    ASSERT_TRUE(term.waitFor([&](const Terminal &) { return noted(dir, "continued"); }));
    if (c.notice) {
        ASSERT_TRUE(term.waitFor([](const Terminal &t) {
            return noticeReady(t) && scribbleLeft(t).empty();
        })) << scribbleLeft(term) << "\n" << term.dump();
        term.sendKeys("k");
        e2e::ExitResult result = term.waitForExit();
        EXPECT_TRUE(result.exited && result.status == 1) << describe(result);
        EXPECT_EQ(givenBackProblem(term, term.termiosAtExit()), "") << term.dump();
        return;
    }
    if (c.phase == runningCommand) {
        term.sendKeys("line\r");
    }   // the command goes on and ends
    ASSERT_TRUE(term.waitFor([](const Terminal &t) {
        return menuReady(t) && scribbleLeft(t).empty();
    })) << scribbleLeft(term) << "\n" << term.dump();
    // Keys work: the highlight moves to the second entry.
    term.sendKeys(e2e::keys::right);
    ASSERT_TRUE(term.waitFor([](const Terminal &t) { return t.cursor() == e2e::Position{22, 9}; }))
        << term.dump();
    EXPECT_EQ(term.cell(22, 9).shownBg(), e2e::pcCyan);
    term.sendKeys(e2e::keys::esc);
    e2e::ExitResult result = term.waitForExit();
    EXPECT_TRUE(result.exited && result.status == 0) << describe(result);
    EXPECT_TRUE(noted(dir, "exit 0")) << dir.read("notes.txt");
    EXPECT_EQ(givenBackProblem(term, term.termiosAtExit()), "") << term.dump();
}

INSTANTIATE_TEST_SUITE_P(Hostile, StopAndGo, ::testing::ValuesIn(stopCases),
                         [](const auto &info) { return std::string(info.param.name); });

// ------------------------------------------------------------------ ignored at start

// A signal ignored when menu starts (nohup; a background job of a shell without job
// control ignores SIGINT and SIGQUIT) stays ignored for the commands it runs, as it
// would for a program started by the shell itself: the user asked for it once.
struct IgnoredCase {
    const char *name;
    int signal;
    const char *trap;
};

void PrintTo(const IgnoredCase &c, std::ostream *out) { *out << c.name; }

class IgnoredAtStart : public ::testing::TestWithParam<IgnoredCase> {};

const IgnoredCase ignoredCases[] = {
    {"Hup", SIGHUP, "HUP"},
    {"Int", SIGINT, "INT"},
    {"Quit", SIGQUIT, "QUIT"},
};

// Starts menu by `sh -c "PREFIX exec menu"` on an entry that keeps the SigIgn line of the
// command's status, chooses it once, leaves, and gives that line.
void recordCommandIgnored(const std::string &prefix, std::string *line)
{
    TempDir dir;
    dir.write("menu.dat", colourDirectives + "grep ^SigIgn: /proc/$$/status > ignored.txt\n");
    Options options = programOptions("/bin/sh", dir.path(),
                                     {"-c", prefix + "exec " + MENU_PROGRAM + " menu.dat"});
    Terminal term(options);
    ASSERT_TRUE(term.waitFor([](const Terminal &t) { return menuReady(t, "grep"); })) << term.dump();
    term.scribble();
    term.sendKeys(e2e::keys::enter);
    ASSERT_TRUE(term.waitFor([](const Terminal &t) {
        return menuReady(t, "grep") && scribbleLeft(t).empty();
    })) << term.dump();
    term.sendKeys(e2e::keys::esc);
    e2e::ExitResult result = term.waitForExit();
    EXPECT_TRUE(result.exited && result.status == 0) << describe(result);
    *line = firstLine(dir.file("ignored.txt"));
    ASSERT_EQ(line->rfind("SigIgn:", 0), 0u) << *line;
}

TEST_P(IgnoredAtStart, StaysIgnoredInTheCommand)
{
    const IgnoredCase &c = GetParam();
    std::string line;
    ASSERT_NO_FATAL_FAILURE(recordCommandIgnored(std::string("trap '' ") + c.trap + "; ", &line));
    unsigned long long mask = std::stoull(line.substr(7), nullptr, 16);
    EXPECT_TRUE(mask & (1ull << (c.signal - 1)))
        << strsignal(c.signal) << " is not ignored in the command: " << line;
}

// The other way round: what menu itself ignores or catches (interrupt and quit while a
// command runs, SIGPIPE, its handlers) is the default again in the command.
TEST(CommandSignals, WhatMenuChangedIsTheDefaultInTheCommand)
{
    std::string line;
    ASSERT_NO_FATAL_FAILURE(recordCommandIgnored("", &line));
    unsigned long long mask = std::stoull(line.substr(7), nullptr, 16);
    for (int signal : {SIGINT, SIGQUIT, SIGPIPE, SIGTERM, SIGHUP, SIGTSTP, SIGCONT, SIGWINCH})
        EXPECT_FALSE(mask & (1ull << (signal - 1)))
            << strsignal(signal) << " is ignored in the command: " << line;
}

INSTANTIATE_TEST_SUITE_P(Hostile, IgnoredAtStart, ::testing::ValuesIn(ignoredCases),
                         [](const auto &info) { return std::string(info.param.name); });

}  // namespace
