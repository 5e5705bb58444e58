// The program's data area and the memory a command could have.
//
// - The program's data area is a static 12 KB, as on the PC; the stack's position is
//   the top of it less the depth this process's stack has reached since main, so the
//   free-space figure is the true room between the heap and the stack.
// - The largest free block is the free memory within the address-space limit.
#include "memory.h"

#include <sys/resource.h>
#include <sys/sysinfo.h>

namespace {

enum { dataAreaSize = 12288 };   // the program's data area, as on the PC (768 paragraphs)

// The stack's base first: beside the heap's first bytes, on a page that is in use anyway.
struct DataArea {
    uintptr_t stackBase;
    alignas(16) uint8_t bytes[dataAreaSize];
} dataArea;

} // namespace

void setStackBase(uintptr_t frame)
{
    dataArea.stackBase = frame;
}

uintptr_t dataAreaBase()
{
    return (uintptr_t)dataArea.bytes;
}

// The stack of the PC program stands at the top of its data area and grows down by as
// much as this process's stack has grown since main.
uintptr_t dataAreaStackPosition(uintptr_t frame)
{
    uintptr_t depth = dataArea.stackBase > frame ? dataArea.stackBase - frame : 0;
    if (depth > dataAreaSize)
        depth = dataAreaSize;
    return (uintptr_t)dataArea.bytes + dataAreaSize - depth;
}

uint16_t largestFreeParagraphs()
{
    uint64_t bytes = 0xFFFFull * 16;
    // Free memory as the C library's count of available pages has it (free and buffer
    // memory), asked of the kernel directly.
    struct sysinfo info;
    if (sysinfo(&info) == 0) {
        uint64_t unit = info.mem_unit != 0 ? info.mem_unit : 1;
        uint64_t free = ((uint64_t)info.freeram + info.bufferram) * unit;
        if (free > 0 && free < bytes)
            bytes = free;
    }
    struct rlimit limit;
    if (getrlimit(RLIMIT_AS, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY &&
        limit.rlim_cur < bytes)
        bytes = limit.rlim_cur;
    return (uint16_t)(bytes / 16);
}
