/*
 * Runs BRLTTY on a spare virtual terminal, plays its speech and braille devices over two Unix
 * sockets, and records what it says and shows while a program runs there. start() comes first: it
 * sets up the terminal, forks BRLTTY and starts one thread per socket. The threads add to events_
 * and update visual_, dots_ and lastChange_ under mutex_; window(), cursorCells(), saidSince() and
 * waitStill() read these under the same lock. run() then puts the program on the terminal, type()
 * feeds it keys, and screen() reads the kernel's own picture of the screen. The destructor stops
 * both processes before joining the threads.
 */
#include "reader.h"

#include "tests/support/support.h"

#include <errno.h>
#include <fcntl.h>
#include <linux/vt.h>
#include <poll.h>
#include <signal.h>
#include <string.h>
#include <sys/ioctl.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace a11y {

namespace {

using Clock = std::chrono::steady_clock;

const char *const brlttyCandidates[] = {"/usr/bin/brltty", "/bin/brltty", "/usr/sbin/brltty"};

// The first candidate that may be executed, or "" when there is none, which start() reports as a
// reason to skip.
std::string brlttyProgram()
{
    for (const char *path : brlttyCandidates)
        if (access(path, X_OK) == 0)
            return path;
    return "";
}

int listenOn(const std::string &path)
{
    int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return -1;
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // address is zeroed above and the copy stops one byte short of the array, so the path always
    // ends in a zero.
    strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
    if (bind(fd, (sockaddr *)&address, sizeof address) != 0 || listen(fd, 1) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

// One connection within the timeout, or -1.
int acceptWithin(int listener, int ms)
{
    pollfd p{listener, POLLIN, 0};
    // poll gives 0 on a timeout and -1 on an error; both count as no connection.
    if (poll(&p, 1, ms) != 1)
        return -1;
    return accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
}

// Appends to *out up to the end of the file. False means a read error; what was read before it
// stays in *out.
bool readAll(int fd, std::string *out)
{
    char buffer[65536];
    for (;;) {
        ssize_t n = read(fd, buffer, sizeof buffer);
        if (n > 0) {
            out->append(buffer, (size_t)n);
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        return n == 0;
    }
}

// A file that cannot be opened gives "", the same as an empty one, so callers check the size
// before using offsets.
std::string readFile(const std::string &path)
{
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return "";
    std::string text;
    readAll(fd, &text);
    close(fd);
    return text;
}

std::u32string fromUtf8(const std::string &text)
{
    std::u32string out;
    for (size_t i = 0; i < text.size();) {
        unsigned char c = (unsigned char)text[i];
        // The lead byte tells how many bytes follow, and 0x3F >> extra keeps its payload bits. E2
        // 96 88: extra is 2, the mask 0x0F leaves 2, then 2 << 6 | 0x16 = 0x96 and 0x96 << 6 |
        // 0x08 = 0x2588. The bound on i + k stops a sequence cut off at the text's end from
        // reading past it.
        int extra = c < 0x80 ? 0 : c < 0xE0 ? 1 : c < 0xF0 ? 2 : 3;
        char32_t value = extra == 0 ? c : c & (0x3F >> extra);
        for (int k = 1; k <= extra && i + k < text.size(); ++k)
            value = value << 6 | ((unsigned char)text[i + k] & 0x3F);
        out += value;
        i += 1 + extra;
    }
    return out;
}

// A quoted string of the Virtual driver's protocol: \" and \\ stand for themselves.
std::string unquote(const std::string &line, size_t from)
{
    std::string out;
    size_t i = line.find('"', from);
    if (i == std::string::npos)
        return out;
    // Without a closing quote the string runs to the end of the line. A backslash takes the next
    // character as it is, so an escaped quote does not end the loop; one that is the line's last
    // byte stands for itself.
    for (++i; i < line.size() && line[i] != '"'; ++i) {
        if (line[i] == '\\' && i + 1 < line.size())
            ++i;
        out += line[i];
    }
    return out;
}

}  // namespace

// Strips spaces and no-break spaces (C2 A0 in UTF-8) from both ends; tabs and newlines stay. The
// erased length can be chosen by looking for a space alone, because the loop conditions admit just
// these two: one byte or two.
std::string trimmed(const std::string &text)
{
    std::string out = text;
    auto blankAtStart = [&]() {
        return !out.empty() && (out[0] == ' ' || out.compare(0, 2, "\xc2\xa0") == 0);
    };
    auto blankAtEnd = [&]() {
        return !out.empty() && (out.back() == ' ' ||
                                (out.size() >= 2 && out.compare(out.size() - 2, 2, "\xc2\xa0") == 0));
    };
    while (blankAtStart())
        out.erase(0, out[0] == ' ' ? 1 : 2);
    while (blankAtEnd())
        out.erase(out.size() - (out.back() == ' ' ? 1 : 2));
    return out;
}

// Counts code points, not bytes or screen columns: C3 A9 is one character, and a combining mark
// counts by itself.
size_t characterCount(const std::string &text)
{
    return fromUtf8(text).size();
}

// start() can return at several points, so each step tests whether its resource was ever obtained.
Reader::~Reader()
{
    if (program_ > 0) {
        kill(program_, SIGKILL);
        waitpid(program_, nullptr, 0);
    }
    if (brltty_ > 0) {
        kill(brltty_, SIGTERM);
        int status;
        // Up to 200 waits of 25 ms, five seconds, for BRLTTY to end by itself. Once this loop has
        // reaped it, the waitpid below returns -1 rather than 0, so SIGKILL goes only to a process
        // that is still there.
        for (int i = 0; i < 200 && waitpid(brltty_, &status, WNOHANG) == 0; ++i)
            usleep(25000);
        if (waitpid(brltty_, &status, WNOHANG) == 0) {
            kill(brltty_, SIGKILL);
            waitpid(brltty_, &status, 0);
        }
    }
    // shutdown makes a read blocked in either thread return 0, which ends its loop. The
    // descriptors are closed only after the joins, so no thread can read from a number that has
    // been reused.
    for (int fd : {speechFd_, brailleFd_})
        if (fd >= 0)
            shutdown(fd, SHUT_RDWR);
    if (speechThread_.joinable())
        speechThread_.join();
    if (brailleThread_.joinable())
        brailleThread_.join();
    // ttyFd_ has to be closed before VT_DISALLOCATE below, since the kernel refuses to free a
    // terminal that is open.
    for (int fd : {speechFd_, brailleFd_, speechListen_, brailleListen_, ttyFd_})
        if (fd >= 0)
            close(fd);
    if (vt_ > 0) {
        // Given back to the kernel, as no one else has it open now.
        int console = open("/dev/tty0", O_RDWR | O_CLOEXEC);
        if (console >= 0) {
            ioctl(console, VT_DISALLOCATE, vt_);
            close(console);
        }
    }
    for (const std::string &node : madeNodes_)
        unlink(node.c_str());
    if (!folder_.empty()) {
        // The overload with an error code does not throw for a file that cannot be removed, which
        // matters in a destructor.
        std::error_code ignored;
        std::filesystem::remove_all(folder_, ignored);
    }
}

// False means this machine cannot run the test, with the reason in *why. True means go on, but
// failure_ may then be set: in that case BRLTTY was started without connecting, and the two
// threads do not run.
bool Reader::start(std::string *why)
{
    if (geteuid() != 0) {
        *why = "the console's devices and TIOCSTI need root";
        return false;
    }
    std::string brltty = brlttyProgram();
    if (brltty.empty()) {
        *why = "BRLTTY is not installed (Debian package brltty)";
        return false;
    }
    int console = open("/dev/tty0", O_RDWR | O_CLOEXEC);
    if (console < 0) {
        *why = std::string("no virtual terminals here (/dev/tty0: ") + strerror(errno) + ")";
        return false;
    }
    int free = -1;
    bool asked = ioctl(console, VT_OPENQRY, &free) == 0;
    close(console);
    if (!asked || free <= 0) {
        *why = "no spare virtual terminal (VT_OPENQRY)";
        return false;
    }
    // From here on the destructor gives this terminal back, whichever step below fails.
    vt_ = free;
    // The nodes of a terminal that was never used may be missing from a small /dev.
    struct Node {
        const char *name;
        // The minor numbers follow from the terminal's: for terminal 8, tty8 is 4:8, vcs8 7:8,
        // vcsa8 7:136 and vcsu8 7:72.
        unsigned major, minor;
    } nodes[] = {{"tty", 4, (unsigned)vt_},
                 {"vcs", 7, (unsigned)vt_},
                 {"vcsa", 7, 128u + vt_},
                 {"vcsu", 7, 64u + vt_}};
    for (const Node &node : nodes) {
        std::string path = "/dev/" + std::string(node.name) + std::to_string(vt_);
        if (access(path.c_str(), F_OK) == 0)
            continue;
        if (mknod(path.c_str(), S_IFCHR | 0600, makedev(node.major, node.minor)) != 0) {
            *why = "cannot make " + path + ": " + strerror(errno);
            return false;
        }
        // Only nodes made here are noted, so the destructor leaves those that already existed.
        madeNodes_.push_back(path);
    }
    std::string tty = "/dev/tty" + std::to_string(vt_);
    ttyFd_ = open(tty.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (ttyFd_ < 0) {
        *why = tty + ": " + strerror(errno);
        return false;
    }
    // A trial character shows now whether the kernel accepts TIOCSTI, on which type() depends. The
    // tcflush below discards it, or the program would find an x in its input.
    char probe = 'x';
    if (ioctl(ttyFd_, TIOCSTI, &probe) != 0) {
        *why = std::string("keys cannot be put into the terminal (TIOCSTI: ") + strerror(errno) + ")";
        return false;
    }
    tcflush(ttyFd_, TCIFLUSH);
    // A full reset: whatever an earlier user left (modes, colours, character set) is gone.
    static const char reset[] = "\033c\033[H\033[2J";
    if (write(ttyFd_, reset, sizeof reset - 1) != (ssize_t)(sizeof reset - 1)) {
        *why = tty + " cannot be written";
        return false;
    }

    folder_ = support::makeTempFolder("a11y");
    std::string speechPath = folder_ + "/speech.sock", braillePath = folder_ + "/braille.sock";
    // Both sockets listen before the fork, so BRLTTY can connect as soon as it loads its drivers.
    speechListen_ = listenOn(speechPath);
    brailleListen_ = listenOn(braillePath);
    if (speechListen_ < 0 || brailleListen_ < 0) {
        *why = "cannot listen on the reader's sockets";
        return false;
    }
    // The machine's own configuration and preferences are kept out, so results do not depend on
    // them. The drivers are pointed at the two sockets and the screen driver at vt_, whichever
    // terminal is in front.
    std::vector<std::string> args = {
        brltty, "--no-daemon", "--standard-error", "--quiet", "--no-api",
        "--configuration-file=/dev/null",
        // A file that does not exist: every preference at its default.
        "--preferences-file=" + folder_ + "/none.prefs",
        "--writable-directory=" + folder_, "--updatable-directory=" + folder_,
        "--pid-file=" + folder_ + "/brltty.pid",
        "--braille-driver=vr", "--braille-device=client:" + braillePath,
        "--speech-driver=xs", "--speech-parameters=socket_path=" + speechPath,
        "--screen-driver=lx", "--screen-parameters=vt=" + std::to_string(vt_),
        // Autospeak, as it is by default for someone without a braille display.
        "--override-preferences=autospeak=yes",
        "--start-message=", "--log-level=info,speech", "--log-file=" + folder_ + "/brltty.log"};
    std::string out = folder_ + "/brltty.out";
    brltty_ = fork();
    if (brltty_ == 0) {
        // As the system's service runs it (Nice=-10): it keeps up on a loaded machine.
        setpriority(PRIO_PROCESS, 0, -10);
        // A test that is stopped (a timeout) leaves no reader behind.
        prctl(PR_SET_PDEATHSIG, SIGTERM);
        // Both output streams go to this file, which log() reads back for the failure message.
        int fd = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        int null = open("/dev/null", O_RDONLY);
        dup2(null, 0);
        dup2(fd, 1);
        dup2(fd, 2);
        std::vector<char *> argv;
        for (std::string &a : args)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        char lang[] = "LANG=C.UTF-8", path[] = "PATH=/usr/sbin:/usr/bin:/sbin:/bin";
        char *envp[] = {lang, path, nullptr};
        execve(argv[0], argv.data(), envp);
        // _exit leaves the parent's exit handlers and copied stdio buffers alone; a plain exit
        // would run and flush them in the child too.
        _exit(127);
    }
    // The order in which BRLTTY connects does not matter, as the other connection waits in its
    // listener's queue. Each wait has its own 30 seconds, so a failure can take a minute to show.
    speechFd_ = acceptWithin(speechListen_, 30000);
    brailleFd_ = acceptWithin(brailleListen_, 30000);
    if (speechFd_ < 0 || brailleFd_ < 0) {
        // A failure, not a reason to skip: BRLTTY is there but does not work.
        failure_ = "BRLTTY did not connect to its drivers' sockets:\n" + log();
        return true;
    }
    // Set before the threads exist, so no lock is needed here; waitStill() measures quiet from
    // this moment until something changes.
    lastChange_ = Clock::now();
    speechThread_ = std::thread([this] { speechLoop(); });
    brailleThread_ = std::thread([this] { brailleLoop(); });
    why->clear();
    return true;
}

// Takes mutex_ itself, and std::mutex is not recursive: a caller that already holds it would
// deadlock.
void Reader::record(Event::Kind kind, const std::string &text)
{
    std::lock_guard<std::mutex> lock(mutex_);
    events_.push_back({kind, text});
    lastChange_ = Clock::now();
}

// ExternalSpeech's messages: 1 mute; 3 and four bytes, the rate; 4, the text's length and
// the attributes' count (two bytes each), the text, the attributes. Each text is told
// finished at once, so that BRLTTY never waits for speech.
void Reader::speechLoop()
{
    // A read may end in the middle of a message or bring several. Bytes stay here until a message
    // is whole; the inner loop's breaks mean "wait for more".
    std::string buffer;
    char chunk[4096];
    for (;;) {
        ssize_t n = read(speechFd_, chunk, sizeof chunk);
        if (n <= 0) {
            if (n < 0 && errno == EINTR)
                continue;
            return;
        }
        buffer.append(chunk, (size_t)n);
        for (;;) {
            if (buffer.empty())
                break;
            unsigned char code = (unsigned char)buffer[0];
            if (code == 1) {
                record(Event::mute, "");
                buffer.erase(0, 1);
            } else if (code == 3) {
                if (buffer.size() < 5)
                    break;
                buffer.erase(0, 5);
            } else if (code == 4) {
                if (buffer.size() < 5)
                    break;
                // Both numbers have the high byte first: 01 2C is 300. The message is taken only
                // when its five header bytes, text and attributes are all there.
                size_t length = (unsigned char)buffer[1] << 8 | (unsigned char)buffer[2];
                size_t count = (unsigned char)buffer[3] << 8 | (unsigned char)buffer[4];
                if (buffer.size() < 5 + length + count)
                    break;
                record(Event::say, buffer.substr(5, length));
                buffer.erase(0, 5 + length + count);
                static const char finished[] = {'\xff', '\xff'};
                (void)!write(speechFd_, finished, sizeof finished);
            } else {
                // An unknown code is dropped one byte at a time, so every pass of the inner loop
                // either shortens the buffer or leaves it.
                buffer.erase(0, 1);
            }
        }
    }
}

void Reader::brailleLoop()
{
    // Sent before anything is read, to give the display's width; sizeof cells - 1 leaves out the
    // string's closing zero.
    static const char cells[] = "cells 40\n";
    (void)!write(brailleFd_, cells, sizeof cells - 1);
    std::string buffer;
    char chunk[4096];
    for (;;) {
        ssize_t n = read(brailleFd_, chunk, sizeof chunk);
        if (n <= 0) {
            if (n < 0 && errno == EINTR)
                continue;
            return;
        }
        buffer.append(chunk, (size_t)n);
        size_t end;
        // Only whole lines are handled; an unfinished one stays in buffer for the next read.
        while ((end = buffer.find('\n')) != std::string::npos) {
            std::string line = buffer.substr(0, end);
            buffer.erase(0, end + 1);
            if (!line.empty() && line.back() == '\r')
                line.pop_back();
            if (line.compare(0, 7, "Visual ") == 0) {
                std::string text = unquote(line, 6);
                {
                    // The inner block releases the lock before record() takes it again. The new
                    // window is therefore in place by the time its event can be seen.
                    std::lock_guard<std::mutex> lock(mutex_);
                    visual_ = fromUtf8(text);
                }
                record(Event::visual, text);
            } else if (line.compare(0, 8, "Braille ") == 0) {
                std::string text = unquote(line, 7);
                {
                    std::lock_guard<std::mutex> lock(mutex_);
                    // Kept as the raw text between the quotes; cursorCells() splits it when asked.
                    dots_ = text;
                }
                record(Event::braille, text);
            }
        }
    }
}

// Starts the program and returns at once; waitExit() collects it. start() must have set vt_, and
// argv[0] must be a path, as execve does not search PATH.
void Reader::run(const std::vector<std::string> &argv, const std::string &cwd,
                 const std::string &path, const std::map<std::string, std::string> &env)
{
    std::map<std::string, std::string> all = {
        {"PATH", path}, {"TERM", "linux"}, {"LANG", "C.UTF-8"}, {"HOME", cwd}};
    // The caller's entries replace the defaults of the same name. Nothing is inherited from the
    // test's own environment.
    for (const auto &entry : env)
        all[entry.first] = entry.second;
    std::vector<std::string> strings;
    for (const auto &entry : all)
        strings.push_back(entry.first + "=" + entry.second);
    std::string tty = "/dev/tty" + std::to_string(vt_);
    program_ = fork();
    if (program_ == 0) {
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        // Only a session leader without a controlling terminal can take one, so setsid comes
        // before TIOCSCTTY. With it, keys such as Ctrl-C raise signals in the program, not in the
        // test.
        setsid();
        int fd = open(tty.c_str(), O_RDWR);
        if (fd < 0 || ioctl(fd, TIOCSCTTY, 1) != 0)
            _exit(126);
        dup2(fd, 0);
        dup2(fd, 1);
        dup2(fd, 2);
        // If open returned 0, 1 or 2, closing it would take away a standard stream.
        if (fd > 2)
            close(fd);
        if (chdir(cwd.c_str()) != 0)
            _exit(126);
        // A signal mask survives execve, so signals blocked in the test would otherwise stay
        // blocked in the program.
        sigset_t none;
        sigemptyset(&none);
        sigprocmask(SIG_SETMASK, &none, nullptr);
        std::vector<char *> args, envp;
        std::vector<std::string> copy = argv;
        for (std::string &a : copy)
            args.push_back(a.data());
        args.push_back(nullptr);
        for (std::string &e : strings)
            envp.push_back(e.data());
        envp.push_back(nullptr);
        execve(args[0], args.data(), envp.data());
        _exit(127);
    }
}

// Polls every 20 ms. An exit with 3 gives 3, a death by signal 9 gives 128 + 9 = 137. On a timeout
// *status is untouched and the program goes on running.
bool Reader::waitExit(int *status, std::chrono::milliseconds timeout)
{
    auto end = Clock::now() + timeout;
    while (Clock::now() < end) {
        int raw;
        pid_t done = waitpid(program_, &raw, WNOHANG);
        if (done == program_) {
            // Once reaped, the pid may be given to another process; -1 keeps the destructor from
            // killing that one.
            program_ = -1;
            *status = WIFEXITED(raw) ? WEXITSTATUS(raw) : 128 + WTERMSIG(raw);
            return true;
        }
        usleep(20000);
    }
    return false;
}

// TIOCSTI takes one byte at a time, so a character of several UTF-8 bytes goes in piece by piece.
// After a failure the bytes before it remain in the terminal's input.
bool Reader::type(const std::string &bytes)
{
    for (char c : bytes)
        if (ioctl(ttyFd_, TIOCSTI, &c) != 0)
            return false;
    return true;
}

// Joined only to be compared: vcsa brings the cursor and attributes, vcsu the Unicode characters,
// so a cursor move alone counts as a change.
std::string Reader::readVcsa()
{
    return readFile("/dev/vcsa" + std::to_string(vt_)) +
           readFile("/dev/vcsu" + std::to_string(vt_));
}

// True once neither the screen nor BRLTTY's events have changed for quiet. The time runs from the
// last change, even one before the call: with quiet at 300 ms and an event 250 ms ago, the third
// poll or so succeeds.
bool Reader::waitStill(std::chrono::milliseconds quiet, std::chrono::milliseconds timeout)
{
    auto end = Clock::now() + timeout;
    std::string shown = readVcsa();
    while (Clock::now() < end) {
        usleep(20000);
        // Read before the lock is taken, so the two threads are not held up by file access.
        std::string now = readVcsa();
        std::lock_guard<std::mutex> lock(mutex_);
        if (now != shown) {
            shown = now;
            lastChange_ = Clock::now();
        } else if (Clock::now() - lastChange_ >= quiet) {
            return true;
        }
    }
    return false;
}

// Taken before an action, this count is the mark to hand to saidSince() afterwards. It covers
// events of every kind, not speech alone.
size_t Reader::eventCount()
{
    std::lock_guard<std::mutex> lock(mutex_);
    return events_.size();
}

std::vector<std::string> Reader::saidSince(size_t first)
{
    std::lock_guard<std::mutex> lock(mutex_);
    std::vector<std::string> said;
    for (size_t i = first; i < events_.size(); ++i)
        if (events_[i].kind == Event::say)
            said.push_back(events_[i].text);
    return said;
}

std::u32string Reader::window()
{
    std::lock_guard<std::mutex> lock(mutex_);
    return visual_;
}

// Cells are separated by '|'; the cursor (its default style, an underline) is dots 7 and 8.
std::vector<bool> Reader::cursorCells()
{
    std::lock_guard<std::mutex> lock(mutex_);
    std::vector<bool> cursor;
    std::stringstream cells(dots_);
    std::string cell;
    // "1478|15|" gives true, false: a cell needs both dots, and the last bar starts no further
    // cell. An empty cell between bars counts as false.
    while (std::getline(cells, cell, '|'))
        cursor.push_back(cell.find('7') != std::string::npos && cell.find('8') != std::string::npos);
    return cursor;
}

Screen Reader::screen()
{
    Screen s;
    // The two files are read one after the other, so they are sure to match only while the screen
    // stands still.
    std::string vcsa = readFile("/dev/vcsa" + std::to_string(vt_));
    std::string vcsu = readFile("/dev/vcsu" + std::to_string(vt_));
    // Without the four header bytes there is no size to go by, and the Screen is returned as
    // constructed.
    if (vcsa.size() < 4)
        return s;
    s.rows = (unsigned char)vcsa[0];
    s.columns = (unsigned char)vcsa[1];
    s.cursorColumn = (unsigned char)vcsa[2];
    s.cursorRow = (unsigned char)vcsa[3];
    for (int r = 0; r < s.rows; ++r) {
        std::u32string row;
        std::vector<uint8_t> attributes;
        for (int c = 0; c < s.columns; ++c) {
            // vcsu has four bytes per cell and no header; vcsa has four header bytes, then a
            // character and an attribute per cell. With 80 columns, row 1, column 2 is cell 82:
            // its character is at 328, its attribute at 4 + 164 + 1 = 169. Cells beyond the end of
            // either file read as 0.
            size_t cell = (size_t)r * s.columns + c;
            char32_t ch = 0;
            if (vcsu.size() >= (cell + 1) * 4)
                memcpy(&ch, vcsu.data() + cell * 4, 4);
            row += ch;
            attributes.push_back(vcsa.size() > 4 + cell * 2 + 1 ? (uint8_t)vcsa[4 + cell * 2 + 1] : 0);
        }
        s.text.push_back(row);
        s.attributes.push_back(attributes);
    }
    return s;
}

// The last 4000 bytes of what BRLTTY printed, where the reason for a failed start is likeliest to
// be; "" if there is no such file.
std::string Reader::log()
{
    std::string text = readFile(folder_ + "/brltty.out");
    return text.size() > 4000 ? text.substr(text.size() - 4000) : text;
}

}  // namespace a11y
