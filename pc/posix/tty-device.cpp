// The terminal.
//
// The screen lives in the screen model (pc/host/screenmodel); the renderer brings the
// terminal up to date from it. What the terminal is sent is gathered in one buffer and
// written at once when the program waits (for a key, for a command, for the pacer) or
// ends, so a burst of video calls costs one write, and whatever the program has drawn
// is on the terminal before it waits for anything.
//
// The terminal is lent, not taken: it is opened as /dev/tty (standard input and output
// may be redirected) and put into this layer's mode at the first video call; before a
// command runs, on a stop (Ctrl-Z) and on every way out its modes are given back, the
// colours reset, the terminal's own cursor shape and the cursor shown (autowrap is
// never switched off). No alternate screen is used: the PC's screen stays on the
// terminal when the program ends (notice leaves its notice), and the shell's prompt
// comes below what is there; a screen with nothing on it (menu's end, the screen a
// command starts on) goes back cleared in the terminal's default colours.
//
// - No controlling terminal (cron, setsid): there is nothing to draw on. The first
//   video or keyboard call writes "<program>: no terminal to draw on (/dev/tty: ...)"
//   to standard error and ends with status 1, the status of every unrecoverable
//   condition; so does TERM=dumb, which cannot place the cursor. Work done before the
//   first draw (the menu file's own messages) comes first, as usual.
// - The terminal's mode, from the first draw until the terminal is given back: no echo,
//   no line editing, no CR translation, no flow control; signals stay on for Ctrl-Z
//   only (the interrupt and quit characters are switched off), so Ctrl-C reaches the
//   program as the key 0x2E03, as the PC's keyboard gives it. Held between keys too,
//   so that keys typed while the screen draws are kept for the program and never echo
//   over the screen. Modes are changed with TCSANOW: type-ahead is never flushed.
// - Signals, as they are acted on: SIGTERM, SIGHUP, SIGINT and SIGQUIT give the terminal
//   back and end the program by the same signal; SIGTSTP gives it back and stops;
//   SIGCONT takes it back and repaints from the model; SIGWINCH repaints at once.
// - While the program waits for a key and none has come for a second (or while it is
//   stopped), what the next draw rebuilds anyway, the flushed output buffer and the
//   renderer's shadow, goes back to the system with the data area above the heap's top
//   (blocks.h); the shadow is made again from the model when the wait ends. Not at
//   once: the pages given back come again as faults at the next draw, which a person
//   moving through the menu would pay on every key.
// - A terminal that goes away (hang-up, EIO, end of input on /dev/tty) ends the program
//   at once as SIGHUP would (status 1 with a message when SIGHUP was ignored at start).
// - The Linux console shows UTF-8 in its Unicode mode whatever the locale says; where
//   neither its keyboard mode nor the locale says so, the first draw asks it
//   (tty-console.h).
// - Where the prompt comes after the end: at the start of the row below the cursor, or
//   on the cursor's row when the cursor stands at the start of an empty row (menu's
//   end leaves it home on a blank screen, as the PC's prompt would be); nothing drawn
//   is overwritten. A row below the terminal's last scrolls it up.
#include "tty-device.h"

#include <errno.h>
#include <fcntl.h>
#include <stdlib.h>
#include <string.h>
#include <sys/ioctl.h>
#include <sys/mman.h>
#include <unistd.h>

#include "../../lib/heap.h"
#include "../host/dataarea.h"
#include "../host/hostservices.h"
#include "../host/screenmodel.h"
#include "blocks.h"
#include "settings.h"
#include "signals.h"
#include "tty-console.h"
#include "tty-input.h"
#include "tty-sequences.h"
#include "tty-speed.h"
#include "tty-tparm.h"
#include "tty-write.h"

// Zero at start (and so in no page of the program file); the descriptor is set first of all.
Terminal terminal;

