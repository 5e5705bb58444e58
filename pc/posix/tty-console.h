// The Linux console's question: does it show UTF-8?
//
// The console in its Unicode mode shows UTF-8 whatever the locale says (kiosks often
// start without one). Its keyboard mode says so where it can be asked (on the console
// itself). Where it cannot (over ssh, a pty with TERM=linux) and the locale does not
// name UTF-8, the first draw asks the console itself: a two-byte UTF-8 character takes
// one column in Unicode mode and two in 8-bit mode, and the cursor position report says
// which. The character is erased at once and the first screen comes over it; keys
// typed before the answer are kept for the key reader, in order. No answer within half
// a second (a console that does not report): the console's line-drawing set, as in
// 8-bit mode.
#ifndef PC_POSIX_TTY_CONSOLE_H
#define PC_POSIX_TTY_CONSOLE_H

#include <stdint.h>

#include "tty-profile.h"

// The console's keyboard mode: 1 Unicode, 0 another, -1 it cannot be asked (fd is not
// the console itself, or -1).
int consoleKeyboardUnicode(int fd);
// Asks the console on fd, which is in this layer's mode, whether it takes UTF-8, by
// what the profile sends for a column, an erase and the position report.
bool consoleAnswersUtf8(int fd, const TerminalProfile *profile);
// A byte that came before the console's answer (a key typed meanwhile), for the key
// reader before anything else; false when none is left.
bool consoleEarlyByte(uint8_t *byte);

// The cursor position report (ESC [ row ; column R) in bytes[0 .. length-1], length >= 1:
// 1 when they are one whole, its column in *column; 0 when they may still become one;
// -1 when they cannot.
int posixCursorReport(const uint8_t *bytes, int length, int *column);

#endif
