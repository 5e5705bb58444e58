// The PC services on a POSIX terminal.
//
// The screen lives in the screen model (pc/common/screenmodel); the renderer brings the
// terminal up to date from it. What the terminal is sent is gathered in one buffer and
// written at once when the program waits (for a key, for a command, for the pacer) or
// ends, so a burst of video calls costs one write, and whatever the program has drawn
// is on the terminal before it waits for anything.
//
// The terminal is lent, not taken: it is opened as /dev/tty (standard input and output
// may be redirected) and put into this layer's mode at the first video call; before a
// command runs, on a stop (Ctrl-Z) and on every way out its modes are given back, the
// colours reset, wrapping switched on again and the cursor shown. No alternate screen
// is used: the PC's screen stays on the terminal when the program ends (notice leaves
// its notice, menu its blank screen), and the shell's prompt comes below what is there.
//
// Choices, and why:
// - No controlling terminal (cron, setsid): there is nothing to draw on. The first
//   video or keyboard call writes "<program>: no terminal to draw on (/dev/tty: ...)"
//   to standard error and ends with status 1, the status of every unrecoverable
//   condition; so does TERM=dumb, which cannot place the cursor. Work done before the
//   first draw (the menu file's own messages) comes first, as usual.
// - Standard output and error: when they are this terminal, what the program writes
//   to them is the PC's teletype output on the emulated screen, at the cursor, in the
//   cells' attributes (the "-" figure, the fatal messages), so the screen model knows
//   it and a repaint keeps it. A fatal message stays on the screen after the end (the
//   screen is left as it is, the prompt comes below it); if part of it fell outside a
//   terminal smaller than 80 x 25 it is written once more, plainly, after the terminal
//   is given back. Before the first draw they are written as they stand. Redirected,
//   they get the bytes unchanged (a line feed stays a line feed). A failed write (a
//   closed stream, a full disk) loses that text; at the end one line on standard error
//   names the failure; the exit status stays the program's.
// - Memory: the program's data area is a static 12 KB, as on the PC; the stack's
//   position is the top of it less the depth this process's stack has reached since
//   main, so the free-space figure is the true room between the heap and the stack.
//   The largest free block is the free memory within the address-space limit.
// - Files: opened without blocking, so that a named pipe without a writer is an empty
//   file rather than a hang; a pipe that gives nothing for 10 s ends there (a read
//   error, which the loader takes as the end of the file). A directory is not opened,
//   as on DOS.
// - Commands: the interpreter with "-c" and the line (the tail's switch and "C "), our
//   environment, default signals (those ignored at start stay ignored) and an empty
//   signal mask, started by vfork and execve (no copy of the program and no stack of
//   the start's own stay resident). 0 when it ran, whatever its status; a start that
//   failed gives a DOS-like code (2 not found, 3 path not found, 5 access denied, 8 no
//   memory, 11 not a program).
// - Resident memory while a command runs: what the next draw rebuilds anyway (the output
//   buffer, the renderer's shadow) and the stack below the start's frame are given back
//   to the system before the command starts; the clocks are read by system call, so the
//   kernel's shared clock page is never mapped in.
// - The terminal's mode, from the first draw until the terminal is given back: no echo,
//   no line editing, no CR translation, no flow control; signals stay on for Ctrl-Z
//   only (the interrupt and quit characters are switched off), so Ctrl-C reaches the
//   program as the key 0x2E03, as the PC's keyboard gives it. Held between keys too,
//   so that keys typed while the screen draws are kept for the program and never echo
//   over the screen. Modes are changed with TCSANOW: type-ahead is never flushed.
// - Lone Esc: 40 ms without a following byte (ESCDELAY in the environment, in
//   milliseconds, changes it). A terminal sends a key's whole sequence in one write,
//   and ssh (TCP_NODELAY for interactive sessions), tmux and screen pass it on in one
//   piece, so the bytes of one key arrive together; 40 ms covers the scheduling delays
//   of a loaded machine and is still too short for a person to feel. Inside a sequence
//   (after ESC [ 1 and the like) the wait is 500 ms: there a longer wait costs nothing
//   and a sequence is never split into Esc and letters.
// - Signals: SIGTERM, SIGHUP, SIGINT and SIGQUIT (Ctrl-C typed is a key, so these come
//   from kill or the terminal going away) give the terminal back and end the program
//   by the same signal, so the shell sees what killed it. Signals ignored at start
//   (nohup, a background job) stay ignored. SIGTSTP gives the terminal back and stops;
//   SIGCONT takes it back and repaints from the model; SIGWINCH repaints at once, also
//   while the title draws or the program waits for a key. While a command runs, menu
//   ignores SIGINT and SIGQUIT (they are the command's, as with system(3)), stops with
//   the command on Ctrl-Z, and passes SIGTERM and SIGHUP on to the command, waits for
//   it to end and then ends by the same signal: no orphan is left.
// - A terminal that goes away (hang-up, EIO, end of input on /dev/tty) ends the program
//   at once as SIGHUP would (status 1 with a message when SIGHUP was ignored at start).
// - Ctrl-C at notice's key read (DOS function 08h) is DOS's break: "^C" and a new line
//   at the cursor, the terminal given back, and the end by SIGINT, which is what a
//   shell expects of an interrupted program (status 130 in its terms).
// - Where the prompt comes after the end: at the start of the row below the cursor, or
//   on the cursor's row when the cursor stands at the start of an empty row (menu's
//   end leaves it home on a blank screen, as the PC's prompt would be); nothing drawn
//   is overwritten. A row below the terminal's last scrolls it up.
#include <errno.h>
#include <fcntl.h>
#include <langinfo.h>
#include <locale.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <string.h>
#include <sys/ioctl.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/sysinfo.h>
#include <sys/wait.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include "../common/charset.h"
#include "../common/hosttext.h"
#include "../common/screenmodel.h"
#include "../pc.h"
#include "companion.h"
#include "keys.h"
#include "posix.h"
#include "render.h"
#include "settings.h"

