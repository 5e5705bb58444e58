// The few byte and string helpers the programs need, in place of the hosted library.
#ifndef LIB_BYTES_H
#define LIB_BYTES_H

#include <stddef.h>
#include <stdint.h>

size_t textLength(const char *text);
void copyBytes(void *target, const void *source, size_t count);
void fillBytes(void *target, uint8_t value, size_t count);

#endif
