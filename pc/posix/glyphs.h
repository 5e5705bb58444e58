// How a code page 437 byte is shown on a terminal: its glyph in UTF-8, or an ASCII
// stand-in where the locale's character set is not UTF-8. Every one of the 256 bytes
// has a printable form, so no byte of the programs' data can reach the terminal as a
// control code.
#ifndef PC_POSIX_GLYPHS_H
#define PC_POSIX_GLYPHS_H

#include <stdint.h>

// The glyphs themselves (cp437CodePoint, cp437FromCodePoint) are shared by the host layers.
#include "../host/charset.h"

// The bytes that show the character: UTF-8 (1 to 3 bytes) or one ASCII byte. Returns
// the number of bytes stored in out (which holds at least 3).
int glyphBytes(uint8_t character, bool utf8, uint8_t *out);

// True when the character shows as an empty cell (only its background is seen).
bool glyphIsBlank(uint8_t character);

#endif
