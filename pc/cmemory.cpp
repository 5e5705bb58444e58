// The memory routines the compiler may call on its own (structure copies, zeroing of
// arrays), for the builds that link no C library: the DOS images and the Windows
// programs (and the Windows test helper), which need the same four. They are written
// with the string instructions, which both the 386 in real mode and x86-64 have, so that
// the compiler cannot turn their loops back into calls of themselves. The POSIX builds
// take the C library's.
#include <stddef.h>
#include <stdint.h>

extern "C" {

void *memcpy(void *target, const void *source, size_t count)
{
    void *to = target;
    asm volatile("rep movsb" : "+D"(to), "+S"(source), "+c"(count) : : "memory");
    return target;
}

void *memset(void *target, int value, size_t count)
{
    void *to = target;
    asm volatile("rep stosb" : "+D"(to), "+c"(count) : "a"(value) : "memory");
    return target;
}

void *memmove(void *target, const void *source, size_t count)
{
    if ((uintptr_t)target <= (uintptr_t)source || (uintptr_t)target >= (uintptr_t)source + count)
        return memcpy(target, source, count);
    // Overlapping with the target above: copy from the top down.
    void *to = (uint8_t *)target + count - 1;
    const void *from = (const uint8_t *)source + count - 1;
    asm volatile("std\n\t"
                 "rep movsb\n\t"
                 "cld"
                 : "+D"(to), "+S"(from), "+c"(count)
                 :
                 : "memory");
    return target;
}

int memcmp(const void *left, const void *right, size_t count)
{
    const uint8_t *a = (const uint8_t *)left;
    const uint8_t *b = (const uint8_t *)right;
    for (size_t i = 0; i < count; ++i)
        if (a[i] != b[i])
            return a[i] - b[i];
    return 0;
}

}
