/*
 * Checks bytes sent to a terminal, looks at processes through Linux's /proc and pidfds, and runs a
 * program with no terminal. controlProblem walks the output once from front to back and reports
 * the first sequence outside a short list of accepted ones. waitUntilGone repeats processAlive,
 * which takes the state letter from stateOf. runDetached forks a child, collects its two output
 * streams while watching a deadline, and turns the wait status into a DetachedResult. No state is
 * kept here between calls.
 */
#include "hostile.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <dirent.h>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace hostile {

namespace {

// Printable ASCII stays as it is, so ESC [ m reads \x1b[m in a message. The backslash itself is
// escaped too, so a literal one in the bytes cannot be mistaken for the start of an escape.
std::string hexOf(const std::string &bytes)
{
    static const char digits[] = "0123456789abcdef";
    std::string out;
    // Unsigned, because a negative char would make c >> 4 a negative index into digits.
    for (unsigned char c : bytes) {
        if (c >= 0x20 && c < 0x7F && c != '\\') {
            out += (char)c;
        } else {
            out += "\\x";
            out += digits[c >> 4];
            out += digits[c & 15];
        }
    }
    return out;
}

}  // namespace

// Stops at the first problem. Each branch below either moves i past one whole accepted unit (a
// byte, an escape, a character) or returns, so i never stands in the middle of a sequence.
std::string controlProblem(const std::string &bytes, bool utf8)
{
    auto problem = [&](size_t at, size_t length, const std::string &what) {
        // Up to 16 bytes before the problem go into the message; near the start there are fewer,
        // and the test keeps the unsigned subtraction from wrapping.
        size_t from = at >= 16 ? at - 16 : 0;
        return what + " at byte " + std::to_string(at) + ": \"" +
               hexOf(bytes.substr(at, length)) + "\" (after \"" + hexOf(bytes.substr(from, at - from)) +
               "\")";
    };
    size_t i = 0;
    const size_t n = bytes.size();
    while (i < n) {
        unsigned char c = (unsigned char)bytes[i];
        if (c == '\r' || c == '\n' || (c >= 0x20 && c < 0x7F)) {
            ++i;
            continue;
        }
        // ESC has to be handled before the general test for control bytes further down, which
        // would otherwise reject each sequence at its first byte.
        if (c == 0x1B) {
            if (i + 1 >= n)
                return problem(i, 1, "an escape cut short");
            // The line-drawing set in G0 and back to ASCII, and the keypad's modes (its
            // entry's smkx and rmkx): the only escapes that are no CSI.
            if (bytes[i + 1] == '(' && i + 2 < n && (bytes[i + 2] == '0' || bytes[i + 2] == 'B')) {
                i += 3;
                continue;
            }
            if (bytes[i + 1] == '=' || bytes[i + 1] == '>') {
                i += 2;
                continue;
            }
            if (bytes[i + 1] != '[')
                return problem(i, 2, "an escape sequence that is no CSI");
            // A CSI is read in its three standard parts: parameter bytes 0x30-0x3F, intermediate
            // bytes 0x20-0x2F, then one final byte. For ESC [ ? 2 5 h, params becomes "?25" and
            // final 'h', and the length is 6.
            size_t j = i + 2;
            std::string params;
            while (j < n && (unsigned char)bytes[j] >= 0x30 && (unsigned char)bytes[j] <= 0x3F)
                params += bytes[j++];
            std::string intermediates;
            while (j < n && (unsigned char)bytes[j] >= 0x20 && (unsigned char)bytes[j] <= 0x2F)
                intermediates += bytes[j++];
            if (j >= n)
                return problem(i, j - i, "a CSI cut short");
            char final = bytes[j];
            size_t length = j + 1 - i;
            // The marks < = > ? give a sequence a private meaning even when its final letter is a
            // familiar one, so ESC [ > 1 m is not let through as a colour. Only the h and l forms
            // spelled out below may carry them.
            bool privateMarks = !params.empty() && params.find_first_of("<=>?") != std::string::npos;
            bool ok = false;
            if (!intermediates.empty())
                ok = intermediates == " " && final == 'q' && (params == "4" || params == "0");   // the cursor's shape
            else if (final == 'h' || final == 'l')
                // The cursor, autowrap, the cursor keys' mode, and the mouse reports of the
                // wait on the bar (apart, or as the entry's XM has them in one).
                ok = params == "?25" || params == "?7" || params == "?1" || params == "?1000" ||
                     params == "?1006" || params == "?1006;1000";
            else if (privateMarks)
                ok = false;
            else
                ok = std::string("HfmKJABCDGdX@").find(final) != std::string::npos;
            // Parameters are compared as whole strings for h, l and the cursor's shape, so a
            // combined form such as "?25;7" fails. For the drawing letters the numbers are not
            // looked at.
            if (!ok)
                return problem(i, length, "a CSI beyond drawing a text screen");
            i = j + 1;
            continue;
        }
        // CR, LF and ESC were dealt with above, so this catches the remaining ones, TAB included.
        if (c < 0x20 || c == 0x7F)
            return problem(i, 1, "a control byte");
        if (!utf8)
            return problem(i, 1, "a byte above 127 without UTF-8");
        // UTF-8, strictly: no overlong forms, no surrogates, nothing above U+10FFFF.
        int more = c >= 0xF0 && c <= 0xF4 ? 3 : c >= 0xE0 ? 2 : c >= 0xC2 && c <= 0xDF ? 1 : -1;
        // The expression above yields 2 for 0xF5 and up, since they also pass its c >= 0xE0 test;
        // this puts them back among the bytes that cannot lead.
        if (c >= 0xF5)
            more = -1;
        // Continuation bytes, 0xC0 and 0xC1 end here as well, and so does a valid lead whose
        // sequence runs past the end of the bytes. The loop below can then index without a further
        // check.
        if (more < 0 || i + (size_t)more >= n)
            return problem(i, 1, "a byte that is no UTF-8 lead");
        // The mask keeps the payload bits of the lead: 0x1F, 0x0F or 0x07 for 1, 2 or 3 further
        // bytes. E2 95 94 starts with 2, becomes 0x95 after the second byte and 0x2554 after the
        // third.
        char32_t point = c & (0x3F >> more);
        for (int k = 1; k <= more; ++k) {
            unsigned char next = (unsigned char)bytes[i + (size_t)k];
            if ((next & 0xC0) != 0x80)
                return problem(i, (size_t)k + 1, "malformed UTF-8");
            point = (point << 6) | (next & 0x3F);
        }
        // Smallest code point that needs this many further bytes; a lower one is overlong. E0 80
        // 80 decodes to 0, below 0x800, and is refused.
        static const char32_t least[] = {0, 0x80, 0x800, 0x10000};
        if (point < least[more] || (point >= 0xD800 && point <= 0xDFFF) || point > 0x10FFFF)
            return problem(i, (size_t)more + 1, "malformed UTF-8");
        // These are well-formed UTF-8, but a terminal may act on them: C2 9B decodes to 0x9B, the
        // one-character CSI.
        if (point >= 0x80 && point <= 0x9F)
            return problem(i, (size_t)more + 1, "a C1 control in UTF-8");
        i += (size_t)more + 1;
    }
    return "";
}

