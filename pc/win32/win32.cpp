// The PC services on the Windows console.
//
// The screen lives in the screen model (pc/common/screenmodel); the rows that changed are
// written to the console with WriteConsoleOutputW when the program waits (for a key, for
// a command, for the pacer) or ends, so whatever the program has drawn is on the console
// before it waits for anything. The PC screen is the 80 x 25 cells at the top left of
// the console's screen buffer; the attribute byte is the console's own (the same colour
// order, bit 7 a bright background), each code page 437 byte goes out as the Unicode
// character of its glyph.
//
// The console is lent, not taken: it is opened as CONOUT$ and CONIN$ (the standard
// handles may be redirected) at the first video or keyboard call. Its input and output
// modes, cursor and colours are saved then, and handed back before a command runs and
// on every way out (the end, a fatal message, DOS's break, the console closing, a fault).
//
// Choices, and why:
// - No console (a detached process): there is nothing to draw on. The first video or
//   keyboard call writes "<program>: no console to draw on" to standard error and ends
//   with status 1.
// - Keys: from the key event's virtual key, scan code and modifiers (keys.h). Ctrl-C is
//   the key 0x2E03 for menu's keyboard read, also where the console sends it as a
//   control event rather than a key event; at notice's DOS read (function 08h) it is
//   DOS's break: "^C" and a new line at the cursor, the console given back, and the end
//   with the status of a program stopped by Ctrl-C (0xC000013A).
// - Standard output and error: when they are the console and the program has drawn,
//   what it writes to them is the PC's teletype output on the screen, at the cursor, in
//   the cells' attributes (the "-" figure, the fatal messages). Before the first draw
//   they are written to the console as they stand; redirected, they get the bytes, a
//   line feed as CR LF as the platform's text streams give it.
// - Commands: "%COMSPEC% /c line" by CreateProcessW, our environment and standard
//   handles, waited for. A line from a menu file read as UTF-8 (pc/common/hosttext.h) runs
//   with the file's own characters, any other line as code page 437. Paths are UTF-8 where
//   they are valid UTF-8 (the command line's words and the environment's values are given
//   to the program in UTF-8), else code page 437.
//   Ctrl-C while a command runs is the command's. A refused start gives a DOS error code.
// - Memory: the data area is a static 12 KB, as on the PC; the stack's position is the
//   top of it less the depth this process's stack has reached since the entry. The
//   largest free block is the free physical memory within the free address space.
// - Environment names are matched as Windows matches them, without regard to case (the
//   system itself names the interpreter "ComSpec").
#include <windows.h>

#include "../common/screenmodel.h"
#include "../pc.h"
#include "../common/charset.h"
#include "../common/hosttext.h"
#include "keys.h"

extern "C" [[noreturn]] void winStart(void);

namespace {

enum {
    defaultPace = 400,            // scattered cells a second: the title in about a second
    pacerSliceMs = 10,            // the pacer sleeps in steps of at least 10 ms
    pacerBacklogUs = 50000,       // and never catches up more than 50 ms at once
    dataAreaSize = 12288,         // the program's data area, as on the PC (768 paragraphs)
    longestValue = 32767,         // the longest environment value Windows keeps
    mostFiles = 8,
    mostWords = 64
};

const DWORD controlCExit = 0xC000013A;   // the status of a program that Ctrl-C stopped

const char *programName = "menu";

// ---------------------------------------------------------------- the data area

alignas(16) uint8_t dataArea[dataAreaSize];
uintptr_t stackBase;

// ---------------------------------------------------------------- the console

HANDLE consoleOut = INVALID_HANDLE_VALUE;
HANDLE consoleIn = INVALID_HANDLE_VALUE;
bool consoleOpened;            // CONOUT$ and CONIN$ were tried
bool taken;                    // the console is in this layer's modes
bool everTaken;                // the program has drawn: the screen is ours to show
DWORD savedInputMode, savedOutputMode;
CONSOLE_CURSOR_INFO savedCursor;
WORD savedAttributes;
bool borderSet;                // the program has set a border colour: the cells outside show it
bool cursorKnown;
uint8_t shownCursorRow, shownCursorColumn;

CHAR_INFO rowCells[screenRows * screenColumns];

// Ctrl-C and Ctrl-Break that came as control events, for the next read.
HANDLE controlEvent;
volatile LONG controlCPending;
volatile LONG controlBreakPending;
volatile LONG commandRunning;

// ---------------------------------------------------------------- text

// UTF-8 to UTF-16 where the bytes are valid UTF-8, else code page 437 byte for byte.
WCHAR wideText[longestValue + 1];
char narrowText[3 * longestValue + 1];

// Code page 437 to UTF-16: ASCII stays ASCII (a tab is a tab in a command), the bytes
// above it are the code page's characters.
int cp437ToWide(const char *text, int length, WCHAR *out, int capacity)
{
    int n = length < capacity - 1 ? length : capacity - 1;
    for (int i = 0; i < n; ++i) {
        uint8_t byte = (uint8_t)text[i];
        out[i] = byte < 0x80 ? byte : cp437CodePoint(byte);
    }
    out[n] = 0;
    return n;
}

int toWide(const char *text, int length, WCHAR *out, int capacity)
{
    if (length == 0) {
        out[0] = 0;
        return 0;
    }
    int n = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text, length, out, capacity - 1);
    if (n <= 0)
        return cp437ToWide(text, length, out, capacity);
    out[n] = 0;
    return n;
}