extern char **environ;

namespace {

// ---------------------------------------------------------------- settings

enum {
    defaultEscapeWaitMs = 40,
    sequenceWaitMs = 500,
    defaultPace = 400,            // scattered cells a second: the title in about a second
    pacerSliceNs = 10000000,      // the pacer sleeps in steps of at least 10 ms
    pacerBacklogNs = 50000000,    // and never catches up more than 50 ms at once
    fifoWaitMs = 10000,           // a menu file on a pipe that gives nothing for this long ends
    dataAreaSize = 12288,         // the program's data area, as on the PC (768 paragraphs)
    stackReleaseSize = 262144     // the stack given back below the frame of a command's start
};

const char *programName = "menu";

// ---------------------------------------------------------------- the data area

alignas(16) uint8_t dataArea[dataAreaSize];
uintptr_t stackBase;

// ---------------------------------------------------------------- the terminal

int ttyFd = -1;
int ttyOpenError = 0;
bool streamIsScreen[3];       // standard input, output, error are this terminal
bool streamWasOpen[3];
int streamError[3];           // the first error of a write to standard output / error

bool taken;                   // the terminal is in this layer's mode
bool everTaken;               // the program has drawn: the screen is ours to show
struct termios savedModes;    // the modes to give back
struct termios ourModes;
bool utf8;
ColorMode colorMode;
int escapeWaitMs = defaultEscapeWaitMs;
bool dumbTerminal;

Renderer renderer;
Output output;
// What a repaint rebuilds anyway, the output buffer and the renderer's shadow, on pages of
// their own within this block (wherever the page boundaries fall in it), so that their
// memory can be given back to the system while a command runs (see releaseScratch).
// Nothing else is page-aligned, so that the small state packs into few pages.
enum { scratchPage = 4096, scratchSize = outputCapacity + sizeof(RendererShadow) };
uint8_t scratchBlock[scratchSize + 2 * scratchPage];
// scratchBlock's first page boundary: worked out, not stored, so that no variable of
// the layer's lies on the block's slack page and keeps it resident.
uint8_t *scratchStart()
{
    uintptr_t block = (uintptr_t)scratchBlock;
    return (uint8_t *)((block + scratchPage - 1) & ~(uintptr_t)(scratchPage - 1));
}

// Text of standard error that went onto the screen, written again plainly at the end
// when part of it fell outside a terminal smaller than the screen.
char errorText[512];
size_t errorTextLength;
bool errorTextHidden;
// Text went to the terminal as it stands (before the first draw) without a line end: the
// end adds one, as the PC's command interpreter starts its prompt on a line of its own.
bool lineOpen;

// ---------------------------------------------------------------- signals

volatile sig_atomic_t terminateSignal;
volatile sig_atomic_t resizePending;
volatile sig_atomic_t suspendPending;
volatile sig_atomic_t continuePending;
int wakeFds[2] = {-1, -1};        // written by the handlers, so that a poll wakes up
bool caught[NSIG];                // signals this layer handles (not ignored at start)
bool ignoredAtStart[NSIG];        // and those found ignored: the commands get them so too

// ---------------------------------------------------------------- pacing

struct Pacer {
    bool enabled;
    bool armed;
    int64_t intervalNs;
    int64_t clock;               // when the last paced cell is due
    int lastEnd;                 // the cell after the last write
} pacer;

// The clocks are asked by system call: the C library's fast path reads the kernel's
// shared page, which would then stay resident for the program's life.
void readClock(clockid_t clock, struct timespec *t)
{
#ifdef SYS_clock_gettime
    syscall(SYS_clock_gettime, clock, t);
#else
    clock_gettime(clock, t);
#endif
}

int64_t nowNs()
{
    struct timespec t;
    readClock(CLOCK_MONOTONIC, &t);
    return (int64_t)t.tv_sec * 1000000000 + t.tv_nsec;
}

void writeAllRaw(int fd, const void *bytes, size_t length, int *error)
{
    const uint8_t *p = (const uint8_t *)bytes;
    while (length > 0) {
        ssize_t n = write(fd, p, length);
        // A signal cuts a blocked write short (EINTR, or a part written). One that ends the
        // program must not leave it waiting for a terminal that takes nothing (a frozen
        // window): from then on the terminal gets what it takes at once (the sink drops
        // the rest), so the modes are given back and the end comes.
        if ((n < 0 ? errno == EINTR : (size_t)n < length) && terminateSignal != 0 &&
            fd == ttyFd)
            fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            if (error)
                *error = errno;
            return;
        }
        p += n;
        length -= (size_t)n;
    }
}

void writeText(int fd, const char *text)
{
    writeAllRaw(fd, text, strlen(text), 0);
}

void restoreModes()
{
    while (tcsetattr(ttyFd, TCSANOW, &savedModes) < 0 && errno == EINTR) {
    }
}

[[noreturn]] void terminalLost()
{
    // Nothing can be given back to a terminal that is gone.
    if (caught[SIGHUP]) {
        signal(SIGHUP, SIG_DFL);
        sigset_t set;
        sigemptyset(&set);
        sigaddset(&set, SIGHUP);
        sigprocmask(SIG_UNBLOCK, &set, 0);
        raise(SIGHUP);
    }
    writeText(2, programName);
    writeText(2, ": the terminal went away\n");
    _exit(1);
}

