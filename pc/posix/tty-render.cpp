#include "tty-render.h"

#include "tty-glyphs.h"
#include "tty-sequences.h"
#include "tty-tparm.h"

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

// A capability of the profile expanded with its parameters into s; false where the
// terminal has none (or it cannot be expanded).
static bool seqCap(Sequence *s, const char *cap, int p1 = 0, int p2 = 0, int count = 0)
{
    int parameters[2] = {p1, p2};
    int room = (int)sizeof s->bytes - s->length;
    int n = tparmString(cap, parameters, count, s->bytes + s->length, (size_t)room);
    if (n < 0)
        return false;
    s->length += n;
    return true;
}

static void sendCap(Output *out, const char *cap, int p1 = 0, int p2 = 0, int count = 0)
{
    Sequence s = {{0}, 0};
    if (seqCap(&s, cap, p1, p2, count))
        outputBytes(out, s.bytes, (size_t)s.length);
}

// The one ECMA-48 or private-mode sequence of a capability that may say more (xterm's
// cnorm also stops the cursor's blinking, which is the user's choice): that sequence
// alone where the capability holds it, else the capability.
static void sendCapPart(Output *out, const char *cap, const char *part)
{
    if (cap == 0)
        return;
    Sequence s = {{0}, 0};
    if (!seqCap(&s, cap))
        return;
    int n = 0;
    while (part[n] != 0)
        ++n;
    for (int i = 0; i + n <= s.length; ++i) {
        int k = 0;
        while (k < n && s.bytes[i + k] == part[k])
            ++k;
        if (k == n) {
            outputBytes(out, part, (size_t)n);
            return;
        }
    }
    outputBytes(out, s.bytes, (size_t)s.length);
}

