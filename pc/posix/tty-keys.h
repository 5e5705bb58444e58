// Terminal input to the PC's 16-bit key codes (scan code high, ASCII low, US layout).
//
// The decoder works on the bytes read so far and never asks for more than one key
// needs, so the caller can read one byte at a time and leave the bytes of the next
// key in the terminal for whoever reads next. It knows the sequences of xterm, VTE,
// rxvt, the Linux console, tmux and screen (CSI, SS3 and "~" forms, with or without
// modifiers, in normal and application cursor mode). A sequence it does not know is
// taken whole and gives no key, so nothing of it turns up as stray characters.
//
// Pure: no terminal, no clock. The caller says when the wait for more bytes ran out.
#ifndef PC_POSIX_TTY_KEYS_H
#define PC_POSIX_TTY_KEYS_H

#include <stddef.h>
#include <stdint.h>

enum KeyStatus {
    keyIncomplete,   // more bytes may follow; wait for them (see patience)
    keyComplete,     // key holds a key code, consumed the bytes it took
    keyDiscarded,    // consumed bytes make no key
    keyMouse         // consumed bytes are a mouse report (mouse holds it)
};

// xterm's SGR mouse report, CSI < b ; column ; row M (press) or m (release).
struct MouseReport {
    uint16_t code;      // b: button in bits 0-1 (3 none), modifiers 4/8/16, motion 32, wheel 64
    uint16_t row, column;   // 0-based cells
    bool press;
};

enum KeyPatience {
    patienceEscape,    // a lone ESC (or ESC + "[", "O", ESC) that is a key by itself
    patienceSequence   // the middle of a sequence or a UTF-8 character
};

struct KeyResult {
    KeyStatus status;
    uint16_t key;
    uint8_t consumed;
    KeyPatience patience;
    // keyDiscarded of a sequence longer than any key: it goes on past what was taken,
    // and the bytes that follow up to and including its final byte (0x40-0x7E) are to
    // be dropped too (see keyEndsSequence).
    bool runsOn;
    MouseReport mouse;   // of keyMouse
};

// True for a byte that ends a control sequence.
bool keyEndsSequence(uint8_t byte);

enum { keyLongestSequence = 32 };

// bytes[0 .. length-1] are the unread input, length >= 1. With timedOut the wait for
// more bytes is over and the answer is never keyIncomplete. utf8: the terminal sends
// characters beyond ASCII in UTF-8 (else as single Latin-1 bytes).
KeyResult decodeKey(const uint8_t *bytes, size_t length, bool timedOut, bool utf8);

// The key code of a character typed on its own (US layout); 0 for none.
uint16_t keyForByte(uint8_t byte);

#endif