int textLengthOf(const char *text)
{
    int n = 0;
    while (text[n] != 0)
        ++n;
    return n;
}

const WCHAR *wideOf(const char *text)
{
    toWide(text, textLengthOf(text), wideText, longestValue + 1);
    return wideText;
}

void writeHandle(HANDLE handle, const void *bytes, DWORD length)
{
    const uint8_t *p = (const uint8_t *)bytes;
    while (length > 0) {
        DWORD written = 0;
        if (!WriteFile(handle, p, length, &written, 0) || written == 0)
            return;
        p += written;
        length -= written;
    }
}

void writeError(const char *text)
{
    writeHandle(GetStdHandle(STD_ERROR_HANDLE), text, (DWORD)textLengthOf(text));
}

bool isConsole(HANDLE handle)
{
    DWORD mode;
    return handle != INVALID_HANDLE_VALUE && handle != 0 && GetConsoleMode(handle, &mode);
}

// ---------------------------------------------------------------- pacing

struct Pacer {
    bool enabled;
    bool armed;
    int64_t intervalUs;
    int64_t clock;               // when the last paced cell is due, in microseconds
    int lastEnd;                 // the cell after the last write
} pacer;

int64_t frequency;

int64_t nowUs()
{
    LARGE_INTEGER counter;
    QueryPerformanceCounter(&counter);
    return counter.QuadPart / frequency * 1000000 + counter.QuadPart % frequency * 1000000 / frequency;
}

// ---------------------------------------------------------------- the screen

void openConsole()
{
    if (consoleOpened)
        return;
    consoleOpened = true;
    consoleOut = CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE,
                             FILE_SHARE_READ | FILE_SHARE_WRITE, 0, OPEN_EXISTING, 0, 0);
    consoleIn = CreateFileW(L"CONIN$", GENERIC_READ | GENERIC_WRITE,
                            FILE_SHARE_READ | FILE_SHARE_WRITE, 0, OPEN_EXISTING, 0, 0);
}

[[noreturn]] void noConsole()
{
    writeError(programName);
    writeError(": no console to draw on\r\n");
    ExitProcess(1);
}

void markAllDirty()
{
    screenModel.dirtyRows = (1u << screenRows) - 1;
    screenModel.borderDirty = 1;
    cursorKnown = false;
}

void applyOurModes()
{
    // Keys as events: no line editing, no echo, Ctrl-C a key, no mouse or window events.
    SetConsoleMode(consoleIn, ENABLE_EXTENDED_FLAGS | (savedInputMode & ENABLE_INSERT_MODE));
    // Our writes place every cell themselves: nothing wraps, nothing is interpreted.
    SetConsoleMode(consoleOut, ENABLE_PROCESSED_OUTPUT);
    CONSOLE_CURSOR_INFO cursor = savedCursor;
    cursor.bVisible = TRUE;
    if (cursor.dwSize == 0)
        cursor.dwSize = 25;
    SetConsoleCursorInfo(consoleOut, &cursor);
    // The screen is the buffer's top left: show it.
    CONSOLE_SCREEN_BUFFER_INFO info;
    if (GetConsoleScreenBufferInfo(consoleOut, &info) &&
        (info.srWindow.Top != 0 || info.srWindow.Left != 0)) {
        SMALL_RECT window = info.srWindow;
        window.Bottom = (SHORT)(window.Bottom - window.Top);
        window.Right = (SHORT)(window.Right - window.Left);
        window.Top = 0;
        window.Left = 0;
        SetConsoleWindowInfo(consoleOut, TRUE, &window);
    }
    markAllDirty();
    taken = true;
    everTaken = true;
}

