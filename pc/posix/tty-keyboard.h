// Keys held and mouse reports counted, over the terminal's bytes (tty-device) and the
// pure decoder (tty-input): the keyboard services' side of the terminal.
#ifndef PC_POSIX_TTY_KEYBOARD_H
#define PC_POSIX_TTY_KEYBOARD_H

#include <stdint.h>

// One thing from the terminal: a key (held for the next read) or a mouse report
// (counted). Without wait only the bytes already there are looked at, and false says
// that they made nothing yet; a lone Esc is told from a sequence by the decoder's wait.
// The end of a wait's limit (setKeyWaitLimit) comes as Esc: the idle logout.
bool takeTerminalInput(bool wait);
// The next key, the one held first.
uint16_t readTerminalKey();
// Whether a key is held after a look at what has come (a mouse report ends the look as a
// key does, so that the program sees the two in the order they came); the key in *key
// where key is not 0.
bool peekTerminalKey(uint16_t *key);
// A key is held for the next read.
bool terminalKeyHeld();

#endif
