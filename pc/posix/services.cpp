// The PC services (pc/pc.h) on a POSIX terminal: each is a few lines over the modules of
// this folder (terminal, input, signals, commands, files, streams, memory), which say
// what they do and why. The video services and the two calls of an extended key are the
// host layers' own (pc/host/hostservices.h, with the pacer), over this layer's hooks.
//
// - Every service acts on the signals that came since the last one (handleSignals), so
//   a resize repaints and a SIGTERM ends the program between two calls at the latest.
// - Ctrl-C at notice's key read (DOS function 08h) is DOS's break: "^C" and a new line
//   at the cursor, the terminal given back, and the end by SIGINT, which is what a
//   shell expects of an interrupted program (status 130 in its terms).
#include <signal.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>
#include <sys/stat.h>
#include <unistd.h>

#include "../host/hostservices.h"
#include "../host/screenmodel.h"
#include "../pc.h"
#include "commands.h"
#include "files.h"
#include "tty-input.h"
#include "memory.h"
#include "services.h"
#include "signals.h"
#include "streams.h"
#include "tty-device.h"
#include "trust.h"
#include "tty-write.h"

namespace {

const uint16_t escapeKey = 0x011B;
int64_t idleLogoutMs = -1;   // TMOUT in milliseconds, -1 none

// A key that a look ahead (keyboardPeek, dosInputReady) has taken from the terminal and
// that the next read gives.
bool keyHeld;
uint16_t heldKey;

// A report as the driver counts it: the wheel's turns, the buttons' presses; moves alone
// (motion reporting is not asked for) only set the position. Reports that come while
// the pointer is hidden were sent before the terminal heard that it was, and are
// nobody's.
void countMouseReport(const MouseReport &report)
{
    if (!hostMousePointerShown())
        return;
    hostMouseAt(report.row, report.column);
    uint16_t code = report.code;
    if (code & 128)
        return;   // buttons 8 to 11
    if (code & 64) {
        if (report.press && (code & 3) < 2)
            hostMouseWheel((code & 3) == 0 ? -1 : 1);
        return;
    }
    if (code & 32)
        return;
    static const int driverButton[] = {0, 2, 1};   // the terminal's left, middle, right
    if ((code & 3) == 3) {
        // The older form's release says not which button.
        for (int b = 0; b < 3; ++b)
            hostMouseButton(b, false);
        return;
    }
    hostMouseButton(driverButton[code & 3], report.press);
}

// One thing from the terminal: a key (held for the next read) or a mouse report
// (counted). Without wait only the bytes already there are looked at, and false says
// that they made nothing yet; a lone Esc is told from a sequence by the wait of sysIdle.
bool takeTerminalInput(bool wait)
{
    takeTerminal();
    hostVideoStopPacing();
    for (;;) {
        InputStep step = inputNext();
        if (step.want == inputKey) {
            keyHeld = true;
            heldKey = step.key;
            return true;
        }
        if (step.want == inputMouse) {
            countMouseReport(step.mouse);
            return true;
        }
        if (step.want != inputRead)
            continue;
        uint8_t byte;
        if (!wait) {
            handleSignals();
            if (!terminalByteWaiting() || !readTerminalByte(-1, &byte))
                return false;
            inputGive(byte);
        } else if (readTerminalByte(step.waitMs, &byte)) {
            inputGive(byte);
        } else if (step.waitMs < 0) {
            // The wait's limit (setKeyWaitLimit) is over: the idle logout, as Esc.
            keyHeld = true;
            heldKey = escapeKey;
            return true;
        } else {
            inputWaitIsOver();
        }
    }
}

uint16_t readTerminalKey()
{
    while (!keyHeld)
        takeTerminalInput(true);
    keyHeld = false;
    return heldKey;
}

// A mouse report ends the look as a key does, so that the program sees the two in the
// order they came.
bool peekTerminalKey()
{
    if (!keyHeld)
        takeTerminalInput(false);
    return keyHeld;
}

[[noreturn]] void breakProgram()
{
    // As DOS's break handling shows it, then the end an interrupted program has.
    const char *echo = "^C\r\n";
    for (const char *p = echo; *p != 0; ++p)
        modelTeletype((uint8_t)*p);
    dieBy(SIGINT);
}

} // namespace

void setIdleLogout(int seconds)
{
    idleLogoutMs = seconds > 0 ? (int64_t)seconds * 1000 : -1;
}

void setUpServices(int pace, int escapeWaitMs)
{
    hostVideoInit(pace);
    inputInit(terminal.utf8, escapeWaitMs);
    inputSetProfile(&terminal.profile);
}

// ---------------------------------------------------------------- video (hostservices.h)

void hostVideoEnter()
{
    takeTerminal();
    handleSignals();
}

void hostVideoBorderSet()
{
    rendererBorderSet(&terminal.renderer);
}

