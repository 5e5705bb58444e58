#include "render.h"

#include "glyphs.h"

// ---------------------------------------------------------------- output

void outputInit(Output *out, uint8_t *buffer, void (*sink)(void *, const uint8_t *, size_t),
                void *context)
{
    out->data = buffer;
    out->length = 0;
    out->sink = sink;
    out->context = context;
}

void outputFlush(Output *out)
{
    if (out->length > 0 && out->sink)
        out->sink(out->context, out->data, out->length);
    out->length = 0;
}

void outputBytes(Output *out, const void *bytes, size_t length)
{
    const uint8_t *from = (const uint8_t *)bytes;
    while (length > 0) {
        if (out->length == outputCapacity)
            outputFlush(out);
        size_t room = outputCapacity - out->length;
        size_t n = length < room ? length : room;
        for (size_t i = 0; i < n; ++i)
            out->data[out->length + i] = from[i];
        out->length += n;
        from += n;
        length -= n;
    }
}

void outputText(Output *out, const char *text)
{
    size_t n = 0;
    while (text[n] != 0)
        ++n;
    outputBytes(out, text, n);
}

enum { decimalDigits = 12 };

// value in decimal at the end of digits; returns where it starts.
static int formatDecimal(unsigned value, char (&digits)[decimalDigits])
{
    int at = decimalDigits;
    do {
        digits[--at] = (char)('0' + value % 10);
        value /= 10;
    } while (value != 0);
    return at;
}

// A short control sequence put together before it is chosen or sent.
struct Sequence {
    char bytes[64];
    int length;
};

static void seqText(Sequence *s, const char *text)
{
    while (*text != 0 && s->length < (int)sizeof s->bytes)
        s->bytes[s->length++] = *text++;
}

static void seqNumber(Sequence *s, unsigned value)
{
    char digits[decimalDigits];
    int at = formatDecimal(value, digits);
    while (at < (int)sizeof digits && s->length < (int)sizeof s->bytes)
        s->bytes[s->length++] = digits[at++];
}

// ---------------------------------------------------------------- colours

// PC colour order (black, blue, green, cyan, red, magenta, brown, grey) to ANSI's
// (black, red, green, yellow, blue, magenta, cyan, white).
int ansiColor(uint8_t pcColor)
{
    static const uint8_t base[8] = {0, 4, 2, 6, 1, 5, 3, 7};
    return base[pcColor & 7] + ((pcColor & 8) ? 8 : 0);
}

const uint8_t *pcPaletteRgb(uint8_t pcColor)
{
    static const uint8_t palette[16][3] = {
        {0x00, 0x00, 0x00}, {0x00, 0x00, 0xAA}, {0x00, 0xAA, 0x00}, {0x00, 0xAA, 0xAA},
        {0xAA, 0x00, 0x00}, {0xAA, 0x00, 0xAA}, {0xAA, 0x55, 0x00}, {0xAA, 0xAA, 0xAA},
        {0x55, 0x55, 0x55}, {0x55, 0x55, 0xFF}, {0x55, 0xFF, 0x55}, {0x55, 0xFF, 0xFF},
        {0xFF, 0x55, 0x55}, {0xFF, 0x55, 0xFF}, {0xFF, 0xFF, 0x55}, {0xFF, 0xFF, 0xFF}};
    return palette[pcColor & 15];
}

// Nearest by the distance of the red, green and blue values over the cube (0, 95, 135,
// 175, 215, 255 on each axis) and the grey ramp (8 to 238): the greys fit the PC's two
// greys better than the cube's.
int cubeColor(uint8_t pcColor)
{
    static const uint8_t nearest[16] = {16, 19, 34, 37, 124, 127, 130, 248,
                                        240, 63, 83, 87, 203, 207, 227, 231};
    return nearest[pcColor & 15];
}

// How light a PC base colour looks, for the monochrome rendering: the order of their
// luminance (black, blue, red, magenta, green, cyan, brown, light grey).
static int lightness(uint8_t pcColor)
{
    static const uint8_t rank[8] = {0, 1, 4, 5, 2, 3, 6, 7};
    return rank[pcColor & 7];
}