// ASCII from 32 to 126 maps to itself; the tables cover only the two ranges where the PC glyphs
// differ, and 127 lies in neither. The high table starts at byte 128, so 0x9B is looked up at
// index 27.
char32_t cp437(unsigned char byte)
{
    static const char32_t low[32] = {
        0x0020, 0x263A, 0x263B, 0x2665, 0x2666, 0x2663, 0x2660, 0x2022,
        0x25D8, 0x25CB, 0x25D9, 0x2642, 0x2640, 0x266A, 0x266B, 0x263C,
        0x25BA, 0x25C4, 0x2195, 0x203C, 0x00B6, 0x00A7, 0x25AC, 0x21A8,
        0x2191, 0x2193, 0x2192, 0x2190, 0x221F, 0x2194, 0x25B2, 0x25BC};
    static const char32_t high[128] = {
        0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7,
        0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE, 0x00EC, 0x00C4, 0x00C5,
        0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9,
        0x00FF, 0x00D6, 0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192,
        0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA, 0x00BA,
        0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB,
        0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556,
        0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510,
        0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F,
        0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567,
        0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B,
        0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,
        0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4,
        0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229,
        0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248,
        0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0};
    if (byte < 32)
        return low[byte];
    if (byte == 127)
        return 0x2302;
    if (byte < 127)
        return byte;
    return high[byte - 128];
}

std::string firstLine(const std::string &path)
{
    std::ifstream in(path);
    std::string line;
    std::getline(in, line);
    return line;
}

// The whole line must be digits, so an empty file, a sign or an error text gives -1 and a caller
// can simply ask again later.
pid_t pidIn(const std::string &path)
{
    std::string line = firstLine(path);
    if (line.empty() || line.find_first_not_of("0123456789") != std::string::npos)
        return -1;
    return (pid_t)std::stol(line);
}

