// The interrupt vector table, as the DOS helpers of the tests read and set it. The
// vectors are read from the table itself rather than by 35h, which gives the segment in
// ES, a register the interrupt entries (pc/dos/start.S) keep as the caller had it.
#ifndef TESTS_DOS_HELPER_VECTORS_H
#define TESTS_DOS_HELPER_VECTORS_H

#include <stdint.h>

static inline uint16_t farWord(uint16_t segment, uint16_t offset)
{
    uint16_t value;
    asm volatile("movw %w1, %%fs\n\t"
                 "movw %%fs:(%k2), %0"
                 : "=r"(value)
                 : "r"(segment), "r"((uint32_t)offset));
    return value;
}

// Segment in the high half, offset in the low.
static inline uint32_t getVector(uint8_t number)
{
    uint16_t entry = (uint16_t)(number * 4);
    return (uint32_t)farWord(0, (uint16_t)(entry + 2)) << 16 | farWord(0, entry);
}

// 25h: the vector to handler in this program's segment.
static inline void setVector(uint8_t number, void (*handler)(void))
{
    uint16_t ax = (uint16_t)(0x2500 | number);
    asm volatile("callw interrupt21" : "+a"(ax) : "d"(handler) : "cc");
}

#endif
