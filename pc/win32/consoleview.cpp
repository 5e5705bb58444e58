// The screen model's changes written to the console (consoleview.h).
#include "consoleview.h"

#include "../host/charset.h"
#include "../host/screenmodel.h"
#include "console.h"

namespace {

// What the console shows of the screen, and the cells of one write.
struct Shown {
    bool borderSet;              // the program has set a border colour
    // False makes showCursor place the cursor even where the row and column it last set are
    // unchanged.
    bool cursorKnown;
    uint8_t cursorRow, cursorColumn;
    CHAR_INFO cells[screenRows * screenColumns];
} shown;

// The cells of the console's window that lie outside the PC screen, in the border colour.
void paintBorder()
{
    CONSOLE_SCREEN_BUFFER_INFO info;
    if (!GetConsoleScreenBufferInfo(console.out, &info))
        return;
    // The window's right and bottom are inclusive, so they are held to the buffer's last column
    // and row.
    int right = info.srWindow.Right;
    int bottom = info.srWindow.Bottom;
    if (right >= info.dwSize.X)
        right = info.dwSize.X - 1;
    if (bottom >= info.dwSize.Y)
        bottom = info.dwSize.Y - 1;
    // The colour goes into the background half of the attribute, since the cells are filled with
    // blanks: border 1 gives 0x10.
    WORD attribute = (WORD)(screenModel.border << 4);
    DWORD done;
    for (int row = 0; row <= bottom; ++row) {
        // Beside the screen a row is filled from column 80, below it from column 0. In a 100 x 30
        // window, rows 0 to 24 get 20 cells each and rows 25 to 29 get 100.
        int first = row < screenRows ? screenColumns : 0;
        if (first > right)
            continue;
        COORD at = {(SHORT)first, (SHORT)row};
        DWORD count = (DWORD)(right - first + 1);
        FillConsoleOutputCharacterW(console.out, L' ', count, at, &done);
        FillConsoleOutputAttribute(console.out, attribute, count, at, &done);
    }
}

// The rows from the first changed to the last, in one write.
void writeDirtyRows(uint32_t dirty)
{
    // dirty must have a bit set below screenRows, or neither search would find its end;
    // flushScreen calls only when dirtyRows is not 0.
    int first = 0;
    while (!(dirty & (1u << first)))
        ++first;
    int last = screenRows - 1;
    while (!(dirty & (1u << last)))
        --last;
    int i = 0;
    for (int row = first; row <= last; ++row)
        for (int column = 0; column < screenColumns; ++column, ++i) {
            const ScreenCell &cell = screenModel.cells[row][column];
            shown.cells[i].Char.UnicodeChar = (WCHAR)cp437CodePoint(cell.character);
            shown.cells[i].Attributes = cell.attribute;
        }
    // The cells are packed from index 0 whatever the first row is, so the origin stays 0, 0 and
    // region alone places them. With rows 3 and 7 changed, rows 3 to 7 go out, 400 cells.
    COORD size = {screenColumns, (SHORT)(last - first + 1)};
    COORD origin = {0, 0};
    SMALL_RECT region = {0, (SHORT)first, screenColumns - 1, (SHORT)last};
    WriteConsoleOutputW(console.out, shown.cells, size, origin, &region);
}

void showCursor()
{
    uint8_t row = screenModel.cursorRow, column = screenModel.cursorColumn;
    // A cursor row below the screen puts the console's cursor in the bottom right cell, row 24,
    // column 79.
    if (row >= screenRows) {
        row = screenRows - 1;
        column = screenColumns - 1;
    }
    if (!shown.cursorKnown || row != shown.cursorRow || column != shown.cursorColumn) {
        COORD at = {(SHORT)column, (SHORT)row};
        SetConsoleCursorPosition(console.out, at);
        shown.cursorRow = row;
        shown.cursorColumn = column;
        shown.cursorKnown = true;
    }
}

} // namespace

void takeScreen()
{
    if (takeConsole())
        markAllDirty();
}

void flushScreen()
{
    if (!console.taken)
        return;
    if (screenModel.dirtyRows != 0) {
        writeDirtyRows(screenModel.dirtyRows);
        screenModel.dirtyRows = 0;
    }
    if (screenModel.borderDirty) {
        // Cleared even when no border colour was set; screenBorderSet marks it again at its first
        // call.
        screenModel.borderDirty = 0;
        if (shown.borderSet)
            paintBorder();
    }
    showCursor();
}

void markAllDirty()
{
    // One bit for each row: with 25 rows this is 0x1FFFFFF, bits 0 to 24.
    screenModel.dirtyRows = (1u << screenRows) - 1;
    screenModel.borderDirty = 1;
    shown.cursorKnown = false;
}

void screenBorderSet()
{
    if (!shown.borderSet) {
        shown.borderSet = true;
        screenModel.borderDirty = 1;
    }
}
