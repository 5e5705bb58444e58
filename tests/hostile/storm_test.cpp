// What a busy host does to menu at random, done on purpose: SIGTERM and SIGHUP while a
// command runs end every process of the command with menu, and a key whose sequence is
// held up inside menu (stopped, or blocked in a write to a terminal that takes nothing)
// keeps its meaning.
//
// Each leftover case prints one line "[left] NAME: N of M", the processes of the command
// still there after menu's end.
#include "common.h"

#include <gtest/gtest.h>

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/syscall.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <iostream>
#include <sstream>

namespace {

using e2e::Options;
using e2e::Terminal;
using e2e::TempDir;
using namespace hostile;

struct ProcessInfo {
    pid_t pid = -1;
    pid_t parent = -1;
    char state = 0;
    std::string comm;
};

ProcessInfo infoOf(pid_t pid)
{
    ProcessInfo info;
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string stat;
    std::getline(in, stat);
    size_t open = stat.find('('), close = stat.rfind(')');
    if (open == std::string::npos || close == std::string::npos || close + 2 >= stat.size())
        return info;
    info.pid = pid;
    info.comm = stat.substr(open + 1, close - open - 1);
    std::istringstream rest(stat.substr(close + 2));
    long parent = -1;
    rest >> info.state >> parent;
    info.parent = (pid_t)parent;
    return info;
}

std::vector<ProcessInfo> allProcesses()
{
    std::vector<ProcessInfo> all;
    DIR *proc = opendir("/proc");
    if (proc == nullptr)
        return all;
    while (struct dirent *entry = readdir(proc)) {
        char *end = nullptr;
        long pid = strtol(entry->d_name, &end, 10);
        if (end == entry->d_name || *end != 0)
            continue;
        ProcessInfo info = infoOf((pid_t)pid);
        if (info.pid > 0)
            all.push_back(info);
    }
    closedir(proc);
    return all;
}

// Every process below root (children, theirs, ...) that has not ended.
std::vector<ProcessInfo> descendants(pid_t root)
{
    std::vector<ProcessInfo> all = allProcesses(), found;
    std::vector<pid_t> parents = {root};
    while (!parents.empty()) {
        pid_t parent = parents.back();
        parents.pop_back();
        for (const ProcessInfo &p : all)
            if (p.parent == parent && p.state != 'Z' && p.state != 'X') {
                found.push_back(p);
                parents.push_back(p.pid);
            }
    }
    return found;
}

bool hasProgram(const std::vector<ProcessInfo> &processes, const std::string &comm)
{
    for (const ProcessInfo &p : processes)
        if (p.comm == comm)
            return true;
    return false;
}

// ------------------------------------------------------------------ nothing left behind

enum class Launcher { interactiveShell, sessionLeader };

struct Shape {
    const char *name;
    const char *line;                    // the menu entry
    std::vector<std::string> programs;   // what runs once it has started
    bool hangsUp;                        // SIGHUP ends it (not for one that ignores it)
};

// The last one outlives the hang-up that the system sends when a session's leader ends,
// which ends the others in that case whatever menu does.
const Shape shapes[] = {
    {"Lone", "sleep 300", {"sleep"}, true},
    {"Pipeline", "sleep 300 | cat", {"sleep", "cat"}, true},
    {"IgnoringInt", "trap '' INT; sleep 300", {"sleep"}, true},
    {"IgnoringHup", "trap '' HUP; sleep 300", {"sleep"}, false},
};

struct LeftoverCase {
    std::string name;
    std::string comspec;
    Shape shape;
    Launcher launcher;
    int signal;
};

void PrintTo(const LeftoverCase &c, std::ostream *out) { *out << c.name; }

std::vector<LeftoverCase> leftoverCases()
{
    std::vector<LeftoverCase> cases;
    for (const char *shell : {"dash", "bash"})
        for (const Shape &shape : shapes)
            for (Launcher launcher : {Launcher::interactiveShell, Launcher::sessionLeader})
                for (int signal : {SIGTERM, SIGHUP}) {
                    if (signal == SIGHUP && !shape.hangsUp)
                        continue;
                    std::string name = std::string(shell) + shape.name +
                                       (launcher == Launcher::interactiveShell ? "FromAShell"
                                                                               : "AsSessionLeader") +
                                       (signal == SIGTERM ? "Term" : "Hup");
                    name[0] = (char)toupper(name[0]);
                    cases.push_back({name, std::string("/bin/") + shell, shape, launcher, signal});
                }
    return cases;
}

class Leftovers : public ::testing::TestWithParam<LeftoverCase> {};

bool screenHas(const Terminal &t, const std::string &text)
{
    for (int r = 0; r < t.rows(); ++r)
        if (t.rowText(r).find(text) != std::string::npos)
            return true;
    return false;
}

TEST_P(Leftovers, NoProcessOfTheCommandOutlivesMenu)
{
    const LeftoverCase &c = GetParam();
    TempDir dir;
    std::string label = std::string(c.shape.line).substr(0, std::string(c.shape.line).find(' '));
    dir.write("menu.dat", colourDirectives + c.shape.line + "\ntrue\n");
    Options options;
    if (c.launcher == Launcher::interactiveShell) {
        // A shell with job control, as a user at a prompt: menu is a job of its own, and
        // the shell stays and takes the terminal back after it.
        options = programOptions("/bin/bash", dir.path(), {"--norc", "--noprofile", "-i"});
        options.env["PS1"] = "storm$ ";
    } else {
        options = programOptions(MENU_PROGRAM, dir.path(), {"menu.dat"});
    }
    options.env["COMSPEC"] = c.comspec;
    Terminal term(options);

    pid_t menu = term.pid();
    if (c.launcher == Launcher::interactiveShell) {
        ASSERT_TRUE(term.waitFor([](const Terminal &t) { return screenHas(t, "storm$ "); }))
            << term.dump();
        term.sendKeys(std::string(MENU_PROGRAM) + " menu.dat\r");
        ASSERT_TRUE(term.waitFor([&](const Terminal &) {
            for (const ProcessInfo &p : descendants(term.pid()))
                if (p.comm == "menu") {
                    menu = p.pid;
                    return true;
                }
            return false;
        })) << "menu did not start\n" << term.dump();
    }
    ASSERT_TRUE(term.waitFor([&](const Terminal &t) { return menuReady(t, label); }))
        << term.dump();
    term.sendKeys(e2e::keys::enter);
    std::vector<ProcessInfo> command;
    ASSERT_TRUE(term.waitFor([&](const Terminal &) {
        command = descendants(menu);
        for (const std::string &program : c.shape.programs)
            if (!hasProgram(command, program))
                return false;
        return true;
    })) << "the command did not start\n" << term.dump();

    kill(menu, c.signal);

    if (c.launcher == Launcher::interactiveShell) {
        ASSERT_TRUE(waitUntilGone(menu, 30)) << "menu did not end\n" << term.dump();
        // The shell has the terminal again and says how its job ended.
        ASSERT_TRUE(term.waitFor([](const Terminal &t) { return screenHas(t, "storm$ "); }))
            << term.dump();
        term.sendKeys("echo \"status=$?\"\r");
        std::string status = "status=" + std::to_string(128 + c.signal);
        EXPECT_TRUE(term.waitFor([&](const Terminal &t) { return screenHas(t, status); }))
            << "not " << status << "\n" << term.dump();
    } else {
        e2e::ExitResult result = term.waitForExit();
        ASSERT_FALSE(result.timedOut) << "menu did not end\n" << term.dump();
        EXPECT_TRUE(result.signaled && result.signal == c.signal)
            << describe(result) << ", not " << strsignal(c.signal);
    }

    // Each process ends on its own once the signal has reached it: a moment at most.
    int left = 0;
    std::string names;
    for (const ProcessInfo &p : command)
        if (!waitUntilGone(p.pid, left == 0 ? 10 : 0.1)) {
            ++left;
            names += " " + p.comm + " (" + std::to_string(p.pid) + ")";
            kill(p.pid, SIGKILL);   // nothing of the test stays behind either
        }
    std::cout << "[left] " << c.name << ": " << left << " of " << command.size() << std::endl;
    EXPECT_EQ(left, 0) << "left behind:" << names;
}

INSTANTIATE_TEST_SUITE_P(Hostile, Leftovers, ::testing::ValuesIn(leftoverCases()),
                         [](const auto &info) { return info.param.name; });

// Run by a script without job control, menu shares its process group with the script:
// the signal must not reach the script, which goes on after menu as it would after any
// program ended by a signal. (Here only the interpreter hears of it; what it started
// is its own to end.)
TEST(LeftoversInAScript, TheScriptAroundMenuGoesOn)
{
    TempDir dir;
    dir.write("menu.dat", colourDirectives + "sleep 300\ntrue\n");
    Terminal term(programOptions("/bin/sh", dir.path(),
                                 {"-c", std::string(MENU_PROGRAM) +
                                            " menu.dat; echo \"after $?\" > after.txt; read line"}));
    ASSERT_TRUE(term.waitFor([](const Terminal &t) { return menuReady(t, "sleep"); }))
        << term.dump();
    pid_t menu = -1;
    for (const ProcessInfo &p : descendants(term.pid()))
        if (p.comm == "menu")
            menu = p.pid;
    ASSERT_GT(menu, 0);
    ASSERT_NE(getpgid(menu), menu) << "menu leads a group of its own here";
    term.sendKeys(e2e::keys::enter);
    std::vector<ProcessInfo> command;
    ASSERT_TRUE(term.waitFor([&](const Terminal &) {
        command = descendants(menu);
        return hasProgram(command, "sleep");
    })) << term.dump();
    kill(menu, SIGTERM);
    ASSERT_TRUE(term.waitFor([&](const Terminal &) { return !dir.read("after.txt").empty(); }))
        << "the script did not go on\n" << term.dump();
    EXPECT_EQ(dir.read("after.txt"), "after 143\n");
    // While the script lives: its end would hang the terminal up, which ends the rest.
    int left = 0;
    for (const ProcessInfo &p : command)
        if (!waitUntilGone(p.pid, left == 0 ? 1 : 0.1)) {
            ++left;
            kill(p.pid, SIGKILL);
        }
    std::cout << "[left] DashLoneInAScriptTerm: " << left << " of " << command.size()
              << std::endl;
    term.sendKeys("\r");
    e2e::ExitResult result = term.waitForExit();
    EXPECT_TRUE(result.exited && result.status == 0) << describe(result);
}

// ------------------------------------------------------------------ a key held up

enum class Stall { stopped, writeBlocked };

struct StallCase {
    const char *name;
    Stall stall;
    bool restDuringStall;   // the rest of the key comes while menu is held up, or after
};

void PrintTo(const StallCase &c, std::ostream *out) { *out << c.name; }

class HeldUpKey : public ::testing::TestWithParam<StallCase> {};

const StallCase stallCases[] = {
    {"StoppedRestComesMeanwhile", Stall::stopped, true},
    {"StoppedRestComesAfter", Stall::stopped, false},
    {"WriteBlockedRestComesMeanwhile", Stall::writeBlocked, true},
    {"WriteBlockedRestComesAfter", Stall::writeBlocked, false},
};

// The Esc delay, and how long menu is held up: well past the delay, so that a wait that
// counted the time held up would run out every time; the delay itself is long enough
// for a loaded machine to send the rest within it once menu waits again.
// An odd delay, so that the wait for the rest of a sequence is told from the wait for a
// key (a second, then without limit) by its timeout.
const int escapeDelayMs = 1234;
const auto heldUp = std::chrono::milliseconds(1800);

char processState(pid_t pid)
{
    return infoOf(pid).state;
}

bool inWrite(pid_t pid)
{
    std::string call = firstLine("/proc/" + std::to_string(pid) + "/syscall");
    return call.rfind(std::to_string(SYS_write) + " ", 0) == 0;
}

// Lets time pass (the fault is time spent elsewhere, not an event to wait for).
void holdFor(std::chrono::milliseconds span)
{
    auto until = std::chrono::steady_clock::now() + span;
    while (std::chrono::steady_clock::now() < until) {
        struct pollfd none = {-1, 0, 0};
        poll(&none, 1, 10);
    }
}

// Menu has read the ESC and waits for the rest of the key: a poll with the Esc delay (or
// a millisecond or so less) as its timeout. What menu has not read cannot tell this: the
// byte may still be on its way into the terminal's queue.
bool waitingForTheRest(pid_t pid)
{
    std::istringstream call(firstLine("/proc/" + std::to_string(pid) + "/syscall"));
    long number = -1;
    std::string fds, count, timeout;
    call >> number >> fds >> count >> timeout;
    if (number != SYS_poll || timeout.empty())
        return false;
    int ms = (int)(unsigned)std::stoull(timeout, nullptr, 16);
    return ms > escapeDelayMs - 100 && ms <= escapeDelayMs;
}

int labelColumn(const Terminal &t, const std::string &label)
{
    for (int c = 0; c + (int)label.size() <= 80; ++c)
        if (t.text(22, c, (int)label.size()) == label)
            return c;
    return -1;
}

TEST_P(HeldUpKey, KeepsItsMeaningAndItsPlace)
{
    const StallCase &c = GetParam();
    TempDir dir;
    dir.write("menu.dat", colourDirectives + "alpha\nbravo\ncharlie\ndelta\n");
    Options options = programOptions(MENU_PROGRAM, dir.path(), {"menu.dat"});
    options.env["ESCDELAY"] = std::to_string(escapeDelayMs);
    Terminal term(options);
    ASSERT_TRUE(term.waitFor([](const Terminal &t) { return menuReady(t, "alpha"); }))
        << term.dump();
    int bravo = labelColumn(term, "bravo");
    ASSERT_GT(bravo, 0) << term.dump();

    // The terminal's side that menu writes: output stopped there blocks its writes.
    int slave = open(ptsname(term.masterFd()), O_RDWR | O_NOCTTY | O_CLOEXEC);
    ASSERT_GE(slave, 0);

    // Left as ESC and the rest, and after it Home and Right typed while menu is held up
    // (in that order they end on the second entry; in any other, elsewhere).
    const std::string rest = "[D" + e2e::keys::home + e2e::keys::right;
    term.sendKeys("\x1b");
    ASSERT_TRUE(term.waitFor([&](const Terminal &) { return waitingForTheRest(term.pid()); }))
        << "menu does not wait for the rest of the key\n" << term.dump();

    if (c.stall == Stall::stopped) {
        kill(term.pid(), SIGSTOP);
        ASSERT_TRUE(term.waitFor([&](const Terminal &) { return processState(term.pid()) == 'T'; }));
    } else {
        // A terminal that takes nothing more, and a resize: the repaint blocks.
        ASSERT_EQ(tcflow(slave, TCOOFF), 0);
        term.resize(30, 100);
        bool blocked = false;
        for (int i = 0; i < 3000 && !blocked; ++i) {
            holdFor(std::chrono::milliseconds(10));
            blocked = inWrite(term.pid());
        }
        ASSERT_TRUE(blocked) << "menu is not blocked in its write";
    }
    if (c.restDuringStall)
        term.sendKeys(rest);
    holdFor(heldUp);
    if (c.stall == Stall::stopped)
        kill(term.pid(), SIGCONT);
    else
        ASSERT_EQ(tcflow(slave, TCOON), 0);
    if (!c.restDuringStall)
        term.sendKeys(rest);
    close(slave);

    ASSERT_TRUE(term.waitFor([&](const Terminal &t) {
        return t.cursor() == e2e::Position{22, bravo};
    })) << (term.running() ? "the keys did not land on the second entry\n"
                           : "menu took the key as Esc and ended\n")
        << term.dump();
    EXPECT_TRUE(term.running());
    term.sendKeys(e2e::keys::esc);
    e2e::ExitResult result = term.waitForExit();
    EXPECT_TRUE(result.exited && result.status == 0) << describe(result);
    EXPECT_EQ(givenBackProblem(term, term.termiosAtExit()), "") << term.dump();
}

INSTANTIATE_TEST_SUITE_P(Hostile, HeldUpKey, ::testing::ValuesIn(stallCases),
                         [](const auto &info) { return std::string(info.param.name); });

}  // namespace