static const char *capOf(const Renderer *r, ProfileCap cap)
{
    return profileCap(r->profile, cap);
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

// The index that the entry's setaf and setab take for an ANSI colour number.
static int entryColorIndex(int color, ColorMode mode)
{
    uint8_t pc = (uint8_t)ansiColor((uint8_t)color);
    if (mode == colorCube)
        return cubeColor(pc);
    if (mode == colorDirect) {
        const uint8_t *rgb = pcPaletteRgb(pc);
        return rgb[0] << 16 | rgb[1] << 8 | rgb[2];
    }
    return color;
}

// The parameters of the one SGR sequence in the expansion of cap, appended to s.
static bool addEntryParameters(Sequence *s, bool *first, const char *cap, int index)
{
    Sequence e = {{0}, 0};
    if (!seqCap(&e, cap, index, 0, 1))
        return false;
    for (int i = 0; i + 1 < e.length; ++i) {
        if (e.bytes[i] != 0x1B || e.bytes[i + 1] != '[')
            continue;
        int j = i + 2;
        while (j < e.length && e.bytes[j] != 'm')
            ++j;
        if (j == e.length)
            return false;
        if (!*first)
            seqText(s, ";");
        *first = false;
        for (int k = i + 2; k < j && s->length < (int)sizeof s->bytes; ++k)
            s->bytes[s->length++] = e.bytes[k];
        return true;
    }
    return false;
}

// color: an ANSI colour number (-1 the default), in the form of the colour mode: the
// entry's own where it sets the colours, else ECMA-48's.
static void addColor(const Renderer *r, Sequence *s, bool *first, int color, bool foreground)
{
    ColorMode mode = r->colors;
    const char *entryCap = capOf(r, foreground ? capSetaf : capSetab);
    if (color >= 0 && entryCap != 0 &&
        addEntryParameters(s, first, entryCap, entryColorIndex(color, mode)))
        return;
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

// A terminal whose attributes are not ECMA-48's SGR: its reset, then each attribute by
// its own capability.
static void setPenByCaps(Renderer *r, Output *out, Pen want)
{
    const char *reset = capOf(r, capSgr0) != 0 ? capOf(r, capSgr0) : capOf(r, capRmso);
    sendCap(out, reset);
    if (want.bold && capOf(r, capSgr0) != 0)
        sendCap(out, capOf(r, capBold));
    if (want.reverse)
        sendCap(out, capOf(r, capRev) != 0 ? capOf(r, capRev) : capOf(r, capSmso));
    if (want.fg >= 0)
        sendCap(out, capOf(r, capSetaf), entryColorIndex(want.fg, r->colors), 0, 1);
    if (want.bg >= 0)
        sendCap(out, capOf(r, capSetab), entryColorIndex(want.bg, r->colors), 0, 1);
}

// The pen as this terminal can show it: without reverse video the highlight is bold,
// without bold the bright colours are as the others.
static Pen shownPen(const Renderer *r, Pen pen)
{
    bool hasReverse = capOf(r, capRev) != 0 || capOf(r, capSmso) != 0;
    bool hasBold = capOf(r, capBold) != 0;
    if (pen.reverse && !hasReverse) {
        pen.reverse = 0;
        pen.bold = 1;
    }
    if (pen.bold && !hasBold)
        pen.bold = 0;
    return pen;
}

static void setPen(Renderer *r, Output *out, uint8_t code)
{
    Pen want = shownPen(r, penOfCode(code, r->colors));
    r->penCode = code;
    if (r->penKnown && samePen(r->pen, want))
        return;
    if (!r->profile->compactSgr) {
        setPenByCaps(r, out, want);
        r->pen = want;
        r->penKnown = true;
        return;
    }
    // From scratch: reset, then whatever differs from the default.
    Sequence reset = {{0}, 0};
    seqText(&reset, escCsi);
    bool first = true;
    bool any = false;
    if (want.bold) { addParameter(&reset, &first, 1); any = true; }
    if (want.reverse) { addParameter(&reset, &first, 7); any = true; }
    if (want.fg >= 0) { addColor(r, &reset, &first, want.fg, true); any = true; }
    if (want.bg >= 0) { addColor(r, &reset, &first, want.bg, false); any = true; }
    if (any) {
        // "0;" is implied only when the sequence starts with a reset of its own.
        Sequence full = {{0}, 0};
        seqText(&full, escSgrResetThen);
        for (int i = 2; i < reset.length; ++i)
            full.bytes[full.length++] = reset.bytes[i];
        reset = full;
    } else {
        seqText(&reset, "0");
    }
    seqText(&reset, "m");

    // A change of what differs, with the parameters the terminal has for turning an
    // attribute or a colour off.
    const TerminalProfile *p = r->profile;
    Sequence change = {{0}, 0};
    bool canChange = r->penKnown;
    if (canChange) {
        Pen have = r->pen;
        canChange = (have.bold <= want.bold || p->sgrBoldOff) &&
                    (have.reverse <= want.reverse || p->sgrReverseOff) &&
                    (have.fg == want.fg || want.fg >= 0 || p->sgrDefaultColors) &&
                    (have.bg == want.bg || want.bg >= 0 || p->sgrDefaultColors);
    }
    if (canChange) {
        seqText(&change, escCsi);
        first = true;
        Pen have = r->pen;
        if (have.bold != want.bold)
            addParameter(&change, &first, want.bold ? 1 : 22);
        if (have.reverse != want.reverse)
            addParameter(&change, &first, want.reverse ? 7 : 27);
        if (have.fg != want.fg)
            addColor(r, &change, &first, want.fg, true);
        if (have.bg != want.bg)
            addColor(r, &change, &first, want.bg, false);
        seqText(&change, "m");
    }
    const Sequence *chosen = (canChange && change.length <= reset.length) ? &change : &reset;
    outputBytes(out, chosen->bytes, (size_t)chosen->length);
    r->pen = want;
    r->penKnown = true;
}

// ---------------------------------------------------------------- state

static bool inLineSet(const Renderer *r, uint8_t ch)
{
    return (r->inLineSet[ch >> 3] >> (ch & 7)) & 1;
}

// The terminal's own character for a letter of the VT100 line-drawing set, by its acsc
// (the line set's own letters where it switches by ESC ( 0); 0 where it has none.
static uint8_t lineSetCharacter(const Renderer *r, uint8_t letter)
{
    const char *acsc = profileCap(r->profile, capAcsc);
    if (r->profile->compactLineSet && acsc == 0)
        return letter;
    if (acsc == 0)
        return 0;
    for (int i = 0; acsc[i] != 0 && acsc[i + 1] != 0; i += 2)
        if ((uint8_t)acsc[i] == letter)
            return (uint8_t)acsc[i + 1];
    return 0;
}

// The byte of the terminal's line-drawing set that shows the character, or 0: it goes
// out as its glyph (UTF-8 or an ASCII stand-in). Nothing of the data goes out as a
// control: a character the set would show as one (C0, DEL, C1) is not taken from it.
static uint8_t lineSetGlyph(const Renderer *r, uint8_t c)
{
    uint8_t letter = r->lineDrawing ? glyphLineDrawing(c) : 0;
    uint8_t line = letter != 0 ? lineSetCharacter(r, letter) : 0;
    if (line < 0x20 || (line >= 0x7F && line < 0xA0))
        line = 0;
    return line;
}

// The glyphs are made as they go out (a table of them would cost the layer's small
// variables a page); which ones come from the line-drawing set is kept.
static void initGlyphs(Renderer *r)
{
    r->lineDrawing = !r->utf8 && r->profile->lineDrawing;
    for (int c = 0; c < 256; ++c) {
        if (lineSetGlyph(r, (uint8_t)c) != 0)
            r->inLineSet[c >> 3] |= (uint8_t)(1u << (c & 7));
        else
            r->inLineSet[c >> 3] &= (uint8_t)~(1u << (c & 7));
    }
}

// The bytes that show the character (at most 3); their number.
static int glyphOf(const Renderer *r, uint8_t ch, uint8_t *out)
{
    if (inLineSet(r, ch)) {
        out[0] = lineSetGlyph(r, ch);
        return 1;
    }
    return glyphBytes(ch, r->utf8, out);
}

void rendererSetProfile(Renderer *r, const TerminalProfile *profile, bool utf8)
{
    r->profile = profile;
    r->colors = profile->colors;
    r->utf8 = utf8;
    initGlyphs(r);
}

// The line-drawing set is switched on for its glyphs and off for the rest, and off at
// the end of every update, so that a terminal cut off between two updates is left
// writing text. Where it is switched by ESC ( 0, G0 is switched and G1 and the shift
// state are left alone (the Linux console keeps its own set in G1).
static void switchLineSet(Renderer *r, Output *out, bool on)
{
    if (r->profile->compactLineSet) {
        outputText(out, on ? escLineSetOn : escLineSetOff);
    } else {
        if (on && !r->lineSetsReady) {
            sendCap(out, capOf(r, capEnacs));
            r->lineSetsReady = true;
        }
        sendCap(out, capOf(r, on ? capSmacs : capRmacs));
    }
    r->lineSet = on;
}

static void sendGlyph(Renderer *r, Output *out, uint8_t ch)
{
    bool line = inLineSet(r, ch);
    if (line != r->lineSet)
        switchLineSet(r, out, line);
    uint8_t bytes[3];
    outputBytes(out, bytes, (size_t)glyphOf(r, ch, bytes));
}

void rendererInit(Renderer *r, RendererShadow *shadow, const TerminalProfile *profile, bool utf8,
                  int rows, int columns)
{
    r->shownCharacter = shadow->character;
    r->shownPen = shadow->pen;
    r->lineSet = false;
    rendererSetProfile(r, profile, utf8);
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

static void absoluteMove(const Renderer *r, Sequence *s, int row, int column)
{
    if (!r->profile->compactCursor) {
        seqCap(s, capOf(r, capCup), row, column, 2);
        return;
    }
    seqText(s, escCsi);
    if (row != 0 || column != 0) {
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
    seqText(s, escCsi);
    if (count != 1)
        seqNumber(s, (unsigned)count);
    seqText(s, final);
}

// count steps in one direction, by the capability with a count or by the one-step one
// again and again (not by a line feed, which the terminal's driver may turn into a
// carriage return and a line feed); false where the terminal has neither.
static bool stepBy(const Renderer *r, Sequence *s, int count, ProfileCap withCount,
                   ProfileCap single, const char *final)
{
    const char *many = capOf(r, withCount), *one = capOf(r, single);
    if (r->profile->compactCursor && many != 0) {
        relativeStep(s, count, final);
        return true;
    }
    Sequence best = {{0}, 0};
    bool found = false;
    if (many != 0) {
        best = *s;
        found = seqCap(&best, many, count, 0, 1);
    }
    bool lineFeed = false;
    for (int i = 0; one != 0 && one[i] != 0; ++i)
        lineFeed = lineFeed || one[i] == '\n';
    if (one != 0 && !lineFeed) {
        Sequence repeated = *s;
        bool fits = true;
        for (int i = 0; i < count && fits; ++i)
            fits = seqCap(&repeated, one) && repeated.length < (int)sizeof repeated.bytes;
        if (fits && (!found || repeated.length < best.length)) {
            best = repeated;
            found = true;
        }
    }
    if (found)
        *s = best;
    return found;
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
        uint8_t bytes[3];
        cost += glyphOf(r, ch == 0 ? (uint8_t)' ' : ch, bytes);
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
    absoluteMove(r, &best, row, column);
    if (r->cursorRow >= 0 && r->cursorColumn >= 0) {
        Sequence rel = {{0}, 0};
        bool ok = true;
        int dr = row - r->cursorRow;
        if (dr > 0)
            ok = stepBy(r, &rel, dr, capCud, capCud1, "B");
        else if (dr < 0)
            ok = stepBy(r, &rel, -dr, capCuu, capCuu1, "A");
        int from = r->cursorColumn;
        const char *cr = capOf(r, capCr);
        if (!ok) {
            // No relative vertical move: only the absolute one.
        } else if (column == 0 && from != 0 && cr != 0) {
            seqCap(&rel, cr);
        } else if (column > from) {
            ok = stepBy(r, &rel, column - from, capCuf, capCuf1, "C");
        } else if (column < from) {
            Sequence back = rel;
            bool backOk = stepBy(r, &back, from - column, capCub, capCub1, "D");
            Sequence home = rel;
            bool homeOk = cr != 0 && seqCap(&home, cr) &&
                          stepBy(r, &home, column, capCuf, capCuf1, "C");
            ok = backOk || homeOk;
            if (homeOk && (!backOk || home.length < back.length))
                rel = home;
            else if (backOk)
                rel = back;
        }
        if (ok && rel.length < best.length)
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

// Back one cell and a blank inserted there, which pushes what the cursor stands on one to
// the right; false where the terminal cannot insert.
static bool seqPushRight(const Renderer *r, Sequence *s)
{
    if (r->profile->compactCursor && capOf(r, capIch) != 0 && capOf(r, capCub) != 0) {
        seqText(s, escBackAndInsert);
        return true;
    }
    Sequence t = *s;
    if (!seqCap(&t, capOf(r, capCub1)))
        return false;
    if (!seqCap(&t, capOf(r, capIch1)) && !seqCap(&t, capOf(r, capIch), 1, 0, 1))
        return false;
    *s = t;
    return true;
}

// A terminal that wraps at once would scroll on a write to its bottom-right cell: the
// cell goes in one to its left and is pushed into place by an inserted blank, and the
// left cell (the shadow holds it, drawn already) is written again. One that cannot
// insert keeps the cell as it is (a scrolled screen would be worse).
static void writeBottomRight(Renderer *r, const ScreenModel *model, Output *out,
                             uint8_t character, uint8_t code)
{
    int row = r->rows - 1, column = r->columns - 1;
    Sequence push = {{0}, 0};
    if (!seqPushRight(r, &push)) {
        r->shownCharacter[row][column] = character;
        r->shownPen[row][column] = code;
        return;
    }
    uint8_t leftCharacter = r->shownCharacter[row][column - 1];
    uint8_t leftCode = r->shownPen[row][column - 1];
    moveTo(r, model, out, row, column - 1);
    setPen(r, out, code);
    sendGlyph(r, out, character);
    outputBytes(out, push.bytes, (size_t)push.length);
    setPen(r, out, leftCode);
    sendGlyph(r, out, leftCharacter);
    r->shownCharacter[row][column] = character;
    r->shownPen[row][column] = code;
    cellWritten(r, row, column - 1);
}

// An erase shows the pen's background: the terminal has background colour erase, or
// there are no colours to show.
static bool erasesInColour(const Renderer *r)
{
    return !r->profile->eraseUncoloured || r->colors == colorNone;
}

static void drawRow(Renderer *r, ScreenModel *model, Output *out, int row)
{
    int width = visibleColumns(r);
    for (int c = 0; c < width; ++c) {
        const ScreenCell &cell = model->cells[row][c];
        if (cellShown(r, cell, row, c))
            continue;
        Pen want = penForAttribute(cell.attribute, r->colors);
        if (glyphIsBlank(cell.character) && !want.reverse && erasesInColour(r) &&
            capOf(r, capEch) != 0) {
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
                if (r->profile->compactCursor)
                    relativeStep(&erase, end - c, "X");
                else
                    seqCap(&erase, capOf(r, capEch), end - c, 0, 1);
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
        if (r->profile->wrapsAtOnce && row == r->rows - 1 && c == r->columns - 1 && c > 0) {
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
    if (erasesInColour(r) && capOf(r, capClear) != 0) {
        // The built-in ED 2 leaves the cursor where it was; an entry's clear homes it.
        sendCap(out, capOf(r, capClear));
        if (r->profile->fromEntry) {
            r->cursorRow = 0;
            r->cursorColumn = 0;
        }
    } else {
        // An erase would leave the default background: blanks in the border's colour.
        for (int row = 0; row < r->rows; ++row) {
            Sequence move = {{0}, 0};
            absoluteMove(r, &move, row, 0);
            outputBytes(out, move.bytes, (size_t)move.length);
            Sequence push = {{0}, 0};
            bool last = r->profile->wrapsAtOnce && row == r->rows - 1 && r->columns > 1;
            bool pushed = last && seqPushRight(r, &push);
            for (int c = 0; c < r->columns - (last ? 1 : 0); ++c)
                outputBytes(out, " ", 1);
            if (pushed) {
                outputBytes(out, push.bytes, (size_t)push.length);
                outputBytes(out, " ", 1);
            }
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
    if (r->profile->cursorShape)
        sendCap(out, capOf(r, capSs), 4, 0, 1);
    // The keypad transmits: the keys send what the entry says they send.
    sendCap(out, capOf(r, capSmkx));
    // Where the line-drawing set is switched by a shift, the sets are designated before
    // it is first used.
    r->lineSetsReady = false;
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
    if (r->lineSet)
        switchLineSet(r, out, false);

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
            sendCapPart(out, capOf(r, capCnorm), escCursorShow);
            r->cursorVisible = 1;
        }
    } else if (r->cursorVisible != 0 && capOf(r, capCivis) != 0) {
        // The PC's cursor below the last row (or off a small terminal) is not seen.
        sendCapPart(out, capOf(r, capCivis), escCursorHide);
        r->cursorVisible = 0;
    }
}

void rendererLeave(Renderer *r, Output *out, int row, int column, bool cleared)
{
    if (r->profile->compactSgr)
        outputText(out, escSgrReset);
    else
        sendCap(out, capOf(r, capSgr0) != 0 ? capOf(r, capSgr0) : capOf(r, capRmso));
    // The terminal's own shape (DECSCUSR 0), where its Ss takes it, else its Se.
    if (r->profile->cursorShape) {
        Sequence shape = {{0}, 0};
        if (r->profile->compactCursor && seqCap(&shape, capOf(r, capSs), 0, 0, 1))
            outputBytes(out, shape.bytes, (size_t)shape.length);
        else
            sendCap(out, capOf(r, capSe));
    }
    sendCapPart(out, capOf(r, capCnorm), escCursorShow);
    if (cleared)
        sendCap(out, capOf(r, capClear));
    // A row below the terminal's last (the row under the PC's 25, or a terminal smaller
    // than the screen) is below everything the terminal shows: the rows of the screen
    // beyond its last were never drawn on it. One line feed from its last row brings the
    // cursor there; more would only scroll blank rows in above the prompt.
    int last = r->rows - 1;
    bool below = row > last;
    if (below)
        row = last;
    Sequence move = {{0}, 0};
    absoluteMove(r, &move, row, column < r->columns ? column : r->columns - 1);
    outputBytes(out, move.bytes, (size_t)move.length);
    if (below)
        outputText(out, escNewLine);
    sendCap(out, capOf(r, capRmkx));
    rendererInvalidate(r);
}
