// Writes and messages: the raw writes to a descriptor, the program's complaints on
// standard error, and the end when the terminal has gone. Below everything else of the
// layer that writes: the files and streams use it as the terminal does.
#ifndef PC_POSIX_TTY_WRITE_H
#define PC_POSIX_TTY_WRITE_H

#include <stddef.h>

// The name the messages start with (the last part of argv[0]).
extern const char *programName;
// The terminal's descriptor once it is open (-1 before): a write to it that a signal
// ending the program cuts short stops waiting for it (writeAll).
extern int writeTerminalFd;

// All of length bytes to fd, going on after a signal; the first error in *error.
void writeAll(int fd, const void *bytes, size_t length, int *error);
void writeString(int fd, const char *text);
// "<program>: " and the parts, each in turn, on standard error.
void complain(const char *first, const char *second = 0, const char *third = 0);
// The terminal went away: ends the program as SIGHUP would.
[[noreturn]] void terminalLost();

#endif
