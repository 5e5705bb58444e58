/*
 * Keeps one global screen in memory and applies the video operations to it, noting what has to be
 * drawn again. Operations that write cells set the bits of the rows they touch in dirtyRows, and a
 * border that really changes sets borderDirty; cursor moves set neither. No flag is cleared here,
 * so changes add up until the renderer clears them.
 */
#include "screenmodel.h"

ScreenModel screenModel;

static void markRows(int first, int last)
{
    for (int r = first; r <= last; ++r)
        screenModel.dirtyRows |= (uint32_t)1 << r;
}

void modelReset(void)
{
    for (int r = 0; r < screenRows; ++r)
        for (int c = 0; c < screenColumns; ++c) {
            screenModel.cells[r][c].character = ' ';
            screenModel.cells[r][c].attribute = 7;
        }
    screenModel.cursorRow = 0;
    screenModel.cursorColumn = 0;
    screenModel.border = 0;
    markRows(0, screenRows - 1);
    screenModel.borderDirty = 1;
}

void modelSetCursor(uint8_t row, uint8_t column)
{
    screenModel.cursorRow = row;
    screenModel.cursorColumn = column;
}

void modelScrollUp(uint8_t lines, uint8_t attribute, uint8_t top, uint8_t left,
                   uint8_t bottom, uint8_t right)
{
    // The BIOS clips the window to the screen; a window turned inside out is empty.
    if (bottom >= screenRows)
        bottom = screenRows - 1;
    if (right >= screenColumns)
        right = screenColumns - 1;
    if (top > bottom || left > right)
        return;
    int height = bottom - top + 1;
    // Zero lines, or at least the window's height, blanks the whole window: kept is then 0 and the
    // copy loop does nothing. Scrolling rows 5 to 9 by 2 gives height 5 and kept 3: rows 5 to 7
    // take rows 7 to 9, then rows 8 and 9 are blanked.
    if (lines == 0 || lines >= height)
        lines = 0;
    int kept = lines == 0 ? 0 : height - lines;
    // Runs downwards so that a row is copied up before it is itself overwritten.
    for (int r = top; r < top + kept; ++r)
        for (int c = left; c <= right; ++c)
            screenModel.cells[r][c] = screenModel.cells[r + lines][c];
    for (int r = top + kept; r <= bottom; ++r)
        for (int c = left; c <= right; ++c) {
            screenModel.cells[r][c].character = ' ';
            screenModel.cells[r][c].attribute = attribute;
        }
    markRows(top, bottom);
}

void modelWriteCharAttr(uint8_t character, uint8_t attribute, uint16_t count)
{
    if (screenModel.cursorRow >= screenRows || screenModel.cursorColumn >= screenColumns)
        return;
    int cell = screenModel.cursorRow * screenColumns + screenModel.cursorColumn;
    // At row 24, column 78, a count of 5 gives cells 1998 to 2003, cut to 2000: two cells are
    // written.
    int end = cell + count;
    if (end > screenRows * screenColumns)
        end = screenRows * screenColumns;
    // Only a count of 0 gets here with nothing to write; end - 1 below would then lie before the
    // first cell.
    if (end <= cell)
        return;
    for (int i = cell; i < end; ++i) {
        ScreenCell &target = screenModel.cells[i / screenColumns][i % screenColumns];
        target.character = character;
        target.attribute = attribute;
    }
    markRows(cell / screenColumns, (end - 1) / screenColumns);
}

void modelSetBorder(uint8_t color)
{
    color &= 0x0F;
    if (screenModel.border != color) {
        screenModel.border = color;
        screenModel.borderDirty = 1;
    }
}

static void scrollWholeScreen(void)
{
    // The new bottom row takes the last cell's attribute, which must be read before the scroll
    // moves that cell up.
    uint8_t attribute = screenModel.cells[screenRows - 1][screenColumns - 1].attribute;
    modelScrollUp(1, attribute, 0, 0, screenRows - 1, screenColumns - 1);
}

void modelTeletype(uint8_t character)
{
    uint8_t row = screenModel.cursorRow;
    uint8_t column = screenModel.cursorColumn;
    // The stored cursor may be off the screen, so the copies are held to valid cell indexes.
    if (row >= screenRows)
        row = screenRows - 1;
    if (column >= screenColumns)
        column = screenColumns - 1;
    switch (character) {
    case 7:
        // Returns before the position is stored, so even an off-screen cursor stays as it was.
        return;
    case 8:
        if (column > 0)
            --column;
        break;
    case 13:
        column = 0;
        break;
    case 10:
        if (row == screenRows - 1)
            scrollWholeScreen();
        else
            ++row;
        break;
    default:
        screenModel.cells[row][column].character = character;
        screenModel.dirtyRows |= (uint32_t)1 << row;
        if (++column == screenColumns) {
            column = 0;
            if (row == screenRows - 1)
                scrollWholeScreen();
            else
                ++row;
        }
        break;
    }
    screenModel.cursorRow = row;
    screenModel.cursorColumn = column;
}