Pen penForAttribute(uint8_t attribute, ColorMode colors)
{
    uint8_t fg = attribute & 0x0F;
    uint8_t bg = (attribute >> 4) & 0x07;
    Pen pen = {-1, -1, 0, 0};
    switch (colors) {
    case colorSixteen:
    case colorCube:
    case colorDirect:
        pen.fg = (int8_t)ansiColor(fg);
        pen.bg = (int8_t)ansiColor(bg);
        break;
    case colorBoldBright:
        pen.fg = (int8_t)ansiColor(fg & 7);
        pen.bg = (int8_t)ansiColor(bg);
        pen.bold = (fg & 8) ? 1 : 0;
        break;
    case colorNone:
        // Light on dark stays as the terminal shows text; dark on light becomes reverse
        // video, so that the highlighted entry (the colours swapped) stands out.
        pen.reverse = lightness(bg) > lightness(fg) ? 1 : 0;
        pen.bold = (!pen.reverse && (fg & 8)) ? 1 : 0;
        break;
    }
    return pen;
}

Pen penForBorder(uint8_t color, ColorMode colors)
{
    Pen pen = {-1, -1, 0, 0};
    if (colors == colorSixteen || colors == colorCube || colors == colorDirect)
        pen.bg = (int8_t)ansiColor(color & 0x0F);
    else if (colors == colorBoldBright)
        pen.bg = (int8_t)ansiColor(color & 7);
    return pen;
}

Pen penOfCode(uint8_t code, ColorMode colors)
{
    if (code & penCodeBorder)
        return penForBorder(code & 0x0F, colors);
    return penForAttribute(code, colors);
}

static uint8_t attributeCode(uint8_t attribute)
{
    return attribute & 0x7F;
}

static bool samePen(Pen a, Pen b)
{
    return a.fg == b.fg && a.bg == b.bg && a.bold == b.bold && a.reverse == b.reverse;
}

// What a blank cell shows: its background, or its foreground under reverse video.
static int blankColor(Pen pen)
{
    if (pen.reverse)
        return pen.fg < 0 ? 100 : pen.fg;
    return pen.bg < 0 ? 101 : pen.bg;
}

static void addParameter(Sequence *s, bool *first, unsigned value)
{
    if (!*first)
        seqText(s, ";");
    *first = false;
    seqNumber(s, value);
}

// color: an ANSI colour number (-1 the default), in the form of the colour mode.
static void addColor(Sequence *s, bool *first, int color, bool foreground, ColorMode mode)
{
    unsigned base = foreground ? 30 : 40;
    if (color < 0) {
        addParameter(s, first, base + 9);
    } else if (mode == colorCube) {
        addParameter(s, first, base + 8);
        addParameter(s, first, 5);
        addParameter(s, first, (unsigned)cubeColor((uint8_t)ansiColor((uint8_t)color)));
    } else if (mode == colorDirect) {
        const uint8_t *rgb = pcPaletteRgb((uint8_t)ansiColor((uint8_t)color));
        addParameter(s, first, base + 8);
        addParameter(s, first, 2);
        for (int i = 0; i < 3; ++i)
            addParameter(s, first, rgb[i]);
    } else if (color < 8) {
        addParameter(s, first, base + (unsigned)color);
    } else {
        addParameter(s, first, base + 60 + (unsigned)color - 8);
    }
}

