// The program's data area and the memory a command could have.
//
// The data area (pc/host/dataarea.h) is a static record of this layer; the stack's
// position is the top of it less the depth this process's stack has reached since the
// entry. The largest free block is the free physical memory within the free address
// space.
#ifndef PC_WIN32_MEMORY_H
#define PC_WIN32_MEMORY_H

#include <stdint.h>

// Where the measure of the stack's depth starts: the frame of the entry.
void setStackBase(uintptr_t frame);
uintptr_t dataAreaBase();
// Where the PC program's stack stands when this process's stack is at frame.
uintptr_t dataAreaStackPosition(uintptr_t frame);
// The room a command could have, in paragraphs (at most 0xFFFF, the most the PC's
// answer can hold).
uint16_t largestFreeParagraphs();

#endif
