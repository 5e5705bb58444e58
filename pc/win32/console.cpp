// The console's modes, and lending it (console.h).
//
// - Keys come as events: no line editing, no echo, Ctrl-C a key record where the console
//   gives one, no window events; mouse events only while the program shows the pointer,
//   with the console's quick edit off (it is off whenever the program has the console,
//   so that a click never freezes the output) and the modes found given back.
// - The output does no wrapping or interpreting of its own: every write places its cells.
// - The PC screen is the buffer's top left, so the window is moved there when taken.
#include "console.h"

#include "../../lib/bytes.h"
#include "text.h"

Console console = {INVALID_HANDLE_VALUE, INVALID_HANDLE_VALUE, false, false, false, 0, 0,
                   {0, FALSE}, 0, false};
const char *programName = "menu";

namespace {

void openConsole()
{
    if (console.opened)
        return;
    console.opened = true;
    console.out = CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE,
                              FILE_SHARE_READ | FILE_SHARE_WRITE, 0, OPEN_EXISTING, 0, 0);
    console.in = CreateFileW(L"CONIN$", GENERIC_READ | GENERIC_WRITE,
                             FILE_SHARE_READ | FILE_SHARE_WRITE, 0, OPEN_EXISTING, 0, 0);
}

[[noreturn]] void noConsole()
{
    complain("no console to draw on\r\n");
    ExitProcess(1);
}

void showTopLeft()
{
    CONSOLE_SCREEN_BUFFER_INFO info;
    if (GetConsoleScreenBufferInfo(console.out, &info) &&
        (info.srWindow.Top != 0 || info.srWindow.Left != 0)) {
        SMALL_RECT window = info.srWindow;
        window.Bottom = (SHORT)(window.Bottom - window.Top);
        window.Right = (SHORT)(window.Right - window.Left);
        window.Top = 0;
        window.Left = 0;
        SetConsoleWindowInfo(console.out, TRUE, &window);
    }
}

void setInputMode()
{
    SetConsoleMode(console.in, ENABLE_EXTENDED_FLAGS |
                                   (console.mouseWanted ? ENABLE_MOUSE_INPUT : 0) |
                                   (console.savedInputMode & ENABLE_INSERT_MODE));
}

void applyOurModes()
{
    setInputMode();
    SetConsoleMode(console.out, ENABLE_PROCESSED_OUTPUT);
    CONSOLE_CURSOR_INFO cursor = console.savedCursor;
    cursor.bVisible = TRUE;
    if (cursor.dwSize == 0)
        cursor.dwSize = 25;
    SetConsoleCursorInfo(console.out, &cursor);
    showTopLeft();
    console.taken = true;
    console.everTaken = true;
}

LONG WINAPI onFault(EXCEPTION_POINTERS *)
{
    giveBack();
    return EXCEPTION_CONTINUE_SEARCH;
}

} // namespace

bool takeConsole()
{
    if (console.taken)
        return false;
    openConsole();
    if (!isConsole(console.out) || !isConsole(console.in))
        noConsole();
    GetConsoleMode(console.in, &console.savedInputMode);
    GetConsoleMode(console.out, &console.savedOutputMode);
    if (!GetConsoleCursorInfo(console.out, &console.savedCursor)) {
        console.savedCursor.dwSize = 25;
        console.savedCursor.bVisible = TRUE;
    }
    CONSOLE_SCREEN_BUFFER_INFO info;
    console.savedAttributes = GetConsoleScreenBufferInfo(console.out, &info) ? info.wAttributes : 7;
    applyOurModes();
    return true;
}

void setConsoleMouse(bool on)
{
    console.mouseWanted = on;
    if (console.taken)
        setInputMode();
}

void giveBack()
{
    if (!console.taken)
        return;
    console.taken = false;
    SetConsoleMode(console.in, console.savedInputMode);
    SetConsoleMode(console.out, console.savedOutputMode);
    SetConsoleCursorInfo(console.out, &console.savedCursor);
    SetConsoleTextAttribute(console.out, console.savedAttributes);
}

void giveBackOnFault()
{
    SetUnhandledExceptionFilter(onFault);
}

bool isConsole(HANDLE handle)
{
    DWORD mode;
    return handle != INVALID_HANDLE_VALUE && handle != 0 && GetConsoleMode(handle, &mode);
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

void complain(const char *first, const char *second, const char *third)
{
    const char *parts[] = {programName, ": ", first, second, third};
    HANDLE error = GetStdHandle(STD_ERROR_HANDLE);
    for (const char *part : parts)
        if (part != 0)
            writeHandle(error, part, (DWORD)textLength(part));
}
