// A terminal for end-to-end tests: runs a program in a pseudo-terminal of its own and
// keeps a libvterm screen up to date with what the program writes, so that a test can
// look at the screen the way a person would (glyphs, colours, reverse video, cursor).
//
// The usual shape of a test:
//
//     e2e::Options options;
//     options.argv = {MENU_PROGRAM, "fixture.dat"};
//     options.cwd = dir.path();
//     e2e::Terminal term(options);
//     ASSERT_TRUE(term.waitFor([](const e2e::Terminal &t) {
//         return t.rowText(12).find("Vantor") != std::string::npos; })) << term.dump();
//     term.sendKeys("\x1b");
//     e2e::ExitResult result = term.waitForExit();
//     EXPECT_TRUE(result.exited);
//
// Rules the API keeps, so that tests stay reliable on a loaded machine:
// - Nothing sleeps a fixed time. waitFor() and waitForExit() read the program's output
//   as it comes and return as soon as their condition holds, or false / a timeout result
//   after the timeout (30 s unless told).
// - The condition of waitFor() is tested after every chunk of output that reached the
//   screen, so states that last only a moment (a half-drawn screen) can be seen, and
//   every 25 ms while no output comes, for conditions on more than the screen (a file
//   that a command writes, the state of a process).
// - The parent keeps the pseudo-terminal's slave side open for the whole life of the
//   Terminal. So no output is lost when the program ends (it stays readable), and the
//   terminal modes the program left behind can be read after it ended.
// - The child starts with every signal at its default disposition and none blocked,
//   whatever the test runner inherited, in a session of its own whose controlling
//   terminal is the pty (so /dev/tty is the pty, and Ctrl-C typed there raises SIGINT).
//
// Not thread-safe; one Terminal per program run.
#ifndef TESTS_E2E_HARNESS_H
#define TESTS_E2E_HARNESS_H

#include "vtscreen.h"

#include <termios.h>
#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace e2e {

// The screen's cells, colours and positions are the emulator's (tests/vterm).
using namespace vt;

struct ExitResult {
    bool exited = false;        // ended by exit(); status is valid
    int status = -1;
    bool signaled = false;      // ended by a signal; signal is valid
    int signal = 0;
    bool timedOut = false;      // still running when the timeout came
};

struct Options {
    std::vector<std::string> argv;   // argv[0] is the program's path (execve, no PATH search)
    std::string cwd;                 // empty: the test's working directory
    int rows = 25, columns = 80;

    // The child's environment is built, not inherited: PATH (the test runner's), HOME
    // (cwd, or /tmp), TERM, LANG and LC_ALL from the fields below, MENU_PACE=0 (pacing
    // off), the sanitizers' *_OPTIONS and TMPDIR where the runner has them, then `env` is
    // applied on top; an entry with no value unsets that variable.
    std::string term = "xterm-256color";
    std::string locale = "C.UTF-8";  // LANG and LC_ALL
    std::map<std::string, std::optional<std::string>> env;

    // Empty: the stream is the terminal. Otherwise the file is created (truncated) and
    // the stream goes there.
    std::string stdoutPath, stderrPath;
    // Bytes put into the terminal's input before the program starts (type-ahead).
    std::string typeAhead;
    // false: the emulator's answers (cursor position reports, device attributes) are not
    // sent; the test answers the program's questions itself, or leaves them unanswered.
    bool emulatorAnswers = true;
};

// The environment Options describes, as NAME=value strings for execve: PATH (the test
// runner's), HOME, TERM, LANG and LC_ALL, MENU_PACE=0, the sanitizers' *_OPTIONS and
// TMPDIR where the runner has them, then overrides (no value unsets a variable).
std::vector<std::string> childEnvironment(
    const std::string &home, const std::string &term, const std::string &locale,
    const std::map<std::string, std::optional<std::string>> &overrides);

// In a child between fork and execve: every signal at its default disposition and none
// blocked, whatever the test runner inherited. Async-signal-safe calls only.
void childSignalsToDefault();

// A snapshot of every cell, for comparing the screen of two moments: two cells are the
// same when they show the same glyph in the same colours (for blanks, the background).
struct ScreenImage {
    int rows = 0, columns = 0;
    std::vector<Cell> cells;
    bool sameAs(const ScreenImage &other, std::string *firstDifference = nullptr) const;
    // The top-left part of the given size (no larger than this image).
    ScreenImage crop(int rows, int columns) const;
};

class Terminal {
public:
    using Clock = std::chrono::steady_clock;
    static constexpr double defaultTimeout = 30.0;   // seconds

    // Starts the program. Throws std::runtime_error when the pty or fork fails; an
    // execve that fails ends the child with status 127 and a message on the terminal.
    explicit Terminal(const Options &options);
    ~Terminal();   // kills the program (SIGKILL) if it still runs, then reaps it
    Terminal(const Terminal &) = delete;
    Terminal &operator=(const Terminal &) = delete;

