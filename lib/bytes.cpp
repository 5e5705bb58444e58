/*
 * Measures, copies and fills memory one byte at a time, within bounds the caller must guarantee.
 */
#include "bytes.h"

size_t textLength(const char *text)
{
    size_t length = 0;
    while (text[length] != 0)
        ++length;
    return length;
}

void copyBytes(void *target, const void *source, size_t count)
{
    uint8_t *to = (uint8_t *)target;
    const uint8_t *from = (const uint8_t *)source;
    // Ascending order keeps an overlapping copy right only when target does not lie above source.
    for (size_t i = 0; i < count; ++i)
        to[i] = from[i];
}

void fillBytes(void *target, uint8_t value, size_t count)
{
    uint8_t *to = (uint8_t *)target;
    for (size_t i = 0; i < count; ++i)
        to[i] = value;
}
