// Files, read only: the menu file and whatever the programs open.
#ifndef PC_POSIX_FILES_H
#define PC_POSIX_FILES_H

#include <stdint.h>

enum { defaultPipeWaitMs = 10000 };

// MENU_PIPE_TIMEOUT: how long a pipe may give nothing before it ends (milliseconds).
void setPipeWait(int ms);
// A descriptor (0 to 0x7FFF) or -1; a directory is not opened.
int openForReading(const char *path);
// The bytes read, 0 at the end, -1 on an error or a pipe that gave nothing in time.
int readSome(int fd, void *buffer, uint16_t size);

#endif