void terminalSink(void *, const uint8_t *bytes, size_t length)
{
    int error = 0;
    writeAllRaw(ttyFd, bytes, length, &error);
    if (error != 0 && error != EAGAIN)
        terminalLost();
}

void onSignal(int signal)
{
    int saved = errno;
    switch (signal) {
    case SIGWINCH: resizePending = 1; break;
    case SIGTSTP: suspendPending = 1; break;
    case SIGCONT: continuePending = 1; break;
    case SIGCHLD: break;
    default: terminateSignal = signal; break;
    }
    if (wakeFds[1] >= 0) {
        char byte = 0;
        ssize_t ignored = write(wakeFds[1], &byte, 1);
        (void)ignored;
    }
    errno = saved;
}

void drainWake()
{
    char bytes[64];
    while (read(wakeFds[0], bytes, sizeof bytes) > 0) {
    }
}

void setHandler(int signal, void (*handler)(int))
{
    struct sigaction action;
    memset(&action, 0, sizeof action);
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    action.sa_flags = 0;   // no SA_RESTART: a blocked call comes back to look at the flags
    sigaction(signal, &action, 0);
}

void catchSignal(int signal)
{
    struct sigaction old;
    sigaction(signal, 0, &old);
    if (old.sa_handler == SIG_IGN && signal != SIGCHLD && signal != SIGWINCH &&
        signal != SIGCONT)
        return;
    caught[signal] = true;
    setHandler(signal, onSignal);
}

// ---------------------------------------------------------------- the screen

void flushScreen()
{
    if (!taken)
        return;
    rendererUpdate(&renderer, &screenModel, &output);
    outputFlush(&output);
}

void querySize(int *rows, int *columns)
{
    struct winsize size;
    memset(&size, 0, sizeof size);
    if (ioctl(ttyFd, TIOCGWINSZ, &size) < 0 || size.ws_row == 0 || size.ws_col == 0) {
        *rows = screenRows;
        *columns = screenColumns;
        return;
    }
    *rows = size.ws_row;
    *columns = size.ws_col;
}

void markAllDirty()
{
    screenModel.dirtyRows = (1u << screenRows) - 1;
    screenModel.borderDirty = 1;
}

void applyOurModes()
{
    while (tcsetattr(ttyFd, TCSANOW, &ourModes) < 0 && errno == EINTR) {
    }
    rendererEnter(&renderer, &output);
    int rows, columns;
    querySize(&rows, &columns);
    rendererResize(&renderer, rows, columns);
    rendererInvalidate(&renderer);
    markAllDirty();
    taken = true;
    everTaken = true;
}

[[noreturn]] void noTerminal()
{
    writeText(2, programName);
    writeText(2, ": no terminal to draw on (/dev/tty: ");
    writeText(2, strerror(ttyOpenError != 0 ? ttyOpenError : ENOTTY));
    writeText(2, ")\n");
    _exit(1);
}

void takeTerminal()
{
    if (taken)
        return;
    if (ttyFd < 0)
        noTerminal();
    if (dumbTerminal) {
        // It cannot place the cursor: the screen cannot be shown on it.
        writeText(2, programName);
        writeText(2, ": the terminal (TERM=dumb) cannot show the screen\n");
        _exit(1);
    }
    if (tcgetattr(ttyFd, &savedModes) < 0) {
        // Taken before (a command ran, the program comes back to draw): it went away.
        if (everTaken)
            terminalLost();
        ttyOpenError = errno;
        noTerminal();
    }
    ourModes = savedModes;
    ourModes.c_iflag &= ~(tcflag_t)(ICRNL | INLCR | IGNCR | IXON | IXOFF | ISTRIP | BRKINT |
                                    PARMRK | INPCK);
    ourModes.c_oflag &= ~(tcflag_t)(OCRNL | ONOCR | ONLRET);
    ourModes.c_lflag &= ~(tcflag_t)(ICANON | ECHO | ECHONL | IEXTEN);
    ourModes.c_lflag |= ISIG;
    ourModes.c_cc[VINTR] = _POSIX_VDISABLE;
    ourModes.c_cc[VQUIT] = _POSIX_VDISABLE;
    ourModes.c_cc[VMIN] = 1;
    ourModes.c_cc[VTIME] = 0;
    applyOurModes();
}

// Where the shell's prompt should come when the screen is left as it is: below every
// row that holds a character, and below the cursor unless it stands at the start of
// an empty row.
void endPosition(int *row, int *column)
{
    int lastUsed = -1;
    for (int r = 0; r < screenRows; ++r)
        for (int c = 0; c < screenColumns; ++c) {
            uint8_t ch = screenModel.cells[r][c].character;
            if (ch != ' ' && ch != 0) {
                lastUsed = r;
                break;
            }
        }
    int r = screenModel.cursorRow;
    if (r >= screenRows)
        r = screenRows;
    else if (screenModel.cursorColumn != 0 || lastUsed >= r)
        r = r + 1;
    *row = r > lastUsed + 1 ? r : lastUsed + 1;
    *column = 0;
}

void giveBack(int row, int column)
{
    if (!taken)
        return;
    flushScreen();
    rendererLeave(&renderer, &output, row, column);
    outputFlush(&output);
    restoreModes();
    taken = false;
}

void giveBackAtEnd()
{
    int row, column;
    endPosition(&row, &column);
    giveBack(row, column);
}

[[noreturn]] void dieBy(int signal)
{
    pacer.armed = false;
    giveBackAtEnd();
    struct sigaction action;
    memset(&action, 0, sizeof action);
    action.sa_handler = SIG_DFL;
    sigaction(signal, &action, 0);
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, signal);
    sigprocmask(SIG_UNBLOCK, &set, 0);
    raise(signal);
    _exit(128 + signal);
}

