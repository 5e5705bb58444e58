// The console: opened as CONOUT$ and CONIN$ (the standard handles may be redirected) at
// the first video or keyboard call, put into this layer's modes, lent to whoever else
// needs it (a command, the end) and taken back. Its input and output modes, cursor and
// colours are saved when it is first taken, and handed back before a command runs and on
// every way out (the end, a fatal message, DOS's break, the console closing, a fault).
//
// No console (a detached process): there is nothing to draw on. Taking it writes
// "<program>: no console to draw on" to standard error and ends with status 1.
#ifndef PC_WIN32_CONSOLE_H
#define PC_WIN32_CONSOLE_H

#include <windows.h>

struct Console {
    HANDLE out;                   // CONOUT$, or INVALID_HANDLE_VALUE
    HANDLE in;                    // CONIN$
    bool opened;                  // CONOUT$ and CONIN$ were tried
    bool taken;                   // the console is in this layer's modes
    bool everTaken;               // the program has drawn: the screen is ours to show
    DWORD savedInputMode, savedOutputMode;
    CONSOLE_CURSOR_INFO savedCursor;
    WORD savedAttributes;
    bool mouseWanted;             // the program shows the pointer: mouse events wanted
};

extern Console console;
extern const char *programName;

// Into this layer's modes, at the first draw or after the console was lent; ends the
// program when there is no console. True when it was not taken before: what the console
// shows now is not the screen's.
bool takeConsole();
// Mouse events on or off, at once while the console is taken, else at the next take.
void setConsoleMouse(bool on);
// Back to the modes, cursor and colours it had.
void giveBack();
// A fault that nothing handles gives the console back before the system's end.
void giveBackOnFault();

bool isConsole(HANDLE handle);
// All of length bytes to handle, as far as it takes them.
void writeHandle(HANDLE handle, const void *bytes, DWORD length);
// "<program>: " and the parts, each in turn, on standard error (as the POSIX layer's).
void complain(const char *first, const char *second = 0, const char *third = 0);

#endif
