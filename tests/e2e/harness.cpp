/*
 * Runs a program on a pseudo-terminal and gives tests its screen, keys, exit status and terminal
 * settings. Output read from the master side goes through one feeding step into a byte log and a
 * terminal emulator, and the emulator's own replies travel back as input. Nothing is read in the
 * background: the screen moves on only while a call such as a wait, a pump or a send is draining
 * the master. The program's end is recorded once, after its last output is drained, and later
 * calls depend on that record. The rest builds the child's environment, compares screen pictures,
 * picks colour sequences out of raw output and keeps temporary folders.
 */
#include "harness.h"
#include "tests/support/support.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace e2e {

// Starts from an empty map, so of the caller's own environment only PATH and the names copied
// below reach the program. The map keeps each name once, so a later assignment replaces an earlier
// one.
std::vector<std::string> childEnvironment(
    const std::string &home, const std::string &term, const std::string &locale,
    const std::map<std::string, std::optional<std::string>> &overrides)
{
    std::map<std::string, std::string> env;
    const char *path = getenv("PATH");
    env["PATH"] = path ? path : "/usr/local/bin:/usr/bin:/bin";
    env["HOME"] = home;
    env["TERM"] = term;
    env["LANG"] = locale;
    env["LC_ALL"] = locale;
    env["MENU_PACE"] = "0";
    // A sanitized build of the program must run under the same rules as the test.
    for (const char *name : {"ASAN_OPTIONS", "UBSAN_OPTIONS", "LSAN_OPTIONS", "TMPDIR"})
        if (const char *value = getenv(name))
            env[name] = value;
    // Overrides come last so that they win over the defaults: a value replaces or adds a name, and
    // an empty optional removes it, which is different from setting it to an empty string.
    for (const auto &[name, value] : overrides) {
        if (value)
            env[name] = *value;
        else
            env.erase(name);
    }
    std::vector<std::string> strings;
    for (const auto &[name, value] : env)
        strings.push_back(name + "=" + value);
    return strings;
}

namespace {

// How long a wait goes without a look at its condition when no output comes: the
// conditions look at more than the screen (a file a command writes, a process's state).
constexpr double recheckSeconds = 0.025;

// Goes negative once the deadline has passed, so callers test for zero or less.
double secondsLeft(Terminal::Clock::time_point deadline)
{
    return std::chrono::duration<double>(deadline - Terminal::Clock::now()).count();
}

Terminal::Clock::time_point deadlineAfter(double seconds)
{
    return Terminal::Clock::now() +
           std::chrono::duration_cast<Terminal::Clock::duration>(
               std::chrono::duration<double>(seconds));
}

}  // namespace

// Stops at the first differing cell and describes it if the caller passed a string; on equal
// pictures that string is left untouched. The loop relies on cells holding rows times columns
// entries, row by row.
bool ScreenImage::sameAs(const ScreenImage &other, std::string *firstDifference) const
{
    if (rows != other.rows || columns != other.columns) {
        if (firstDifference)
            *firstDifference = "sizes differ";
        return false;
    }
    for (size_t i = 0; i < cells.size(); ++i) {
        const Cell &a = cells[i], &b = other.cells[i];
        // A blank shows its background alone: its foreground is no difference a person sees.
        bool blank = a.ch == U' ' && b.ch == U' ' && !a.underline && !b.underline;
        if (a.ch != b.ch || (!blank && a.shownFg() != b.shownFg()) || a.shownBg() != b.shownBg()) {
            if (firstDifference) {
                std::ostringstream s;
                // The index is turned back into a position: with 80 columns, i = 165 is reported
                // as cell (2, 5).
                s << "cell (" << i / columns << ", " << i % columns << "): '" << utf8(a.ch)
                  << "' " << a.shownFg() << " on " << a.shownBg() << " against '"
                  << utf8(b.ch) << "' " << b.shownFg() << " on " << b.shownBg();
                *firstDifference = s.str();
            }
            return false;
        }
    }
    return true;
}

// Keeps the top left corner. A size larger than the picture is cut to it, so the result never has
// invented cells. The index uses the old width, since that is how the source rows are laid out.
ScreenImage ScreenImage::crop(int newRows, int newColumns) const
{
    ScreenImage part;
    part.rows = std::min(newRows, rows);
    part.columns = std::min(newColumns, columns);
    for (int r = 0; r < part.rows; ++r)
        for (int c = 0; c < part.columns; ++c)
            part.cells.push_back(cells[(size_t)(r * columns + c)]);
    return part;
}

