// The programs' data area on the host layers: static data, heap and stack in 12 KB, as on
// the PC, so that the free-space figure keeps its meaning (bytes of room between the
// heap's top and the stack). Each layer keeps the area where it suits its memory; where
// the stack stands in it is worked out alike.
#ifndef PC_HOST_DATAAREA_H
#define PC_HOST_DATAAREA_H

#include <stdint.h>

enum { dataAreaSize = 12288 };   // the program's data area, as on the PC (768 paragraphs)

// The records whose pages go back to the system while the program waits (the POSIX
// layer's blocks, the menu file reader's record) start on a page and fill whole pages:
// alignas is honoured by every compiler and linker alike, where a section of its own
// was placed after the other variables by only some of them. A system of larger pages
// gives back the pages wholly inside a record.
enum { recordAlignment = 4096 };

// With gcc such a record also goes into the large-data section, which the linker puts
// after all other data: the small variables then share the data segment's first page
// instead of starting on a page of their own behind the records (one page less per
// process). clang would make that section file-backed data, so there the alignment
// alone keeps the records' pages apart.
#if defined(__GNUC__) && !defined(__clang__) && defined(__x86_64__) && defined(__ELF__)
#define PC_LATE_RECORD __attribute__((section(".lbss")))
#else
#define PC_LATE_RECORD
#endif

// The stack of the PC program stands at the top of the area at base and grows down by
// as much as this process's stack has grown from stackBase (the entry's frame) to frame.
uintptr_t dataAreaStackAt(uintptr_t base, uintptr_t stackBase, uintptr_t frame);

#endif
