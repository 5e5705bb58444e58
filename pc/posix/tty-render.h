// The renderer: brings a terminal up to date with the screen model.
//
// It keeps a copy of what the terminal shows (the cells of the emulated screen that fit
// on it, the terminal's cursor and pen) and sends only what differs: a cursor move only
// where the next cell to change is not where the cursor already stands (the shortest of
// the absolute and relative forms), an SGR change only where the pen changes. A repaint
// (when the terminal's contents are unknown: at start, after a resize, a command or a
// stop; when the border colour changes; when the model has become a cleared screen)
// blanks the whole window in the border colour and then sends, row by row, the cells
// that differ from that blank. Until the program has set the border, the window outside
// the screen is left as it is and a repaint sends every cell of the screen instead.
//
// Pure: the bytes go to an Output (tty-output.h), so the tests can look at them without a terminal.
#ifndef PC_POSIX_TTY_RENDER_H
#define PC_POSIX_TTY_RENDER_H

#include <stddef.h>
#include <stdint.h>

#include "../host/screenmodel.h"
#include "tty-output.h"
#include "tty-profile.h"

// The terminal's drawing state: fg and bg are ANSI colour numbers 0-15 (-1: the
// terminal's default).
struct Pen {
    int8_t fg;
    int8_t bg;
    uint8_t bold;
    uint8_t reverse;
};

// The copy of what the terminal shows, kept apart from the renderer's state: its contents
// matter only while the renderer holds them valid, so its owner may give its memory back
// to the system whenever the terminal is not this layer's (while a command runs).
struct RendererShadow {
    uint8_t character[screenRows][screenColumns];
    uint8_t pen[screenRows][screenColumns];
};

struct Renderer {
    bool utf8;
    const TerminalProfile *profile;
    ColorMode colors;                // the profile's
    bool lineDrawing;                // frames and blocks through the terminal's line-drawing set
    bool lineSet;                    // the terminal's G0 is its line-drawing set
    bool lineSetsReady;              // the entry's enacs has been sent since the terminal was taken
    int rows, columns;               // of the terminal
    bool shadowValid;                // false: the terminal's contents are unknown
    bool borderKnown;                // the program has set the border colour
    bool cellsUnknown;               // every cell is to be sent, none is known
    uint8_t (*shownCharacter)[screenColumns];     // of the shadow
    uint8_t (*shownPen)[screenColumns];           // a pen code (see penOfCode)
    uint8_t shownBorder;
    int cursorRow, cursorColumn;     // -1: not known
    bool penKnown;
    Pen pen;
    uint8_t penCode;
    int cursorVisible;               // -1 not known, 0 hidden, 1 shown
    int parkRow, parkColumn;         // where updates leave the cursor; -1: the model's cursor
    bool markWords;                  // a screen reader may read the terminal (rendererUnmark)
    int restRow, restColumn;         // where the last update left the cursor; -1 not known
    int marksShown;                  // marked blanks on the terminal (rendererUnmark): 0-2
    int markRow, markLeft, markRight;   // where: the left one, then the right one
    uint8_t inLineSet[32];           // bit per character: its glyph is of the line-drawing set
};

// The profile is the renderer's to read for as long as it draws.
void rendererInit(Renderer *r, RendererShadow *shadow, const TerminalProfile *profile, bool utf8,
                  int rows, int columns);
// The profile changed, or the character set (the Linux console's answer): the glyphs
// are made again.
void rendererSetProfile(Renderer *r, const TerminalProfile *profile, bool utf8);
// Until the program sets the border colour, the border is whoever ran it's: the window
// outside the screen is left as it is, and a repaint sends every cell of the screen
// rather than blanking the whole window first.
void rendererBorderSet(Renderer *r);
// The terminal changed size: everything is sent again at the next update.
void rendererResize(Renderer *r, int rows, int columns);
// Something else used the terminal: its contents, cursor and pen are unknown.
void rendererInvalidate(Renderer *r);
// Just after an update the terminal shows the model: the shadow, whose memory may have
// been given back to the system meanwhile, is made again from it (nothing when the
// shadow was not valid anyway).
void rendererRebuildShadow(Renderer *r, const ScreenModel *model);

// The terminal as this layer draws on it: the underline cursor where the terminal takes
// it. Autowrap is left as found, so that a terminal that never sees the end (a cut
// connection) is left usable: the bottom-right cell is written where a deferred wrap
// keeps it from scrolling, or by the insert-character way where the terminal wraps at
// once.
void rendererEnter(Renderer *r, Output *out);
// Sends what the model's dirty rows (or a pending repaint) need and puts the cursor
// where the model has it (or at parkRow, parkColumn); clears the dirty marks.
void rendererUpdate(Renderer *r, ScreenModel *model, Output *out);
// Screen readers (BRLTTY's autospeak on the Linux console) follow the cursor and speak
// what changed on its row, by text alone. A highlight moving along a row changes only
// colours, and the reader speaks the one letter that the cursor lands on. So where
// markWords is set and an update has moved the cursor along a row it redrew to the start
// of a word, the blanks on either side of the word go out as no-break spaces (which look
// the same): the reader, finding the text changed from one blank to the other, speaks
// the word. rendererUnmark then gives back one of the blanks a call, the right one first,
// each a change of one blank that the reader does not speak; the caller leaves time
// between the calls for the reader to look. True while a marked blank is left; the next
// update gives back any that are.
bool rendererUnmark(Renderer *r, const ScreenModel *model, Output *out);
// Hands the terminal back in its ordinary state: colours reset, its own cursor shape,
// cursor shown at (row, column) of the terminal. A row below the terminal's last scrolls
// it up by one row, whatever the row: below the last is below all that it shows. cleared: the model holds nothing but blanks, so the terminal goes back as a
// screen cleared in its own default colours (before a command, at the end).
void rendererLeave(Renderer *r, Output *out, int row, int column, bool cleared = false);
// The model holds nothing but blanks (whatever their colours).
bool modelIsBlank(const ScreenModel *model);

// The pen that shows a PC attribute, and the one that fills the border.
Pen penForAttribute(uint8_t attribute, ColorMode colors);
Pen penForBorder(uint8_t color, ColorMode colors);
// Pens are kept per cell as a code: an attribute (bit 7, the PC's blink, is not shown)
// or 0x80 + a border colour.
enum { penCodeBorder = 0x80 };
Pen penOfCode(uint8_t code, ColorMode colors);
// The ANSI colour number of a PC colour 0-15 (and back: the mapping is its own inverse).
int ansiColor(uint8_t pcColor);
// The PC's palette (VGA): red, green, blue of a PC colour 0-15.
const uint8_t *pcPaletteRgb(uint8_t pcColor);
// The 256-colour palette's index nearest a PC colour 0-15 (cube or grey ramp).
int cubeColor(uint8_t pcColor);

#endif
