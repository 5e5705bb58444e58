// The screen on the console: the screen model (pc/host/screenmodel) is the truth, the
// console a view of it. The rows that changed are written with WriteConsoleOutputW when
// the program waits (for a key, for a command, for the pacer) or ends, so whatever the
// program has drawn is on the console before it waits for anything. The PC screen is the
// 80 x 25 cells at the top left of the console's screen buffer; the attribute byte is the
// console's own (the same colour order, bit 7 a bright background), each code page 437
// byte goes out as the Unicode character of its glyph. Once the program sets a border
// colour, the cells of the window outside the screen show it.
#ifndef PC_WIN32_CONSOLEVIEW_H
#define PC_WIN32_CONSOLEVIEW_H

#include <stdint.h>

// The console taken (console.h); taken anew, it is drawn whole at the next flush.
void takeScreen();
// Writes what the screen model has changed, and the cursor, while the console is taken.
void flushScreen();
// Everything is drawn again at the next flush (after the console was used by others).
void markAllDirty();
// The program has set a border colour: from now on the cells outside show it.
void screenBorderSet();

#endif