void takeConsole()
{
    if (taken)
        return;
    openConsole();
    if (!isConsole(consoleOut) || !isConsole(consoleIn))
        noConsole();
    GetConsoleMode(consoleIn, &savedInputMode);
    GetConsoleMode(consoleOut, &savedOutputMode);
    if (!GetConsoleCursorInfo(consoleOut, &savedCursor)) {
        savedCursor.dwSize = 25;
        savedCursor.bVisible = TRUE;
    }
    CONSOLE_SCREEN_BUFFER_INFO info;
    savedAttributes = GetConsoleScreenBufferInfo(consoleOut, &info) ? info.wAttributes : 7;
    applyOurModes();
}

void giveBack()
{
    if (!taken)
        return;
    taken = false;
    SetConsoleMode(consoleIn, savedInputMode);
    SetConsoleMode(consoleOut, savedOutputMode);
    SetConsoleCursorInfo(consoleOut, &savedCursor);
    SetConsoleTextAttribute(consoleOut, savedAttributes);
}

// The cells of the console's window that lie outside the PC screen, in the border colour.
void paintBorder()
{
    CONSOLE_SCREEN_BUFFER_INFO info;
    if (!GetConsoleScreenBufferInfo(consoleOut, &info))
        return;
    int right = info.srWindow.Right;
    int bottom = info.srWindow.Bottom;
    if (right >= info.dwSize.X)
        right = info.dwSize.X - 1;
    if (bottom >= info.dwSize.Y)
        bottom = info.dwSize.Y - 1;
    WORD attribute = (WORD)(screenModel.border << 4);
    DWORD done;
    for (int row = 0; row <= bottom; ++row) {
        int first = row < screenRows ? screenColumns : 0;
        if (first > right)
            continue;
        COORD at = {(SHORT)first, (SHORT)row};
        DWORD count = (DWORD)(right - first + 1);
        FillConsoleOutputCharacterW(consoleOut, L' ', count, at, &done);
        FillConsoleOutputAttribute(consoleOut, attribute, count, at, &done);
    }
}

void flushScreen()
{
    if (!taken)
        return;
    uint32_t dirty = screenModel.dirtyRows;
    if (dirty != 0) {
        int first = 0;
        while (!(dirty & (1u << first)))
            ++first;
        int last = screenRows - 1;
        while (!(dirty & (1u << last)))
            --last;
        int i = 0;
        for (int row = first; row <= last; ++row)
            for (int column = 0; column < screenColumns; ++column, ++i) {
                const ScreenCell &cell = screenModel.cells[row][column];
                rowCells[i].Char.UnicodeChar = (WCHAR)cp437CodePoint(cell.character);
                rowCells[i].Attributes = cell.attribute;
            }
        COORD size = {screenColumns, (SHORT)(last - first + 1)};
        COORD origin = {0, 0};
        SMALL_RECT region = {0, (SHORT)first, screenColumns - 1, (SHORT)last};
        WriteConsoleOutputW(consoleOut, rowCells, size, origin, &region);
        screenModel.dirtyRows = 0;
    }
    if (screenModel.borderDirty) {
        screenModel.borderDirty = 0;
        if (borderSet)
            paintBorder();
    }
    uint8_t row = screenModel.cursorRow, column = screenModel.cursorColumn;
    if (row >= screenRows) {
        row = screenRows - 1;
        column = screenColumns - 1;
    }
    if (!cursorKnown || row != shownCursorRow || column != shownCursorColumn) {
        COORD at = {(SHORT)column, (SHORT)row};
        SetConsoleCursorPosition(consoleOut, at);
        shownCursorRow = row;
        shownCursorColumn = column;
        cursorKnown = true;
    }
}

