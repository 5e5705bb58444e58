// The PC services (pc/pc.h) on a POSIX terminal: each is a few lines over the modules of
// this folder (the terminal's tty-device and tty-keyboard, signals, commands, files,
// streams, memory), which say what they do and why. The video services, the mouse
// driver's and the two calls of an extended key are the host layers' own
// (pc/host/hostservices.h, with the pacer), over this layer's hooks.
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
#include "memory.h"
#include "services.h"
#include "signals.h"
#include "streams.h"
#include "trust.h"
#include "tty-device.h"
#include "tty-input.h"
#include "tty-keyboard.h"
#include "tty-write.h"

namespace {

int64_t idleLogoutMs = -1;   // TMOUT in milliseconds, -1 none
// Whether the program's last look was the bar's (keyboardPeek) or notice's (DOS's input
// status): the idle logout is the bar's alone.
bool barLooks;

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

bool keyboardPeek(uint16_t *key)
{
    barLooks = true;
    return peekTerminalKey(key);
}

bool dosInputReady(void)
{
    barLooks = false;
    handleSignals();
    if (owesScan() || !streams.isScreen[0])
        return true;   // a redirected input is read as before, waiting if it must
    return peekTerminalKey(0);
}

// Until the next key or mouse report: the program has looked at what came before.
// At the bar the wait is keyboardRead's, idle logout included: each key or report
// starts it again, as each key does there.
void sysIdle(void)
{
    if (terminalKeyHeld())
        return;
    if (barLooks)
        setKeyWaitLimit(idleLogoutMs);
    takeTerminalInput(true);
    setKeyWaitLimit(-1);
}

// ---------------------------------------------------------------- mouse (hostservices.h)

// A terminal that knows no mouse reporting ignores the request (and GNU screen, which
// holds a lone Esc back while it reports, is not asked).
bool hostMouseAvailable()
{
    handleSignals();
    return terminal.fd >= 0 && !terminal.mouseUnfit;
}

void hostMouseReports(bool on)
{
    setMouseReporting(on);
}

// ---------------------------------------------------------------- DOS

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
