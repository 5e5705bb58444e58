// How a code page 437 byte is shown on a terminal: its glyph in UTF-8, or, where the
// locale's character set is not UTF-8, the terminal's line-drawing set for frames and
// blocks and an ASCII stand-in for the rest. Every one of the 256 bytes
// has a printable form, so no byte of the programs' data can reach the terminal as a
// control code.
#ifndef PC_POSIX_TTY_GLYPHS_H
#define PC_POSIX_TTY_GLYPHS_H

#include <stdint.h>

// The glyphs themselves (cp437CodePoint, cp437FromCodePoint) are shared by the host layers.
#include "../host/charset.h"

// The byte of a terminal's line-drawing set (DEC special graphics, designated by ESC ( 0)
// that shows the character, or 0 where the set has none: its single lines stand in for
// the double ones, its checkerboard for the blocks and shades.
uint8_t glyphLineDrawing(uint8_t character);

// The bytes that show the character: UTF-8 (1 to 3 bytes) or one ASCII byte. Returns
// the number of bytes stored in out (which holds at least 3).
int glyphBytes(uint8_t character, bool utf8, uint8_t *out);

// True when the character shows as an empty cell (only its background is seen).
bool glyphIsBlank(uint8_t character);

#endif
