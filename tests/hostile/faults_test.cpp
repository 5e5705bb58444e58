// A broken environment: an interpreter that cannot start, PATH of every odd shape, menu
// files that are no files, standard streams that fail, no terminal at all. Each gives
// one clear message and its exit status, and leaves the terminal as it found it.
//
// Every case prints one line "[fault] NAME: WHAT IT GAVE", the table of what each fault
// gives.
#include "common.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <dirent.h>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>

namespace {

using e2e::Options;
using e2e::Terminal;
using e2e::TempDir;
using namespace hostile;

const std::string systemPath = "/usr/local/bin:/usr/bin:/bin";

// A menu whose first entry leaves a mark when it runs.
const std::string markMenu = colourDirectives + "touch ran.marker\ntrue\n";

std::string quoted(const std::string &text)
{
    std::string out = "\"";
    for (char c : text)
        out += c == '\n' ? std::string("\\n") : std::string(1, c);
    return out + "\"";
}

std::string gave(const std::string &err, const std::string &how)
{
    return (err.empty() ? std::string("nothing on standard error") : quoted(err)) + ", " + how;
}

void report(const std::string &name, const std::string &what)
{
    std::cout << "[fault] " << name << ": " << what << std::endl;
}

// Esc in the menu that the fixture shows; the end must be clean.
void leaveMenu(Terminal &term, const std::string &name, const std::string &errPath)
{
    term.sendKeys(e2e::keys::esc);
    e2e::ExitResult result = term.waitForExit();
    EXPECT_TRUE(result.exited && result.status == 0) << describe(result);
    EXPECT_EQ(givenBackProblem(term, term.termiosAtExit()), "") << term.dump();
    std::ifstream in(errPath);
    std::string err((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    report(name, "the menu shows and works; " + gave(err, describe(result)));
}

// ------------------------------------------------------------------ the interpreter

struct InterpreterFault {
    const char *name;
    std::function<std::string(const TempDir &)> comspec;
};

void PrintTo(const InterpreterFault &c, std::ostream *out) { *out << c.name; }

class InterpreterFaults : public ::testing::TestWithParam<InterpreterFault> {};

const InterpreterFault interpreterFaults[] = {
    {"ComspecNamesNoFile", [](const TempDir &d) { return d.file("no-such-shell"); }},
    {"ComspecNamesADirectory", [](const TempDir &d) { return d.path(); }},
    {"ComspecNotExecutable", [](const TempDir &d) { return d.write("shell", "#!/bin/sh\nexec /bin/sh \"$@\"\n"); }},
    {"ComspecNoProgramFormat", [](const TempDir &d) { return d.write("shell", std::string("\x7f" "ELF\x01\x01 garbage", 15), true); }},
    {"ComspecEmpty", [](const TempDir &) { return std::string(); }},
    {"ComspecOf5000Characters", [](const TempDir &) { return std::string(5000, '/') + "bin/sh"; }},
    {"ComspecLongerThanTheDataArea", [](const TempDir &) { return "/" + std::string(20000, 'x'); }},
};

TEST_P(InterpreterFaults, CantFindCommandCom)
{
    const InterpreterFault &c = GetParam();
    TempDir dir;
    dir.write("menu.dat", markMenu);
    Options options = programOptions(MENU_PROGRAM, dir.path(), {"menu.dat"});
    options.env["COMSPEC"] = c.comspec(dir);
    options.stderrPath = dir.file("err.txt");
    Terminal term(options);
    ASSERT_TRUE(term.waitFor([](const Terminal &t) { return menuReady(t, "touch"); })) << term.dump();
    term.sendKeys(e2e::keys::enter);
    e2e::ExitResult result = term.waitForExit();
    ASSERT_FALSE(result.timedOut) << term.dump();
    EXPECT_TRUE(result.exited && result.status == 1) << describe(result);
    EXPECT_EQ(dir.read("err.txt"), "can't find COMMAND.COM");
    EXPECT_FALSE(dir.exists("ran.marker"));
    EXPECT_EQ(givenBackProblem(term, term.termiosAtExit()), "") << term.dump();
    report(c.name, gave(dir.read("err.txt"), describe(result)));
}

INSTANTIATE_TEST_SUITE_P(Hostile, InterpreterFaults, ::testing::ValuesIn(interpreterFaults),
                         [](const auto &info) { return std::string(info.param.name); });

// ------------------------------------------------------------------ PATH

// Where the fixture puts the menu file, under its default name.
enum class Place { cwd, lib, deep };

struct PathFault {
    const char *name;
    Place place;
    // PATH from the directories lib/ and deep/ (a directory of 200 characters).
    std::function<std::optional<std::string>(const std::string &lib, const std::string &deep)> path;
    std::string message;   // "" when the menu shows
};

void PrintTo(const PathFault &c, std::ostream *out) { *out << c.name; }

class PathFaults : public ::testing::TestWithParam<PathFault> {};

std::string filler(size_t length)
{
    // Directories that do not exist, of 40 characters each, up to about `length`.
    std::string out;
    for (int i = 0; out.size() < length; ++i) {
        std::string entry = "/nonexistent/" + std::to_string(i);
        entry += std::string(40 - entry.size(), 'p');
        out += entry + ":";
    }
    return out;
}

const PathFault pathFaults[] = {
    {"PathUnsetFileHere", Place::cwd, [](auto, auto) { return std::nullopt; }, ""},
    {"PathUnsetFileElsewhere", Place::lib, [](auto, auto) { return std::nullopt; }, "can't find vt7100.dat"},
    {"PathEmptyFileHere", Place::cwd, [](auto, auto) { return std::string(); }, ""},
    {"PathEmptyFileElsewhere", Place::lib, [](auto, auto) { return std::string(); }, "can't find vt7100.dat"},
    {"PathOf5000Characters", Place::lib,
     [](const std::string &lib, auto) { return filler(5000 - lib.size()) + lib + ":" + systemPath; }, ""},
    {"PathEntriesOf200Characters", Place::lib,
     [](const std::string &lib, const std::string &deep) {
         return deep + ":" + deep + "x:" + lib + ":" + systemPath;
     }, ""},
    // A candidate longer than 79 characters is passed over.
    {"PathFileOnlyUnderA200CharacterEntry", Place::deep,
     [](auto, const std::string &deep) { return deep + ":" + systemPath; }, "can't find vt7100.dat"},
    // No room for a copy of PATH in the data area: only the current directory.
    {"PathLongerThanTheDataArea", Place::lib,
     [](const std::string &lib, auto) { return filler(20000) + lib + ":" + systemPath; }, "can't find vt7100.dat"},
};

TEST_P(PathFaults, FindTheFileOrSayItIsNotFound)
{
    const PathFault &c = GetParam();
    TempDir dir;
    std::string lib = dir.file("lib");
    std::string deep = dir.path() + "/";
    deep += std::string(200 - deep.size(), 'd');
    std::filesystem::create_directories(lib);
    std::filesystem::create_directories(deep);
    std::string where = c.place == Place::cwd ? dir.path() : c.place == Place::lib ? lib : deep;
    std::ofstream(where + "/vt7100.dat") << markMenu;
    std::filesystem::create_directories(dir.file("run"));
    Options options = programOptions(MENU_PROGRAM, c.place == Place::cwd ? dir.path() : dir.file("run"));
    options.env["PATH"] = c.path(lib, deep);
    options.stderrPath = dir.file("err.txt");
    Terminal term(options);
    if (!c.message.empty()) {
        e2e::ExitResult result = term.waitForExit();
        ASSERT_FALSE(result.timedOut) << term.dump();
        EXPECT_TRUE(result.exited && result.status == 1) << describe(result);
        EXPECT_EQ(dir.read("err.txt"), c.message);
        EXPECT_EQ(givenBackProblem(term, term.termiosAtExit()), "") << term.dump();
        report(c.name, gave(dir.read("err.txt"), describe(result)));
        return;
    }
    ASSERT_TRUE(term.waitFor([](const Terminal &t) { return menuReady(t, "touch"); })) << term.dump();
    // The command runs under the same PATH; found or not, the menu comes back.
    term.scribble();
    term.sendKeys(e2e::keys::enter);
    ASSERT_TRUE(term.waitFor([](const Terminal &t) {
        return menuReady(t, "touch") && scribbleLeft(t).empty();
    })) << term.dump();
    leaveMenu(term, c.name, dir.file("err.txt"));
}

INSTANTIATE_TEST_SUITE_P(Hostile, PathFaults, ::testing::ValuesIn(pathFaults),
                         [](const auto &info) { return std::string(info.param.name); });

// ------------------------------------------------------------------ the menu file

struct FileFault {
    const char *name;
    // Makes the file and returns the name to give menu.
    std::function<std::string(const TempDir &)> make;
    std::string message;
};

void PrintTo(const FileFault &c, std::ostream *out) { *out << c.name; }

class FileFaults : public ::testing::TestWithParam<FileFault> {};

std::string fifo(const TempDir &dir)
{
    mkfifo(dir.file("menu.fifo").c_str(), 0644);
    return "menu.fifo";
}

const FileFault fileFaults[] = {
    {"Unreadable", [](const TempDir &d) {
         chmod(d.write("menu.dat", markMenu).c_str(), 0);
         return std::string("menu.dat");
     }, "no commands defined\n"},
    {"FifoWithoutWriter", fifo, "no commands defined\n"},
    // Anyone may write to them, so they are not used, like any such file.
    {"DevZero", [](const TempDir &) { return std::string("/dev/zero"); },
     "menu: not using /dev/zero: writable by others\ncan't find /dev/zero"},
    {"DevNull", [](const TempDir &) { return std::string("/dev/null"); },
     "menu: not using /dev/null: writable by others\ncan't find /dev/null"},
    {"DanglingSymlink", [](const TempDir &d) {
         symlink(d.file("gone.dat").c_str(), d.file("menu.dat").c_str());
         return std::string("menu.dat");
     }, "no commands defined\n"},
    {"SymlinkLoop", [](const TempDir &d) {
         symlink(d.file("menu.dat").c_str(), d.file("menu.dat").c_str());
         return std::string("menu.dat");
     }, "no commands defined\n"},
    {"NameOf5000Characters", [](const TempDir &) { return std::string(5000, 'n'); },
     "can't find " + std::string(5000, 'n')},
};

TEST_P(FileFaults, GiveTheirMessage)
{
    const FileFault &c = GetParam();
    TempDir dir;
    std::string name = c.make(dir);
    Options options = programOptions(MENU_PROGRAM, dir.path(), {name});
    if (std::string(c.name) == "Unreadable" && geteuid() == 0) {
        // Root reads whatever it likes: the program runs as nobody instead.
        if (access("/usr/bin/setpriv", X_OK) != 0)
            GTEST_SKIP() << "run as root and no setpriv to run as another user";
        chmod(dir.path().c_str(), 0755);
        options.argv = {"/usr/bin/setpriv", "--reuid=65534", "--regid=65534", "--clear-groups",
                        MENU_PROGRAM, name};
    }
    options.env["PATH"] = systemPath;
    options.stderrPath = dir.file("err.txt");
    Terminal term(options);
    e2e::ExitResult result = term.waitForExit();
    ASSERT_FALSE(result.timedOut) << term.dump();
    EXPECT_TRUE(result.exited && result.status == 1) << describe(result) << "\n" << term.dump();
    EXPECT_EQ(dir.read("err.txt"), c.message);
    EXPECT_EQ(givenBackProblem(term, term.termiosAtExit()), "") << term.dump();
    report(c.name, gave(dir.read("err.txt").substr(0, 60), describe(result)));
}

INSTANTIATE_TEST_SUITE_P(Hostile, FileFaults, ::testing::ValuesIn(fileFaults),
                         [](const auto &info) { return std::string(info.param.name); });

// A pipe as the menu file (menu <(commands) in a shell): what comes through it is the
// file, and its writer ends it at any point; a writer that never writes does not keep
// menu waiting for ever.
struct FifoCase {
    const char *name;
    std::optional<std::string> content;   // nullopt: the writer stays and writes nothing
    std::vector<std::string> labels;
};

void PrintTo(const FifoCase &c, std::ostream *out) { *out << c.name; }

class FifoFile : public ::testing::TestWithParam<FifoCase> {};

const FifoCase fifoCases[] = {
    {"FifoWithAMenu", colourDirectives + "echo one\ntrue\n", {"echo", "true"}},
    {"FifoEndingInTheMiddleOfALine", std::string("true\nfal"), {"true", "fal"}},
    {"FifoWhoseWriterNeverWrites", std::nullopt, {}},
};

// The process has the path open for reading only: menu's own descriptor, not the copy
// of the test's (open for both) that a child holds until it runs the program.
bool holdsOpenForReading(pid_t pid, const std::string &path)
{
    std::string proc = "/proc/" + std::to_string(pid);
    DIR *d = opendir((proc + "/fd").c_str());
    if (!d)
        return false;
    bool found = false;
    while (struct dirent *entry = readdir(d)) {
        char target[4096];
        std::string link = proc + "/fd/" + entry->d_name;
        ssize_t n = readlink(link.c_str(), target, sizeof target - 1);
        if (n <= 0 || std::string(target, (size_t)n) != path)
            continue;
        std::ifstream info(proc + "/fdinfo/" + entry->d_name);
        std::string word;
        while (info >> word)
            if (word == "flags:" && info >> word && (std::stoul(word, nullptr, 8) & O_ACCMODE) == O_RDONLY)
                found = true;
    }
    closedir(d);
    return found;
}

TEST_P(FifoFile, IsReadAsItComes)
{
    const FifoCase &c = GetParam();
    TempDir dir;
    fifo(dir);
    // The test's end is both reader and writer, so it never blocks.
    int end = open(dir.file("menu.fifo").c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(end, 0);
    if (c.content) {
        ASSERT_EQ(write(end, c.content->data(), c.content->size()), (ssize_t)c.content->size());
    }
    Options options = programOptions(MENU_PROGRAM, dir.path(), {"menu.fifo"});
    options.stderrPath = dir.file("err.txt");
    // The silent writer is waited out for a short while rather than the 10 s of everyday use.
    if (!c.content)
        options.env["MENU_PIPE_TIMEOUT"] = "300";
    auto started = std::chrono::steady_clock::now();
    Terminal term(options);
    if (c.content) {
        // Once menu has the pipe open, the data stays in it for menu alone.
        std::string fifoPath = std::filesystem::canonical(dir.file("menu.fifo"));
        ASSERT_TRUE(term.waitFor([&](const Terminal &) { return holdsOpenForReading(term.pid(), fifoPath); }))
            << term.dump();
        close(end);
        end = -1;
        ASSERT_TRUE(term.waitFor([&](const Terminal &t) {
            int column = 3;
            for (const std::string &label : c.labels) {
                if (t.text(22, column, (int)label.size()) != label)
                    return false;
                column += (int)label.size() + 2;
            }
            return t.cursor() == e2e::Position{22, 3};
        })) << dir.read("err.txt") << "\n" << term.dump();
        leaveMenu(term, c.name, dir.file("err.txt"));
        return;
    }
    e2e::ExitResult result = term.waitForExit(60);
    close(end);
    ASSERT_FALSE(result.timedOut) << "menu waits for ever on the pipe";
    // It waited for the writer as long as it was told to (a lower bound only).
    EXPECT_GE(std::chrono::steady_clock::now() - started, std::chrono::milliseconds(300));
    EXPECT_TRUE(result.exited && result.status == 1) << describe(result);
    EXPECT_EQ(dir.read("err.txt"), "no commands defined\n");
    EXPECT_EQ(givenBackProblem(term, term.termiosAtExit()), "") << term.dump();
    report(c.name, gave(dir.read("err.txt"), describe(result)));
}

INSTANTIATE_TEST_SUITE_P(Hostile, FifoFile, ::testing::ValuesIn(fifoCases),
                         [](const auto &info) { return std::string(info.param.name); });

// The file is cut short right after the first block was read (a preloaded shim does it
// at that very moment): what was read stands, the rest is as if the file had ended.
TEST(FileFaults, FileThatShrinksWhileRead)
{
    TempDir dir;
    std::string text;
    for (int i = 1; i <= 12; ++i) {
        std::string line = "a" + std::to_string(i) + " ";
        text += line + std::string(39 - line.size(), 'x') + "\n";   // 40 bytes a line
    }
    std::string path = dir.write("menu.dat", text);
    Options options = programOptions(MENU_PROGRAM, dir.path(), {"menu.dat"});
    options.env["LD_PRELOAD"] = SHRINK_LIBRARY;
    options.env["HOSTILE_SHRINK_FILE"] = std::filesystem::canonical(path).string();
    options.env["HOSTILE_SHRINK_TO"] = "60";
    // A sanitized program wants its runtime first among the libraries.
    const char *asan = getenv("ASAN_OPTIONS");
    options.env["ASAN_OPTIONS"] = std::string(asan ? asan : "") + ":verify_asan_link_order=0";
    options.stderrPath = dir.file("err.txt");
    Terminal term(options);
    ASSERT_TRUE(term.waitFor([](const Terminal &t) { return menuReady(t, "a1"); })) << term.dump();
    if (std::filesystem::file_size(path) != 60)
        GTEST_SKIP() << "the program does not take preloaded libraries (a static build?)";
    // 128 bytes came in the first read: three lines and "a4 xxxxx" of the fourth.
    EXPECT_EQ(term.text(22, 3, 16), "a1  a2  a3  a4  ") << term.dump();
    EXPECT_EQ(term.text(22, 19, 10), std::string(10, ' '));
    leaveMenu(term, "FileThatShrinksWhileRead", dir.file("err.txt"));
}

// ------------------------------------------------------------------ standard streams

struct StreamFault {
    const char *name;
    std::vector<std::string> args;
    std::string redirection;   // of menu, in sh -c
    std::string pipeTo;        // a command that standard output goes to, or ""
    std::string stdoutPath;    // a file for standard output ("" for the terminal)
    bool showsMenu;
    std::string message;       // standard error
    int status;
};

void PrintTo(const StreamFault &c, std::ostream *out) { *out << c.name; }

class StreamFaults : public ::testing::TestWithParam<StreamFault> {};

const StreamFault streamFaults[] = {
    {"FigureToClosedStdout", {"-", "menu.dat"}, ">&-", "", "", true,
     "menu: writing standard output: Bad file descriptor\n", 0},
    {"FigureToAFullDisk", {"-", "menu.dat"}, "", "", "/dev/full", true,
     "menu: writing standard output: No space left on device\n", 0},
    {"FigureToAPipeWithoutReader", {"-", "menu.dat"}, "", "true", "", true, "", 0},
    {"FigureWithStdoutAndStderrClosed", {"-", "menu.dat"}, ">&- 2>&-", "", "", true, "", 0},
    {"MessageToClosedStderr", {"nothere.dat"}, "2>&-", "", "", false, "", 1},
};

TEST_P(StreamFaults, NeitherCrashNorHang)
{
    const StreamFault &c = GetParam();
    TempDir dir;
    dir.write("menu.dat", markMenu);
    // menu's own status is kept in a file: in a pipeline the shell's is the last command's.
    std::string command = std::string("{ ") + MENU_PROGRAM;
    for (const std::string &arg : c.args)
        command += " " + arg;
    command += " " + c.redirection + "; echo $? > status.txt; }";
    if (!c.pipeTo.empty())
        command += " | " + c.pipeTo;
    Options options = programOptions("/bin/sh", dir.path(), {"-c", command});
    options.stdoutPath = c.stdoutPath;
    options.stderrPath = dir.file("err.txt");
    Terminal term(options);
    if (c.showsMenu) {
        ASSERT_TRUE(term.waitFor([](const Terminal &t) { return menuReady(t, "touch"); })) << term.dump();
        term.sendKeys(e2e::keys::esc);
    }
    e2e::ExitResult result = term.waitForExit();
    ASSERT_FALSE(result.timedOut) << term.dump();
    std::string status = firstLine(dir.file("status.txt"));
    EXPECT_EQ(status, std::to_string(c.status));
    EXPECT_EQ(dir.read("err.txt"), c.message);
    EXPECT_EQ(givenBackProblem(term, term.termiosAtExit()), "") << term.dump();
    report(c.name, gave(dir.read("err.txt"), "exit status " + status));
}

INSTANTIATE_TEST_SUITE_P(Hostile, StreamFaults, ::testing::ValuesIn(streamFaults),
                         [](const auto &info) { return std::string(info.param.name); });

// ------------------------------------------------------------------ no terminal

struct DetachedCase {
    const char *name;
    std::vector<std::string> argv;
    std::string message;
    int status;
};

void PrintTo(const DetachedCase &c, std::ostream *out) { *out << c.name; }

class NoTerminal : public ::testing::TestWithParam<DetachedCase> {};

const std::string noTty = "(/dev/tty: No such device or address)\n";

const DetachedCase detachedCases[] = {
    {"Menu", {MENU_PROGRAM, "menu.dat"}, "menu: no terminal to draw on " + noTty, 1},
    {"MenuWithTheFigure", {MENU_PROGRAM, "-", "menu.dat"}, "menu: no terminal to draw on " + noTty, 1},
    {"MenuFileMissing", {MENU_PROGRAM, "nothere.dat"}, "can't find nothere.dat", 1},
    {"Notice", {NOTICE_PROGRAM}, "notice: no terminal to draw on " + noTty, 1},
};

// As from cron, or setsid with no terminal: nothing to draw on is said at once.
TEST_P(NoTerminal, SaysSoAndEnds)
{
    const DetachedCase &c = GetParam();
    TempDir dir;
    dir.write("menu.dat", markMenu);
    DetachedResult result = runDetached(c.argv, dir.path());
    ASSERT_FALSE(result.timedOut) << "still running without a terminal";
    EXPECT_TRUE(result.exited && result.status == c.status)
        << (result.signaled ? strsignal(result.signal) : std::to_string(result.status));
    EXPECT_EQ(result.err, c.message);
    EXPECT_EQ(result.out, "");
    report(std::string("NoTerminal") + c.name,
           gave(result.err, result.exited ? "exit status " + std::to_string(result.status)
                                          : "signal " + std::to_string(result.signal)));
}

INSTANTIATE_TEST_SUITE_P(Hostile, NoTerminal, ::testing::ValuesIn(detachedCases),
                         [](const auto &info) { return std::string(info.param.name); });

}  // namespace