void suspend()
{
    suspendPending = 0;
    bool wasTaken = taken;
    giveBackAtEnd();
    setHandler(SIGTSTP, SIG_DFL);
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGTSTP);
    sigprocmask(SIG_UNBLOCK, &set, 0);
    raise(SIGTSTP);
    // Here again after SIGCONT. The shell may have changed the modes meanwhile.
    setHandler(SIGTSTP, onSignal);
    continuePending = 0;
    if (wasTaken) {
        if (tcgetattr(ttyFd, &savedModes) < 0)
            terminalLost();
        applyOurModes();
        flushScreen();
    }
}

// Acts on the signals that came since the last look: the one place where they act.
void handleSignals()
{
    if (terminateSignal != 0)
        dieBy(terminateSignal);
    if (suspendPending)
        suspend();
    if (continuePending) {
        // Stopped by someone else's signal: whoever had the terminal meanwhile may have
        // changed its modes and contents.
        continuePending = 0;
        if (taken) {
            applyOurModes();
            flushScreen();
        }
    }
    if (resizePending) {
        resizePending = 0;
        if (taken) {
            int rows, columns;
            querySize(&rows, &columns);
            rendererResize(&renderer, rows, columns);
            markAllDirty();
            flushScreen();
        }
    }
}

// Waits for fd to be readable, for a signal or for timeoutMs (-1: no limit). Returns
// 1 readable, 0 timed out, -1 woken by a signal (the caller looks at the flags).
int waitReadable(int fd, int timeoutMs)
{
    struct pollfd fds[2];
    fds[0].fd = fd;
    fds[0].events = POLLIN;
    fds[0].revents = 0;
    fds[1].fd = wakeFds[0];
    fds[1].events = POLLIN;
    fds[1].revents = 0;
    int n = poll(fds, 2, timeoutMs);
    if (n < 0)
        return -1;
    if (fds[1].revents != 0) {
        drainWake();
        return -1;
    }
    if (n == 0)
        return 0;
    return 1;
}

// Sleeps for ns, acting on signals (a resize repaints) meanwhile.
void pauseFor(int64_t ns)
{
    int64_t until = nowNs() + ns;
    for (;;) {
        handleSignals();
        int64_t left = until - nowNs();
        if (left <= 0)
            return;
        struct pollfd fd;
        fd.fd = wakeFds[0];
        fd.events = POLLIN;
        fd.revents = 0;
        if (poll(&fd, 1, (int)((left + 999999) / 1000000)) > 0)
            drainWake();
    }
}

void pacerArm()
{
    if (!pacer.enabled)
        return;
    pacer.armed = true;
    pacer.clock = nowNs();
    pacer.lastEnd = -1;
}

// A reveal is single cells placed one by one: each that does not continue the last
// write costs one step of the pace. A run of cells written at once (a box edge) or a
// read of a key ends the reveal.
void pacerAfterWrite(int cell, uint16_t count)
{
    if (!pacer.armed)
        return;
    if (count != 1) {
        pacer.armed = false;
        return;
    }
    bool scattered = cell != pacer.lastEnd;
    pacer.lastEnd = cell + 1;
    if (!scattered)
        return;
    int64_t now = nowNs();
    pacer.clock += pacer.intervalNs;
    if (pacer.clock < now - pacerBacklogNs)
        pacer.clock = now - pacerBacklogNs;
    if (pacer.clock - now >= pacerSliceNs) {
        flushScreen();
        pauseFor(pacer.clock - now);
    }
}

// ---------------------------------------------------------------- keys

uint8_t inputBytes[keyLongestSequence + 8];
size_t inputLength;

void consumeInput(size_t n)
{
    if (n > inputLength)
        n = inputLength;
    memmove(inputBytes, inputBytes + n, inputLength - n);
    inputLength -= n;
}

// One byte more from the terminal into inputBytes; false when none came in timeoutMs.
// Reads one byte at a time, so that what the program does not take stays for the next.
bool readTerminalByte(int timeoutMs)
{
    int64_t deadline = timeoutMs < 0 ? 0 : nowNs() + (int64_t)timeoutMs * 1000000;
    for (;;) {
        handleSignals();
        flushScreen();
        int wait = -1;
        if (timeoutMs >= 0) {
            int64_t left = deadline - nowNs();
            if (left <= 0)
                return false;
            wait = (int)((left + 999999) / 1000000);
        }
        int ready = waitReadable(ttyFd, wait);
        if (ready < 0)
            continue;
        if (ready == 0)
            continue;   // the deadline is looked at above
        uint8_t byte;
        ssize_t n = read(ttyFd, &byte, 1);
        if (n == 1) {
            inputBytes[inputLength++] = byte;
            return true;
        }
        if (n < 0 && (errno == EINTR || errno == EAGAIN))
            continue;
        terminalLost();   // end of input or an error: the terminal has gone
    }
}

// Drops the rest of an overlong sequence, up to its final byte (or a pause in it).
void skipRestOfSequence()
{
    for (;;) {
        if (inputLength == 0 && !readTerminalByte(sequenceWaitMs))
            return;
        bool last = keyEndsSequence(inputBytes[0]);
        consumeInput(1);
        if (last)
            return;
    }
}

