// Where the stack stands in the data area (dataarea.h).
#include "dataarea.h"

uintptr_t dataAreaStackAt(uintptr_t base, uintptr_t stackBase, uintptr_t frame)
{
    uintptr_t depth = stackBase > frame ? stackBase - frame : 0;
    if (depth > dataAreaSize)
        depth = dataAreaSize;
    return base + dataAreaSize - depth;
}
