// Drawing on the screen and reading the keyboard, through the BIOS video and keyboard
// services. Arguments are 16-bit values; rows, columns, characters and attributes reach
// the BIOS as their low 8 bits, lengths and counts as unsigned 16-bit numbers.
#ifndef MENU_SCREEN_H
#define MENU_SCREEN_H

#include <stdint.h>

typedef uint16_t TextAttribute;
typedef uint16_t KeyCode;

// Box parts in order: top-left, top-right, bottom-left, bottom-right, vertical, horizontal.
extern const uint16_t boxGlyphs[2][6];

void setCursor(int16_t row, int16_t column);
void writeText(const char *text, int16_t length, int16_t attribute);
void writeRepeated(int16_t character, int16_t attribute, int16_t count);
void scrollUp(int16_t lines, int16_t top, int16_t left, int16_t bottom, int16_t right,
              int16_t attribute);
void clearScreen(int16_t attribute);
KeyCode readKey(void);
void drawBox(int16_t top, int16_t left, int16_t bottom, int16_t right, int16_t style,
             int16_t attribute);

#endif