// ---------------------------------------------------------------- the ends

void closeFiles();

[[noreturn]] void endWith(DWORD status)
{
    pacer.armed = false;
    flushScreen();
    giveBack();
    closeFiles();
    ExitProcess(status);
}

[[noreturn]] void breakProgram()
{
    // As DOS's break handling shows it, then the end an interrupted program has.
    takeConsole();
    for (const char *p = "^C\r\n"; *p != 0; ++p)
        modelTeletype((uint8_t)*p);
    endWith(controlCExit);
}

BOOL WINAPI onControl(DWORD type)
{
    switch (type) {
    case CTRL_C_EVENT:
    case CTRL_BREAK_EVENT:
        // The command's while one runs, as with the system's own start of a command.
        if (commandRunning)
            return TRUE;
        InterlockedExchange(type == CTRL_C_EVENT ? &controlCPending : &controlBreakPending, 1);
        SetEvent(controlEvent);
        return TRUE;
    default:
        // The console closes, the session ends: give the modes back, then the system's end.
        giveBack();
        return FALSE;
    }
}

LONG WINAPI onFault(EXCEPTION_POINTERS *)
{
    giveBack();
    return EXCEPTION_CONTINUE_SEARCH;
}

// ---------------------------------------------------------------- pacing

void pauseFor(int64_t us)
{
    // A control event cuts a step short; it stays pending for the next read.
    int64_t until = nowUs() + us;
    for (;;) {
        int64_t left = until - nowUs();
        if (left <= 0)
            return;
        WaitForSingleObject(controlEvent, (DWORD)((left + 999) / 1000));
    }
}

void pacerArm()
{
    if (!pacer.enabled)
        return;
    pacer.armed = true;
    pacer.clock = nowUs();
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
    int64_t now = nowUs();
    pacer.clock += pacer.intervalUs;
    if (pacer.clock < now - pacerBacklogUs)
        pacer.clock = now - pacerBacklogUs;
    if (pacer.clock - now >= pacerSliceMs * 1000) {
        flushScreen();
        pauseFor(pacer.clock - now);
    }
}

// ---------------------------------------------------------------- keys

uint16_t queuedKey;
uint16_t queuedRepeats;

// The next key of the console; a pending Ctrl-C event gives 0x2E03 (Ctrl-Break 0x0000
// is no key of the bar's: it is dropped), or DOS's break when dosRead is set.
uint16_t readConsoleKey(bool dosRead)
{
    takeConsole();
    pacer.armed = false;
    for (;;) {
        if (InterlockedExchange(&controlCPending, 0) != 0) {
            if (dosRead)
                breakProgram();
            return 0x2E03;
        }
        if (InterlockedExchange(&controlBreakPending, 0) != 0) {
            if (dosRead)
                breakProgram();
            continue;
        }
        if (queuedRepeats > 0) {
            --queuedRepeats;
            return queuedKey;
        }
        flushScreen();
        HANDLE waits[2] = {consoleIn, controlEvent};
        DWORD which = WaitForMultipleObjects(2, waits, FALSE, INFINITE);
        if (which == WAIT_OBJECT_0 + 1)
            continue;
        if (which != WAIT_OBJECT_0)
            endWith(1);
        INPUT_RECORD record;
        DWORD got = 0;
        if (!ReadConsoleInputW(consoleIn, &record, 1, &got))
            endWith(1);   // the console has gone
        if (got == 0 || record.EventType != KEY_EVENT || !record.Event.KeyEvent.bKeyDown)
            continue;
        const KEY_EVENT_RECORD &event = record.Event.KeyEvent;
        ConsoleKey key;
        key.virtualKey = event.wVirtualKeyCode;
        key.scanCode = event.wVirtualScanCode;
        key.character = event.uChar.UnicodeChar;
        key.controlState = event.dwControlKeyState;
        uint16_t code = winKeyCode(key);
        if (code == 0)
            continue;
        queuedKey = code;
        queuedRepeats = event.wRepeatCount > 0 ? event.wRepeatCount : 1;
    }
}

bool pendingScan;
uint8_t pendingScanCode;

// ---------------------------------------------------------------- files

