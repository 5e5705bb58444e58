// Running one menu line through the command interpreter.
#ifndef MENU_RUNNER_H
#define MENU_RUNNER_H

#include <stdint.h>

enum {
    commandTailSize = 128,
    longestCommandLine = 123,
    interpreterParagraphs = 0x440
};

// 0 once the interpreter has run the line and ended, whatever its exit status;
// -1 when nothing was started (line too long, too little memory, no interpreter);
// otherwise the system's error code for a refused start.
int16_t runCommand(const char *line);

// ---------------------------------------------------------------- for the tests

// Lays out the command tail for line (L characters): count L + 3, the switch
// character, "C ", the line, a carriage return.
void buildCommandTail(uint8_t *tail, const char *line, int16_t length, char switchChar);

#endif
