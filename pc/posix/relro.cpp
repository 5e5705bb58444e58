// See relro.h.
#include "relro.h"

#if defined(__linux__) && defined(__ELF__)

#include <elf.h>
#include <link.h>
#include <stdint.h>
#include <sys/mman.h>
#include <unistd.h>

// The ELF header as loaded: the linker defines this symbol wherever the first loaded
// segment holds the header, which it does for every program linked here.
extern const ElfW(Ehdr) __ehdr_start __attribute__((weak, visibility("hidden")));

void posixProtectRelro(void)
{
    if (&__ehdr_start == 0)
        return;
    const ElfW(Ehdr) *header = &__ehdr_start;
    const ElfW(Phdr) *headers = (const ElfW(Phdr) *)((const char *)header + header->e_phoff);
    // Where the image was put: the header's address less the address it was linked for
    // (0 for a program that is not position-independent).
    uintptr_t bias = 0;
    for (int i = 0; i < header->e_phnum; ++i)
        if (headers[i].p_type == PT_LOAD && headers[i].p_offset == 0) {
            bias = (uintptr_t)header - (uintptr_t)headers[i].p_vaddr;
            break;
        }
    long page = sysconf(_SC_PAGESIZE);
    if (page <= 0)
        return;
    for (int i = 0; i < header->e_phnum; ++i) {
        if (headers[i].p_type != PT_GNU_RELRO)
            continue;
        // As the dynamic linker does: whole pages, the last partial one left writable
        // (the linker ends the segment on a page boundary, so none is).
        uintptr_t start = (bias + headers[i].p_vaddr) & ~(uintptr_t)(page - 1);
        uintptr_t end = (bias + headers[i].p_vaddr + headers[i].p_memsz) & ~(uintptr_t)(page - 1);
        if (end > start)
            mprotect((void *)start, end - start, PROT_READ);
    }
}

#else

// Elsewhere the system's own loader applies the segment (the static start of musl, which
// leaves it, is Linux's).
void posixProtectRelro(void)
{
}

#endif
