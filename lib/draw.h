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
// What the user did while a program waited: a key, a click of the left button on a
// cell, or turns of the wheel (positive towards the user).
enum InputKind { inputKey, inputClick, inputWheel };
struct UserInput {
    InputKind kind;
    KeyCode key;            // inputKey: as readKey gives it, or DOS's character
    int16_t row, column;    // inputClick: the cell
    int16_t turns;          // inputWheel
};
enum InputSource { fromKeyboard, fromStandardInput };

// True when the mouse is there to be used: the driver answers its reset and the user
// has not set MENU_MOUSE=0 (which leaves the mouse untouched). The reset also drops the
// presses counted before, which belong to no wait of ours.
bool openMouse(void);
// Waits for a key (readKey, or DOS's character input) or, with the mouse, a click or a
// wheel turn; the pointer shows while it waits and is gone when it returns, so that
// every write of the caller lands on a screen without it.
UserInput readInput(bool mouse, InputSource source);

// The top edge (corner, run of lines, corner), the two sides row by row, the bottom edge;
// the cursor is left on the bottom-right corner. A frame with a negative inside or one
// over 25 by 80 inside is refused: nothing drawn, the cursor left alone.
void drawBox(int16_t top, int16_t left, int16_t bottom, int16_t right, int16_t style,
             int16_t attribute);

#endif
