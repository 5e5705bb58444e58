// The boundary between the PC's character set, code page 437, and the host's, UTF-8.
//
// Inside, the programs are the PC's: one code page 437 byte per screen cell. A host layer
// (POSIX, Windows) takes text of the host (a menu file, a name from the command line) as
// UTF-8 when it is valid UTF-8 and turns each character into exactly one cell; text that
// is not valid UTF-8 is code page 437 already, one byte a cell, as on DOS. The rule is
// written down in pc/pc.h. Pure functions, freestanding, shared by every host layer.
#ifndef PC_HOST_CHARSET_H
#define PC_HOST_CHARSET_H

#include <stddef.h>
#include <stdint.h>

// The Unicode code point of the glyph of a code page 437 byte. Byte 0 is shown as a
// blank, as the PC's character generator shows it.
uint16_t cp437CodePoint(uint8_t character);

// The code page 437 byte whose glyph is exactly this code point, or -1. Never 0: the
// blank's glyph is the space's.
int cp437FromCodePoint(uint32_t codePoint);

// One UTF-8 character at bytes[0..available). Returns its length (1 to 4) and stores its
// code point; 0 when the bytes there are no valid character (a stray continuation byte, an
// overlong form, a surrogate, a value beyond U+10FFFF, a sequence broken off by a byte that
// does not continue it); -1 when they are the valid start of a character that needs more
// bytes than are available (also when available is 0).
int utf8Decode(const uint8_t *bytes, size_t available, uint32_t *codePoint);

// True when all of bytes[0..length) is valid UTF-8 (ASCII is).
bool utf8IsValid(const uint8_t *bytes, size_t length);

// The one cell that shows a character of host text. ASCII, its controls included, is its
// own byte, as on DOS. Any other character is the byte of its glyph, or, where code page
// 437 has none, a stand-in: the letter without its accent (Š S, ő o), the nearest form of
// a dash or a single quote (— ─, – -, ’ '), a blank that separates nothing (byte FFh) for
// the other widths of space, and '?' for all else (€, CJK, emoji, combining marks).
// A character other than ASCII never becomes a byte that means something in the programs'
// text (BEL, backspace, tab, line feed, carriage return, blank, double quote): the glyphs
// on those control bytes (•, ◘, ○, ◙, ♪) are given stand-ins too.
uint8_t cp437CellOf(uint32_t codePoint);

// Walks host text one cell at a time: with asUtf8 (the whole text is valid UTF-8, see
// utf8IsValid) the cell of the character at text[0], else the byte itself; stores how many
// bytes it took. length is at least 1.
uint8_t cp437CellAt(const uint8_t *text, size_t length, bool asUtf8, size_t *taken);

#endif