uint16_t readTerminalKey()
{
    takeTerminal();
    pacer.armed = false;
    for (;;) {
        if (inputLength == 0) {
            readTerminalByte(-1);
            continue;
        }
        KeyResult r = decodeKey(inputBytes, inputLength, false, utf8);
        if (r.status == keyIncomplete && inputLength < keyLongestSequence) {
            int wait = r.patience == patienceEscape ? escapeWaitMs : sequenceWaitMs;
            if (readTerminalByte(wait))
                continue;
            r = decodeKey(inputBytes, inputLength, true, utf8);
        } else if (r.status == keyIncomplete) {
            r = decodeKey(inputBytes, inputLength, true, utf8);
        }
        consumeInput(r.consumed > 0 ? r.consumed : 1);
        if (r.status == keyComplete)
            return r.key;
        if (r.runsOn)
            skipRestOfSequence();
    }
}

[[noreturn]] void breakProgram()
{
    // As DOS's break handling shows it, then the end an interrupted program has.
    const char *echo = "^C\r\n";
    for (const char *p = echo; *p != 0; ++p)
        modelTeletype((uint8_t)*p);
    dieBy(SIGINT);
}

bool pendingScan;
uint8_t pendingScanCode;

// ---------------------------------------------------------------- files

int fifoRead(int fd, void *buffer, uint16_t size)
{
    int64_t deadline = nowNs() + (int64_t)fifoWaitMs * 1000000;
    for (;;) {
        handleSignals();
        ssize_t n = read(fd, buffer, size);
        if (n >= 0)
            return (int)n;
        if (errno == EINTR)
            continue;
        if (errno != EAGAIN)
            return -1;
        int64_t left = deadline - nowNs();
        if (left <= 0)
            return -1;   // a pipe that gives nothing: taken as an error, the end of the file
        waitReadable(fd, (int)((left + 999999) / 1000000));
    }
}

// ---------------------------------------------------------------- commands

// DOS-like error codes for a start that failed.
int16_t dosErrorOf(int error)
{
    switch (error) {
    case ENOENT: return 2;      // file not found
    case ENOTDIR: case ELOOP: case ENAMETOOLONG: return 3;   // path not found
    case EMFILE: case ENFILE: return 4;
    case ENOMEM: case EAGAIN: return 8;
    case E2BIG: return 10;
    case ENOEXEC: return 11;    // invalid format
    default: return 5;          // access denied (EACCES, EPERM, a directory, ...)
    }
}

// Gives back to the system, before a command runs, the memory that the program does not
// need until the next draw: the output buffer (empty once the terminal is handed back),
// the shadow (invalid from then until the repaint rewrites it) and the stack that earlier
// work used below this frame (dead memory). Each comes back as zeroed pages when used.
__attribute__((noinline)) void releaseScratch()
{
#ifdef MADV_DONTNEED
    madvise(scratchStart(), (scratchSize + scratchPage - 1) & ~(size_t)(scratchPage - 1),
            MADV_DONTNEED);
#if !defined(__SANITIZE_ADDRESS__)
    // Below the frames of madvise itself (a margin of 1 KB), down to stackReleaseSize:
    // the kernel leaves its guard gap of a megabyte free below the stack, and the part
    // of the range below the stack's mapping is skipped.
    volatile char here = 0;
    uintptr_t page = (uintptr_t)getpagesize();
    uintptr_t top = ((uintptr_t)&here - 1024) & ~(page - 1);
    if (top > stackReleaseSize)
        madvise((void *)(top - stackReleaseSize), stackReleaseSize, MADV_DONTNEED);
#endif
#endif
}

char tailText[130];
char *childArgv[66];

// The words of a DOS command tail: switch + "C " + line runs the line through the
// interpreter's -c; any other tail is split at blanks into arguments.
void buildArguments(const char *path, const uint8_t *tail)
{
    size_t count = tail[0];
    if (count > 126)
        count = 126;
    size_t n = 0;
    while (n < count && tail[1 + n] != 0x0D) {
        tailText[n] = (char)tail[1 + n];
        ++n;
    }
    tailText[n] = 0;
    int argc = 0;
    childArgv[argc++] = (char *)path;
    if (n >= 3 && tailText[0] == dosSwitchChar() && (tailText[1] == 'C' || tailText[1] == 'c') &&
        tailText[2] == ' ') {
        static char dashC[] = "-c";
        childArgv[argc++] = dashC;
        // A line from a menu file read as UTF-8 runs with the file's own bytes.
        childArgv[argc++] = (char *)hostTextOriginal(tailText + 3);
    } else {
        char *p = tailText;
        while (*p != 0 && argc < 64) {
            while (*p == ' ' || *p == '\t')
                *p++ = 0;
            if (*p == 0)
                break;
            childArgv[argc++] = p;
            while (*p != 0 && *p != ' ' && *p != '\t')
                ++p;
        }
    }
    childArgv[argc] = 0;
}

// Starts path with childArgv and our environment; 0 and the child's id, or the error of
// the start. By vfork: the child borrows this process's memory and stack until its exec,
// so the start copies nothing and needs no stack of its own. All signals are blocked
// around it, so that no handler of ours runs in the borrowed memory; the child then
// sets the command's signals to their defaults, or to ignored for those that were ignored
// when this program started (its dispositions are its own), empties
// its mask and execs, and a failure comes back through the borrowed memory.
int startCommand(const char *path, pid_t *pid)
{
    static const int defaulted[] = {SIGINT, SIGQUIT, SIGTERM, SIGHUP, SIGPIPE, SIGTSTP, SIGCONT,
                                    SIGWINCH, SIGCHLD, SIGTTIN, SIGTTOU};
    sigset_t all, saved;
    sigfillset(&all);
    sigprocmask(SIG_BLOCK, &all, &saved);
    volatile int childError = 0;
    pid_t child = vfork();
    if (child == 0) {
        struct sigaction action;
        memset(&action, 0, sizeof action);
        for (int s : defaulted) {
            action.sa_handler = ignoredAtStart[s] ? SIG_IGN : SIG_DFL;
            sigaction(s, &action, 0);
        }
        sigset_t empty;
        sigemptyset(&empty);
        sigprocmask(SIG_SETMASK, &empty, 0);
        execve(path, childArgv, posixCommandEnvironment());
        childError = errno != 0 ? errno : ENOEXEC;
        _exit(127);
    }
    int error = child < 0 ? errno : childError;
    if (child > 0 && error != 0) {
        int status;
        while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
        }
    }
    sigprocmask(SIG_SETMASK, &saved, 0);
    *pid = child;
    return error;
}

