// The launcher's program-wide values and the services its modules call back:
// the free-space guard, the fatal path and the heap's zero-filled request.
#ifndef MENU_MAIN_H
#define MENU_MAIN_H

#include <stdint.h>

#include "screen.h"

extern uint16_t showFreeSpace;
extern uint16_t freeSpaceLowWater;
extern const char *menuFileName;
extern struct MenuItem *menuRing;
extern TextAttribute normalAttribute;
extern TextAttribute highlightAttribute;

void checkFreeSpace(void);
[[noreturn]] void fatalError(const char *message);
[[noreturn]] void fatalErrorFormatted(const char *format, const char *text);
// Never returns empty-handed: when the heap cannot meet the request the program stops
// with "ALLOC" on standard output and exit status 7.
void *allocateZeroed(uint16_t size);
void releaseBlock(void *block);

// Sets both attributes from foregroundColor and backgroundColor.
void computeAttributes(void);

#endif
