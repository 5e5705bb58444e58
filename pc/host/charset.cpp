#include "charset.h"

// The PC's glyphs for the bytes 0-31 (the "graphic" forms of the control codes) and
// 127-255. Bytes 32-126 are ASCII.
static const uint16_t lowGlyphs[32] = {
    0x0020, 0x263A, 0x263B, 0x2665, 0x2666, 0x2663, 0x2660, 0x2022,
    0x25D8, 0x25CB, 0x25D9, 0x2642, 0x2640, 0x266A, 0x266B, 0x263C,
    0x25BA, 0x25C4, 0x2195, 0x203C, 0x00B6, 0x00A7, 0x25AC, 0x21A8,
    0x2191, 0x2193, 0x2192, 0x2190, 0x221F, 0x2194, 0x25B2, 0x25BC,
};

static const uint16_t highGlyphs[129] = {
    0x2302,
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7,
    0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE, 0x00EC, 0x00C4, 0x00C5,
    0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9,
    0x00FF, 0x00D6, 0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192,
    0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA, 0x00BA,
    0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB,
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556,
    0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510,
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F,
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567,
    0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B,
    0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,
    0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4,
    0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229,
    0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248,
    0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0,
};

uint16_t cp437CodePoint(uint8_t character)
{
    if (character < 32)
        return lowGlyphs[character];
    if (character < 127)
        return character;
    return highGlyphs[character - 127];
}

int cp437FromCodePoint(uint32_t codePoint)
{
    if (codePoint >= 32 && codePoint < 127)
        return (int)codePoint;
    for (int c = 1; c < 256; ++c)
        if ((c < 32 || c >= 127) && cp437CodePoint((uint8_t)c) == codePoint)
            return c;
    return -1;
}

int utf8Decode(const uint8_t *bytes, size_t available, uint32_t *codePoint)
{
    if (available == 0)
        return -1;
    uint8_t lead = bytes[0];
    if (lead < 0x80) {
        *codePoint = lead;
        return 1;
    }
    // The second byte's range is what rules out the overlong forms (E0, F0), the
    // surrogates (ED) and the values beyond U+10FFFF (F4).
    size_t need;
    uint32_t point;
    uint8_t low = 0x80, high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
        need = 2;
        point = lead & 0x1Fu;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        need = 3;
        point = lead & 0x0Fu;
        if (lead == 0xE0)
            low = 0xA0;
        else if (lead == 0xED)
            high = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        need = 4;
        point = lead & 0x07u;
        if (lead == 0xF0)
            low = 0x90;
        else if (lead == 0xF4)
            high = 0x8F;
    } else {
        return 0;   // a continuation byte, C0, C1 or F5-FF
    }
    for (size_t i = 1; i < need; ++i) {
        if (i >= available)
            return -1;
        uint8_t b = bytes[i];
        if (b < (i == 1 ? low : 0x80) || b > (i == 1 ? high : 0xBF))
            return 0;
        point = (point << 6) | (b & 0x3Fu);
    }
    *codePoint = point;
    return (int)need;
}

bool utf8IsValid(const uint8_t *bytes, size_t length)
{
    size_t at = 0;
    while (at < length) {
        uint32_t point;
        int n = utf8Decode(bytes + at, length - at, &point);
        if (n <= 0)
            return false;
        at += (size_t)n;
    }
    return true;
}

// The letters of U+00C0-U+00FF and U+0100-U+017F without their accents; '?' where no
// single letter fits (×, Þ, the ligatures IJ and OE). Those with a glyph of their own
// never get here.
static const char latin1Letters[] =
    "AAAAAAACEEEEIIIIDNOOOOO?OUUUUY?saaaaaaaceeeeiiiidnooooo?ouuuuy?y";
static const char latinExtendedLetters[] =
    "AaAaAaCcCcCcCcDdDdEeEeEeEeEeGgGgGgGgHhHhIiIiIiIiIi??JjKkkLlLlLlL"
    "lLlNnNnNnnNnOoOoOo??RrRrRrSsSsSsSsTtTtTtUuUuUuUuUuUuWwYyYZzZzZzs";

enum : uint8_t {
    boxHorizontal = 0xC4,   // ─, the nearest to a long dash
    fixedBlank = 0xFF,      // shown as a blank, yet no blank to the menu file's rules
    bulletOperator = 0xF9,
    greekBeta = 0xE1,       // the PC shows ß and β with one glyph, and so with µ and μ
    greekMu = 0xE6,
    greekOmega = 0xEA,
    greekSigma = 0xE4
};

static uint8_t standInFor(uint32_t p)
{
    if (p >= 0xC0 && p <= 0xFF)
        return (uint8_t)latin1Letters[p - 0xC0];
    if (p >= 0x100 && p <= 0x17F)
        return (uint8_t)latinExtendedLetters[p - 0x100];
    if (p >= 0x218 && p <= 0x21B)   // Ș ș Ț ț
        return (uint8_t)"SsTt"[p - 0x218];
    if ((p >= 0x2000 && p <= 0x200A) || p == 0x202F || p == 0x205F || p == 0x3000 ||
        p == 0x1680)
        return fixedBlank;
    switch (p) {
    case 0x2010: case 0x2011: case 0x2012: case 0x2013: case 0x2212:
        return '-';
    case 0x2014: case 0x2015:
        return boxHorizontal;
    case 0x2018: case 0x2019: case 0x201A: case 0x201B: case 0x2032:
        return '\'';
    case 0x2022: return bulletOperator;   // its glyph's byte is BEL
    case 0x25CB: return 'o';              // its glyph's byte is the tab
    case 0x03B2: return greekBeta;
    case 0x03BC: return greekMu;
    case 0x2126: return greekOmega;
    case 0x2211: return greekSigma;
    default: return '?';
    }
}

uint8_t cp437CellOf(uint32_t codePoint)
{
    if (codePoint < 0x80)
        return (uint8_t)codePoint;
    int glyph = cp437FromCodePoint(codePoint);
    bool control = glyph == 0x07 || glyph == 0x08 || glyph == 0x09 || glyph == 0x0A ||
                   glyph == 0x0D;
    if (glyph > 0 && !control)
        return (uint8_t)glyph;
    return standInFor(codePoint);
}

uint8_t cp437CellAt(const uint8_t *text, size_t length, bool asUtf8, size_t *taken)
{
    uint32_t point;
    int n = asUtf8 ? utf8Decode(text, length, &point) : 0;
    if (n <= 0) {
        *taken = 1;
        return text[0];
    }
    *taken = (size_t)n;
    return cp437CellOf(point);
}
