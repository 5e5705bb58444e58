// The launcher's start, its one loop and its end. No other module calls into it; the
// services they share are in support.h.
#ifndef MENU_MAIN_H
#define MENU_MAIN_H

#include <stdint.h>

// Read by the tests only: 1 when the command line asked for the free-space figure.
extern uint16_t showFreeSpace;

#endif
