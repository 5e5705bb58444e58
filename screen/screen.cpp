/*
 * Puts text, repeated characters and box frames on an 80 by 25 text screen by narrowing 16-bit
 * arguments to the widths the video calls take. What is written goes to the cursor, so setCursor
 * comes before writeText or writeRepeated. Box drawing goes through drawPart, which pairs those
 * two steps for each piece.
 */
#include "screen.h"

#include "../pc/pc.h"

// Box parts in order: top-left, top-right, bottom-left, bottom-right, vertical, horizontal.
static const uint16_t boxGlyphs[2][6] = {
    {0xDA, 0xBF, 0xC0, 0xD9, 0xB3, 0xC4},
    {0xC9, 0xBB, 0xC8, 0xBC, 0xBA, 0xCD},
};

// The order must match the columns of boxGlyphs, which these values index.
enum { topLeft, topRight, bottomLeft, bottomRight, vertical, horizontal };

void setCursor(int16_t row, int16_t column)
{
    videoSetCursor((uint8_t)row, (uint8_t)column);
}

void writeText(const char *text, int16_t length, int16_t attribute)
{
    uint8_t row;
    uint8_t column;
    videoReadCursor(&row, &column);
    uint16_t count = (uint16_t)length;
    if (count == 0)
        return;
    for (uint16_t i = 0; i < count; ++i) {
        videoWriteCharAttr((uint8_t)text[i], (uint8_t)attribute, 1);
        // After column 79 the text goes on at column 0 of the next row; nothing here scrolls.
        if (++column >= 80) {
            ++row;
            column = 0;
        }
        videoSetCursor(row, column);
    }
}

void writeRepeated(int16_t character, int16_t attribute, int16_t count)
{
    videoWriteCharAttr((uint8_t)character, (uint8_t)attribute, (uint16_t)count);
}

void scrollUp(int16_t lines, int16_t top, int16_t left, int16_t bottom, int16_t right,
              int16_t attribute)
{
    videoScrollUp((uint8_t)lines, (uint8_t)attribute, (uint8_t)top, (uint8_t)left,
                  (uint8_t)bottom, (uint8_t)right);
}

void clearScreen(int16_t attribute)
{
    // The border takes the background half of the attribute: 0x1B gives 1. The mask also drops the
    // sign bits that shifting a negative value brings in.
    videoSetBorder((uint8_t)((attribute >> 4) & 0x0F));
    scrollUp(0, 0, 0, 24, 79, attribute);
}

KeyCode readKey(void)
{
    return keyboardRead();
}

static void drawPart(int16_t row, int16_t column, uint16_t glyph, int16_t attribute,
                     int16_t count)
{
    setCursor(row, column);
    writeRepeated((int16_t)glyph, attribute, count);
}

void drawBox(int16_t top, int16_t left, int16_t bottom, int16_t right, int16_t style,
             int16_t attribute)
{
    // Cells strictly between the edges: top 21 and bottom 23 give 1, so the loop below draws only
    // row 22. Adjacent edges give 0 and pass; an inverted box or unknown style draws nothing.
    int16_t innerHeight = (int16_t)(bottom - top - 1);
    int16_t innerWidth = (int16_t)(right - left - 1);
    if (innerHeight < 0 || innerHeight > 25 || innerWidth < 0 || innerWidth > 80 ||
        style < 0 || style > 1)
        return;
    const uint16_t *glyph = boxGlyphs[style];
    drawPart(top, left, glyph[topLeft], attribute, 1);
    drawPart(top, (int16_t)(left + 1), glyph[horizontal], attribute, innerWidth);
    drawPart(top, right, glyph[topRight], attribute, 1);
    for (int16_t row = (int16_t)(top + 1); row <= bottom - 1; ++row) {
        drawPart(row, left, glyph[vertical], attribute, 1);
        drawPart(row, right, glyph[vertical], attribute, 1);
    }
    drawPart(bottom, left, glyph[bottomLeft], attribute, 1);
    drawPart(bottom, (int16_t)(left + 1), glyph[horizontal], attribute, innerWidth);
    drawPart(bottom, right, glyph[bottomRight], attribute, 1);
}