static void setPen(Renderer *r, Output *out, uint8_t code)
{
    Pen want = penOfCode(code, r->colors);
    r->penCode = code;
    if (r->penKnown && samePen(r->pen, want))
        return;
    // From scratch: reset, then whatever differs from the default.
    Sequence reset = {{0}, 0};
    seqText(&reset, "\x1b[");
    bool first = true;
    bool any = false;
    if (want.bold) { addParameter(&reset, &first, 1); any = true; }
    if (want.reverse) { addParameter(&reset, &first, 7); any = true; }
    if (want.fg >= 0) { addColor(&reset, &first, want.fg, true, r->colors); any = true; }
    if (want.bg >= 0) { addColor(&reset, &first, want.bg, false, r->colors); any = true; }
    if (any) {
        // "0;" is implied only when the sequence starts with a reset of its own.
        Sequence full = {{0}, 0};
        seqText(&full, "\x1b[0;");
        for (int i = 2; i < reset.length; ++i)
            full.bytes[full.length++] = reset.bytes[i];
        reset = full;
    } else {
        seqText(&reset, "0");
    }
    seqText(&reset, "m");

    Sequence change = {{0}, 0};
    if (r->penKnown) {
        seqText(&change, "\x1b[");
        first = true;
        Pen have = r->pen;
        if (have.bold != want.bold)
            addParameter(&change, &first, want.bold ? 1 : 22);
        if (have.reverse != want.reverse)
            addParameter(&change, &first, want.reverse ? 7 : 27);
        if (have.fg != want.fg)
            addColor(&change, &first, want.fg, true, r->colors);
        if (have.bg != want.bg)
            addColor(&change, &first, want.bg, false, r->colors);
        seqText(&change, "m");
    }
    const Sequence *chosen = (r->penKnown && change.length <= reset.length) ? &change : &reset;
    outputBytes(out, chosen->bytes, (size_t)chosen->length);
    r->pen = want;
    r->penKnown = true;
}

// ---------------------------------------------------------------- state

static bool inLineSet(const Renderer *r, uint8_t ch)
{
    return (r->inLineSet[ch >> 3] >> (ch & 7)) & 1;
}

static void initGlyphs(Renderer *r)
{
    for (int c = 0; c < 256; ++c) {
        uint8_t line = r->utf8 || !r->traits.lineDrawing ? 0 : glyphLineDrawing((uint8_t)c);
        if (line != 0)
            r->inLineSet[c >> 3] |= (uint8_t)(1u << (c & 7));
        else
            r->inLineSet[c >> 3] &= (uint8_t)~(1u << (c & 7));
        if (line != 0) {
            r->glyph[c][0] = line;
            r->glyphLength[c] = 1;
        } else {
            r->glyphLength[c] = (uint8_t)glyphBytes((uint8_t)c, r->utf8, r->glyph[c]);
        }
    }
}

void rendererSetTraits(Renderer *r, TerminalTraits traits)
{
    r->traits = traits;
    initGlyphs(r);
}

// G0 is switched to the line-drawing set for its glyphs and back to ASCII for the rest,
// and back to ASCII at the end of every update: G1 and the shift state are left alone
// (the Linux console keeps its own set in G1), and a terminal cut off between two
// updates is left writing text.
static void sendGlyph(Renderer *r, Output *out, uint8_t ch)
{
    bool line = inLineSet(r, ch);
    if (line != r->lineSet) {
        outputText(out, line ? "\x1b(0" : "\x1b(B");
        r->lineSet = line;
    }
    outputBytes(out, r->glyph[ch], r->glyphLength[ch]);
}

void rendererInit(Renderer *r, RendererShadow *shadow, bool utf8, ColorMode colors, int rows,
                  int columns)
{
    r->shownCharacter = shadow->character;
    r->shownPen = shadow->pen;
    r->utf8 = utf8;
    r->colors = colors;
    r->traits = TerminalTraits{false, false, false, false};
    r->lineSet = false;
    initGlyphs(r);
    r->shownBorder = 0;
    r->borderKnown = false;
    r->cellsUnknown = false;
    r->parkRow = -1;
    r->parkColumn = 0;
    r->markWords = false;
    rendererResize(r, rows, columns);
    rendererInvalidate(r);
}

void rendererInvalidate(Renderer *r)
{
    r->shadowValid = false;
    r->cursorRow = -1;
    r->cursorColumn = -1;
    r->penKnown = false;
    r->cursorVisible = -1;
    // What the terminal shows is unknown, marked blanks included: the repaint covers them.
    r->restRow = -1;
    r->restColumn = -1;
    r->marksShown = 0;
}