namespace {

int keyIdleMs = defaultKeyIdleMs;
int64_t keyWaitEnd;   // setKeyWaitLimit: when a wait without limit gives up; 0 never

// The Linux console's mode is to be asked at the first draw (tty-console.h).
bool askConsoleMode;
// How long each step of a word marked for a screen reader stays: BRLTTY looks at the
// console 5 to 20 ms after it changes.
enum { markHoldMs = 60 };

// By the entry's XM where it has one, else as xterm has them (tty-sequences.h).
void sendMouseReporting(bool on)
{
    if (terminal.mouseReporting == on)
        return;
    const char *xm = profileCap(&terminal.profile, capXM);
    char bytes[64];
    int parameter = on ? 1 : 0;
    int n = tparmString(xm, &parameter, 1, bytes, sizeof bytes);
    if (n > 0)
        outputBytes(&terminal.output, bytes, (size_t)n);
    else
        outputText(&terminal.output, on ? escMouseReportsOn : escMouseReportsOff);
    terminal.mouseReporting = on;
}

void restoreModes()
{
    while (tcsetattr(terminal.fd, TCSANOW, &terminal.savedModes) < 0 && errno == EINTR) {
    }
}

void terminalSink(void *, const uint8_t *bytes, size_t length)
{
    int error = 0;
    writeAll(terminal.fd, bytes, length, &error);
    if (error != 0 && error != EAGAIN)
        terminalLost();
}

void querySize(int *rows, int *columns)
{
    struct winsize size;
    memset(&size, 0, sizeof size);
    if (ioctl(terminal.fd, TIOCGWINSZ, &size) < 0 || size.ws_row == 0 || size.ws_col == 0) {
        *rows = screenRows;
        *columns = screenColumns;
        return;
    }
    *rows = size.ws_row;
    *columns = size.ws_col;
}

void applyOurModes()
{
    while (tcsetattr(terminal.fd, TCSANOW, &terminal.ourModes) < 0 && errno == EINTR) {
    }
    rendererEnter(&terminal.renderer, &terminal.output);
    // Whoever had the terminal may have switched the reports off.
    terminal.mouseReporting = false;
    if (terminal.mouseWanted)
        sendMouseReporting(true);
    int rows, columns;
    querySize(&rows, &columns);
    rendererResize(&terminal.renderer, rows, columns);
    rendererInvalidate(&terminal.renderer);
    markAllDirty();
    terminal.taken = true;
    terminal.everTaken = true;
}

[[noreturn]] void noTerminal()
{
    complain("no terminal to draw on (/dev/tty: ",
             strerror(terminal.openError != 0 ? terminal.openError : ENOTTY), ")\n");
    _exit(1);
}

// This layer's mode, made from the modes found.
void makeOurModes()
{
    struct termios &modes = terminal.ourModes;
    modes = terminal.savedModes;
    modes.c_iflag &= ~(tcflag_t)(ICRNL | INLCR | IGNCR | IXON | IXOFF | ISTRIP | BRKINT |
                                 PARMRK | INPCK);
    modes.c_oflag &= ~(tcflag_t)(OCRNL | ONOCR | ONLRET);
    modes.c_lflag &= ~(tcflag_t)(ICANON | ECHO | ECHONL | IEXTEN);
    modes.c_lflag |= ISIG;
    modes.c_cc[VINTR] = _POSIX_VDISABLE;
    modes.c_cc[VQUIT] = _POSIX_VDISABLE;
    modes.c_cc[VMIN] = 1;
    modes.c_cc[VTIME] = 0;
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

void suspend()
{
    signals.suspend = 0;
    bool wasTaken = terminal.taken;
    giveBackAtEnd();
    // Stopped for as long as the shell's user likes: the terminal is handed back (the
    // output buffer empty, the shadow invalid), so what they held goes back meanwhile.
    memoryGiveBack(heapTop());
    raiseAsDefault(SIGTSTP);
    // Here again after SIGCONT. The shell may have changed the modes meanwhile.
    catchAgain(SIGTSTP);
    signals.resume = 0;
    if (wasTaken) {
        if (tcgetattr(terminal.fd, &terminal.savedModes) < 0)
            terminalLost();
        applyOurModes();
        flushScreen();
    }
}

} // namespace

void openTerminal()
{
    terminal.fd = -1;
    int fd = open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        terminal.openError = errno;
        return;
    }
    if (fd < 3) {
        // A standard stream was closed; it stays closed, the terminal goes higher.
        int high = fcntl(fd, F_DUPFD_CLOEXEC, 3);
        close(fd);
        fd = high;
        if (fd < 0) {
            terminal.openError = errno;
            return;
        }
    }
    if (!isatty(fd)) {
        terminal.openError = ENOTTY;
        close(fd);
        return;
    }
    terminal.fd = fd;
    writeTerminalFd = fd;
}

