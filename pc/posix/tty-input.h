// Terminal input to keys: the bytes read so far and the waits between them.
//
// Pure, as the key decoder under it: the caller reads the bytes (one at a time, so that
// what the program does not take stays in the terminal for the next reader) and says
// when a wait ran out; this says how long to wait for the next byte and which key the
// bytes make. There is one terminal, so one record of its input, this module's own.
#ifndef PC_POSIX_TTY_INPUT_H
#define PC_POSIX_TTY_INPUT_H

#include <stddef.h>
#include <stdint.h>

#include "tty-keys.h"
#include "tty-profile.h"

enum {
    defaultEscapeWaitMs = 40,
    sequenceWaitMs = 500
};

enum InputWant {
    inputRead,      // read one byte, waiting at most waitMs (-1: for ever)
    inputKey,       // key is a key code
    inputDropped,   // bytes that make no key were taken
    inputMouse      // a mouse report was taken (mouse)
};

struct InputStep {
    InputWant want;
    uint16_t key;
    uint8_t consumed;   // of inputKey and inputDropped: the bytes taken
    int waitMs;
    MouseReport mouse;
};

// Nothing held; escapeWaitMs (ESCDELAY) is held within 1 to 2000.
void inputInit(bool utf8, int escapeWaitMs);   // utf8: the terminal sends UTF-8
// The terminal turned out to send UTF-8 or not (the Linux console's mode, asked at the
// first draw); the bytes held are kept.
void inputSetUtf8(bool utf8);
// The terminal's own key strings are read before the decoder's forms (0: none); the
// profile stays the caller's.
void inputSetProfile(const TerminalProfile *profile);
// What to do next.
InputStep inputNext();
// The byte that inputRead asked for came; or none came within its wait (waitMs spent
// waiting on the terminal, and nothing there at its end: the caller's to count).
void inputGive(uint8_t byte);
void inputWaitIsOver();

#endif
