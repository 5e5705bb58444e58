// Keys held and mouse reports counted: what the pure decoder (tty-input) makes of the
// terminal's bytes, taken for the keyboard and mouse services. A look ahead (the bar's
// keyboardPeek, DOS's input status) takes a key from the terminal and holds it for the
// next read; a mouse report is counted at once as the driver counts it.
#include "tty-keyboard.h"

#include "../host/hostservices.h"
#include "../host/pckeys.h"
#include "tty-device.h"
#include "tty-input.h"

namespace {

// A key that a look ahead (keyboardPeek, dosInputReady) has taken from the terminal and
// that the next read gives.
bool keyHeld;
uint16_t heldKey;

// A report as the driver counts it: the wheel's turns, the buttons' presses; moves alone
// (motion reporting is not asked for) only set the position. Reports that come while
// the pointer is hidden were sent before the terminal heard that it was, and are
// nobody's.
void countMouseReport(const MouseReport &report)
{
    if (!hostMousePointerShown())
        return;
    hostMouseAt(report.row, report.column);
    uint16_t code = report.code;
    if (code & 128)
        return;   // buttons 8 to 11
    if (code & 64) {
        if (report.press && (code & 3) < 2)
            hostMouseWheel((code & 3) == 0 ? -1 : 1);
        return;
    }
    if (code & 32)
        return;
    static const int driverButton[] = {0, 2, 1};   // the terminal's left, middle, right
    if ((code & 3) == 3) {
        // The older form's release says not which button.
        for (int b = 0; b < 3; ++b)
            hostMouseButton(b, false);
        return;
    }
    hostMouseButton(driverButton[code & 3], report.press);
}

} // namespace

// One thing from the terminal: a key (held for the next read) or a mouse report
// (counted). Without wait only the bytes already there are looked at, and false says
// that they made nothing yet; a lone Esc is told from a sequence by the wait of sysIdle.
bool takeTerminalInput(bool wait)
{
    takeTerminal();
    hostVideoStopPacing();
    for (;;) {
        InputStep step = inputNext();
        if (step.want == inputKey) {
            keyHeld = true;
            heldKey = step.key;
            return true;
        }
        if (step.want == inputMouse) {
            countMouseReport(step.mouse);
            return true;
        }
        if (step.want != inputRead)
            continue;
        uint8_t byte;
        if (!wait) {
            handleSignals();
            if (!terminalByteWaiting() || !readTerminalByte(-1, &byte))
                return false;
            inputGive(byte);
        } else if (readTerminalByte(step.waitMs, &byte)) {
            inputGive(byte);
        } else if (step.waitMs < 0) {
            // The wait's limit (setKeyWaitLimit) is over: the idle logout, as Esc.
            keyHeld = true;
            heldKey = pcCodeEscape;
            return true;
        } else {
            inputWaitIsOver();
        }
    }
}

uint16_t readTerminalKey()
{
    while (!keyHeld)
        takeTerminalInput(true);
    keyHeld = false;
    return heldKey;
}

// A mouse report ends the look as a key does, so that the program sees the two in the
// order they came.
bool peekTerminalKey(uint16_t *key)
{
    if (!keyHeld)
        takeTerminalInput(false);
    if (keyHeld && key != 0)
        *key = heldKey;
    return keyHeld;
}

bool terminalKeyHeld()
{
    return keyHeld;
}