// A blocked signal mask and ignored signals survive execve, so without this the program would
// inherit whatever the test runner had set. sigaction refuses SIGKILL and SIGSTOP, and those
// failures are meant to pass unnoticed.
void childSignalsToDefault()
{
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    struct sigaction dfl {};
    dfl.sa_handler = SIG_DFL;
    for (int sig = 1; sig < NSIG; ++sig)
        sigaction(sig, &dfl, nullptr);
}

Terminal::Terminal(const Options &options)
    : options_(options), screen_(options.rows, options.columns)
{
    if (options_.argv.empty())
        throw std::runtime_error("Terminal: no program given");

    struct winsize size {};
    size.ws_row = (unsigned short)options_.rows;
    size.ws_col = (unsigned short)options_.columns;
    if (openpty(&master_, &slave_, nullptr, nullptr, &size) != 0)
        throw std::runtime_error(std::string("openpty: ") + strerror(errno));
    // Close-on-exec keeps the program from holding extra copies of either side. The copies that
    // dup2 makes on 0, 1 and 2 don't carry the flag, so they stay open.
    fcntl(master_, F_SETFD, FD_CLOEXEC);
    fcntl(slave_, F_SETFD, FD_CLOEXEC);
    // Taken before the program exists, as the settings to compare with those it leaves behind.
    tcgetattr(slave_, &initialTermios_);

    // Answers of the emulator (cursor position reports, device attributes) go back to
    // the program as a real terminal's would; inside the emulator's callback, so the
    // emulator must not be fed meanwhile.
    screen_.onSend([this](const char *bytes, size_t length) {
        writeInput(std::string(bytes, length), false);
    });

    // Everything the child needs is made before the fork: after it, only calls that are
    // safe in a child of a possibly threaded parent.
    std::vector<std::string> envStrings = childEnvironment(
        options_.cwd.empty() ? "/tmp" : options_.cwd, options_.term, options_.locale,
        options_.env);
    // These arrays only point into envStrings and options_.argv, so neither may change before
    // execve. Both need the closing null pointer.
    std::vector<char *> envp, argv;
    for (auto &s : envStrings)
        envp.push_back(s.data());
    envp.push_back(nullptr);
    for (auto &s : options_.argv)
        argv.push_back(const_cast<char *>(s.c_str()));
    argv.push_back(nullptr);

    int outFd = -1, errFd = -1;
    if (!options_.stdoutPath.empty())
        outFd = open(options_.stdoutPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (!options_.stderrPath.empty())
        errFd = open(options_.stderrPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if ((!options_.stdoutPath.empty() && outFd < 0) || (!options_.stderrPath.empty() && errFd < 0))
        throw std::runtime_error("Terminal: cannot create the redirection files");

    // Written before the fork, so the keys are already queued when the program first reads.
    if (!options_.typeAhead.empty())
        sendKeys(options_.typeAhead);

    pid_ = fork();
    if (pid_ < 0)
        throw std::runtime_error(std::string("fork: ") + strerror(errno));
    if (pid_ == 0) {
        childSignalsToDefault();
        // The order matters: only a session leader without a terminal can take one with TIOCSCTTY.
        // setsid also makes the child's pid its process group number, which the destructor's kill
        // of the group relies on.
        setsid();
        ioctl(slave_, TIOCSCTTY, 0);
        dup2(slave_, 0);
        dup2(outFd >= 0 ? outFd : slave_, 1);
        dup2(errFd >= 0 ? errFd : slave_, 2);
        if (!options_.cwd.empty() && chdir(options_.cwd.c_str()) != 0)
            _exit(126);
        // execve searches no PATH, so argv[0] must be a path, and a relative one is resolved after
        // the chdir above. On success it does not return; what follows reports a failure on the
        // child's stderr and leaves by _exit, so that the parent's exit handlers don't run in the
        // child.
        execve(argv[0], argv.data(), envp.data());
        static const char message[] = "harness: execve failed\r\n";
        ssize_t ignored = write(2, message, sizeof message - 1);
        (void)ignored;
        _exit(127);
    }
    if (outFd >= 0)
        close(outFd);
    if (errFd >= 0)
        close(errFd);
    // The drain loops read until nothing is left. As this process holds the slave open there is no
    // end of file to stop them, so a blocking read would hang there.
    fcntl(master_, F_SETFL, fcntl(master_, F_GETFL) | O_NONBLOCK);
#ifdef SYS_pidfd_open
    // Becomes readable when the program ends, so one poll can wait for output and for the end. If
    // the call fails, the negative result makes readChunk fall back to short polls.
    pidfd_ = (int)syscall(SYS_pidfd_open, pid_, 0);
#endif
}

Terminal::~Terminal()
{
    if (pid_ > 0) {
        // The program's whole process group: a command it started may still run.
        kill(-pid_, SIGKILL);
        // When the end was already recorded, waitpid has collected the child and must not be
        // called again. Otherwise the child is also killed by its own pid, as it may not have
        // reached setsid yet and then has no group of its own.
        if (!ended_) {
            kill(pid_, SIGKILL);
            int status;
            while (waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
            }
        }
    }
    if (pidfd_ >= 0)
        close(pidfd_);
    if (master_ >= 0)
        close(master_);
    if (slave_ >= 0)
        close(slave_);
}

void Terminal::feed(const char *bytes, size_t length)
{
    output_.append(bytes, length);
    screen_.feed(bytes, length);
}

// Waits for output or for the program's end, and returns true only if bytes were fed. One call
// takes at most 4096 bytes, so callers loop.
bool Terminal::readChunk(int timeoutMs)
{
    struct pollfd fds[2] = {{master_, POLLIN, 0}, {pidfd_, POLLIN, 0}};
    int count = pidfd_ >= 0 && !ended_ ? 2 : 1;
    // Without a pidfd the end of the program is looked for between short polls.
    if (pidfd_ < 0 && !ended_)
        timeoutMs = std::min(timeoutMs, 20);
    int ready = poll(fds, count, std::max(timeoutMs, 0));
    bool gotOutput = false;
    if (ready > 0 && (fds[0].revents & POLLIN)) {
        char buffer[4096];
        ssize_t n = read(master_, buffer, sizeof buffer);
        if (n > 0) {
            feed(buffer, (size_t)n);
            gotOutput = true;
        }
    }
    // The end is looked for only when no output came, so pending output is handled first. reap
    // then drains what arrived in between.
    if (!ended_ && !gotOutput) {
        int status;
        pid_t done = waitpid(pid_, &status, WNOHANG);
        if (done == pid_)
            reap(status);
    }
    return gotOutput;
}

// Called once, with the status from the waitpid that collected the child. ended_ is set last,
// after the final output and the closing terminal settings are stored, so whoever sees it set can
// use both.
void Terminal::reap(int waitStatus)
{
    result_ = ExitResult{};
    if (WIFEXITED(waitStatus)) {
        result_.exited = true;
        result_.status = WEXITSTATUS(waitStatus);
    } else if (WIFSIGNALED(waitStatus)) {
        result_.signaled = true;
        result_.signal = WTERMSIG(waitStatus);
    }
    // The slave side stays open here, so what the program wrote last is still there.
    char buffer[4096];
    ssize_t n;
    while ((n = read(master_, buffer, sizeof buffer)) > 0)
        feed(buffer, (size_t)n);
    tcgetattr(slave_, &exitTermios_);
    ended_ = true;
}

void Terminal::pump()
{
    while (readChunk(0)) {
    }
}

// The predicate is tried before any waiting, so a condition that already holds succeeds even with
// a timeout of zero. Once the program has ended nothing more is waited for: the rest is drained
// and the predicate gets one last try.
bool Terminal::waitFor(const std::function<bool(const Terminal &)> &predicate,
                       double timeoutSeconds)
{
    auto deadline = deadlineAfter(timeoutSeconds);
    for (;;) {
        if (predicate(*this))
            return true;
        if (ended_) {
            pump();
            return predicate(*this);
        }
        double left = secondsLeft(deadline);
        if (left <= 0)
            return false;
        // The added millisecond keeps a small remainder from being cut to a zero timeout, which
        // would spin: 0.0004 s left gives 1.4, so 1 ms. With plenty of time left, a round is at
        // most 26 ms.
        readChunk((int)(std::min(left, recheckSeconds) * 1000.0 + 1));
    }
}

// Output keeps being read while waiting, since a program blocked on a full terminal would never
// exit. On a timeout the program is left running and only timedOut is set.
ExitResult Terminal::waitForExit(double timeoutSeconds)
{
    auto deadline = deadlineAfter(timeoutSeconds);
    while (!ended_) {
        double left = secondsLeft(deadline);
        if (left <= 0) {
            ExitResult pending;
            pending.timedOut = true;
            return pending;
        }
        readChunk((int)std::min(left * 1000.0 + 1, 1000.0));
    }
    pump();
    return result_;
}

bool Terminal::running()
{
    if (!ended_) {
        int status;
        if (waitpid(pid_, &status, WNOHANG) == pid_)
            reap(status);
    }
    return !ended_;
}

// May drain output while the input queue is full, because a program stuck writing would not get
// round to reading. The screen can therefore change during this call, and the program's end can be
// recorded.
void Terminal::sendKeys(const std::string &bytes)
{
    writeInput(bytes, true);
}

// drainWhileFull is false inside libvterm's callbacks, which must not feed it again.
void Terminal::writeInput(const std::string &bytes, bool drainWhileFull)
{
    size_t done = 0;
    while (done < bytes.size()) {
        ssize_t n = write(master_, bytes.data() + done, bytes.size() - done);
        if (n > 0) {
            done += (size_t)n;
            continue;
        }
        if (n < 0 && errno != EAGAIN && errno != EINTR)
            throw std::runtime_error(std::string("write to pty: ") + strerror(errno));
        // Input queue full: let the program read, and keep our side drained meanwhile.
        struct pollfd fd = {master_, POLLOUT, 0};
        poll(&fd, 1, 50);
        if (drainWhileFull)
            pump();
    }
}

void Terminal::pressKey(int vtermKey, int vtermModifiers)
{
    screen_.pressKey(vtermKey, vtermModifiers);
}

void Terminal::resize(int rows, int columns)
{
    // Output already waiting was drawn for the old size, so it is fed first. The emulator is
    // resized before the kernel is told, so that the redraw the size signal causes meets a screen
    // of the new size.
    pump();
    screen_.resize(rows, columns);
    struct winsize size {};
    size.ws_row = (unsigned short)rows;
    size.ws_col = (unsigned short)columns;
    ioctl(master_, TIOCSWINSZ, &size);
}

Cell Terminal::cell(int row, int column) const
{
    return screen_.cell(row, column);
}

std::string Terminal::text(int row, int column, int length) const
{
    return screen_.text(row, column, length);
}

std::string Terminal::rowText(int row) const
{
    return text(row, 0, columns());
}

Position Terminal::cursor() const
{
    return screen_.cursor();
}

ScreenImage Terminal::image() const
{
    ScreenImage picture;
    picture.rows = rows();
    picture.columns = columns();
    for (int r = 0; r < rows(); ++r)
        for (int c = 0; c < columns(); ++c)
            picture.cells.push_back(cell(r, c));
    return picture;
}

// Overwrites the emulator's screen without the program knowing, so that cells it doesn't redraw
// later still show the marker. Pending output is fed first, or it would land on top of the marks.
void Terminal::scribble(char marker)
{
    pump();
    // ESC 7 saves the cursor and attributes and ESC 8 restores them below. The literals are split
    // because a digit straight after \x1b would be read as part of the hex escape. Each row is
    // addressed by itself, counted from 1, so filling the last column scrolls nothing.
    std::string bytes = "\x1b" "7\x1b[0m";
    for (int r = 0; r < rows(); ++r)
        bytes += "\x1b[" + std::to_string(r + 1) + ";1H" + std::string((size_t)columns(), marker);
    bytes += "\x1b" "8";
    screen_.feedUncounted(bytes);
}

// Shows only what has been read so far. Each colour is printed as one hex digit, which needs
// shownFg and shownBg to stay within 0 to 15.
std::string Terminal::dump() const
{
    static const char hex[] = "0123456789abcdef";
    std::ostringstream s;
    Position at = cursor();
    s << "screen " << rows() << "x" << columns() << ", cursor (" << at.row << ", " << at.column
      << ")" << (cursorVisible() ? "" : " hidden") << ", " << output_.size() << " bytes read";
    if (ended_)
        s << ", ended " << (result_.exited ? "with status " + std::to_string(result_.status)
                                            : "by signal " + std::to_string(result_.signal));
    s << "\n    text" << std::string((size_t)std::max(columns() - 4, 1), ' ')
      << "  colours (foreground, background)\n";
    for (int r = 0; r < rows(); ++r) {
        std::string fg, bg;
        for (int c = 0; c < columns(); ++c) {
            Cell one = cell(r, c);
            fg += hex[one.shownFg()];
            bg += hex[one.shownBg()];
        }
        char number[16];
        snprintf(number, sizeof number, "%2d ", r);
        s << number << "|" << rowText(r) << "| " << fg << " " << bg << "\n";
    }
    return s.str();
}

// Asked of the slave side that this process keeps open, so it also works after the program has
// ended.
struct termios Terminal::currentTermios() const
{
    struct termios now {};
    tcgetattr(slave_, &now);
    return now;
}

std::string Terminal::unreadInput()
{
    if (!ended_)
        throw std::runtime_error("unreadInput: the program still runs");
    // Canonical mode keeps an unfinished line from read(); take the queue as it is.
    struct termios raw = currentTermios();
    raw.c_lflag &= ~(ICANON | ECHO);
    // With both at zero, read returns 0 at once on an empty queue, which ends the loop below.
    // TCSANOW keeps the queued bytes, where TCSAFLUSH would throw them away. The bytes are
    // consumed and these settings stay, so a second call finds nothing and currentTermios no
    // longer shows what the program left.
    raw.c_cc[VMIN] = 0;
    raw.c_cc[VTIME] = 0;
    tcsetattr(slave_, TCSANOW, &raw);
    std::string left;
    char buffer[256];
    ssize_t n;
    while ((n = read(slave_, buffer, sizeof buffer)) > 0)
        left.append(buffer, (size_t)n);
    return left;
}

// Returns the parameters of each colour sequence as text, in order: ESC[0;1;44m gives "0", "1",
// "44", and ESC[m gives a single empty string. A sequence cut off at the end of the bytes is
// dropped.
std::vector<std::vector<std::string>> sgrSequences(const std::string &bytes)
{
    std::vector<std::vector<std::string>> found;
    for (size_t i = 0; i + 1 < bytes.size(); ++i) {
        if (bytes[i] != '\x1b' || bytes[i + 1] != '[')
            continue;
        size_t j = i + 2;
        while (j < bytes.size() && (unsigned char)bytes[j] >= 0x20 && (unsigned char)bytes[j] < 0x40)
            ++j;
        if (j >= bytes.size())
            break;
        std::string params = bytes.substr(i + 2, j - i - 2);
        // The test of the first character leaves out private forms that also end in m, such as
        // ESC[>4;1m, since '>' sorts after ';'.
        if (bytes[j] == 'm' && (params.empty() || (params[0] >= '0' && params[0] <= ';'))) {
            std::vector<std::string> list;
            size_t start = 0;
            for (;;) {
                size_t semicolon = params.find(';', start);
                // For the last parameter semicolon is npos, and the huge length that results is
                // clipped by substr to the end of the string.
                list.push_back(params.substr(start, semicolon - start));
                if (semicolon == std::string::npos)
                    break;
                start = semicolon + 1;
            }
            found.push_back(list);
        }
        i = j;
    }
    return found;
}

TempDir::TempDir()
{
    path_ = support::makeTempFolder("menu-e2e");
}

TempDir::~TempDir()
{
    // The overload with an error code is used so that a failed removal isn't thrown out of a
    // destructor.
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
}

// The name may contain subfolders, which are made as needed, and an existing file is replaced. The
// stream is closed before returning, so the content is complete for a program started next and a
// script isn't still open for writing when it is run.
std::string TempDir::write(const std::string &name, const std::string &content,
                           bool executable) const
{
    std::string full = file(name);
    std::filesystem::create_directories(std::filesystem::path(full).parent_path());
    std::ofstream out(full, std::ios::binary | std::ios::trunc);
    out << content;
    out.close();
    if (executable)
        std::filesystem::permissions(full, std::filesystem::perms::owner_exec |
                                               std::filesystem::perms::group_exec |
                                               std::filesystem::perms::others_exec,
                                     std::filesystem::perm_options::add);
    return full;
}

// A file that can't be opened reads as an empty string, just like an empty file; exists tells the
// two apart.
std::string TempDir::read(const std::string &name) const
{
    std::ifstream in(file(name), std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

bool TempDir::exists(const std::string &name) const
{
    return std::filesystem::exists(file(name));
}

}  // namespace e2e