// Waits for the child, passing SIGTERM and SIGHUP on to it.
void waitForChild(pid_t pid)
{
    int forwarded = 0;
    for (;;) {
        int status;
        pid_t done = waitpid(pid, &status, WNOHANG);
        if (done == pid || (done < 0 && errno == ECHILD))
            return;
        int signal = terminateSignal;
        if (signal != 0 && signal != forwarded) {
            kill(pid, signal);
            forwarded = signal;
        }
        struct pollfd fd;
        fd.fd = wakeFds[0];
        fd.events = POLLIN;
        fd.revents = 0;
        // SIGCHLD (or another signal) wakes the wait up.
        if (poll(&fd, 1, -1) > 0)
            drainWake();
    }
}

} // namespace

// ---------------------------------------------------------------- video

static void enterVideo()
{
    takeTerminal();
    handleSignals();
}

void videoSetCursor(uint8_t row, uint8_t column)
{
    enterVideo();
    modelSetCursor(row, column);
}

void videoReadCursor(uint8_t *row, uint8_t *column)
{
    enterVideo();
    *row = screenModel.cursorRow;
    *column = screenModel.cursorColumn;
}

void videoScrollUp(uint8_t lines, uint8_t attribute, uint8_t top, uint8_t left,
                   uint8_t bottom, uint8_t right)
{
    enterVideo();
    modelScrollUp(lines, attribute, top, left, bottom, right);
    if (lines == 0 && top == 0 && left == 0 && bottom >= screenRows - 1 &&
        right >= screenColumns - 1)
        pacerArm();
}

void videoWriteCharAttr(uint8_t character, uint8_t attribute, uint16_t count)
{
    enterVideo();
    int cell = screenModel.cursorRow * screenColumns + screenModel.cursorColumn;
    modelWriteCharAttr(character, attribute, count);
    pacerAfterWrite(cell, count);
}

void videoSetBorder(uint8_t color)
{
    enterVideo();
    modelSetBorder(color);
    rendererBorderSet(&renderer);
}

// ---------------------------------------------------------------- keyboard

uint16_t keyboardRead(void)
{
    return readTerminalKey();
}

uint8_t dosReadCharNoEcho(void)
{
    if (pendingScan) {
        pendingScan = false;
        return pendingScanCode;
    }
    handleSignals();
    if (streamIsScreen[0]) {
        uint16_t key = readTerminalKey();
        uint8_t ascii = (uint8_t)key;
        if (ascii == 0x03)
            breakProgram();
        if (ascii == 0) {
            pendingScan = true;
            pendingScanCode = (uint8_t)(key >> 8);
        }
        return ascii;
    }
    // Standard input from a file or a pipe: its bytes as they come, one at a time so
    // that the rest stays for the next reader. At its end DOS gives Ctrl-Z. Ctrl-C on
    // the terminal still breaks: the terminal's interrupt character is on meanwhile.
    flushScreen();
    pacer.armed = false;
    bool interruptOn = taken && savedModes.c_cc[VINTR] != _POSIX_VDISABLE;
    if (interruptOn) {
        struct termios modes = ourModes;
        modes.c_cc[VINTR] = savedModes.c_cc[VINTR];
        tcsetattr(ttyFd, TCSANOW, &modes);
    }
    uint8_t result = 0x1A;
    for (;;) {
        uint8_t byte;
        ssize_t n = read(0, &byte, 1);
        if (n == 1) {
            result = byte;
            break;
        }
        if (n < 0 && errno == EINTR) {
            handleSignals();
            continue;
        }
        if (n < 0 && errno == EAGAIN) {
            waitReadable(0, -1);
            handleSignals();
            continue;
        }
        break;
    }
    if (interruptOn && taken)
        tcsetattr(ttyFd, TCSANOW, &ourModes);
    return result;
}

// ---------------------------------------------------------------- DOS

void dosGetTime(uint16_t *cx, uint16_t *dx)
{
    struct timespec now;
    readClock(CLOCK_REALTIME, &now);
    time_t seconds = now.tv_sec;
    struct tm local;
    if (localtime_r(&seconds, &local) == 0)
        memset(&local, 0, sizeof local);
    int hundredths = (int)(now.tv_nsec / 10000000);
    *cx = (uint16_t)((local.tm_hour << 8) | local.tm_min);
    *dx = (uint16_t)(((local.tm_sec > 59 ? 59 : local.tm_sec) << 8) | hundredths);
}

bool dosPathExists(const char *path)
{
    handleSignals();
    struct stat info;
    return lstat(path, &info) == 0;
}