// Acting on signals (a resize repaints) meanwhile.
void pauseFor(int64_t ns)
{
    int64_t until = nowNs() + ns;
    for (;;) {
        handleSignals();
        int wait = msUntil(until);
        if (wait == 0)
            return;
        waitForSignal(wait);
    }
}

// ---------------------------------------------------------------- keyboard

// TMOUT, as the login shells have it: after that long without a key at the bar (menu's
// one read of keyboardRead) the program leaves as with Esc.
uint16_t keyboardRead(void)
{
    setKeyWaitLimit(idleLogoutMs);
    uint16_t key = readTerminalKey();
    setKeyWaitLimit(-1);
    return key;
}

// Whether the program's last look was the bar's (keyboardPeek) or notice's (DOS's input
// status): the idle logout is the bar's alone.
bool barLooks;

bool keyboardPeek(uint16_t *key)
{
    barLooks = true;
    if (!peekTerminalKey())
        return false;
    *key = heldKey;
    return true;
}

bool dosInputReady(void)
{
    barLooks = false;
    handleSignals();
    if (owesScan() || !streams.isScreen[0])
        return true;   // a redirected input is read as before, waiting if it must
    return peekTerminalKey();
}

// Until the next key or mouse report: the program has looked at what came before.
// At the bar the wait is keyboardRead's, idle logout included: each key or report
// starts it again, as each key does there.
void sysIdle(void)
{
    if (keyHeld)
        return;
    if (barLooks)
        setKeyWaitLimit(idleLogoutMs);
    takeTerminalInput(true);
    setKeyWaitLimit(-1);
}

// ---------------------------------------------------------------- mouse

uint16_t mouseReset(void)
{
    handleSignals();
    setMouseReporting(false);
    hostMouseReset();
    // A terminal that knows no mouse reporting ignores the request, and then nothing
    // comes: the programs wait for keys as before.
    return terminal.fd >= 0 && !terminal.mouseUnfit ? 3 : 0;
}

void mouseShowPointer(void)
{
    if (hostMouseShow())
        setMouseReporting(true);
}

void mouseHidePointer(void)
{
    if (hostMouseHide())
        setMouseReporting(false);
}

uint16_t mouseReadState(uint16_t *x, uint16_t *y)
{
    return hostMouseState(x, y);
}

uint16_t mousePressInfo(uint16_t button, uint16_t *x, uint16_t *y)
{
    return hostMousePresses(button, x, y);
}

bool mouseWheelPresent(void)
{
    return true;
}

uint8_t dosReadCharNoEcho(void)
{
    uint8_t scan;
    if (takeOwedScan(&scan))
        return scan;
    handleSignals();
    if (!streams.isScreen[0]) {
        // Ctrl-C on the terminal still breaks: its interrupt character is on meanwhile.
        hostVideoStopPacing();
        return streamReadByte();
    }
    uint8_t ascii = dosCharOfKey(readTerminalKey());
    if (ascii == 0x03)
        breakProgram();
    return ascii;
}

// ---------------------------------------------------------------- DOS

void dosGetTime(uint16_t *cx, uint16_t *dx)
{
    struct timespec now;
    readRealTime(&now);
    // The hour of the system clock in UTC: the time seeds the title's reveal order and
    // nothing shows it, and the C library's local time would keep the zone file mapped
    // in every session.
    int64_t second = (int64_t)now.tv_sec % 86400;
    if (second < 0)
        second += 86400;
    int hundredths = (int)(now.tv_nsec / 10000000);
    *cx = (uint16_t)(((second / 3600) << 8) | (second / 60 % 60));
    *dx = (uint16_t)(((second % 60) << 8) | hundredths);
}

// A candidate that another user could have written is not there for the search.
bool dosPathExists(const char *path)
{
    handleSignals();
    return trustCandidateExists(path, programName);
}

uint16_t dosLargestFreeBlock(void)
{
    return largestFreeParagraphs();
}

char dosSwitchChar(void) { return '-'; }

int16_t dosExec(const char *path, const uint8_t *commandTail)
{
    handleSignals();
    hostVideoStopPacing();
    return runCommand(path, commandTail);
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

// ---------------------------------------------------------------- files

int16_t fileOpenRead(const char *path)
{
    handleSignals();
    return (int16_t)openForReading(path);
}

int32_t fileReadRaw(int16_t handle, void *buffer, uint16_t size)
{
    return readSome(handle, buffer, size);
}

void fileClose(int16_t handle)
{
    if (handle >= 0)
        close(handle);
}

// ---------------------------------------------------------------- standard streams, the end

void sysWrite(int16_t stream, const char *text, uint16_t length)
{
    handleSignals();
    streamWrite(stream, text, length);
}

void sysExit(uint8_t status)
{
    hostVideoStopPacing();
    giveBackAtEnd();
    streamsAtEnd();
    _exit(status);
}

// ---------------------------------------------------------------- the data area

uintptr_t sysHeapBase(void)
{
    return dataAreaBase();
}

uintptr_t sysStackPosition(void)
{
    return dataAreaStackPosition((uintptr_t)__builtin_frame_address(0));
}
