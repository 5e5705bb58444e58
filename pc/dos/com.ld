/* A flat .COM image: DOS loads the file at offset 100h of the program segment, right
   behind the program segment prefix, with CS = DS = ES = SS. The start-up code comes
   first, since execution begins at the first byte of the file. The image holds code,
   constants and initialised data; the zero-filled data follow it in memory only.

   The data area (initialised data, zero-filled data, heap and stack) starts on a
   paragraph boundary behind the constants; the start-up code puts the stack at its top,
   dataAreaBytes above its start, and gives everything above back to DOS. */

OUTPUT_FORMAT("elf32-i386")
OUTPUT_ARCH(i386)
ENTRY(_start)

dataAreaBytes = 12288;              /* 768 paragraphs */
minimumHeapAndStack = 3072;         /* what the programs need above their static data */

/* Fields of the program segment prefix, at the bottom of our own segment. */
pspMemoryTop = 0x02;                /* segment just above the memory DOS gave us */
pspEnvironment = 0x2C;              /* segment of the environment block */
pspCommandTail = 0x80;              /* count byte, the characters, a carriage return */
pspParent = 0x16;                   /* program segment of the parent */

SECTIONS
{
    . = 0x100;

    .text : {
        KEEP(*(.startup))
        *(.text .text.*)
    }

    .rodata : {
        *(.rodata .rodata.*)
    }

    . = ALIGN(16);
    dataAreaStart = .;

    .data : {
        *(.data .data.*)
    }
    imageEnd = .;

    .bss (NOLOAD) : {
        bssStart = .;
        *(.bss .bss.* COMMON)
        . = ALIGN(4);
        bssEnd = .;
    }

    heapStart = .;
    dataAreaTop = dataAreaStart + dataAreaBytes;
    keptParagraphs = dataAreaTop / 16;
    neededParagraphs = (heapStart + minimumHeapAndStack + 15) / 16;

    /* Static constructors would need a run-time of their own; the programs have none. */
    .init_array : { *(.init_array .init_array.* .ctors .ctors.*) }
    .fini_array : { *(.fini_array .fini_array.* .dtors .dtors.*) }

    /DISCARD/ : {
        *(.comment) *(.note .note.*) *(.eh_frame .eh_frame_hdr) *(.gnu.*)
    }
}

ASSERT(SIZEOF(.init_array) == 0, "static constructors are not supported in the .COM images")
ASSERT(SIZEOF(.fini_array) == 0, "static destructors are not supported in the .COM images")
ASSERT(heapStart + minimumHeapAndStack <= dataAreaTop,
       "the static data leave too little of the data area for the heap and the stack")
ASSERT(dataAreaTop <= 0xFFF0, "the image and its data area do not fit in one segment")