// Every visible cell shows what the model holds (a blank in the colour of its
// background, whatever the pen it went out in): the model's own character and pen say so.
void rendererRebuildShadow(Renderer *r, const ScreenModel *model)
{
    if (!r->shadowValid)
        return;
    int rows = r->rows < screenRows ? r->rows : screenRows;
    int columns = r->columns < screenColumns ? r->columns : screenColumns;
    for (int row = 0; row < rows; ++row)
        for (int c = 0; c < columns; ++c) {
            const ScreenCell &cell = model->cells[row][c];
            r->shownCharacter[row][c] = cell.character == 0 ? (uint8_t)' ' : cell.character;
            r->shownPen[row][c] = attributeCode(cell.attribute);
        }
}

void rendererBorderSet(Renderer *r)
{
    r->borderKnown = true;
}

void rendererResize(Renderer *r, int rows, int columns)
{
    r->rows = rows > 0 ? rows : screenRows;
    r->columns = columns > 0 ? columns : screenColumns;
    r->shadowValid = false;
    r->cursorRow = -1;
    r->cursorColumn = -1;
    r->restRow = -1;
    r->restColumn = -1;
    r->marksShown = 0;
}

static int visibleRows(const Renderer *r)
{
    return r->rows < screenRows ? r->rows : screenRows;
}

static int visibleColumns(const Renderer *r)
{
    return r->columns < screenColumns ? r->columns : screenColumns;
}

// ---------------------------------------------------------------- cursor movement

static void absoluteMove(Sequence *s, int row, int column)
{
    seqText(s, "\x1b[");
    if (row != 0 || column != 0) {
        if (row != 0 || column != 0)
            seqNumber(s, (unsigned)row + 1);
        if (column != 0) {
            seqText(s, ";");
            seqNumber(s, (unsigned)column + 1);
        }
    }
    seqText(s, "H");
}

static void relativeStep(Sequence *s, int count, const char *final)
{
    seqText(s, "\x1b[");
    if (count != 1)
        seqNumber(s, (unsigned)count);
    seqText(s, final);
}

// The cells between the cursor and the target already show what the model holds, in
// the pen now set: sending them again moves the cursor as well as any sequence would.
static int rewriteCost(const Renderer *r, const ScreenModel *model, int row, int from, int to)
{
    int cost = 0;
    for (int c = from; c < to; ++c) {
        uint8_t ch = model->cells[row][c].character;
        uint8_t shown = r->shownCharacter[row][c];
        if (glyphIsBlank(ch) && glyphIsBlank(shown)) {
            // A blank looks the same in any pen of its background colour.
            if (blankColor(penOfCode(r->shownPen[row][c], r->colors)) != blankColor(r->pen))
                return -1;
        } else if (shown != ch || !samePen(penOfCode(r->shownPen[row][c], r->colors), r->pen)) {
            return -1;
        }
        if (inLineSet(r, ch == 0 ? (uint8_t)' ' : ch) != r->lineSet)
            return -1;
        cost += r->glyphLength[ch == 0 ? ' ' : ch];
        if (cost > 8)
            return -1;
    }
    return cost;
}

static void moveTo(Renderer *r, const ScreenModel *model, Output *out, int row, int column)
{
    if (r->cursorRow == row && r->cursorColumn == column)
        return;
    Sequence best = {{0}, 0};
    absoluteMove(&best, row, column);
    if (r->cursorRow >= 0 && r->cursorColumn >= 0) {
        Sequence rel = {{0}, 0};
        int dr = row - r->cursorRow;
        if (dr > 0)
            relativeStep(&rel, dr, "B");
        else if (dr < 0)
            relativeStep(&rel, -dr, "A");
        int from = r->cursorColumn;
        if (column == 0 && from != 0) {
            seqText(&rel, "\r");
        } else if (column > from) {
            Sequence forward = rel;
            relativeStep(&forward, column - from, "C");
            rel = forward;
        } else if (column < from) {
            Sequence back = rel;
            relativeStep(&back, from - column, "D");
            Sequence home = rel;
            seqText(&home, "\r");
            relativeStep(&home, column, "C");
            rel = home.length < back.length ? home : back;
        }
        if (rel.length < best.length)
            best = rel;
        if (dr == 0 && column > from && r->penKnown) {
            int cost = rewriteCost(r, model, row, from, column);
            if (cost >= 0 && cost <= best.length) {
                for (int c = from; c < column; ++c) {
                    uint8_t ch = model->cells[row][c].character;
                    if (ch == 0)
                        ch = ' ';
                    sendGlyph(r, out, ch);
                    r->shownCharacter[row][c] = ch;
                    r->shownPen[row][c] = r->penCode;
                }
                r->cursorColumn = column;
                return;
            }
        }
    }
    outputBytes(out, best.bytes, (size_t)best.length);
    r->cursorRow = row;
    r->cursorColumn = column;
}

