/*
 * Holds the layer's large record and returns its unneeded whole pages to the system, together with
 * the menu reader's when that reports them disposable. Where MADV_DONTNEED is not defined, giving
 * back does nothing.
 */
#include "blocks.h"

#include <sys/mman.h>
#include <unistd.h>

#include "../host/hosttext.h"

PC_LATE_RECORD LayerMemory layerMemory;

PageRange pagesWithin(uintptr_t from, uintptr_t to, uintptr_t pageSize)
{
    uintptr_t start = (uintptr_t)&layerMemory;
    uintptr_t end = start + sizeof layerMemory;
    if (from < start)
        from = start;
    if (to > end)
        to = end;
    PageRange range;
    // The masks need a page size that is a power of two. With 4096, 5000 to 20000 becomes 8192 to
    // 16384.
    range.first = (from + pageSize - 1) & ~(pageSize - 1);
    range.last = to & ~(pageSize - 1);
    // A range inside one page rounds to last below first; it is made empty here.
    if (range.last < range.first)
        range.last = range.first;
    return range;
}

#ifdef MADV_DONTNEED
static void giveBackPages(uintptr_t from, uintptr_t to, uintptr_t pageSize)
{
    uintptr_t first = (from + pageSize - 1) & ~(pageSize - 1);
    uintptr_t last = to & ~(pageSize - 1);
    if (last > first)
        madvise((void *)first, last - first, MADV_DONTNEED);
}
#endif

void memoryGiveBack(uintptr_t heapTop)
{
#ifdef MADV_DONTNEED
    uintptr_t pageSize = (uintptr_t)getpagesize();
    PageRange range = pagesWithin(heapTop, (uintptr_t)-1, pageSize);
    uintptr_t hostStart, hostEnd;
    if (hostTextDisposable(&hostStart, &hostEnd))
        giveBackPages(hostStart, hostEnd, pageSize);
    if (range.last > range.first)
        madvise((void *)range.first, range.last - range.first, MADV_DONTNEED);
#else
    (void)heapTop;
#endif
}