    // ---- waiting
    // Reads output until predicate(*this) holds (tested once at once, then after every
    // chunk and every 25 ms without one) or the timeout passes; also returns when the
    // program has ended and its output is drained (with the predicate's last value).
    bool waitFor(const std::function<bool(const Terminal &)> &predicate,
                 double timeoutSeconds = defaultTimeout);
    // Reads whatever output is waiting, without blocking.
    void pump();
    // Waits for the program to end, reading (and showing) its output meanwhile; after
    // the end the output left in the pty is drained onto the screen and the terminal
    // modes are recorded (termiosAtExit). Can be called again: gives the same result.
    ExitResult waitForExit(double timeoutSeconds = defaultTimeout);
    bool running();

    // ---- input
    void sendKeys(const std::string &bytes);
    // A key as this emulated terminal would send it, in the cursor-key mode (normal or
    // application) that the program set: VTERM_KEY_* of <vterm_keycodes.h>.
    void pressKey(int vtermKey, int vtermModifiers = 0);

    // ---- size
    // Changes the window size: the emulator first, then TIOCSWINSZ on the pty, which
    // makes the kernel send SIGWINCH to the program's foreground process group.
    void resize(int rows, int columns);
    int rows() const { return screen_.rows(); }
    int columns() const { return screen_.columns(); }

    // ---- the screen
    Cell cell(int row, int column) const;
    std::string rowText(int row) const;            // UTF-8, blanks included, no trailing trim
    std::string text(int row, int column, int length) const;
    Position cursor() const;
    bool cursorVisible() const { return screen_.cursorVisible(); }
    ScreenImage image() const;
    // Overwrites every cell of the emulated screen with `marker` (default attributes)
    // without the program knowing, and puts the emulator's cursor and pen back as they
    // were. Whatever the program repaints afterwards replaces the marker, so a test can
    // tell a full repaint from cells merely left over. Call only while the program is
    // idle (waiting for a key), so that no escape sequence is cut in two.
    void scribble(char marker = '#');
    // Lines the program's output scrolled off the top of the screen so far (0 when
    // nothing ever scrolled); rows that a resize pushes out do not count.
    int scrolledLines() const { return screen_.scrolledLines(); }
    // A picture of the screen and the cursor for failure messages.
    std::string dump() const;

    // ---- what the program wrote
    const std::string &output() const { return output_; }
    size_t bytesWritten() const { return output_.size(); }

    // ---- terminal modes
    const struct termios &initialTermios() const { return initialTermios_; }
    struct termios currentTermios() const;     // the pty's modes now (the program may run)
    // The modes the program left behind; valid after waitForExit() saw the end.
    const struct termios &termiosAtExit() const { return exitTermios_; }
    // After the end: the bytes of input that nobody read (type-ahead the program left
    // for the next one). Reads them out of the pty, so a second call gives "".
    std::string unreadInput();

    pid_t pid() const { return pid_; }
    int masterFd() const { return master_; }

private:
    bool readChunk(int timeoutMs);   // true when something was read
    void feed(const char *bytes, size_t length);
    void writeInput(const std::string &bytes, bool drainWhileFull);
    void reap(int waitStatus);

    Options options_;
    pid_t pid_ = -1;
    int master_ = -1, slave_ = -1, pidfd_ = -1;
    vt::Screen screen_;
    std::string output_;
    bool ended_ = false;
    ExitResult result_;
    struct termios initialTermios_ {}, exitTermios_ {};
};

// Key sequences as terminals send them.
namespace keys {
inline const std::string esc = "\x1b", enter = "\r", tab = "\t", shiftTab = "\x1b[Z",
                         space = " ", backspace = "\x7f", ctrlC = "\x03";
// xterm, VTE, tmux and screen in normal cursor-key mode (CSI) and application mode (SS3)
inline const std::string up = "\x1b[A", down = "\x1b[B", right = "\x1b[C", left = "\x1b[D",
                         home = "\x1b[H", end = "\x1b[F";
inline const std::string appUp = "\x1bOA", appDown = "\x1bOB", appRight = "\x1bOC",
                         appLeft = "\x1bOD", appHome = "\x1bOH", appEnd = "\x1bOF";
// the Linux console, tmux and screen (1~ 4~), rxvt (7~ 8~)
inline const std::string consoleHome = "\x1b[1~", consoleEnd = "\x1b[4~",
                         rxvtHome = "\x1b[7~", rxvtEnd = "\x1b[8~";
inline const std::string f1 = "\x1bOP", f5 = "\x1b[15~";
}  // namespace keys

// The SGR sequences of a byte stream, each as its list of parameters ("" for none).
std::vector<std::vector<std::string>> sgrSequences(const std::string &bytes);

// A directory of its own under $TMPDIR (or /tmp), removed with its contents at the end.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir &) = delete;
    TempDir &operator=(const TempDir &) = delete;
    const std::string &path() const { return path_; }
    std::string file(const std::string &name) const { return path_ + "/" + name; }
    // Writes a file below the directory (binary, as given) and returns its path.
    std::string write(const std::string &name, const std::string &content,
                      bool executable = false) const;
    std::string read(const std::string &name) const;     // "" when missing
    bool exists(const std::string &name) const;

private:
    std::string path_;
};

}  // namespace e2e

#endif
