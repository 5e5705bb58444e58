// The PC services (pc/pc.h) on the Windows console: each is a few lines over the modules
// of this folder (console, screen, input, commands, files, streams, memory, text), which
// say what they do and why. The video services, the mouse driver's and the two calls of
// an extended key are the host layers' own (pc/host/hostservices.h, with the pacer),
// over this layer's hooks.
//
// - Ctrl-C at notice's DOS read (function 08h) is DOS's break: "^C" and a new line at
//   the cursor, the console given back, and the end with the status of a program
//   stopped by Ctrl-C (0xC000013A). At menu's keyboard read it is the key 0x2E03;
//   Ctrl-Break (0x0000) is no key of the bar's there and is dropped.
// - Every way out flushes the screen, gives the console back and closes the files.
#include "../host/hostservices.h"
#include "../host/pckeys.h"
#include "../host/screenmodel.h"
#include "../pc.h"
#include "commands.h"
#include "console.h"
#include "files.h"
#include "input.h"
#include "memory.h"
#include "consoleview.h"
#include "streams.h"
#include "text.h"

namespace {

const DWORD controlCExit = 0xC000013A;   // the status of a program that Ctrl-C stopped

[[noreturn]] void endWith(DWORD status)
{
    hostVideoStopPacing();
    flushScreen();
    giveBack();
    closeFiles();
    ExitProcess(status);
}

[[noreturn]] void breakProgram()
{
    // As DOS's break handling shows it, then the end an interrupted program has.
    takeScreen();
    for (const char *p = "^C\r\n"; *p != 0; ++p)
        modelTeletype((uint8_t)*p);
    endWith(controlCExit);
}

// A key that a look ahead (keyboardPeek, dosInputReady) has taken from the console and
// that the next read gives.
bool keyHeld;
uint16_t heldKey;

// One thing from the console: a key (held for the next read) or a counted mouse event;
// false when nothing came and there is no wait. At the DOS read (dosRead) a control
// event is DOS's break.
bool takeConsoleInput(bool dosRead, bool wait)
{
    takeScreen();
    hostVideoStopPacing();
    for (;;) {
        uint16_t key = 0;
        switch (readConsole(&key, wait)) {
        case readKey:
            keyHeld = true;
            heldKey = key;
            return true;
        case readControlC:
            if (dosRead)
                breakProgram();
            keyHeld = true;
            heldKey = pcCodeCtrlC;
            return true;
        case readControlBreak:
            if (dosRead)
                breakProgram();
            break;
        case readMouse: return true;
        case readNothing: return false;
        case readConsoleGone: endWith(1);
        }
    }
}

uint16_t readConsoleKey(bool dosRead)
{
    while (!keyHeld)
        takeConsoleInput(dosRead, true);
    keyHeld = false;
    return heldKey;
}

// A mouse event ends the look as a key does, so that the program sees the two in the
// order they came.
bool peekConsoleKey(bool dosRead)
{
    if (!keyHeld)
        takeConsoleInput(dosRead, false);
    return keyHeld;
}

} // namespace

// ---------------------------------------------------------------- video (hostservices.h)

void hostVideoEnter()
{
    takeScreen();
}

void hostVideoBorderSet()
{
    screenBorderSet();
}

// ---------------------------------------------------------------- keyboard

uint16_t keyboardRead(void)
{
    return readConsoleKey(false);
}

bool keyboardPeek(uint16_t *key)
{
    if (!peekConsoleKey(false))
        return false;
    *key = heldKey;
    return true;
}

bool dosInputReady(void)
{
    if (owesScan() || !inputIsConsole())
        return true;   // a redirected input is read as before, waiting if it must
    return peekConsoleKey(true);
}

// Until the next key or mouse event: the program has looked at what came before.
void sysIdle(void)
{
    if (!keyHeld)
        takeConsoleInput(false, true);
}

// ---------------------------------------------------------------- mouse (hostservices.h)

bool hostMouseAvailable()
{
    return true;
}

void hostMouseReports(bool on)
{
    setConsoleMouse(on);
}

// ---------------------------------------------------------------- DOS

uint8_t dosReadCharNoEcho(void)
{
    uint8_t scan;
    if (takeOwedScan(&scan))
        return scan;
    if (!inputIsConsole()) {
        flushScreen();
        hostVideoStopPacing();
        uint8_t byte = 0;
        if (!streamReadByte(&byte))
            return 0x1A;
        if (controlCCame())
            breakProgram();
        return byte;
    }
    uint8_t ascii = dosCharOfKey(readConsoleKey(true));
    if (ascii == 0x03)
        breakProgram();
    return ascii;
}

void dosGetTime(uint16_t *cx, uint16_t *dx)
{
    SYSTEMTIME now;
    GetLocalTime(&now);
    *cx = (uint16_t)(now.wHour << 8 | now.wMinute);
    *dx = (uint16_t)((now.wSecond > 59 ? 59 : now.wSecond) << 8 | now.wMilliseconds / 10);
}

bool dosPathExists(const char *path)
{
    return GetFileAttributesW(wideOf(path)) != INVALID_FILE_ATTRIBUTES;
}

uint16_t dosLargestFreeBlock(void)
{
    return largestFreeParagraphs();
}

char dosSwitchChar(void) { return '/'; }

int16_t dosExec(const char *path, const uint8_t *commandTail)
{
    hostVideoStopPacing();
    return runCommand(path, commandTail);
}

const char *sysDefaultInterpreter(void) { return 0; }

int32_t sysGetEnv(const char *name, char *buffer, uint32_t size)
{
    return environmentValue(name, buffer, size);
}

char sysPathListSeparator(void) { return ';'; }
char sysDirectorySeparator(void) { return '\\'; }

// ---------------------------------------------------------------- files

int16_t fileOpenRead(const char *path)
{
    return openForReading(path);
}

int32_t fileReadRaw(int16_t handle, void *buffer, uint16_t size)
{
    return readSome(handle, buffer, size);
}

void fileClose(int16_t handle)
{
    closeFile(handle);
}

// ---------------------------------------------------------------- standard streams, the end

void sysWrite(int16_t stream, const char *text, uint16_t length)
{
    streamWrite(stream, text, length);
}

void sysExit(uint8_t status)
{
    endWith(status);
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