HANDLE files[mostFiles];

void closeFiles()
{
    for (HANDLE &file : files)
        if (file != 0) {
            CloseHandle(file);
            file = 0;
        }
}

// ---------------------------------------------------------------- commands

WCHAR commandLine[longestValue + 1];
char tailText[130];
WCHAR interpreterPath[MAX_PATH * 4];

int16_t dosErrorOf(DWORD error)
{
    switch (error) {
    case ERROR_FILE_NOT_FOUND: return 2;
    case ERROR_PATH_NOT_FOUND: case ERROR_INVALID_NAME: case ERROR_DIRECTORY:
    case ERROR_BAD_PATHNAME: case ERROR_FILENAME_EXCED_RANGE: return 3;
    case ERROR_TOO_MANY_OPEN_FILES: return 4;
    case ERROR_NOT_ENOUGH_MEMORY: case ERROR_OUTOFMEMORY: return 8;
    case ERROR_BAD_ENVIRONMENT: return 10;
    case ERROR_BAD_FORMAT: case ERROR_BAD_EXE_FORMAT: return 11;
    default: return 5;
    }
}

// ---------------------------------------------------------------- the program's words

char wordBytes[3 * 32768];
char *argumentVector[mostWords + 1];

// The words of the command line by the rules the C runtime splits it with: blanks
// separate, quotes group, 2n backslashes before a quote give n and the quote acts,
// 2n + 1 give n and a literal quote.
int splitCommandLine(const WCHAR *line)
{
    static WCHAR word[32768];
    int argc = 0;
    char *out = wordBytes;
    char *end = wordBytes + sizeof wordBytes;
    const WCHAR *p = line;
    for (;;) {
        while (*p == L' ' || *p == L'\t')
            ++p;
        if (*p == 0 || argc == mostWords)
            break;
        int length = 0;
        bool quoted = false;
        // The program's name has simpler rules: up to the closing quote or a blank.
        if (argc == 0) {
            if (*p == L'"') {
                ++p;
                while (*p != 0 && *p != L'"')
                    word[length++] = *p++;
                if (*p == L'"')
                    ++p;
            } else {
                while (*p != 0 && *p != L' ' && *p != L'\t')
                    word[length++] = *p++;
            }
        } else {
            while (*p != 0 && (quoted || (*p != L' ' && *p != L'\t'))) {
                int slashes = 0;
                while (*p == L'\\') {
                    ++slashes;
                    ++p;
                }
                if (*p == L'"') {
                    for (int i = 0; i < slashes / 2; ++i)
                        word[length++] = L'\\';
                    if (slashes % 2 == 1) {
                        word[length++] = L'"';
                        ++p;
                    } else if (quoted && p[1] == L'"') {
                        word[length++] = L'"';
                        p += 2;
                    } else {
                        quoted = !quoted;
                        ++p;
                    }
                } else {
                    for (int i = 0; i < slashes; ++i)
                        word[length++] = L'\\';
                    if (*p != 0 && (quoted || (*p != L' ' && *p != L'\t')))
                        word[length++] = *p++;
                }
                if (length > 32000)
                    break;
            }
        }
        int room = (int)(end - out) - 1;
        int n = length == 0 ? 0 : WideCharToMultiByte(CP_UTF8, 0, word, length, out, room, 0, 0);
        out[n] = 0;
        argumentVector[argc++] = out;
        out += n + 1;
        if (end - out < 4)
            break;
    }
    argumentVector[argc] = 0;
    return argc;
}

} // namespace

// ---------------------------------------------------------------- video

void videoSetCursor(uint8_t row, uint8_t column)
{
    takeConsole();
    modelSetCursor(row, column);
}

void videoReadCursor(uint8_t *row, uint8_t *column)
{
    takeConsole();
    *row = screenModel.cursorRow;
    *column = screenModel.cursorColumn;
}

void videoScrollUp(uint8_t lines, uint8_t attribute, uint8_t top, uint8_t left,
                   uint8_t bottom, uint8_t right)
{
    takeConsole();
    modelScrollUp(lines, attribute, top, left, bottom, right);
    if (lines == 0 && top == 0 && left == 0 && bottom >= screenRows - 1 &&
        right >= screenColumns - 1)
        pacerArm();
}

