// menu --check FILE on a host system: the file read as the menu reads it, and a report
// on standard output of what its editor cannot see. Not in the DOS images.
#ifndef MENU_CHECK_H
#define MENU_CHECK_H

#include <stdint.h>

// 0 when the file loads with nothing lost, else 1.
int16_t checkMenuFile(const char *name);

#endif
