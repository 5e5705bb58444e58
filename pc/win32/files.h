// Files, read only: the menu file and whatever the programs open, up to eight at once,
// by their UTF-8 (or code page 437) names.
#ifndef PC_WIN32_FILES_H
#define PC_WIN32_FILES_H

#include <stdint.h>

// A handle (0 to 7) or -1; a directory is not opened, as DOS opens none.
int16_t openForReading(const char *path);
// The bytes read, 0 at the end (also where the write end of a pipe closed), -1 on an error.
int32_t readSome(int16_t handle, void *buffer, uint16_t size);
void closeFile(int16_t handle);
// At the end: every file still open.
void closeFiles();

#endif
