/*
 * Runs a Windows program under wine for a test and lets the test drive it through a console
 * helper. The constructor clones a prefix and fills a work folder; environment changes must be
 * made before start, which forks the helper with a pipe each way. After that the traffic is strict
 * question and answer in text lines: request writes one line and reads one back, and the screen,
 * key, mouse and exit calls are built on it. Failures of the helper come back as text in place of
 * an answer, so callers check what they got. finish reaps the helper, and the destructor calls it
 * if the test has not.
 */
#include "wine.h"
#include "tests/support/support.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <sstream>

#include "pc/host/charset.h"

extern char **environ;

namespace fs = std::filesystem;

namespace {

// A run that waits for ever (for a key no script gives) ends here.
const int timeLimitSeconds = 180;

// A file that cannot be opened gives an empty string, the same as an empty file.
std::string readWhole(const fs::path &path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

// The monotonic clock keeps the deadlines right even if the wall clock is set during a test.
double now()
{
    struct timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return (double)t.tv_sec + t.tv_nsec / 1e9;
}

// Gives the code page 437 byte of a UTF-16 unit, or -1. When cp437FromCodePoint has no answer, the
// table is searched in the other direction, and the lowest byte that shows this character wins.
int cp437Of(uint16_t character)
{
    if (character == ' ')
        return ' ';
    int c = cp437FromCodePoint(character);
    if (c >= 0)
        return c;
    for (int b = 0; b < 256; ++b)
        if (cp437CodePoint((uint8_t)b) == character)
            return b;
    return -1;
}

// In a child: becomes the program of words[0], found along PATH.
[[noreturn]] void execWords(const std::vector<std::string> &words)
{
    // The pointers lead into the strings of words, which must stay unchanged until execvp has
    // taken them.
    std::vector<char *> argv;
    for (const std::string &w : words)
        argv.push_back(const_cast<char *>(w.c_str()));
    argv.push_back(nullptr);
    execvp(argv[0], argv.data());
    // Reached only if execvp failed. _exit skips the exit handlers and stdio buffers copied from
    // the test process, which would otherwise run or be written twice; 127 is the shell's status
    // for a command not found.
    _exit(127);
}

// Runs a command with the test's wine settings; its exit status.
int runQuiet(const std::vector<std::string> &words, const std::vector<std::string> &env)
{
    pid_t pid = fork();
    if (pid == 0) {
        int null = open("/dev/null", O_RDWR);
        dup2(null, 0);
        dup2(null, 1);
        dup2(null, 2);
        // putenv keeps the pointer it is given, hence a copy for each setting. Only the child's
        // environment changes.
        for (const std::string &setting : env)
            putenv(strdup(setting.c_str()));
        execWords(words);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

} // namespace

std::string WinScreen::rowText(int row) const
{
    std::string text;
    for (int column = 0; column < columns; ++column) {
        int c = cp437Of(character(row, column));
        // One byte goes in per cell, so an index into the text is also the column.
        text += c >= 0 ? (char)c : '?';
    }
    return text;
}

std::string WinScreen::text() const
{
    std::string text;
    for (int row = 0; row < rows; ++row) {
        // Bytes outside printable ASCII, such as box lines, become '#' to keep the message
        // readable in a plain log.
        for (char c : rowText(row))
            text += (unsigned char)c >= 32 && (unsigned char)c < 127 ? c : '#';
        text += '\n';
    }
    return text + "cursor (" + std::to_string(cursorRow) + ", " + std::to_string(cursorColumn) +
           ")\n";
}

WinKey winKeyFor(uint16_t pcKey)
{
    // Bits of the console's control key state. The enhanced bit tells the separate arrow, Home and
    // End keys from those of the numeric keypad, which share their scan codes.
    enum : uint32_t { shift = 0x10, leftCtrl = 0x08, enhanced = 0x100 };
    switch (pcKey) {
    // Esc with no character, as wine's own console gives it.
    case 0x011B: return {0x1B, 0x01, 0, 0};
    case 0x1C0D: return {0x0D, 0x1C, 0x0D, 0};
    case 0x0F09: return {0x09, 0x0F, 0x09, 0};
    case 0x0F00: return {0x09, 0x0F, 0x09, shift};
    case 0x4B00: return {0x25, 0x4B, 0, enhanced};
    case 0x4D00: return {0x27, 0x4D, 0, enhanced};
    case 0x4800: return {0x26, 0x48, 0, enhanced};
    case 0x5000: return {0x28, 0x50, 0, enhanced};
    case 0x4700: return {0x24, 0x47, 0, enhanced};
    case 0x4F00: return {0x23, 0x4F, 0, enhanced};
    case 0x3920: return {0x20, 0x39, ' ', 0};
    case 0x2E03: return {'C', 0x2E, 0x03, leftCtrl};
    default: break;
    }
    // The low byte is the character and the high byte the scan code. For 0x1E61 that is 'a' with
    // scan 0x1E, sent as virtual key 'A' (0x41), character 0x61 and no shift; 0x1E41 differs in
    // its character and the shift bit.
    char c = (char)(pcKey & 0xFF);
    uint16_t scan = pcKey >> 8;
    if (c >= 'a' && c <= 'z')
        return {(uint16_t)(c - 'a' + 'A'), scan, (uint16_t)c, 0};
    if (c >= 'A' && c <= 'Z')
        return {(uint16_t)c, scan, (uint16_t)c, shift};
    if (c >= '0' && c <= '9')
        return {(uint16_t)c, scan, (uint16_t)c, 0};
    // The failure does not stop the test: the caller gets an event of zeros, and pcKey still sends
    // it.
    ADD_FAILURE() << "no console event for key " << std::hex << pcKey;
    return {0, 0, 0, 0};
}

WineRun::WineRun(const std::string &name)
{
    // A helper that has gone is an answer missing, not the end of the tests.
    signal(SIGPIPE, SIG_IGN);
    folder_ = support::makeTempFolder("win-" + name);
    // Only the path is set here. The prefix must not exist yet, since cp would then put the
    // template inside it instead of making it the copy.
    prefix_ = folder_ / "prefix";
    work_ = folder_ / "c";
    fs::create_directory(work_);
    // Hard links: the clone costs no copy. But the wine server rewrites a registry file
    // that has other links in place, so that every prefix sharing it would see another's
    // half-written registry (the environment without COMSPEC, say): the registry files
    // are copies of their own.
    std::string clone = "cp -al '" + std::string(WINE_TEMPLATE) + "' '" + prefix_.string() +
                        "' && cd '" + prefix_.string() +
                        "' && for f in *.reg; do cp --remove-destination \"$f\" \"$f.copy\" && "
                        "mv \"$f.copy\" \"$f\"; done";
    if (std::system(clone.c_str()) != 0)
        throw std::runtime_error("cloning the wine prefix failed");
    for (const char *image : {"MENU.EXE", "NOTICE.EXE"})
        fs::copy_file(fs::path(WIN_IMAGE_DIR) / image, work_ / image);
}

WineRun::~WineRun()
{
    // The order matters: the helper ends first, then the wine server of this prefix, and only then
    // can the folder go, as processes still running could write into it.
    if (!finished_)
        finish();
    runQuiet({WINESERVER_PROGRAM, "-k"}, {"WINEPREFIX=" + prefix_.string()});
    if (::testing::Test::HasFailure())
        std::fprintf(stderr, "wine folder kept: %s\n", folder_.c_str());
    else
        fs::remove_all(folder_);
}

// Wine maps drive Z: to the Unix root, so /tmp/x/c/A.TXT becomes Z:\tmp\x\c\A.TXT.
std::string WineRun::windowsPath(const std::string &name) const
{
    std::string path = "Z:" + (work_ / name).string();
    for (char &c : path)
        if (c == '/')
            c = '\\';
    return path;
}

void WineRun::put(const std::string &name, const std::string &bytes)
{
    fs::create_directories((work_ / name).parent_path());
    // The temporary stream is closed at the end of the statement, so the bytes are in the file
    // before put returns.
    std::ofstream(work_ / name, std::ios::binary) << bytes;
}

std::string WineRun::read(const std::string &name) const
{
    return readWhole(work_ / name);
}

bool WineRun::exists(const std::string &name) const
{
    return fs::exists(work_ / name);
}

void WineRun::setEnv(const std::string &name, const std::string &value)
{
    // Changes are kept in call order as options for the helper, which gets them on its command
    // line; one made after start has no effect on that run.
    environmentChanges_.push_back("-s");
    environmentChanges_.push_back(name + "=" + value);
}

void WineRun::unsetEnv(const std::string &name)
{
    environmentChanges_.push_back("-u");
    environmentChanges_.push_back(name);
}

bool WineRun::start(const std::string &commandLine, std::string *problem, int columns, int rows)
{
    int in[2], out[2];
    if (pipe(in) != 0 || pipe(out) != 0)
        return false;
    // timeout sends TERM at the limit and KILL ten seconds later, so a stuck helper cannot outlive
    // the test for long.
    std::vector<std::string> words = {"timeout", "-k", "10", std::to_string(timeLimitSeconds),
                                      WINE_PROGRAM, std::string(WIN_IMAGE_DIR) + "/CONPROBE.EXE"};
    for (const std::string &change : environmentChanges_)
        words.push_back(change);
    words.push_back(std::to_string(columns));
    words.push_back(std::to_string(rows));
    // Word by word: wine quotes a word that holds a blank when it makes the Windows
    // command line, and the helper passes the rest of its own on as it stands.
    std::istringstream split(commandLine);
    for (std::string word; split >> word;)
        words.push_back(word);
    pid_ = fork();
    if (pid_ == 0) {
        dup2(in[0], 0);
        dup2(out[1], 1);
        int log = open((folder_ / "wine.log").c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
        dup2(log, 2);
        // The copies on 0, 1 and 2 remain. If the child kept in[1], it would hold its own input
        // open and not see its end when the test closes the pipe.
        for (int fd : {in[0], in[1], out[0], out[1], log})
            close(fd);
        if (chdir(work_.c_str()) != 0)
            _exit(126);
        // Headless: no display to open, no debugging output, a UTF-8 locale, no pacing.
        unsetenv("DISPLAY");
        unsetenv("WAYLAND_DISPLAY");
        setenv("WINEPREFIX", prefix_.c_str(), 1);
        setenv("WINEDEBUG", "-all", 1);
        setenv("WINEDLLOVERRIDES", "mscoree,mshtml,winemenubuilder.exe=", 1);
        setenv("LANG", "C.UTF-8", 1);
        setenv("LC_ALL", "C.UTF-8", 1);
        setenv("MENU_PACE", "0", 1);
        execWords(words);
    }
    // The parent must drop the child's ends: with out[1] open here, a read would not report end of
    // file once the helper is gone.
    close(in[0]);
    close(out[1]);
    toHelper_ = in[1];
    fromHelper_ = out[0];
    std::string first = line();
    if (first.rfind("started ", 0) != 0) {
        if (problem)
            *problem = "the console helper said \"" + first + "\"; log:\n" +
                       readWhole(folder_ / "wine.log");
        return false;
    }
    // Skips the 8 characters of "started "; the rest is the modes, in the form modes() returns.
    initialModes_ = first.substr(8);
    return true;
}

std::string WineRun::line()
{
    for (;;) {
        // One read may bring several lines or part of one. With "ok\nrun" buffered, "ok" is
        // returned and "run" waits for the next call.
        size_t end = buffered_.find('\n');
        if (end != std::string::npos) {
            std::string text = buffered_.substr(0, end);
            buffered_.erase(0, end + 1);
            return text;
        }
        struct pollfd fd = {fromHelper_, POLLIN, 0};
        // 195 seconds is longer than timeout's 180 plus 10, so a hung helper normally shows as end
        // of file before this wait runs out.
        if (poll(&fd, 1, (timeLimitSeconds + 15) * 1000) <= 0)
            return "(no answer)";
        char bytes[65536];
        ssize_t n = ::read(fromHelper_, bytes, sizeof bytes);
        if (n <= 0)
            return "(helper gone)";
        buffered_.append(bytes, (size_t)n);
    }
}

std::string WineRun::request(const std::string &text)
{
    std::string message = text + "\n";
    if (write(toHelper_, message.data(), message.size()) != (ssize_t)message.size())
        return "(helper gone)";
    return line();
}

WinScreen WineRun::screen()
{
    WinScreen screen;
    // request returns only the header line; the rows follow it and must all be read here, or the
    // next request would take a row for its answer.
    std::istringstream head(request("screen"));
    std::string word, sizeWord;
    int visible = 0;
    head >> word >> screen.cursorRow >> screen.cursorColumn >> visible >> sizeWord >>
        screen.columns >> screen.rows;
    if (word != "cursor" || screen.columns <= 0 || screen.rows <= 0) {
        ADD_FAILURE() << "no screen from the console helper: " << head.str();
        screen.columns = screen.rows = 0;
        return screen;
    }
    screen.cursorVisible = visible != 0;
    for (int row = 0; row < screen.rows; ++row) {
        std::string text = line();
        for (int column = 0; column < screen.columns; ++column) {
            // A cell is eight hex digits, the character in the high half and the attribute in the
            // low: "00410007" is 'A' with attribute 7.
            unsigned value = (unsigned)std::stoul(text.substr((size_t)column * 8, 8), nullptr, 16);
            screen.characters.push_back((uint16_t)(value >> 16));
            screen.attributes.push_back((uint16_t)value);
        }
    }
    return screen;
}

bool WineRun::waitForScreen(const std::function<bool(const WinScreen &)> &accept, WinScreen *last,
                            int timeoutSeconds)
{
    double deadline = now() + timeoutSeconds;
    for (;;) {
        WinScreen seen = screen();
        // Zero rows mark a failed request, so accept sees only real screens and the loop below
        // gives up at once. The deadline is checked after the look, so at least one is made.
        bool ok = seen.rows > 0 && accept(seen);
        if (last)
            *last = seen;
        if (ok)
            return true;
        if (seen.rows == 0 || now() > deadline)
            return false;
        usleep(30000);
    }
}

void WineRun::key(const WinKey &key)
{
    char text[64];
    std::snprintf(text, sizeof text, "key %x %x %x %x", key.virtualKey, key.scanCode,
                  key.character, key.controlState);
    EXPECT_EQ(request(text), "ok") << text;
}

void WineRun::mouse(int column, int row, uint32_t buttons, int wheel)
{
    char text[64];
    // A wheel step is 120, signed, in the high 16 bits: 1 gives 0x00780000 and -1 gives
    // 0xFF880000. With a wheel turn the buttons are ignored, and event flag 4 marks it as a wheel
    // event.
    uint32_t state = wheel != 0 ? (uint32_t)(uint16_t)(int16_t)(wheel * 120) << 16 : buttons;
    std::snprintf(text, sizeof text, "mouse %x %x %x %x", column, row, state, wheel != 0 ? 4 : 0);
    EXPECT_EQ(request(text), "ok") << text;
}

void WineRun::controlC()
{
    EXPECT_EQ(request("ctrlc"), "ok");
}

std::string WineRun::modes()
{
    std::string answer = request("modes");
    // An unexpected answer is returned whole, so a failed comparison shows what the helper said.
    return answer.rfind("modes ", 0) == 0 ? answer.substr(6) : answer;
}

long long WineRun::waitForExit(int timeoutSeconds)
{
    double deadline = now() + timeoutSeconds;
    // There is no sleep here; the helper's answer to each "wait 200" sets the pace. Any answer
    // other than "exit" or "running" means there is no status to get.
    while (now() < deadline) {
        std::string answer = request("wait 200");
        if (answer.rfind("exit ", 0) == 0)
            return std::stoll(answer.substr(5));
        if (answer != "running")
            return -1;
    }
    return -1;
}

int WineRun::finish()
{
    // Later calls return the stored status, since the process can be reaped only once. Without a
    // started helper the result is -1.
    if (finished_)
        return status_;
    finished_ = true;
    if (pid_ <= 0)
        return -1;
    const char quit[] = "quit\n";
    if (write(toHelper_, quit, sizeof quit - 1) < 0) {
        // gone already: the wait below gives its status
    }
    // Closing both pipes before waitpid matters: a helper still reading sees end of input, and one
    // blocked on a full output pipe is released, so that the wait can end.
    close(toHelper_);
    close(fromHelper_);
    int status = 0;
    waitpid(pid_, &status, 0);
    status_ = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return status_;
}