static void cellWritten(Renderer *r, int row, int column)
{
    r->cursorRow = row;
    r->cursorColumn = column + 1;
    // At the right edge the terminal's cursor waits to wrap (or has wrapped, where the
    // terminal wraps at once): the next move is made from scratch, and a cursor
    // position sequence ends the wait.
    if (r->cursorColumn >= r->columns) {
        r->cursorRow = -1;
        r->cursorColumn = -1;
    }
}

// ---------------------------------------------------------------- drawing

enum { eraseWorthIt = 12 };   // blanks in a row before erasing them beats sending them

static bool cellShown(const Renderer *r, const ScreenCell &cell, int row, int column)
{
    if (r->cellsUnknown)
        return false;
    Pen want = penForAttribute(cell.attribute, r->colors);
    uint8_t have = r->shownCharacter[row][column];
    Pen havePen = penOfCode(r->shownPen[row][column], r->colors);
    if (glyphIsBlank(cell.character) && glyphIsBlank(have))
        return blankColor(want) == blankColor(havePen);
    uint8_t shown = cell.character == 0 ? (uint8_t)' ' : cell.character;
    return have == shown && samePen(want, havePen);
}

// A terminal that wraps at once would scroll on a write to its bottom-right cell: the
// cell goes in one to its left and is pushed into place by an inserted blank, and the
// left cell (the shadow holds it, drawn already) is written again.
static void writeBottomRight(Renderer *r, const ScreenModel *model, Output *out,
                             uint8_t character, uint8_t code)
{
    int row = r->rows - 1, column = r->columns - 1;
    uint8_t leftCharacter = r->shownCharacter[row][column - 1];
    uint8_t leftCode = r->shownPen[row][column - 1];
    moveTo(r, model, out, row, column - 1);
    setPen(r, out, code);
    sendGlyph(r, out, character);
    outputText(out, "\x1b[D\x1b[@");
    setPen(r, out, leftCode);
    sendGlyph(r, out, leftCharacter);
    r->shownCharacter[row][column] = character;
    r->shownPen[row][column] = code;
    cellWritten(r, row, column - 1);
}

static void drawRow(Renderer *r, ScreenModel *model, Output *out, int row)
{
    int width = visibleColumns(r);
    for (int c = 0; c < width; ++c) {
        const ScreenCell &cell = model->cells[row][c];
        if (cellShown(r, cell, row, c))
            continue;
        Pen want = penForAttribute(cell.attribute, r->colors);
        if (glyphIsBlank(cell.character) && !want.reverse && !r->traits.eraseUncoloured) {
            // A run of blanks of one colour: erased in one sequence when long enough.
            int end = c + 1;
            while (end < width && glyphIsBlank(model->cells[row][end].character) &&
                   blankColor(penForAttribute(model->cells[row][end].attribute, r->colors)) ==
                       blankColor(want))
                ++end;
            if (end - c >= eraseWorthIt) {
                moveTo(r, model, out, row, c);
                setPen(r, out, attributeCode(cell.attribute));
                Sequence erase = {{0}, 0};
                relativeStep(&erase, end - c, "X");
                outputBytes(out, erase.bytes, (size_t)erase.length);
                for (int i = c; i < end; ++i) {
                    r->shownCharacter[row][i] = ' ';
                    r->shownPen[row][i] = attributeCode(cell.attribute);
                }
                c = end - 1;
                continue;
            }
        }
        uint8_t shown = cell.character == 0 ? (uint8_t)' ' : cell.character;
        if (r->traits.wrapsAtOnce && row == r->rows - 1 && c == r->columns - 1 && c > 0) {
            writeBottomRight(r, model, out, shown, attributeCode(cell.attribute));
            continue;
        }
        moveTo(r, model, out, row, c);
        setPen(r, out, attributeCode(cell.attribute));
        sendGlyph(r, out, shown);
        r->shownCharacter[row][c] = shown;
        r->shownPen[row][c] = attributeCode(cell.attribute);
        cellWritten(r, row, c);
    }
}