void configureTerminal()
{
    TerminalEnvironment env;
    env.term = getenv("TERM");
    env.colorTerm = getenv("COLORTERM");
    env.noColor = getenv("NO_COLOR");
    env.menuColors = getenv("MENU_COLORS");
    env.sty = getenv("STY");
    env.tmux = getenv("TMUX");
    env.xtermVersion = getenv("XTERM_VERSION");
    if (env.xtermVersion == 0)
        env.xtermVersion = getenv("VTE_VERSION");
    if (env.xtermVersion == 0)
        env.xtermVersion = getenv("KONSOLE_VERSION");
    TerminalProfile &profile = terminal.profile;
    profileLoad(&profile, env, getenv("HOME"), getenv("TERMINFO"), getenv("TERMINFO_DIRS"));
    terminal.utf8 = posixLocaleIsUtf8(getenv("LC_ALL"), getenv("LC_CTYPE"), getenv("LANG"));
    if (!terminal.utf8 && profile.linuxConsole) {
        int unicode = consoleKeyboardUnicode(terminal.fd);
        terminal.utf8 = unicode == 1;
        askConsoleMode = unicode < 0 && terminal.fd >= 0;
    }
    // GNU screen, while its window reports the mouse, holds back a lone Esc until the
    // next key comes: the menu's way out would take two presses there.
    terminal.mouseUnfit = profile.gnuScreen || !profile.mouse;
    rendererInit(&terminal.renderer, &layerMemory.shadow, &profile, terminal.utf8, screenRows,
                 screenColumns);
    // Screen readers read the Linux console's screen memory: a virtual terminal.
    terminal.renderer.markWords =
        profile.linuxConsole && consoleKeyboardUnicode(terminal.fd) >= 0;
    outputInit(&terminal.output, layerMemory.output, terminalSink, 0);
}

// While a title is revealed the PC's cursor goes to every cell as it is written, and a
// screen reader following it would read each row that it lands on, half built, hundreds
// of times. The terminal's cursor waits instead at the end of the last row, which the
// reveal leaves blank (the launcher's title keeps to the rows above its bar), and comes
// to the PC's cursor once the reveal is over: the reader hears the screen when it is done.
// At the end of the row rather than its start: a reader that finds the row's text gone
// with the cursor at its start takes it for text deleted, and speaks it (the last line
// of the command that ran before, say).
void flushScreen()
{
    if (!terminal.taken)
        return;
    terminal.renderer.parkRow = hostVideoRevealing() ? screenRows - 1 : -1;
    terminal.renderer.parkColumn = screenColumns - 1;
    rendererUpdate(&terminal.renderer, &screenModel, &terminal.output);
    outputFlush(&terminal.output);
}

void markAllDirty()
{
    screenModel.dirtyRows = (1u << screenRows) - 1;
    screenModel.borderDirty = 1;
}

void takeTerminal()
{
    if (terminal.taken)
        return;
    if (terminal.fd < 0)
        noTerminal();
    if (terminal.profile.refusal != 0) {
        // It cannot place the cursor: the screen cannot be shown on it.
        const char *term = terminal.profile.term != 0 ? terminal.profile.term : "";
        char named[80] = "TERM=";
        size_t n = strlen(named);
        for (size_t i = 0; term[i] != 0 && n + 3 < sizeof named; ++i)
            named[n++] = term[i] >= 0x20 && term[i] < 0x7F ? term[i] : '?';
        named[n++] = ':';
        named[n++] = ' ';
        named[n] = 0;
        complain("no terminal to draw on (", named, terminal.profile.refusal);
        writeString(2, ")\n");
        _exit(1);
    }
    if (tcgetattr(terminal.fd, &terminal.savedModes) < 0) {
        // Taken before (a command ran, the program comes back to draw): it went away.
        if (terminal.everTaken)
            terminalLost();
        terminal.openError = errno;
        noTerminal();
    }
    makeOurModes();
    hostVideoLineSpeed(lineSpeedOf(&terminal.savedModes));
    applyOurModes();
    if (askConsoleMode) {
        askConsoleMode = false;
        outputFlush(&terminal.output);
        if (consoleAnswersUtf8(terminal.fd, &terminal.profile)) {
            terminal.utf8 = true;
            rendererSetProfile(&terminal.renderer, &terminal.profile, true);
            inputSetUtf8(true);
        }
    }
}

// The one place where the terminal is handed back (a command, a stop, every way out):
// what rendererEnter and applyOurModes set is undone here.
void giveBack(int row, int column)
{
    if (!terminal.taken)
        return;
    // A screen with nothing on it goes back as the terminal's own cleared screen, in its
    // default colours: a command's output and the rows it scrolls in, and the shell's
    // prompt after the end, then look alike, with no stripes of the PC's colours.
    bool cleared = modelIsBlank(&screenModel);
    if (!cleared)
        flushScreen();
    sendMouseReporting(false);
    rendererLeave(&terminal.renderer, &terminal.output, row, column, cleared);
    outputFlush(&terminal.output);
    restoreModes();
    terminal.taken = false;
}

