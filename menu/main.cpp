// The launcher's start, its one loop and its end.
#include "main.h"

#include "../lib/bytes.h"
#include "../pc/pc.h"
#include "../lib/draw.h"
#include "menubar.h"
#include "menufile.h"
#include "runner.h"
#include "support.h"
#include "title.h"

uint16_t showFreeSpace;
static const char *menuFileName;
static MenuItem *menuRing;

static const char defaultMenuFileName[] = "vt7100.dat";

enum {
    boxTop = 21,
    boxBottom = 23,
    barRow = 22,
    barColumn = 3,
    figureRow = 24,
    figureColumn = 70
};

// The figure as "%u" gives it: decimal, no leading blanks or zeros, no line end.
static void writeFreeSpaceFigure(void)
{
    char digits[6];
    int16_t at = sizeof digits;
    uint16_t value = freeSpaceLowWater;
    // Fills from the end, lowest digit first: 407 puts 7, 0, 4 at indexes 5, 4, 3 and writes three
    // bytes. Testing last lets zero print as "0".
    do {
        digits[--at] = (char)('0' + value % 10);
        value = (uint16_t)(value / 10);
    } while (value != 0);
    sysWrite(1, digits + at, (uint16_t)(sizeof digits - at));
}

static void readCommandLine(int16_t argc, char **argv)
{
    int16_t next = 1;
    showFreeSpace = 0;
    // Any first argument starting with '-' turns the figure on, whatever follows the dash; the
    // file name is then taken from the second.
    if (argc > 1 && argv[1][0] == '-') {
        showFreeSpace = 1;
        next = 2;
    }
    menuFileName = next < argc ? argv[next] : defaultMenuFileName;
}

static void showMenuScreen(void)
{
    clearScreen((int16_t)normalAttribute);
    char *titleBuffer = (char *)allocateZeroed(titleBufferSize);
    showTitleScreen(titleBuffer, (int16_t)normalAttribute, productTitle, productTitleLength);
    checkFreeSpace();
    releaseBlock(titleBuffer);

    drawBox(boxTop, 0, boxBottom, 79, boxDoubleLine, (int16_t)normalAttribute);
    // Also records each label's row and column, which chooseMenuItem needs for the highlight and
    // for mouse hits, so it must run before the choice.
    drawMenuBar(menuRing, barRow, barColumn, normalAttribute);

    int16_t promptLength = (int16_t)textLength(promptText);
    // Centred on the box's top border: 10 characters start at column 34, and the longest prompt,
    // 79, at column 0.
    setCursor(boxTop, (int16_t)(39 - promptLength / 2));
    writeText(promptText, promptLength, (int16_t)normalAttribute);

    if (showFreeSpace) {
        setCursor(figureRow, figureColumn);
        writeFreeSpaceFigure();
    }
}

int16_t programMain(int16_t argc, char **argv)
{
    readCommandLine(argc, argv);
    checkFreeSpace();
    seedRandom();
    // Needed before the load, because a menu file without an accepted colour directive sets no
    // attributes itself.
    computeAttributes();
    menuRing = loadMenuFile(menuFileName);

    for (;;) {
        checkFreeSpace();
        // Drawn afresh on every pass, because the last command ran on a cleared screen.
        showMenuScreen();
        MenuItem *item = chooseMenuItem(menuRing, normalAttribute, highlightAttribute);
        if (item == 0)
            break;
        clearScreen((int16_t)normalAttribute);
        if (runCommand(item->text) != 0)
            fatalError("can't find COMMAND.COM");
    }

    checkFreeSpace();
    setCursor(0, 0);
    clearScreen(7);
    return 0;
}
