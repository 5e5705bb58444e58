// A console key event to the PC's 16-bit key code (scan code high, ASCII low).
//
// Built from the virtual key, the scan code and the modifier state the event carries,
// not from its character alone: the console gives Esc, Shift-Tab and the Alt
// combinations no character (or one that says nothing of the modifiers). Pure: no
// console, so that it can be tested on any host; the numbers are the console's own.
#ifndef PC_WIN32_KEYS_H
#define PC_WIN32_KEYS_H

#include <stdint.h>

struct ConsoleKey {
    uint16_t virtualKey;
    uint16_t scanCode;       // the keyboard's make code, 0 when the sender gave none
    uint16_t character;      // UTF-16 unit, 0 for none
    uint32_t controlState;   // the console's modifier flags
};

// The console's modifier flags (dwControlKeyState).
enum : uint32_t {
    consoleRightAlt = 0x0001, consoleLeftAlt = 0x0002,
    consoleRightCtrl = 0x0004, consoleLeftCtrl = 0x0008,
    consoleShift = 0x0010, consoleEnhanced = 0x0100
};

// The key code, or 0 for an event that makes no key (a modifier alone, a key the PC's
// keyboard does not have).
uint16_t winKeyCode(const ConsoleKey &key);

#endif