// Off takes effect at the next hand-back, which comes before anyone else could want the
// mouse (a command, a stop, the end): the pointer is hidden for every redraw of the bar,
// and switching the terminal's reports off and on around each would cost bytes and could
// lose a click that came in between. The reports that come meanwhile are dropped.
void setMouseReporting(bool on)
{
    terminal.mouseWanted = on;
    if (!on || !terminal.taken || terminal.mouseReporting)
        return;
    sendMouseReporting(true);
    outputFlush(&terminal.output);
}

void giveBackAtEnd()
{
    int row, column;
    endPosition(&row, &column);
    giveBack(row, column);
}

void setKeyIdleWait(int ms)
{
    keyIdleMs = ms < 0 ? 0 : ms;
}

bool terminalByteWaiting()
{
    return waitReadable(terminal.fd, 0) > 0;
}

void setKeyWaitLimit(int64_t ms)
{
    // Held within what a wait in milliseconds can say (about 23 days).
    keyWaitEnd = ms < 0 ? 0 : nowNs() + (ms < 2000000000 ? ms : 2000000000) * 1000000;
}

bool readTerminalByte(int timeoutMs, uint8_t *byte)
{
    // A limited wait (the rest of a key's sequence) counts only the time spent waiting
    // on the terminal, and ends with a look at it: a stop, a repaint or a write blocked
    // on the way does not turn a key held up meanwhile into Esc and letters.
    int64_t left = (int64_t)timeoutMs * 1000000;
    for (;;) {
        handleSignals();
        flushScreen();
        if (consoleEarlyByte(byte))
            return true;
        // A word marked for a screen reader (rendererUnmark) is given back a blank at a
        // time, each step held long enough for the reader to look; a key that comes
        // meanwhile is read at once, and the next update gives back what is left.
        if (terminal.renderer.marksShown > 0) {
            int held = waitReadable(terminal.fd, markHoldMs);
            if (held == 0) {
                rendererUnmark(&terminal.renderer, &screenModel, &terminal.output);
                outputFlush(&terminal.output);
            }
            if (held <= 0)
                continue;
        }
        int ready;
        if (timeoutMs >= 0) {
            ready = waitReadableCounted(terminal.fd, &left);
            if (ready == 0)
                return false;
        } else {
            // A wait for a key can last as long as the user likes. The next key of someone
            // at work comes soon and finds everything in place; once none has come for the
            // idle time, what the next draw rebuilds (the flushed output buffer, the
            // shadow) and the free part of the data area go back to the system, and the
            // wait goes on without limit: one wakeup per pause, none while it lasts.
            int limit = keyWaitEnd != 0 ? msUntil(keyWaitEnd) : -1;
            if (limit == 0)
                return false;
            bool giveBack = limit < 0 || limit > keyIdleMs;
            ready = waitReadable(terminal.fd, giveBack ? keyIdleMs : limit);
            if (ready == 0 && giveBack) {
                memoryGiveBack(heapTop());
                ready = waitReadable(terminal.fd, keyWaitEnd != 0 ? msUntil(keyWaitEnd) : -1);
                rendererRebuildShadow(&terminal.renderer, &screenModel);
            }
        }
        if (ready <= 0)
            continue;   // a signal, or the idle limit (looked at above)
        ssize_t n = read(terminal.fd, byte, 1);
        if (n == 1)
            return true;
        if (n < 0 && (errno == EINTR || errno == EAGAIN))
            continue;
        terminalLost();   // end of input or an error: the terminal has gone
    }
}

void handleSignals()
{
    if (signals.terminate != 0)
        dieBy(signals.terminate);
    if (signals.suspend)
        suspend();
    if (signals.resume) {
        // Stopped by someone else's signal: whoever had the terminal meanwhile may have
        // changed its modes and contents.
        signals.resume = 0;
        if (terminal.taken) {
            applyOurModes();
            flushScreen();
        }
    }
    if (signals.resize) {
        signals.resize = 0;
        if (terminal.taken) {
            int rows, columns;
            querySize(&rows, &columns);
            rendererResize(&terminal.renderer, rows, columns);
            markAllDirty();
            flushScreen();
        }
    }
}

[[noreturn]] void dieBy(int signal)
{
    giveBackAtEnd();
    raiseAsDefault(signal);
    _exit(128 + signal);
}
