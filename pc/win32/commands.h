// Commands: "%COMSPEC% /c line" by CreateProcessW, with our environment and standard
// handles, waited for, while the console is lent to it. A line from a menu file read as
// UTF-8 (pc/host/hosttext.h) runs with the file's own characters, any other line as
// code page 437. Ctrl-C while a command runs is the command's. A refused start gives a
// DOS error code.
#ifndef PC_WIN32_COMMANDS_H
#define PC_WIN32_COMMANDS_H

#include <stdint.h>

// Runs path with the DOS command tail (count byte, characters, CR) and waits for it to
// end. 0 when it ran, whatever its status; else the DOS error code of the refusal.
int16_t runCommand(const char *path, const uint8_t *commandTail);

#endif