// The room a child could have: free memory, within the address-space limit, in
// paragraphs (at most 0xFFFF, the most the PC's answer can hold).
uint16_t dosLargestFreeBlock(void)
{
    uint64_t bytes = 0xFFFFull * 16;
    // Free memory as the C library's count of available pages has it (free and buffer
    // memory), asked of the kernel directly.
    struct sysinfo info;
    if (sysinfo(&info) == 0) {
        uint64_t unit = info.mem_unit != 0 ? info.mem_unit : 1;
        uint64_t free = ((uint64_t)info.freeram + info.bufferram) * unit;
        if (free > 0 && free < bytes)
            bytes = free;
    }
    struct rlimit limit;
    if (getrlimit(RLIMIT_AS, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY &&
        limit.rlim_cur < bytes)
        bytes = limit.rlim_cur;
    return (uint16_t)(bytes / 16);
}

char dosSwitchChar(void) { return '-'; }

int16_t dosExec(const char *path, const uint8_t *commandTail)
{
    handleSignals();
    buildArguments(path, commandTail);

    // The command gets the terminal as the shell would give it: modes as found, colours
    // reset, cursor shown, where the PC's cursor is (its output starts there). Interrupt
    // and quit are the command's from the moment the terminal's modes make them keys
    // again: one typed before the command starts must not end menu.
    struct sigaction ignore, oldInt, oldQuit, oldTstp;
    memset(&ignore, 0, sizeof ignore);
    ignore.sa_handler = SIG_IGN;
    sigaction(SIGINT, &ignore, &oldInt);
    sigaction(SIGQUIT, &ignore, &oldQuit);
    pacer.armed = false;
    if (taken) {
        int row = screenModel.cursorRow < screenRows ? screenModel.cursorRow : screenRows - 1;
        int column = screenModel.cursorColumn < screenColumns ? screenModel.cursorColumn : 0;
        giveBack(row, column);
    }

    struct sigaction stop;
    memset(&stop, 0, sizeof stop);
    stop.sa_handler = caught[SIGTSTP] ? SIG_DFL : SIG_IGN;   // Ctrl-Z stops both together
    sigaction(SIGTSTP, &stop, &oldTstp);

    releaseScratch();
    pid_t pid = 0;
    int error = startCommand(path, &pid);
    if (error == 0) {
        // A Ctrl-Z typed after the terminal was given back but before the command started
        // reached only menu's handler. The terminal sends it to the whole foreground group:
        // sent again to the group (menu and the command share it), it stops the command
        // with menu, as a Ctrl-Z a moment later would; the others had it already.
        if (suspendPending && caught[SIGTSTP]) {
            suspendPending = 0;
            kill(0, SIGTSTP);
        }
        waitForChild(pid);
    }

    sigaction(SIGINT, &oldInt, 0);
    sigaction(SIGQUIT, &oldQuit, 0);
    sigaction(SIGTSTP, &oldTstp, 0);
    suspendPending = 0;
    continuePending = 0;
    if (terminateSignal != 0)
        dieBy(terminateSignal);
    // The command used the terminal: the next draw takes it back and repaints it all.
    markAllDirty();
    return error == 0 ? 0 : dosErrorOf(error);
}

const char *sysDefaultInterpreter(void) { return "/bin/sh"; }

int32_t sysGetEnv(const char *name, char *buffer, uint32_t size)
{
    const char *value = getenv(name);
    if (value == 0)
        return -1;
    size_t length = strlen(value);
    if (size > 0) {
        size_t n = length < size - 1 ? length : size - 1;
        memcpy(buffer, value, n);
        buffer[n] = 0;
    }
    return length > 0x7FFFFFFF ? 0x7FFFFFFF : (int32_t)length;
}

char sysPathListSeparator(void) { return ':'; }
char sysDirectorySeparator(void) { return '/'; }

int16_t fileOpenRead(const char *path)
{
    handleSignals();
    // Not blocking on open: a named pipe without a writer must not hang the start.
    int fd = open(path, O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0)
        return -1;
    struct stat info;
    if (fstat(fd, &info) < 0 || S_ISDIR(info.st_mode) || fd > 0x7FFF) {
        // DOS opens no directory as a file.
        close(fd);
        return -1;
    }
    if (S_ISREG(info.st_mode))
        fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    return (int16_t)fd;
}

int32_t fileReadRaw(int16_t handle, void *buffer, uint16_t size)
{
    return fifoRead(handle, buffer, size);
}

void fileClose(int16_t handle)
{
    if (handle >= 0)
        close(handle);
}

void sysWrite(int16_t stream, const char *text, uint16_t length)
{
    handleSignals();
    int fd = stream == 2 ? 2 : 1;
    if (streamIsScreen[fd] && everTaken) {
        // DOS's teletype output on the emulated screen: at the cursor, in the cells'
        // attributes, a line feed as CR LF; a text that is UTF-8 one cell a character.
        takeTerminal();
        const uint8_t *bytes = (const uint8_t *)text;
        bool asUtf8 = utf8IsValid(bytes, length);
        for (size_t i = 0, taken = 1; i < length; i += taken) {
            uint8_t c = cp437CellAt(bytes + i, length - i, asUtf8, &taken);
            if (fd == 2) {
                for (size_t k = 0; k < taken && errorTextLength < sizeof errorText; ++k)
                    errorText[errorTextLength++] = text[i + k];
                if (screenModel.cursorRow >= renderer.rows ||
                    screenModel.cursorColumn >= renderer.columns)
                    errorTextHidden = true;
            }
            if (c == '\n')
                modelTeletype('\r');
            modelTeletype(c);
        }
        return;
    }
    if (streamIsScreen[fd] && length > 0)
        lineOpen = text[length - 1] != '\n';
    if (!streamWasOpen[fd]) {
        if (streamError[fd] == 0)
            streamError[fd] = EBADF;
        return;
    }
    int error = 0;
    writeAllRaw(fd, text, length, &error);
    if (error != 0 && streamError[fd] == 0)
        streamError[fd] = error;
}

void sysExit(uint8_t status)
{
    pacer.armed = false;
    giveBackAtEnd();
    if (lineOpen && ttyFd >= 0 && !everTaken)
        writeText(ttyFd, "\n");
    if (errorTextHidden) {
        // Part of a message fell off a small terminal: here it is whole.
        writeAllRaw(2, errorText, errorTextLength, 0);
        writeText(2, "\n");
    }
    if (streamError[1] != 0 && streamError[1] != EPIPE && streamWasOpen[2]) {
        writeText(2, programName);
        writeText(2, ": writing standard output: ");
        writeText(2, strerror(streamError[1]));
        writeText(2, "\n");
    }
    _exit(status);
}

uintptr_t sysHeapBase(void)
{
    return (uintptr_t)dataArea;
}

// The stack of the PC program stands at the top of its data area and grows down by as
// much as this process's stack has grown since main.
uintptr_t sysStackPosition(void)
{
    uintptr_t here = (uintptr_t)__builtin_frame_address(0);
    uintptr_t depth = stackBase > here ? stackBase - here : 0;
    if (depth > dataAreaSize)
        depth = dataAreaSize;
    return (uintptr_t)dataArea + dataAreaSize - depth;
}

// ---------------------------------------------------------------- start

namespace {

#ifdef PC_POSIX_MUSL
// musl's character set is UTF-8 in every locale but C and POSIX, and the locale of
// LC_CTYPE is the first of LC_ALL, LC_CTYPE and LANG that is set and not empty (C.UTF-8
// when none is): its setlocale and nl_langinfo(CODESET) would say exactly this, at the
// cost of their locale tables in the program.
bool localeIsUtf8()
{
    const char *names[] = {"LC_ALL", "LC_CTYPE", "LANG"};
    for (const char *name : names) {
        const char *value = getenv(name);
        if (value != 0 && value[0] != 0)
            return strcmp(value, "C") != 0 && strcmp(value, "POSIX") != 0;
    }
    return true;
}
#else
bool localeIsUtf8()
{
    setlocale(LC_CTYPE, "");
    const char *codeset = nl_langinfo(CODESET);
    return codeset != 0 && (strcmp(codeset, "UTF-8") == 0 || strcmp(codeset, "utf8") == 0);
}
#endif

void configure()
{
    utf8 = localeIsUtf8();

    const char *noColor = getenv("NO_COLOR");
    const char *term = getenv("TERM");
    dumbTerminal = term != 0 && strcmp(term, "dumb") == 0;
    if (noColor != 0 && noColor[0] != 0)
        colorMode = colorNone;
    else
        colorMode = posixColorModeForTerm(term);

    int escape = posixNumberSetting(getenv("ESCDELAY"), defaultEscapeWaitMs);
    escapeWaitMs = escape < 1 ? 1 : escape > 2000 ? 2000 : escape;

    int pace = posixPaceSetting(getenv("MENU_PACE"), defaultPace);
    pacer.enabled = pace > 0;
    pacer.intervalNs = pace > 0 ? 1000000000 / pace : 0;
    uint8_t *scratch = scratchStart();
    rendererInit(&renderer, (RendererShadow *)(scratch + outputCapacity), utf8, colorMode,
                 screenRows, screenColumns);
    outputInit(&output, scratch, terminalSink, 0);
}

void openTerminal()
{
    int fd = open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        ttyOpenError = errno;
        return;
    }
    if (fd < 3) {
        // A standard stream was closed; it stays closed, the terminal goes higher.
        int high = fcntl(fd, F_DUPFD_CLOEXEC, 3);
        close(fd);
        fd = high;
        if (fd < 0) {
            ttyOpenError = errno;
            return;
        }
    }
    if (!isatty(fd)) {
        ttyOpenError = ENOTTY;
        close(fd);
        return;
    }
    ttyFd = fd;
}

void lookAtStreams()
{
    for (int fd = 0; fd < 3; ++fd) {
        streamWasOpen[fd] = fcntl(fd, F_GETFD) >= 0;
        // The controlling terminal answers with this session's id; any other terminal
        // (or a file, a pipe) does not.
        streamIsScreen[fd] = ttyFd >= 0 && streamWasOpen[fd] && isatty(fd) &&
                             tcgetsid(fd) == getsid(0);
    }
}

void installSignals()
{
    if (pipe(wakeFds) == 0) {
        for (int fd : wakeFds) {
            fcntl(fd, F_SETFD, FD_CLOEXEC);
            fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
        }
    }
    // Before anything here changes them: nohup's and the shell's choices for the commands.
    // SIGCHLD is not passed on (an ignored SIGCHLD changes what a wait does).
    for (int s = 1; s < NSIG; ++s) {
        struct sigaction old;
        if (s != SIGCHLD && sigaction(s, 0, &old) == 0)
            ignoredAtStart[s] = old.sa_handler == SIG_IGN;
    }
    // A reader gone from a pipe is a failed write, not the end of the program.
    signal(SIGPIPE, SIG_IGN);
    int handled[] = {SIGTERM, SIGHUP, SIGINT, SIGQUIT, SIGTSTP, SIGCONT, SIGWINCH, SIGCHLD};
    for (int s : handled)
        catchSignal(s);
}

} // namespace

void posixRun(int argc, char **argv, uintptr_t stackTop)
{
    stackBase = stackTop;
    if (argc > 0 && argv[0] != 0 && argv[0][0] != 0) {
        const char *slash = strrchr(argv[0], '/');
        programName = slash != 0 ? slash + 1 : argv[0];
    }
    openTerminal();
    lookAtStreams();
    installSignals();
    configure();
    posixPrepareCommandEnvironment();
    modelReset();
    int16_t count = argc > 0x7FFF ? (int16_t)0x7FFF : (int16_t)argc;
    int16_t status = programMain(count, argv);
    sysExit((uint8_t)status);
}
