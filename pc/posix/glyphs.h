// How a code page 437 byte is shown on a terminal: its glyph in UTF-8, or an ASCII
// stand-in where the locale's character set is not UTF-8. Every one of the 256 bytes
// has a printable form, so no byte of the programs' data can reach the terminal as a
// control code.
#ifndef PC_POSIX_GLYPHS_H
#define PC_POSIX_GLYPHS_H

#include <stdint.h>

// The Unicode code point of the glyph of a code page 437 byte. Byte 0 is shown as a
// blank, as the PC's character generator shows it.
uint16_t cp437CodePoint(uint8_t character);

// The bytes that show the character: UTF-8 (1 to 3 bytes) or one ASCII byte. Returns
// the number of bytes stored in out (which holds at least 3).
int glyphBytes(uint8_t character, bool utf8, uint8_t *out);

// The code page 437 byte whose glyph is this code point, or -1 (for keys typed as
// characters that are not ASCII).
int cp437FromCodePoint(uint32_t codePoint);

// True when the character shows as an empty cell (only its background is seen).
bool glyphIsBlank(uint8_t character);

#endif
