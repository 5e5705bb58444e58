// The layer's large blocks and what is given back of them while the program waits.
//
// Three blocks make up nearly all of the program's writable memory: its 12 KB data area
// (the heap grows up from the bottom; the stack of the PC program is only counted, from
// the top), the renderer's shadow and the output buffer. They lie in one record of whole
// pages of its own (recordAlignment), so that the heap's blocks in use share the first of
// them and everything above the heap's top fills pages that hold nothing else. Before a
// wait that can be long (a key, once none has come for a second; a command) those pages
// are given back to the system: the part of the data area above the heap's top holds
// nothing (the heap writes a block's header before it reads it), the output buffer is
// empty after a flush, and the shadow is either invalid or the same as the screen model
// (rendererRebuildShadow makes it again after the wait). The free-space figure does not
// change: it is the room between the heap and the stack, not what is resident. The menu
// file reader's record (pc/host/hosttext) has whole pages of its own the same way, and
// goes back with the blocks once nothing in it is needed.
#ifndef PC_POSIX_BLOCKS_H
#define PC_POSIX_BLOCKS_H

#include <stddef.h>
#include <stdint.h>

#include "../host/dataarea.h"
#include "tty-output.h"
#include "tty-render.h"

struct alignas(recordAlignment) LayerMemory {
    uint8_t dataArea[dataAreaSize];
    RendererShadow shadow;
    uint8_t output[outputCapacity];
};

extern LayerMemory layerMemory;

// The whole pages of [from, to) that lie within the record: from rounded up, to rounded
// down to the page size. Empty (first == last) when none does.
struct PageRange {
    uintptr_t first;
    uintptr_t last;
};
PageRange pagesWithin(uintptr_t from, uintptr_t to, uintptr_t pageSize);

// Gives back to the system the pages of the record above heapTop (the data area's free
// part, the shadow and the output buffer), and those of the menu file reader's record
// once nothing in it is needed (hostTextDisposable). Their contents are undefined
// afterwards.
void memoryGiveBack(uintptr_t heapTop);

#endif
