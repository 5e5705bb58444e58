/*
 * Guards the gap between heap and stack, ends the program on errors and hands out zeroed heap
 * blocks; the guard stops through fatalError, a failed allocation by its own exit.
 */
#include "support.h"

#include "../lib/bytes.h"
#include "../lib/heap.h"
#include "../pc/pc.h"

uint16_t freeSpaceLowWater = freeSpaceUnmeasured;

enum { freeSpaceThreshold = 256 };

static void writeStream(int16_t stream, const char *text)
{
    sysWrite(stream, text, (uint16_t)textLength(text));
}

void fatalError(const char *message)
{
    writeStream(2, message);
    sysExit(1);
}

void fatalErrorFormatted(const char *format, const char *text)
{
    // Write what stands before the "%s", the text, then the rest.
    const char *place = format;
    while (place[0] != 0 && !(place[0] == '%' && place[1] == 's'))
        ++place;
    // For "can't find %s" this writes 11 characters; the text and an empty rest follow.
    sysWrite(2, format, (uint16_t)(place - format));
    if (place[0] != 0) {
        writeStream(2, text);
        writeStream(2, place + 2);
    }
    sysExit(1);
}

void checkFreeSpace(void)
{
    uint16_t figure = (uint16_t)(sysStackPosition() - heapTop());
    if (figure < freeSpaceLowWater)
        freeSpaceLowWater = figure;
    // Tests the lowest gap seen, not the present one: 256 passes, 255 ends the program.
    if (freeSpaceLowWater < freeSpaceThreshold)
        fatalError("internal error - memory overflow");
}

void *allocateZeroed(uint16_t size)
{
    void *block = heapAllocate(size);
    if (block == 0) {
        sysWrite(1, "ALLOC", 5);
        sysExit(7);
    }
    fillBytes(block, 0, size);
    return block;
}

void releaseBlock(void *block)
{
    heapRelease(block);
}
