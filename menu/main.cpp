// The launcher's start, its one loop and its end, and the services that the other
// modules call back: the free-space guard, the fatal path and the heap's request.
#include "main.h"

#include "../pc/common/bytes.h"
#include "../pc/common/heap.h"
#include "../pc/pc.h"
#include "menubar.h"
#include "menufile.h"
#include "runner.h"
#include "screen.h"
#include "title.h"

uint16_t showFreeSpace;
uint16_t freeSpaceLowWater = 0xFFFF;
const char *menuFileName;
MenuItem *menuRing;
TextAttribute normalAttribute;
TextAttribute highlightAttribute;

static const char defaultMenuFileName[] = "vt7100.dat";

enum {
    freeSpaceThreshold = 256,
    boxTop = 21,
    boxBottom = 23,
    barRow = 22,
    barColumn = 3,
    figureRow = 24,
    figureColumn = 70
};

void computeAttributes(void)
{
    normalAttribute = (TextAttribute)((backgroundColor & 7) * 16 + foregroundColor);
    highlightAttribute = (TextAttribute)((foregroundColor & 7) * 16 + backgroundColor);
}

static void writeStream(int16_t stream, const char *text)
{
    sysWrite(stream, text, (uint16_t)textLength(text));
}

void fatalError(const char *message)
{
    writeStream(2, message);
    sysExit(1);
}

void fatalErrorFormatted(const char *format, const char *text)
{
    // The format holds one "%s": write what stands before it, the text, then the rest.
    const char *place = format;
    while (place[0] != 0 && !(place[0] == '%' && place[1] == 's'))
        ++place;
    sysWrite(2, format, (uint16_t)(place - format));
    if (place[0] != 0) {
        writeStream(2, text);
        writeStream(2, place + 2);
    }
    sysExit(1);
}

void checkFreeSpace(void)
{
    uint16_t figure = (uint16_t)(sysStackPosition() - heapTop());
    if (figure < freeSpaceLowWater)
        freeSpaceLowWater = figure;
    if (freeSpaceLowWater < freeSpaceThreshold)
        fatalError("internal error - memory overflow");
}

void *allocateZeroed(uint16_t size)
{
    void *block = heapAllocate(size);
    if (block == 0) {
        sysWrite(1, "ALLOC", 5);
        sysExit(7);
    }
    fillBytes(block, 0, size);
    return block;
}

void releaseBlock(void *block)
{
    heapRelease(block);
}

// The figure as "%u" gives it: decimal, no leading blanks or zeros, no line end.
static void writeFreeSpaceFigure(void)
{
    char digits[6];
    int16_t at = sizeof digits;
    uint16_t value = freeSpaceLowWater;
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
    showTitleScreen(titleBuffer, (int16_t)normalAttribute, productTitle, 18);
    checkFreeSpace();
    releaseBlock(titleBuffer);

    drawBox(boxTop, 0, boxBottom, 79, 1, (int16_t)normalAttribute);
    drawMenuBar(menuRing, barRow, barColumn);

    int16_t promptLength = (int16_t)textLength(promptText);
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
    computeAttributes();
    menuRing = loadMenuFile(menuFileName);

    for (;;) {
        checkFreeSpace();
        showMenuScreen();
        MenuItem *item = chooseMenuItem(menuRing);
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
