#include "title.h"

#include "../pc/pc.h"
#include "../lib/draw.h"
#include "support.h"

// The picture, made from tools/title.txt by tools/make_title_art.py.
#include "titleart.inc"

uint16_t randomState[2];
const char productTitle[productTitleLength + 1] = "Vantor Series 7100";

enum {
    columns = 80,
    newlineWord = 0x000A,
    titleCentre = 12 * columns + 63,   // the title is centred on this cell
    usedUp = 0,                        // a revealed cell in the work buffer
    drawBits = 11                      // 2048 draws cover the 20 rows of 80 cells
};

// The time of day is the only source of variety the machine offers; any value will do,
// 00:00:00.00 included (it gives a reveal in reading order).
void seedRandom(void)
{
    uint16_t cx;
    uint16_t dx;
    dosGetTime(&cx, &dx);
    randomState[0] = cx;
    randomState[1] = dx;
}

// A 32-bit shift register with feedback from bits 31 and 28. The bits leave at the top,
// the first of them ending up as the most significant bit of the result.
uint16_t randomBits(int16_t count)
{
    uint32_t state = ((uint32_t)randomState[1] << 16) | randomState[0];
    uint16_t result = 0;
    for (int16_t i = 0; i < count; ++i) {
        uint32_t out = state >> 31;
        uint32_t feedback = out ^ ((state >> 28) & 1);
        state = (state << 1) | feedback;
        result = (uint16_t)((result << 1) | out);
    }
    randomState[0] = (uint16_t)state;
    randomState[1] = (uint16_t)(state >> 16);
    return result;
}

// Returns the number of rows decoded. A damaged table cannot write past the buffer:
// decoding stops at its last row, and a run that would leave it is cut short.
static int16_t decodeTitleArt(char *buffer)
{
    uint16_t words = titleArt[0];
    uint16_t rowStart = 0;
    uint16_t cell = 0;
    int16_t rows = 1;
    for (uint16_t i = 1; i < words; ++i) {
        uint16_t word = titleArt[i];
        if (word == newlineWord) {
            if (rows == titleBufferSize / columns)
                break;
            ++rows;
            rowStart = (uint16_t)(rowStart + columns);
            cell = rowStart;
            continue;
        }
        char character = (char)(word & 0xFF);
        for (uint16_t run = (uint16_t)((word >> 8) + 1); run > 0 && cell < titleBufferSize;
             --run)
            buffer[cell++] = character;
    }
    return rows;
}

static void showCells(char *buffer, int16_t row, int16_t column, int16_t count,
                      int16_t attribute)
{
    char *cells = buffer + row * columns + column;
    setCursor(row, column);
    writeText(cells, count, attribute);
    for (int16_t i = 0; i < count; ++i)
        cells[i] = ' ';
}

// The frame goes up in one sweep; its cells stay in the buffer as blanks, so the reveal
// uses them up without drawing them again.
static void showFrame(char *buffer, int16_t rows, int16_t attribute)
{
    showCells(buffer, 0, 0, columns, attribute);
    for (int16_t row = 1; row <= rows - 2; ++row) {
        showCells(buffer, row, 0, 1, attribute);
        showCells(buffer, row, columns - 1, 1, attribute);
    }
    showCells(buffer, (int16_t)(rows - 1), 0, columns, attribute);
}

// Every cell of the picture is used up exactly once: a draw that lands on a cell already
// done moves on to the next one still to do, wrapping round at the end of the picture.
static void revealPicture(char *buffer, int16_t rows, int16_t attribute)
{
    uint16_t cells = (uint16_t)(rows * columns);
    for (uint16_t left = cells; left > 0; --left) {
        uint16_t m;
        do
            m = randomBits(drawBits);
        while (m >= cells);
        while (buffer[m] == usedUp)
            if (++m == cells)
                m = 0;
        if (buffer[m] != ' ') {
            setCursor((int16_t)(m / columns), (int16_t)(m % columns));
            writeRepeated((int16_t)(uint8_t)buffer[m], attribute, 1);
        }
        buffer[m] = usedUp;
    }
}

void showTitleScreen(char *buffer, int16_t attribute, const char *title, int16_t titleLength)
{
    for (uint16_t i = 0; i < titleBufferSize; ++i)
        buffer[i] = ' ';
    int16_t rows = decodeTitleArt(buffer);
    char *titleCells = buffer + (titleCentre - titleLength / 2);
    for (int16_t i = 0; i < titleLength; ++i)
        titleCells[i] = title[i];
    showFrame(buffer, rows, attribute);
    revealPicture(buffer, rows, attribute);
    checkFreeSpace();
    setCursor(rows, 0);
}
