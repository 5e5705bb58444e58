// The program's data area and the memory a command could have.
#ifndef PC_POSIX_MEMORY_H
#define PC_POSIX_MEMORY_H

#include <stdint.h>

// Where the measure of the stack's depth starts: the frame of main.
void setStackBase(uintptr_t frame);
uintptr_t dataAreaBase();
// Where the PC program's stack stands when this process's stack is at frame.
uintptr_t dataAreaStackPosition(uintptr_t frame);
// The room a child could have, in paragraphs (at most 0xFFFF).
uint16_t largestFreeParagraphs();

#endif
