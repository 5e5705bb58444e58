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

void hostVideoLineSpeed(long baud)
{
    pacerSetLine(&pacer, baud);
}

void hostVideoStopPacing()
{
    pacerStop(&pacer);
}

bool hostVideoRevealing()
{
    return pacer.armed;
}

bool owesScan()
{
    return owedScan.due;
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
    // The low byte is the character and the high byte the scan code: key 4800h returns 0 and
    // leaves 48h for takeOwedScan.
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
    PacerStep step = pacerAfterWrite(&pacer, cell, count, nowNs);
    if (step.show) {
        flushScreen();
        if (step.sleepNs > 0)
            pauseFor(step.sleepNs);
    }
}

void videoSetBorder(uint8_t color)
{
    hostVideoEnter();
    modelSetBorder(color);
    hostVideoBorderSet();
}

// ---------------------------------------------------------------- the mouse (interrupt 33h)

namespace {

struct MouseCounts {
    uint16_t down, x, y;
    int wheel;
    uint16_t presses[3], pressX[3], pressY[3];
};

MouseCounts mouse;
int pointerCount = -1;

} // namespace

uint16_t mouseReset(void)
{
    // A layer whose terminal knows no mouse reporting says so, and then nothing comes:
    // the programs wait for keys as before.
    bool present = hostMouseAvailable();
    hostMouseReports(false);
    uint16_t x = mouse.x, y = mouse.y;
    mouse = MouseCounts{};
    mouse.x = x;
    mouse.y = y;
    pointerCount = -1;
    return present ? 3 : 0;
}

// The pointer's count is the driver's: it shows at 0. The layer hears only of its
// coming to show and its going.
void mouseShowPointer(void)
{
    if (pointerCount < 0 && ++pointerCount == 0)
        hostMouseReports(true);
}

void mouseHidePointer(void)
{
    if (pointerCount-- == 0)
        hostMouseReports(false);
}

bool hostMousePointerShown()
{
    return pointerCount == 0;
}

void hostMouseAt(int row, int column)
{
    // The driver's positions in text mode: eight to a cell, within the screen.
    row = row < 0 ? 0 : row > 24 ? 24 : row;
    column = column < 0 ? 0 : column > 79 ? 79 : column;
    mouse.x = (uint16_t)(column * 8);
    mouse.y = (uint16_t)(row * 8);
}

void hostMouseButton(int button, bool down)
{
    if (button < 0 || button > 2)
        return;
    uint16_t bit = (uint16_t)(1u << button);
    if (down) {
        // Stops at 65535, as wrapping to 0 would report no presses.
        if (mouse.presses[button] < 0xFFFF)
            ++mouse.presses[button];
        mouse.pressX[button] = mouse.x;
        mouse.pressY[button] = mouse.y;
        mouse.down = (uint16_t)(mouse.down | bit);
    } else {
        mouse.down = (uint16_t)(mouse.down & ~bit);
    }
}

void hostMouseWheel(int turns)
{
    int sum = mouse.wheel + turns;
    // Kept to the range of a signed byte, because hostMouseState packs it into one.
    mouse.wheel = sum < -128 ? -128 : sum > 127 ? 127 : sum;
}

uint16_t mouseReadState(uint16_t *x, uint16_t *y)
{
    *x = mouse.x;
    *y = mouse.y;
    uint8_t turns = (uint8_t)(int8_t)mouse.wheel;
    mouse.wheel = 0;
    return (uint16_t)(turns << 8 | (mouse.down & 0xFF));
}

uint16_t mousePressInfo(uint16_t button, uint16_t *x, uint16_t *y)
{
    if (button > 2)
        return 0;
    uint16_t count = mouse.presses[button];
    mouse.presses[button] = 0;
    *x = mouse.pressX[button];
    *y = mouse.pressY[button];
    return count;
}

bool mouseWheelPresent(void)
{
    return true;
}
