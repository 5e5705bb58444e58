// The PC keyboard's US layout: which key carries a printable character.
#ifndef PC_HOST_USLAYOUT_H
#define PC_HOST_USLAYOUT_H

#include <stdint.h>

// The scan code of the key that gives character c (with or without Shift), or 0 when
// no key of the main block gives it.
uint8_t usLayoutScanCode(uint8_t c);

#endif