namespace {

char stateOf(pid_t pid)
{
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string stat;
    std::getline(in, stat);
    // The command name stands in parentheses and may itself hold spaces and parentheses, so the
    // last ')' is the one that ends it. In "42 (a) b) S 1" the state is the S two places after it.
    size_t close = stat.rfind(')');
    if (close == std::string::npos || close + 2 >= stat.size())
        return 0;
    return stat[close + 2];
}

}  // namespace

// Signal 0 delivers nothing and only tests for existence; a refusal for lack of permission still
// means the process is there. A zombie also answers it, which is why the state letter decides
// afterwards.
bool processAlive(pid_t pid)
{
    if (kill(pid, 0) != 0 && errno == ESRCH)
        return false;
    char state = stateOf(pid);
    return state != 0 && state != 'Z' && state != 'X';
}

bool waitUntilGone(pid_t pid, double timeoutSeconds)
{
    auto deadline = std::chrono::steady_clock::now() +
                    std::chrono::milliseconds((long)(timeoutSeconds * 1000));
    int fd = (int)syscall(SYS_pidfd_open, pid, 0);
    // ESRCH says the process was gone before it could be opened.
    if (fd < 0)
        return errno == ESRCH || !processAlive(pid);
    for (;;) {
        // The look comes before the deadline test, so a timeout of 0 still gets one answer, and a
        // process that ends during the last wait is still noticed.
        if (!processAlive(pid)) {
            close(fd);
            return true;
        }
        long left = (long)std::chrono::duration_cast<std::chrono::milliseconds>(
                        deadline - std::chrono::steady_clock::now()).count();
        if (left <= 0) {
            close(fd);
            return false;
        }
        // Readable once the process has ended; the look at /proc above then says so
        // (also of a process that is not our child, and one that has become a zombie).
        struct pollfd p = {fd, POLLIN, 0};
        poll(&p, 1, (int)std::min(left, 25L));
    }
}

