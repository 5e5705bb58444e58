// Files read only (files.h).
#include "files.h"

#include "text.h"

namespace {

enum { mostFiles = 8 };

struct Files {
    // Static storage starts at 0, so every slot is free at first. A failed CreateFileW gives
    // INVALID_HANDLE_VALUE, not 0, and is never stored.
    HANDLE open[mostFiles];   // 0 where the slot is free
} files;

bool isOpen(int16_t handle)
{
    return handle >= 0 && handle < mostFiles && files.open[handle] != 0;
}

} // namespace

int16_t openForReading(const char *path)
{
    // The lowest free slot becomes the handle. A full table is refused before the file is opened,
    // so no system handle is left without a slot.
    int slot = 0;
    while (slot < mostFiles && files.open[slot] != 0)
        ++slot;
    if (slot == mostFiles)
        return -1;
    // A directory does not open without backup semantics.
    HANDLE file = CreateFileW(wideOf(path), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, 0,
                              OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, 0);
    if (file == INVALID_HANDLE_VALUE)
        return -1;
    files.open[slot] = file;
    return (int16_t)slot;
}

int32_t readSome(int16_t handle, void *buffer, uint16_t size)
{
    if (!isOpen(handle))
        return -1;
    DWORD got = 0;
    if (!ReadFile(files.open[handle], buffer, size, &got, 0))
        return GetLastError() == ERROR_BROKEN_PIPE ? 0 : -1;
    return (int32_t)got;
}

void closeFile(int16_t handle)
{
    if (isOpen(handle)) {
        CloseHandle(files.open[handle]);
        // Freeing the slot makes a second close of the same handle do nothing, until
        // openForReading gives the number out again.
        files.open[handle] = 0;
    }
}

void closeFiles()
{
    for (int16_t handle = 0; handle < mostFiles; ++handle)
        closeFile(handle);
}
