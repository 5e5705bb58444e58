#include "heap.h"

#include "../pc.h"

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

static HeapHeader *headerAt(uintptr_t address)
{
    return (HeapHeader *)address;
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
    for (uintptr_t at = heapBase; at < heapEnd; at += headerAt(at)->size) {
        HeapHeader *block = headerAt(at);
        if (block->inUse || block->size < need)
            continue;
        if (block->size - need >= 2 * headerSize) {
            HeapHeader *rest = headerAt(at + need);
            rest->size = (uint16_t)(block->size - need);
            rest->inUse = 0;
            block->size = (uint16_t)need;
        }
        block->inUse = 1;
        return (void *)(at + headerSize);
    }
    uintptr_t stack = sysStackPosition();
    if (stack < heapEnd || stack - heapEnd < need + heapStackReserve)
        return 0;
    HeapHeader *block = headerAt(heapEnd);
    block->size = (uint16_t)need;
    block->inUse = 1;
    heapEnd += need;
    return (void *)((uintptr_t)block + headerSize);
}

void heapRelease(void *memory)
{
    if (memory == 0)
        return;
    uintptr_t freed = (uintptr_t)memory - headerSize;
    headerAt(freed)->inUse = 0;
    // Merge neighbouring free blocks and lower the top past free blocks at the end.
    uintptr_t lastUsedEnd = heapBase;
    uintptr_t at = heapBase;
    while (at < heapEnd) {
        HeapHeader *block = headerAt(at);
        if (!block->inUse) {
            uintptr_t next = at + block->size;
            while (next < heapEnd && !headerAt(next)->inUse &&
                   (uint32_t)block->size + headerAt(next)->size <= 0xFFF0) {
                block->size = (uint16_t)(block->size + headerAt(next)->size);
                next = at + block->size;
            }
        } else {
            lastUsedEnd = at + block->size;
        }
        at += block->size;
    }
    heapEnd = lastUsedEnd;
}
