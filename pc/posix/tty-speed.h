// The speed of the line the terminal is on: its output speed as the terminal's modes
// give it (cfgetospeed). A serial line reports what it was set to; a pseudo-terminal
// what its creator set (sshd the client's, GNU screen its own terminal's, most others
// 38400).
#ifndef PC_POSIX_TTY_SPEED_H
#define PC_POSIX_TTY_SPEED_H

#include <termios.h>

// Bits a second; 0 for a speed not known (and for B0, a line that hangs up).
long lineSpeedOf(const struct termios *modes);

#endif
