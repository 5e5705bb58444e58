#include "heap.h"

#include "../pc/pc.h"

// Every block starts with a header; blocks lie back to back from the heap's base up to
// its top. Sizes include the header and keep the alignment of a pointer.
struct HeapHeader {
    uint16_t size;
    uint16_t inUse;
};

enum {
    heapAlignment = sizeof(void *) > sizeof(HeapHeader) ? sizeof(void *) : sizeof(HeapHeader),
    headerSize = heapAlignment
};

static uintptr_t heapBase;
static uintptr_t heapEnd;   // the top: just above the last block

static void heapStart(void)
{
    if (heapBase == 0) {
        uintptr_t base = sysHeapBase();
        base = (base + heapAlignment - 1) & ~(uintptr_t)(heapAlignment - 1);
        heapBase = base;
        heapEnd = base;
    }
}

// The headers are only ever copied in and out of the data area, never used in place:
// the area is raw bytes to C++, and a copy needs no object there to begin with.
static HeapHeader headerAt(uintptr_t address)
{
    HeapHeader header;
    __builtin_memcpy(&header, (const void *)address, sizeof header);
    return header;
}

static void putHeader(uintptr_t address, HeapHeader header)
{
    __builtin_memcpy((void *)address, &header, sizeof header);
}

void heapReset(void)
{
    heapBase = 0;
    heapEnd = 0;
}

uintptr_t heapTop(void)
{
    heapStart();
    return heapEnd;
}

void *heapAllocate(uint16_t size)
{
    heapStart();
    uint32_t need = ((uint32_t)size + headerSize + heapAlignment - 1) & ~(uint32_t)(heapAlignment - 1);
    if (need > 0xFFF0)
        return 0;
    // First fit; a block with room for another header and more is split.
    for (uintptr_t at = heapBase; at < heapEnd; at += headerAt(at).size) {
        HeapHeader block = headerAt(at);
        if (block.inUse || block.size < need)
            continue;
        if (block.size - need >= 2 * headerSize) {
            putHeader(at + need, HeapHeader{(uint16_t)(block.size - need), 0});
            block.size = (uint16_t)need;
        }
        block.inUse = 1;
        putHeader(at, block);
        return (void *)(at + headerSize);
    }
    uintptr_t stack = sysStackPosition();
    if (stack < heapEnd || stack - heapEnd < need + heapStackReserve)
        return 0;
    uintptr_t at = heapEnd;
    putHeader(at, HeapHeader{(uint16_t)need, 1});
    heapEnd += need;
    return (void *)(at + headerSize);
}

void heapRelease(void *memory)
{
    if (memory == 0)
        return;
    uintptr_t freed = (uintptr_t)memory - headerSize;
    putHeader(freed, HeapHeader{headerAt(freed).size, 0});
    // Merge neighbouring free blocks and lower the top past free blocks at the end.
    uintptr_t lastUsedEnd = heapBase;
    for (uintptr_t at = heapBase; at < heapEnd; at += headerAt(at).size) {
        HeapHeader block = headerAt(at);
        if (block.inUse) {
            lastUsedEnd = at + block.size;
            continue;
        }
        for (uintptr_t next = at + block.size; next < heapEnd; next = at + block.size) {
            HeapHeader following = headerAt(next);
            if (following.inUse || (uint32_t)block.size + following.size > 0xFFF0)
                break;
            block.size = (uint16_t)(block.size + following.size);
            putHeader(at, block);
        }
    }
    heapEnd = lastUsedEnd;
}