// The prefix is 6 characters long; stol skips the blanks after it and stops at the unit. A process
// without the line, such as a zombie, gives -1.
long residentKb(pid_t pid)
{
    std::ifstream in("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(in, line))
        if (line.rfind("VmRSS:", 0) == 0)
            return std::stol(line.substr(6));
    return -1;
}

// Entries are named by descriptor number, so skipping names with a leading dot drops "." and "..".
// Asked about the calling process itself, the count includes the descriptor opendir holds for the
// listing.
int openDescriptors(pid_t pid)
{
    std::string path = "/proc/" + std::to_string(pid) + "/fd";
    DIR *dir = opendir(path.c_str());
    if (!dir)
        return -1;
    int count = 0;
    while (struct dirent *entry = readdir(dir))
        if (entry->d_name[0] != '.')
            ++count;
    closedir(dir);
    return count;
}

// The kernel adds a child's time only once it has been waited for, and the sum keeps growing. To
// measure one run, take the value before it and after it is reaped, and subtract.
double childrenCpuSeconds()
{
    struct rusage usage {};
    getrusage(RUSAGE_CHILDREN, &usage);
    return (double)usage.ru_utime.tv_sec + usage.ru_utime.tv_usec / 1e6 +
           (double)usage.ru_stime.tv_sec + usage.ru_stime.tv_usec / 1e6;
}

pid_t parentOf(pid_t pid)
{
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string stat;
    std::getline(in, stat);
    size_t close = stat.rfind(')');
    if (close == std::string::npos)
        return -1;
    // Skips ") " so that the first two fields left are the state and the parent's PID.
    std::istringstream rest(stat.substr(close + 2));
    char state;
    long parent = -1;
    rest >> state >> parent;
    return (pid_t)parent;
}

// args must start with the path of the program: execve does not search PATH, and a relative path
// is resolved after the change to cwd.
DetachedResult runDetached(const std::vector<std::string> &args, const std::string &cwd,
                           const std::map<std::string, std::optional<std::string>> &extra,
                           double timeoutSeconds)
{
    std::vector<std::string> envStrings =
        e2e::childEnvironment(cwd, "xterm-256color", "C.UTF-8", extra);
    // These hold bare pointers into envStrings and argStrings, which must stay unchanged until
    // execve. The lists are finished before the fork, so the child has nothing left to allocate.
    std::vector<char *> envp, argv;
    for (auto &s : envStrings)
        envp.push_back(s.data());
    envp.push_back(nullptr);
    std::vector<std::string> argStrings = args;
    for (auto &s : argStrings)
        argv.push_back(s.data());
    argv.push_back(nullptr);

    int outPipe[2], errPipe[2];
    // With O_CLOEXEC the original pipe ends vanish at execve, while the copies dup2 makes on 0, 1
    // and 2 do not inherit the flag and stay open for the program.
    if (pipe2(outPipe, O_CLOEXEC) != 0 || pipe2(errPipe, O_CLOEXEC) != 0)
        throw std::runtime_error("pipe failed");
    int devNull = open("/dev/null", O_RDONLY | O_CLOEXEC);
    pid_t pid = fork();
    if (pid < 0)
        throw std::runtime_error("fork failed");
    if (pid == 0) {
        e2e::childSignalsToDefault();
        setsid();   // a new session has no controlling terminal
        dup2(devNull, 0);
        dup2(outPipe[1], 1);
        dup2(errPipe[1], 2);
        // A failed chdir shows up as exit status 126 and a failed execve as 127. _exit is used so
        // that the child does not run the test process's exit handlers or flush its copied
        // buffers.
        if (chdir(cwd.c_str()) != 0)
            _exit(126);
        execve(argv[0], argv.data(), envp.data());
        _exit(127);
    }
    close(devNull);
    // The parent must drop its write ends, or the pipes would never report end of file.
    close(outPipe[1]);
    close(errPipe[1]);

    DetachedResult result;
    auto deadline = std::chrono::steady_clock::now() +
                    std::chrono::milliseconds((long)(timeoutSeconds * 1000));
    int pidfd = (int)syscall(SYS_pidfd_open, pid, 0);
    bool outOpen = true, errOpen = true;
    int status = 0;
    for (;;) {
        // The loop ends with the program, not with its pipes, so a descendant that keeps an output
        // open does not hold up the result.
        if (waitpid(pid, &status, WNOHANG) == pid)
            break;
        long left = (long)std::chrono::duration_cast<std::chrono::milliseconds>(
                        deadline - std::chrono::steady_clock::now()).count();
        // SIGKILL cannot be caught, so the blocking waitpid that reaps the child follows directly.
        if (left <= 0) {
            result.timedOut = true;
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
            break;
        }
        // Output as it comes, and the end of the program (its pidfd turns readable).
        struct pollfd fds[3] = {{outOpen ? outPipe[0] : -1, POLLIN, 0},
                                {errOpen ? errPipe[0] : -1, POLLIN, 0},
                                {pidfd, POLLIN, 0}};
        // A stream at its end is passed as -1, which poll ignores; left in, its hang-up would wake
        // poll at once on each round. Without a pidfd the end of a silent program shows only in
        // waitpid, hence the shorter 20 ms steps.
        poll(fds, 3, (int)std::min(left, pidfd >= 0 ? 1000L : 20L));
        char buffer[4096];
        for (int k = 0; k < 2; ++k) {
            // POLLHUP can come while data is still buffered, so the stream counts as closed only
            // when read returns no more bytes.
            if (!(fds[k].revents & (POLLIN | POLLHUP)))
                continue;
            ssize_t got = read(fds[k].fd, buffer, sizeof buffer);
            if (got > 0)
                (k == 0 ? result.out : result.err).append(buffer, (size_t)got);
            else
                (k == 0 ? outOpen : errOpen) = false;
        }
    }
    if (pidfd >= 0)
        close(pidfd);
    // What is left in the pipes once the program has gone.
    char buffer[4096];
    ssize_t got;
    // Non-blocking, because a descendant may still hold a write end; an empty pipe then ends the
    // loop with an error instead of waiting for that process.
    fcntl(outPipe[0], F_SETFL, O_NONBLOCK);
    fcntl(errPipe[0], F_SETFL, O_NONBLOCK);
    while ((got = read(outPipe[0], buffer, sizeof buffer)) > 0)
        result.out.append(buffer, (size_t)got);
    while ((got = read(errPipe[0], buffer, sizeof buffer)) > 0)
        result.err.append(buffer, (size_t)got);
    close(outPipe[0]);
    close(errPipe[0]);
    // After a timeout the status only reflects the SIGKILL sent above, so exited and signaled stay
    // false and timedOut stands alone.
    if (!result.timedOut) {
        if (WIFEXITED(status)) {
            result.exited = true;
            result.status = WEXITSTATUS(status);
        } else if (WIFSIGNALED(status)) {
            result.signaled = true;
            result.signal = WTERMSIG(status);
        }
    }
    return result;
}

std::string describe(const e2e::ExitResult &result)
{
    // Tested first, so a run that hit its time limit is reported as such whatever the other fields
    // hold.
    if (result.timedOut)
        return "still running";
    if (result.exited)
        return "exit status " + std::to_string(result.status);
    if (result.signaled)
        return std::string("signal ") + strsignal(result.signal);
    return "unknown end";
}

}  // namespace hostile
