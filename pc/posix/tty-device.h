// The terminal device's life: opened as /dev/tty, put into this layer's mode at the
// first draw, lent to whoever else needs it (a command, a stop, the end) and taken back;
// the renderer that keeps it up to date with the screen model; its bytes read; the one
// place where the signals that came are acted on.
#ifndef PC_POSIX_TTY_DEVICE_H
#define PC_POSIX_TTY_DEVICE_H

#include <stddef.h>
#include <stdint.h>
#include <termios.h>

#include "tty-profile.h"
#include "tty-render.h"

struct Terminal {
    int fd;                       // /dev/tty, or -1
    int openError;                // why it could not be opened
    bool taken;                   // the terminal is in this layer's mode
    bool everTaken;               // the program has drawn: the screen is ours to show
    struct termios savedModes;    // the modes to give back
    struct termios ourModes;
    bool utf8;
    TerminalProfile profile;      // what it can do and how it is told
    Renderer renderer;
    Output output;
    bool mouseUnfit;              // no mouse reports, or GNU screen (it keeps a lone Esc then)
    bool mouseWanted;             // the program shows the mouse pointer (int 33h, 01h)
    bool mouseReporting;          // the terminal has been told to report the mouse
};

extern Terminal terminal;

// Opens /dev/tty (above the standard streams); on failure terminal.fd stays -1.
void openTerminal();
// The character set and colours of the terminal from the environment; the renderer set up.
void configureTerminal();

// Into this layer's mode, at the first draw or after the terminal was lent; ends the
// program when there is no terminal to draw on.
void takeTerminal();
// Back to the modes it had, the cursor shown at (row, column) of the terminal.
void giveBack(int row, int column);
// Back to the modes it had, the cursor where the shell's prompt should come.
void giveBackAtEnd();
// Mouse reports wanted or not: on is sent at once while the terminal is taken, else at
// the next take; off at the next hand-back, which always switches them off first.
void setMouseReporting(bool on);
// Sends what the screen model has changed, while the terminal is taken.
void flushScreen();
// Everything is drawn again at the next flush (after the terminal was used by others).
void markAllDirty();
// One byte from the terminal, waiting at most timeoutMs (-1: no limit); acts on signals
// and flushes the screen while it waits. False when none came in time: timeoutMs spent
// waiting on the terminal (time stopped, or acting on signals, is not counted) and then
// nothing there.
bool readTerminalByte(int timeoutMs, uint8_t *byte);
// True when a byte can be read at once.
bool terminalByteWaiting();
// How long a wait for a key without limit goes on before the memory that the next draw
// rebuilds goes back to the system (milliseconds; 0 at once).
enum { defaultKeyIdleMs = 1000 };
void setKeyIdleWait(int ms);
// From now on a wait without limit (readTerminalByte(-1)) gives up, false, once ms have
// passed since this call (-1: never): the idle logout at menu's bar (TMOUT).
void setKeyWaitLimit(int64_t ms);

// Acts on the signals that came since the last look: the one place where they act.
void handleSignals();
// Gives the terminal back and ends the program by signal.
[[noreturn]] void dieBy(int signal);

#endif
