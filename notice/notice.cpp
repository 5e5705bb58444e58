// The notice about the ASKLY add-on: a framed page of text, a prompt, one key.
#include "../menu/screen.h"
#include "../pc/pc.h"

enum {
    noticeAttribute = 7,     // light grey on black, whatever the menu's colours are
    frameTop = 0,
    frameBottom = 22,
    frameLeft = 3,
    frameRight = 77,
    textColumn = 5,
    promptRow = 23,
    glyphTopLeft = 0xC9,
    glyphTopRight = 0xBB,
    glyphBottomLeft = 0xC8,
    glyphBottomRight = 0xBC,
    glyphVertical = 0xBA,
    glyphHorizontal = 0xCD
};

struct NoticeLine {
    int16_t row;
    const char *text;        // ends with a newline, which is not written
};

// Rows 5, 8, 11, 14, 17 and 19 inside the frame stay empty. A point's text starts on
// column 13 on both of its lines: six blanks, '*' and a blank, or eight blanks.
static const NoticeLine noticeText[] = {
    {1, " ASKLY: ask your database questions in plain English -- now available\n"},
    {2, "                    as an add-on for Vantor 7100\n"},
    {3, "     -------------------------------------------------------------\n"},
    {4, " With ASKLY you can ask your data questions as you would ask a person:\n"},
    {6, "      * Type your question as you would say it: \"Which clients\n"},
    {7, "        owed over $500 in June?\"\n"},
    {9, "      * No query language to learn -- ASKLY works out the fields,\n"},
    {10, "        the files and the conditions, and shows how it understood you.\n"},
    {12, "      * Answers come back as a table to sort, print or keep as a\n"},
    {13, "        new Vantor 7100 report form.\n"},
    {15, "      * ASKLY learns the words you use for your own fields and files\n"},
    {16, "        each time you ask.\n"},
    {18, "      * It installs beside Vantor 7100 in minutes and alters no files.\n"},
    {20, " Ask your dealer for ASKLY today, or write to us at the address in the\n"},
    {21, " Vantor 7100 guide for a demo.\n"},
};
enum { noticeLineCount = sizeof noticeText / sizeof noticeText[0] };

static const char prompt[] = "Strike a key when ready . . .\n";

static int16_t lengthToNewline(const char *text)
{
    int16_t length = 0;
    while (text[length] != '\n')
        ++length;
    return length;
}

static void writeGlyph(uint8_t glyph)
{
    char cell = (char)glyph;
    writeText(&cell, 1, noticeAttribute);
}

static void drawEdge(int16_t row, uint8_t left, uint8_t right)
{
    setCursor(row, frameLeft);
    writeGlyph(left);
    for (int16_t column = frameLeft + 1; column < frameRight; ++column)
        writeGlyph(glyphHorizontal);
    writeGlyph(right);
}

static const char *lineOnRow(int16_t row)
{
    for (int16_t i = 0; i < noticeLineCount; ++i)
        if (noticeText[i].row == row)
            return noticeText[i].text;
    return 0;
}

// DOS's own input honours Ctrl-C and Ctrl-Break. An extended key arrives as a 0 and
// then its scan code; both are taken, so that nothing of it is left for the next program.
static void waitForKey(void)
{
    while (dosReadCharNoEcho() == 0) {
    }
}

int16_t programMain(int16_t, char **)
{
    // Not clearScreen: the border colour belongs to whoever ran us.
    scrollUp(0, 0, 0, 24, 79, noticeAttribute);
    setCursor(0, 0);

    drawEdge(frameTop, glyphTopLeft, glyphTopRight);
    for (int16_t row = frameTop + 1; row < frameBottom; ++row) {
        setCursor(row, frameLeft);
        writeGlyph(glyphVertical);
        const char *line = lineOnRow(row);
        if (line != 0) {
            writeText(" ", 1, noticeAttribute);
            writeText(line, lengthToNewline(line), noticeAttribute);
        }
        setCursor(row, frameRight);
        writeGlyph(glyphVertical);
    }
    drawEdge(frameBottom, glyphBottomLeft, glyphBottomRight);

    setCursor(promptRow, 0);
    writeText(prompt, lengthToNewline(prompt), noticeAttribute);

    waitForKey();
    return 1;
}
