// The PC's colour text screen as the video services see it: 25 rows of 80 cells of
// (code page 437 character, attribute), the cursor of page 0 and the border colour.
// The POSIX terminal and the in-memory PC both keep the screen here and apply the
// video services to it with exactly the BIOS's effects.
#ifndef PC_HOST_SCREENMODEL_H
#define PC_HOST_SCREENMODEL_H

#include <stdint.h>

enum { screenRows = 25, screenColumns = 80 };

struct ScreenCell {
    uint8_t character;
    uint8_t attribute;
};

struct ScreenModel {
    ScreenCell cells[screenRows][screenColumns];
    uint8_t cursorRow;       // may stand off the screen (row 25 after the last cell)
    uint8_t cursorColumn;
    uint8_t border;
    uint32_t dirtyRows;      // bit r set: row r changed since the renderer last cleared it
    uint8_t borderDirty;
};

extern ScreenModel screenModel;

// Every cell a blank in attribute 7, cursor home, border 0, all rows dirty.
void modelReset(void);

void modelSetCursor(uint8_t row, uint8_t column);
void modelScrollUp(uint8_t lines, uint8_t attribute, uint8_t top, uint8_t left,
                   uint8_t bottom, uint8_t right);
// Writes count copies from the cursor on, running on into the following rows as the
// BIOS does, and never past the last cell of the screen. The cursor stays.
void modelWriteCharAttr(uint8_t character, uint8_t attribute, uint16_t count);
void modelSetBorder(uint8_t color);
// The console's teletype output: the character at the cursor in the cell's own
// attribute, then the cursor moves on; CR, LF, BS and BEL act as on the console,
// and a line feed on the last row scrolls the screen up.
void modelTeletype(uint8_t character);

#endif