void videoWriteCharAttr(uint8_t character, uint8_t attribute, uint16_t count)
{
    takeConsole();
    int cell = screenModel.cursorRow * screenColumns + screenModel.cursorColumn;
    modelWriteCharAttr(character, attribute, count);
    pacerAfterWrite(cell, count);
}

void videoSetBorder(uint8_t color)
{
    takeConsole();
    modelSetBorder(color);
    if (!borderSet) {
        borderSet = true;
        screenModel.borderDirty = 1;
    }
}

// ---------------------------------------------------------------- keyboard

uint16_t keyboardRead(void)
{
    return readConsoleKey(false);
}

uint8_t dosReadCharNoEcho(void)
{
    if (pendingScan) {
        pendingScan = false;
        return pendingScanCode;
    }
    HANDLE input = GetStdHandle(STD_INPUT_HANDLE);
    if (isConsole(input) || input == 0 || input == INVALID_HANDLE_VALUE) {
        uint16_t key = readConsoleKey(true);
        uint8_t ascii = (uint8_t)key;
        if (ascii == 0x03)
            breakProgram();
        if (ascii == 0) {
            pendingScan = true;
            pendingScanCode = (uint8_t)(key >> 8);
        }
        return ascii;
    }
    // Standard input from a file or a pipe: its bytes one at a time, so that the rest
    // stays for the next reader. At its end DOS gives Ctrl-Z.
    flushScreen();
    pacer.armed = false;
    uint8_t byte = 0;
    DWORD got = 0;
    if (!ReadFile(input, &byte, 1, &got, 0) || got == 0)
        return 0x1A;
    if (controlCPending)
        breakProgram();
    return byte;
}

// ---------------------------------------------------------------- DOS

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

// The room a command could have, in paragraphs (at most 0xFFFF, the most the PC's
// answer can hold).
uint16_t dosLargestFreeBlock(void)
{
    uint64_t bytes = 0xFFFFull * 16;
    MEMORYSTATUSEX status;
    status.dwLength = sizeof status;
    if (GlobalMemoryStatusEx(&status)) {
        uint64_t free = status.ullAvailPhys < status.ullAvailVirtual ? status.ullAvailPhys
                                                                       : status.ullAvailVirtual;
        if (free < bytes)
            bytes = free;
    }
    return (uint16_t)(bytes / 16);
}

char dosSwitchChar(void) { return '/'; }

int16_t dosExec(const char *path, const uint8_t *commandTail)
{
    // "path" and the tail (switch, "C ", the line), exactly as the tail holds them.
    int at = 0;
    commandLine[at++] = L'"';
    int pathLength = toWide(path, textLengthOf(path), interpreterPath,
                            (int)(sizeof interpreterPath / sizeof interpreterPath[0]));
    for (int i = 0; i < pathLength; ++i)
        commandLine[at++] = interpreterPath[i];
    commandLine[at++] = L'"';
    commandLine[at++] = L' ';
    int count = commandTail[0] > 126 ? 126 : commandTail[0];
    int length = 0;
    while (length < count && commandTail[1 + length] != 0x0D) {
        tailText[length] = (char)commandTail[1 + length];
        ++length;
    }
    tailText[length] = 0;
    if (length >= 3 && tailText[0] == dosSwitchChar() && (tailText[1] | 0x20) == 'c' &&
        tailText[2] == ' ') {
        // A line from a menu file read as UTF-8 runs with the file's own characters; any
        // other line is code page 437, as on DOS.
        for (int i = 0; i < 3; ++i)
            commandLine[at++] = (WCHAR)tailText[i];
        const char *line = tailText + 3;
        const char *original = hostTextOriginal(line);
        int n = textLengthOf(original);
        if (original != line)
            at += toWide(original, n, commandLine + at, longestValue + 1 - at);
        else
            at += cp437ToWide(line, n, commandLine + at, longestValue + 1 - at);
    } else {
        at += cp437ToWide(tailText, length, commandLine + at, longestValue + 1 - at);
    }
    commandLine[at] = 0;

    // The command gets the console as the shell would give it: modes, cursor and colours
    // as found, the cursor where the PC's is (its output starts there).
    pacer.armed = false;
    flushScreen();
    giveBack();
    InterlockedExchange(&commandRunning, 1);
    InterlockedExchange(&controlCPending, 0);
    InterlockedExchange(&controlBreakPending, 0);

    STARTUPINFOW startup;
    for (size_t i = 0; i < sizeof startup; ++i)
        ((uint8_t *)&startup)[i] = 0;
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process;
    int16_t result = 0;
    if (CreateProcessW(interpreterPath, commandLine, 0, 0, TRUE, 0, 0, 0, &startup, &process)) {
        CloseHandle(process.hThread);
        WaitForSingleObject(process.hProcess, INFINITE);
        CloseHandle(process.hProcess);
    } else {
        result = dosErrorOf(GetLastError());
    }

    InterlockedExchange(&commandRunning, 0);
    InterlockedExchange(&controlCPending, 0);
    InterlockedExchange(&controlBreakPending, 0);
    // The command used the console: the next draw takes it back and repaints it all.
    markAllDirty();
    return result;
}