// The whole window in the border colour; the cells of the screen are then sent over it.
static void blankWindow(Renderer *r, const ScreenModel *model, Output *out)
{
    r->shownBorder = model->border;
    r->shadowValid = true;
    if (!r->borderKnown) {
        r->cellsUnknown = true;
        return;
    }
    uint8_t border = (uint8_t)(penCodeBorder | (model->border & 0x0F));
    setPen(r, out, border);
    if (!r->traits.eraseUncoloured) {
        outputText(out, "\x1b[2J");
    } else {
        // An erase would leave the default background: blanks in the border's colour.
        for (int row = 0; row < r->rows; ++row) {
            Sequence move = {{0}, 0};
            absoluteMove(&move, row, 0);
            outputBytes(out, move.bytes, (size_t)move.length);
            bool pushed = r->traits.wrapsAtOnce && row == r->rows - 1 && r->columns > 1;
            for (int c = 0; c < r->columns - (pushed ? 1 : 0); ++c)
                outputBytes(out, " ", 1);
            if (pushed)
                outputText(out, "\x1b[D\x1b[@ ");
        }
        r->cursorRow = -1;
        r->cursorColumn = -1;
    }
    for (int row = 0; row < screenRows; ++row)
        for (int c = 0; c < screenColumns; ++c) {
            r->shownCharacter[row][c] = ' ';
            r->shownPen[row][c] = border;
        }
}

// The screen is one colour, that of the border, with nothing on it (a cleared screen):
// blanking the whole window says it in a few bytes.
static bool blankInBorderColor(const Renderer *r, const ScreenModel *model)
{
    int color = blankColor(penForBorder(model->border, r->colors));
    for (int row = 0; row < visibleRows(r); ++row)
        for (int c = 0; c < visibleColumns(r); ++c) {
            const ScreenCell &cell = model->cells[row][c];
            if (!glyphIsBlank(cell.character) ||
                blankColor(penForAttribute(cell.attribute, r->colors)) != color)
                return false;
        }
    return true;
}

static bool shownBlankInBorderColor(const Renderer *r, const ScreenModel *model)
{
    int color = blankColor(penForBorder(model->border, r->colors));
    for (int row = 0; row < visibleRows(r); ++row)
        for (int c = 0; c < visibleColumns(r); ++c)
            if (!glyphIsBlank(r->shownCharacter[row][c]) ||
                blankColor(penOfCode(r->shownPen[row][c], r->colors)) != color)
                return false;
    return true;
}

void rendererEnter(Renderer *r, Output *out)
{
    // Steady: the shape is what matters (a block hides the letter it waits on); whether
    // a cursor blinks is the user's choice in the terminal, and the steady form keeps it.
    if (r->traits.cursorShape)
        outputText(out, "\x1b[4 q");
}

bool modelIsBlank(const ScreenModel *model)
{
    for (int row = 0; row < screenRows; ++row)
        for (int c = 0; c < screenColumns; ++c)
            if (!glyphIsBlank(model->cells[row][c].character))
                return false;
    return true;
}

// ---------------------------------------------------------------- screen readers

// A blank of the screen sent as a no-break space (marked) or as what the shadow holds.
static void sendBlank(Renderer *r, const ScreenModel *model, Output *out, int row, int column,
                      bool marked)
{
    moveTo(r, model, out, row, column);
    setPen(r, out, r->shownPen[row][column]);
    if (marked)
        outputText(out, "\xc2\xa0");
    else
        sendGlyph(r, out, r->shownCharacter[row][column]);
    cellWritten(r, row, column);
}

static void unmarkAll(Renderer *r, const ScreenModel *model, Output *out)
{
    if (r->marksShown == 2)
        sendBlank(r, model, out, r->markRow, r->markRight, false);
    sendBlank(r, model, out, r->markRow, r->markLeft, false);
    r->marksShown = 0;
}

