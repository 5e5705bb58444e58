// Drawing on the screen and reading the keyboard, through the BIOS video and keyboard
// services: the primitives that both programs draw with, kept apart from either
// program's folder. Arguments are 16-bit values; rows, columns, characters and
// attributes reach the BIOS as their low 8 bits, lengths and counts as unsigned 16-bit
// numbers.
#ifndef LIB_DRAW_H
#define LIB_DRAW_H

#include <stdint.h>

typedef uint16_t TextAttribute;
typedef uint16_t KeyCode;

// The two frame styles of drawBox, in code page 437 line glyphs.
enum { boxSingleLine = 0, boxDoubleLine = 1 };

void setCursor(int16_t row, int16_t column);
void writeText(const char *text, int16_t length, int16_t attribute);
void writeRepeated(int16_t character, int16_t attribute, int16_t count);
void scrollUp(int16_t lines, int16_t top, int16_t left, int16_t bottom, int16_t right,
              int16_t attribute);
void clearScreen(int16_t attribute);
KeyCode readKey(void);
// The top edge (corner, run of lines, corner), the two sides row by row, the bottom edge;
// the cursor is left on the bottom-right corner. A frame with a negative inside or one
// over 25 by 80 inside is refused: nothing drawn, the cursor left alone.
void drawBox(int16_t top, int16_t left, int16_t bottom, int16_t right, int16_t style,
             int16_t attribute);

#endif