const char *sysDefaultInterpreter(void) { return 0; }

int32_t sysGetEnv(const char *name, char *buffer, uint32_t size)
{
    static WCHAR wideName[256];
    int nameLength = toWide(name, textLengthOf(name), wideName, 256);
    if (nameLength == 0)
        return -1;
    SetLastError(0);
    DWORD length = GetEnvironmentVariableW(wideName, wideText, longestValue + 1);
    if (length == 0 && GetLastError() == ERROR_ENVVAR_NOT_FOUND)
        return -1;
    if (length > longestValue)
        return -1;
    int bytes = length == 0 ? 0
                            : WideCharToMultiByte(CP_UTF8, 0, wideText, (int)length, narrowText,
                                                  (int)sizeof narrowText, 0, 0);
    if (size > 0) {
        uint32_t n = (uint32_t)bytes < size - 1 ? (uint32_t)bytes : size - 1;
        for (uint32_t i = 0; i < n; ++i)
            buffer[i] = narrowText[i];
        buffer[n] = 0;
    }
    return bytes;
}

char sysPathListSeparator(void) { return ';'; }
char sysDirectorySeparator(void) { return '\\'; }

int16_t fileOpenRead(const char *path)
{
    int slot = 0;
    while (slot < mostFiles && files[slot] != 0)
        ++slot;
    if (slot == mostFiles)
        return -1;
    // A directory does not open without backup semantics: DOS opens none either.
    HANDLE file = CreateFileW(wideOf(path), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, 0,
                              OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, 0);
    if (file == INVALID_HANDLE_VALUE)
        return -1;
    files[slot] = file;
    return (int16_t)slot;
}

int32_t fileReadRaw(int16_t handle, void *buffer, uint16_t size)
{
    if (handle < 0 || handle >= mostFiles || files[handle] == 0)
        return -1;
    DWORD got = 0;
    if (!ReadFile(files[handle], buffer, size, &got, 0)) {
        // The write end of a pipe closed: the end of the file.
        return GetLastError() == ERROR_BROKEN_PIPE ? 0 : -1;
    }
    return (int32_t)got;
}

void fileClose(int16_t handle)
{
    if (handle >= 0 && handle < mostFiles && files[handle] != 0) {
        CloseHandle(files[handle]);
        files[handle] = 0;
    }
}

