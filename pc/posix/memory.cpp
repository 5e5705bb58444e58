// The program's data area and the memory a command could have.
//
// - The program's data area is a static 12 KB, as on the PC; the stack's position is
//   the top of it less the depth this process's stack has reached since main, so the
//   free-space figure is the true room between the heap and the stack.
// - The largest free block is the free memory within the address-space limit.
#include "memory.h"

#include <sys/resource.h>
#include <unistd.h>
#ifdef __linux__
#include <sys/sysinfo.h>
#endif

#include "../host/dataarea.h"
#include "blocks.h"

namespace {

// The data area itself is the first of the layer's large blocks (blocks.h).
uintptr_t stackBase;

} // namespace

void setStackBase(uintptr_t frame)
{
    stackBase = frame;
}

uintptr_t dataAreaBase()
{
    return (uintptr_t)layerMemory.dataArea;
}

uintptr_t dataAreaStackPosition(uintptr_t frame)
{
    return dataAreaStackAt((uintptr_t)layerMemory.dataArea, stackBase, frame);
}

uint16_t largestFreeParagraphs()
{
    uint64_t bytes = 0xFFFFull * 16;
    uint64_t free = 0;
#ifdef __linux__
    // Free memory as the C library's count of available pages has it (free and buffer
    // memory), asked of the kernel directly.
    struct sysinfo info;
    if (sysinfo(&info) == 0) {
        uint64_t unit = info.mem_unit != 0 ? info.mem_unit : 1;
        free = ((uint64_t)info.freeram + info.bufferram) * unit;
    }
#elif defined(_SC_AVPHYS_PAGES)
    // Elsewhere the system's count of free pages, where it gives one.
    long pages = sysconf(_SC_AVPHYS_PAGES), pageSize = sysconf(_SC_PAGESIZE);
    if (pages > 0 && pageSize > 0)
        free = (uint64_t)pages * (uint64_t)pageSize;
#endif
    if (free > 0 && free < bytes)
        bytes = free;
    struct rlimit limit;
    if (getrlimit(RLIMIT_AS, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY &&
        limit.rlim_cur < bytes)
        bytes = limit.rlim_cur;
    return (uint16_t)(bytes / 16);
}
