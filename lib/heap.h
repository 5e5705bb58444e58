// The program's heap: a first-fit heap of blocks in address order, growing up from
// the bottom of the data area towards the stack. It keeps 512 bytes between its top
// and the stack, and its top comes down again when the last block is given back, so
// the room between the heap and the stack is a true figure at every moment.
#ifndef LIB_HEAP_H
#define LIB_HEAP_H

#include <stdint.h>

enum { heapStackReserve = 512 };

// A block of size bytes (contents undefined), or 0 when the heap cannot meet it.
void *heapAllocate(uint16_t size);
// Gives a block back; 0 is ignored.
void heapRelease(void *block);
// The address just above the highest block in use.
uintptr_t heapTop(void);
// Forgets every block (for a fresh start of the program).
void heapReset(void);

#endif