void sysWrite(int16_t stream, const char *text, uint16_t length)
{
    HANDLE handle = GetStdHandle(stream == 2 ? STD_ERROR_HANDLE : STD_OUTPUT_HANDLE);
    if (handle == 0 || handle == INVALID_HANDLE_VALUE || length == 0)
        return;
    if (isConsole(handle)) {
        if (everTaken) {
            // DOS's teletype output on the screen: at the cursor, in the cells'
            // attributes, a line feed as CR LF.
            takeConsole();
            const uint8_t *bytes = (const uint8_t *)text;
            bool asUtf8 = utf8IsValid(bytes, length);
            for (size_t i = 0, taken = 1; i < length; i += taken) {
                uint8_t c = cp437CellAt(bytes + i, length - i, asUtf8, &taken);
                if (c == '\n')
                    modelTeletype('\r');
                modelTeletype(c);
            }
            return;
        }
        // Before the first draw: onto the console as it stands, one cell a character of
        // a text in UTF-8, else each byte its glyph.
        const uint8_t *bytes = (const uint8_t *)text;
        bool asUtf8 = utf8IsValid(bytes, length);
        WCHAR glyphs[64];
        size_t i = 0;
        while (i < length) {
            int n = 0;
            while (i < length && n < 62) {
                size_t taken = 1;
                uint8_t c = cp437CellAt(bytes + i, length - i, asUtf8, &taken);
                i += taken;
                if (c == '\n')
                    glyphs[n++] = L'\r';
                glyphs[n++] = c == '\n' || c == '\r' ? (WCHAR)c : (WCHAR)cp437CodePoint(c);
            }
            DWORD written;
            WriteConsoleW(handle, glyphs, (DWORD)n, &written, 0);
        }
        return;
    }
    uint16_t start = 0;
    for (uint16_t i = 0; i < length; ++i)
        if (text[i] == '\n') {
            writeHandle(handle, text + start, (DWORD)(i - start));
            writeHandle(handle, "\r\n", 2);
            start = (uint16_t)(i + 1);
        }
    writeHandle(handle, text + start, (DWORD)(length - start));
}

void sysExit(uint8_t status)
{
    endWith(status);
}

uintptr_t sysHeapBase(void)
{
    return (uintptr_t)dataArea;
}

// The stack of the PC program stands at the top of its data area and grows down by as
// much as this process's stack has grown since the entry.
uintptr_t sysStackPosition(void)
{
    uintptr_t here = (uintptr_t)__builtin_frame_address(0);
    uintptr_t depth = stackBase > here ? stackBase - here : 0;
    if (depth > dataAreaSize)
        depth = dataAreaSize;
    return (uintptr_t)dataArea + dataAreaSize - depth;
}

// ---------------------------------------------------------------- start

// The program's name for its messages: the last part of argv[0], without ".exe", in
// lower case, as the other platforms name it.
static const char *baseName(const char *path)
{
    static char name[32];
    const char *start = path;
    for (const char *p = path; *p != 0; ++p)
        if (*p == '\\' || *p == '/' || *p == ':')
            start = p + 1;
    int n = 0;
    while (start[n] != 0 && start[n] != '.' && n < (int)sizeof name - 1) {
        char c = start[n];
        name[n++] = c >= 'A' && c <= 'Z' ? (char)(c - 'A' + 'a') : c;
    }
    name[n] = 0;
    return n > 0 ? name : "menu";
}

static int configuredPace()
{
    static char value[16];
    int32_t length = sysGetEnv("MENU_PACE", value, sizeof value);
    if (length <= 0 || length >= (int32_t)sizeof value)
        return defaultPace;
    if (textLengthOf(value) == 3 && (value[0] | 0x20) == 'o' && (value[1] | 0x20) == 'f' &&
        (value[2] | 0x20) == 'f')
        return 0;
    if (value[0] == 'n' && value[1] == 'o' && value[2] == 0)
        return 0;
    long number = 0;
    for (const char *p = value; *p != 0; ++p) {
        if (*p < '0' || *p > '9')
            return defaultPace;
        number = number * 10 + (*p - '0');
    }
    return number > 1000000 ? 1000000 : (int)number;
}

extern "C" void winStart(void)
{
    stackBase = (uintptr_t)__builtin_frame_address(0);
    LARGE_INTEGER counterFrequency;
    QueryPerformanceFrequency(&counterFrequency);
    frequency = counterFrequency.QuadPart > 0 ? counterFrequency.QuadPart : 1;
    controlEvent = CreateEventW(0, FALSE, FALSE, 0);
    SetConsoleCtrlHandler(onControl, TRUE);
    SetUnhandledExceptionFilter(onFault);

    int pace = configuredPace();
    pacer.enabled = pace > 0;
    pacer.intervalUs = pace > 0 ? 1000000 / pace : 0;

    int argc = splitCommandLine(GetCommandLineW());
    if (argc > 0)
        programName = baseName(argumentVector[0]);
    modelReset();
    screenModel.dirtyRows = 0;
    screenModel.borderDirty = 0;
    int16_t status = programMain((int16_t)argc, argumentVector);
    sysExit((uint8_t)status);
}
