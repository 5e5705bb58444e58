#include "draw.h"

#include "../pc/pc.h"

// Each row of a frame is a pair of glyphs at its two ends: the top edge's corners, the
// bottom edge's, the sides'. Then the line of the two edges.
static const uint8_t boxGlyphs[2][7] = {
    {0xDA, 0xBF, 0xC0, 0xD9, 0xB3, 0xB3, 0xC4},
    {0xC9, 0xBB, 0xC8, 0xBC, 0xBA, 0xBA, 0xCD},
};

enum { topEnds = 0, bottomEnds = 2, sideEnds = 4, horizontal = 6 };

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
    videoSetBorder((uint8_t)((attribute >> 4) & 0x0F));
    scrollUp(0, 0, 0, 24, 79, attribute);
}

KeyCode readKey(void)
{
    return keyboardRead();
}

bool openMouse(void)
{
    char setting[2];
    if (sysGetEnv("MENU_MOUSE", setting, sizeof setting) == 1 && setting[0] == '0')
        return false;
    if (mouseReset() == 0)
        return false;
    // Wheel reports come in 03h only once the driver has been asked about them.
    mouseWheelPresent();
    return true;
}

static bool keyWaiting(InputSource source)
{
    KeyCode key;
    return source == fromKeyboard ? keyboardPeek(&key) : dosInputReady();
}

static KeyCode takeKey(InputSource source)
{
    return source == fromKeyboard ? keyboardRead() : dosReadCharNoEcho();
}

UserInput readInput(bool mouse, InputSource source)
{
    UserInput input = {inputKey, 0, 0, 0, 0};
    if (!mouse) {
        input.key = takeKey(source);
        return input;
    }
    mouseShowPointer();
    for (;;) {
        if (keyWaiting(source)) {
            // Gone before the read: whatever looks at the screen at the read (a break's
            // echo, a test's snapshot) sees it without the pointer.
            mouseHidePointer();
            input.key = takeKey(source);
            return input;
        }
        uint16_t x, y;
        // Presses that came together make one click: two would run what one highlights.
        if (mousePressInfo(0, &x, &y) != 0) {
            input.kind = inputClick;
            input.row = (int16_t)(y / 8);
            input.column = (int16_t)(x / 8);
            break;
        }
        int8_t turns = (int8_t)(mouseReadState(&x, &y) >> 8);
        if (turns != 0) {
            input.kind = inputWheel;
            input.turns = turns;
            break;
        }
        sysIdle();
    }
    mouseHidePointer();
    return input;
}

static void drawPart(int row, int column, int glyph, int attribute, int count)
{
    setCursor((int16_t)row, (int16_t)column);
    writeRepeated((int16_t)glyph, (int16_t)attribute, (int16_t)count);
}

void drawBox(int16_t top, int16_t left, int16_t bottom, int16_t right, int16_t style,
             int16_t attribute)
{
    int16_t innerHeight = (int16_t)(bottom - top - 1);
    int16_t innerWidth = (int16_t)(right - left - 1);
    // As unsigned numbers, the negative sizes and styles are refused with the large ones.
    if ((uint16_t)innerHeight > 25 || (uint16_t)innerWidth > 80 || (uint16_t)style > 1)
        return;
    const uint8_t *glyph = boxGlyphs[style];
    // Row by row: an edge row is a corner, a run of lines and a corner; a side row is
    // its two side cells.
    for (int row = top; row <= bottom; ++row) {
        int ends = row == top ? topEnds : row == bottom ? bottomEnds : sideEnds;
        drawPart(row, left, glyph[ends], attribute, 1);
        if (ends != sideEnds)
            drawPart(row, left + 1, glyph[horizontal], attribute, innerWidth);
        drawPart(row, right, glyph[ends + 1], attribute, 1);
    }
}