// See rendererUnmark. A word at a row's edge, or one that a character other than a blank
// touches, is left unmarked: the reader then speaks the letter under the cursor.
static void markWord(Renderer *r, const ScreenModel *model, Output *out, uint32_t rows, int row,
                     int column)
{
    bool along = r->restRow == row && r->restColumn != column && (rows & ((uint32_t)1 << row));
    r->restRow = row;
    r->restColumn = column;
    if (!r->markWords || !r->utf8 || !along || column < 1)
        return;
    const ScreenCell *cells = model->cells[row];
    if (glyphIsBlank(cells[column].character) || !glyphIsBlank(cells[column - 1].character) ||
        r->shownCharacter[row][column - 1] != ' ')
        return;
    int end = column;
    while (end < visibleColumns(r) && !glyphIsBlank(cells[end].character))
        ++end;
    if (end >= visibleColumns(r) || r->shownCharacter[row][end] != ' ')
        return;
    sendBlank(r, model, out, row, column - 1, true);
    sendBlank(r, model, out, row, end, true);
    r->marksShown = 2;
    r->markRow = row;
    r->markLeft = column - 1;
    r->markRight = end;
}

bool rendererUnmark(Renderer *r, const ScreenModel *model, Output *out)
{
    if (r->marksShown == 0)
        return false;
    --r->marksShown;
    sendBlank(r, model, out, r->markRow, r->marksShown == 1 ? r->markRight : r->markLeft, false);
    moveTo(r, model, out, r->restRow, r->restColumn);
    return r->marksShown > 0;
}

void rendererUpdate(Renderer *r, ScreenModel *model, Output *out)
{
    uint32_t rows = model->dirtyRows;
    if (!r->shadowValid || (r->borderKnown && model->borderDirty && model->border != r->shownBorder) ||
        (r->borderKnown && rows != 0 && blankInBorderColor(r, model) &&
         !shownBlankInBorderColor(r, model))) {
        blankWindow(r, model, out);
        rows = 0xFFFFFFFFu;
    }
    model->dirtyRows = 0;
    model->borderDirty = 0;
    int height = visibleRows(r);
    for (int row = 0; row < height; ++row)
        if (rows & ((uint32_t)1 << row))
            drawRow(r, model, out, row);
    r->cellsUnknown = false;
    if (r->lineSet) {
        outputText(out, "\x1b(B");
        r->lineSet = false;
    }

    int row = model->cursorRow, column = model->cursorColumn;
    if (r->parkRow >= 0) {
        row = r->parkRow < height ? r->parkRow : height - 1;
        column = r->parkColumn < visibleColumns(r) ? r->parkColumn : visibleColumns(r) - 1;
    }
    bool onScreen = row < height && column < visibleColumns(r);
    if (r->marksShown > 0 && (rows != 0 || row != r->restRow || column != r->restColumn))
        unmarkAll(r, model, out);
    if (onScreen) {
        markWord(r, model, out, rows, row, column);
        moveTo(r, model, out, row, column);
        if (r->cursorVisible != 1) {
            outputText(out, "\x1b[?25h");
            r->cursorVisible = 1;
        }
    } else if (r->cursorVisible != 0) {
        // The PC's cursor below the last row (or off a small terminal) is not seen.
        outputText(out, "\x1b[?25l");
        r->cursorVisible = 0;
    }
}

void rendererLeave(Renderer *r, Output *out, int row, int column, bool cleared)
{
    outputText(out, "\x1b[0m");
    if (r->traits.cursorShape)
        outputText(out, "\x1b[0 q");
    outputText(out, "\x1b[?25h");
    if (cleared)
        outputText(out, "\x1b[2J");
    int last = r->rows - 1;
    int below = 0;
    if (row > last) {
        below = row - last;
        row = last;
    }
    Sequence move = {{0}, 0};
    absoluteMove(&move, row, column < r->columns ? column : r->columns - 1);
    outputBytes(out, move.bytes, (size_t)move.length);
    for (int i = 0; i < below && i < 4; ++i)
        outputText(out, "\r\n");
    rendererInvalidate(r);
}
