// The services that the host layers give alike (hostservices.h).
#include "hostservices.h"

#include "../pc.h"
#include "pacer.h"
#include "screenmodel.h"

namespace {

Pacer pacer;

// DOS function 08h gives an extended key in two calls: 0, then its scan code.
struct OwedScan {
    bool due;
    uint8_t code;
} owedScan;

} // namespace

void hostVideoInit(int pace)
{
    pacerInit(&pacer, pace);
}

void hostVideoStopPacing()
{
    pacerStop(&pacer);
}

bool takeOwedScan(uint8_t *code)
{
    if (!owedScan.due)
        return false;
    owedScan.due = false;
    *code = owedScan.code;
    return true;
}

uint8_t dosCharOfKey(uint16_t key)
{
    uint8_t ascii = (uint8_t)key;
    if (ascii == 0) {
        owedScan.due = true;
        owedScan.code = (uint8_t)(key >> 8);
    }
    return ascii;
}

// ---------------------------------------------------------------- video

void videoSetCursor(uint8_t row, uint8_t column)
{
    hostVideoEnter();
    modelSetCursor(row, column);
}

void videoReadCursor(uint8_t *row, uint8_t *column)
{
    hostVideoEnter();
    *row = screenModel.cursorRow;
    *column = screenModel.cursorColumn;
}

void videoScrollUp(uint8_t lines, uint8_t attribute, uint8_t top, uint8_t left,
                   uint8_t bottom, uint8_t right)
{
    hostVideoEnter();
    modelScrollUp(lines, attribute, top, left, bottom, right);
    pacerAfterScroll(&pacer, lines, top, left, bottom, right, nowNs);
}

void videoWriteCharAttr(uint8_t character, uint8_t attribute, uint16_t count)
{
    hostVideoEnter();
    int cell = screenModel.cursorRow * screenColumns + screenModel.cursorColumn;
    modelWriteCharAttr(character, attribute, count);
    int64_t pause = pacerAfterWrite(&pacer, cell, count, nowNs);
    if (pause > 0) {
        flushScreen();
        pauseFor(pause);
    }
}

void videoSetBorder(uint8_t color)
{
    hostVideoEnter();
    modelSetBorder(color);
    hostVideoBorderSet();
}
