// The data area and the room a command could have (memory.h).
#include "memory.h"

#include <windows.h>

#include "../host/dataarea.h"

namespace {

// The 16-byte alignment puts the data area's first byte on a paragraph boundary.
struct DataArea {
    uintptr_t stackBase;
    alignas(16) uint8_t bytes[dataAreaSize];
} dataArea;

} // namespace

// Must run before dataAreaStackPosition, which measures depth from this value; winStart does it
// first.
void setStackBase(uintptr_t frame)
{
    dataArea.stackBase = frame;
}

uintptr_t dataAreaBase()
{
    return (uintptr_t)dataArea.bytes;
}

uintptr_t dataAreaStackPosition(uintptr_t frame)
{
    return dataAreaStackAt((uintptr_t)dataArea.bytes, dataArea.stackBase, frame);
}

uint16_t largestFreeParagraphs()
{
    // Starts at the cap, 1,048,560 bytes, so the quotient fits 16 bits; a failed query leaves it
    // at 0xFFFF paragraphs. With 1,000,000 bytes free the answer is 62,500.
    uint64_t bytes = 0xFFFFull * 16;
    MEMORYSTATUSEX status;
    status.dwLength = sizeof status;
    if (GlobalMemoryStatusEx(&status)) {
        uint64_t free = status.ullAvailPhys < status.ullAvailVirtual ? status.ullAvailPhys
                                                                       : status.ullAvailVirtual;
        if (free < bytes)
            bytes = free;
    }
    return (uint16_t)(bytes / 16);
}
