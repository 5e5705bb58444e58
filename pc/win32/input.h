// Input: the console's key events, and Ctrl-C and Ctrl-Break where they come as control
// events rather than key records (wine delivers them that way); the clock, and the pause
// of the pacer.
//
// Keys are built from the key event's virtual key, scan code and modifiers (keys.h);
// key-up and modifier-only records are skipped, a repeat count gives the key as many
// times. A control event is noted for the next read, which tells the caller: Ctrl-C is
// the key 0x2E03 for menu's keyboard read and DOS's break at notice's DOS read (function
// 08h). While a command runs both are the command's, as with the system's own start of a
// command. The console closing gives the modes back before the system's end.
#ifndef PC_WIN32_INPUT_H
#define PC_WIN32_INPUT_H

#include <stdint.h>

enum ConsoleRead {
    readKey,           // a key came
    readControlC,      // Ctrl-C came as a control event
    readControlBreak,  // Ctrl-Break did
    readConsoleGone,   // the console cannot be read any more
    readMouse,         // a mouse event came and was counted (hostservices.h)
    readNothing        // without wait: nothing has come
};

// Catches the console's control events.
void installControls();
// The next key of the console into *key, or what came instead; the screen is flushed
// before every wait.
// Without wait only what has come is looked at. Mouse events count while the pointer
// shows (hostMousePointerShown) and are dropped otherwise.
ConsoleRead readConsole(uint16_t *key, bool wait = true);
// Ctrl-C has come as a control event and not been read yet.
bool controlCCame();

// Ctrl-C and Ctrl-Break belong to the command from commandStarts to commandEnded; what
// was pending before, or came meanwhile, is dropped.
void commandStarts();
void commandEnded();

// The clock in nanoseconds; a sleep of ns, whole: a control event that comes meanwhile
// stays pending for the next read.
void startClock();
int64_t nowNs();
void pauseFor(int64_t ns);

#endif
