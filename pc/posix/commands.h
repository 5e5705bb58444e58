// Commands: the program that dosExec names, run with the words of its command tail while
// the terminal is lent to it.
#ifndef PC_POSIX_COMMANDS_H
#define PC_POSIX_COMMANDS_H

#include <stdint.h>

// Runs path with the DOS command tail (count byte, characters, CR) and waits for it to
// end. 0 when it ran, whatever its status; else a DOS-like error code.
int16_t runCommand(const char *path, const uint8_t *commandTail);

#endif
