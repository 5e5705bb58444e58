// What every module of the launcher may call: the free-space guard, the fatal path and
// the heap's zero-filled request. It stands on the PC services and the heap alone and
// calls nothing of the launcher's, so that no module has to reach up into main for it.
#ifndef MENU_SUPPORT_H
#define MENU_SUPPORT_H

#include <stdint.h>

enum { freeSpaceUnmeasured = 0xFFFF };

// The lowest free-space figure seen so far; it never rises.
extern uint16_t freeSpaceLowWater;

// Ends the program with "internal error - memory overflow" once the lowest figure seen
// falls below 256 bytes.
void checkFreeSpace(void);
// One message on standard error, exit status 1.
[[noreturn]] void fatalError(const char *message);
// The format holds at most one "%s", which stands for text.
[[noreturn]] void fatalErrorFormatted(const char *format, const char *text);
// Never returns empty-handed: when the heap cannot meet the request the program stops
// with "ALLOC" on standard output and exit status 7.
void *allocateZeroed(uint16_t size);
void releaseBlock(void *block);

// For the tests: the guard as the program finds it when loaded.
inline void resetSupportForTests(void)
{
    freeSpaceLowWater = freeSpaceUnmeasured;
}

#endif
