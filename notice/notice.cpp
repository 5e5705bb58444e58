// The notice about the ASKLY add-on: a framed page of text, a prompt, one key.
#include "../pc/pc.h"
#include "../lib/draw.h"

enum {
    noticeAttribute = 7,     // light grey on black, whatever the menu's colours are
    frameTop = 0,
    frameBottom = 22,
    frameLeft = 3,
    frameRight = 77,
    textColumn = 5,
    promptRow = 23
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

static const char prompt[] = "Strike a key when ready . . .\n";

static int16_t lengthToNewline(const char *text)
{
    int16_t length = 0;
    while (text[length] != '\n')
        ++length;
    return length;
}

// DOS's own input honours Ctrl-C and Ctrl-Break. An extended key arrives as a 0 and
// then its scan code; both are taken, so that nothing of it is left for the next program.
// A click ends the wait as a key does; a turn of the wheel is no answer.
static void waitForKey(void)
{
    bool mouse = openMouse();
    UserInput input;
    do
        input = readInput(mouse, fromStandardInput);
    while (input.kind == inputWheel);
    if (input.kind != inputKey || input.key != 0)
        return;
    while (dosReadCharNoEcho() == 0) {
    }
}

int16_t programMain(int16_t, char **)
{
    // Not clearScreen: the border colour belongs to whoever ran us.
    scrollUp(0, 0, 0, 24, 79, noticeAttribute);
    setCursor(0, 0);

    // The frame first, then the lines inside it: the cells come out as if each row were
    // written from left to right, and the blank before each line is the blanked screen's.
    drawBox(frameTop, frameLeft, frameBottom, frameRight, boxDoubleLine, noticeAttribute);
    for (const NoticeLine &line : noticeText) {
        setCursor(line.row, textColumn);
        writeText(line.text, lengthToNewline(line.text), noticeAttribute);
    }

    setCursor(promptRow, 0);
    writeText(prompt, lengthToNewline(prompt), noticeAttribute);

    waitForKey();
    return 1;
}
