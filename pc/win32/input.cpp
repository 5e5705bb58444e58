// Key events and control events (input.h).
#include "input.h"

#include "../host/hostservices.h"
#include "console.h"
#include "keys.h"
#include "consoleview.h"

namespace {

// Noted by the control handler, which runs on a thread of its own, for the next read.
struct Controls {
    HANDLE event;                  // set when one came, so that a wait wakes up
    volatile LONG controlCPending;
    volatile LONG controlBreakPending;
    volatile LONG commandRunning;
} controls;

// A key event's repeat count: the key given that many times.
struct KeyQueue {
    uint16_t key;
    uint16_t repeats;
} queue;

int64_t frequency = 1;   // of the performance counter

BOOL WINAPI onControl(DWORD type)
{
    switch (type) {
    case CTRL_C_EVENT:
    case CTRL_BREAK_EVENT:
        if (controls.commandRunning)
            return TRUE;
        InterlockedExchange(type == CTRL_C_EVENT ? &controls.controlCPending
                                                 : &controls.controlBreakPending, 1);
        SetEvent(controls.event);
        return TRUE;
    default:
        // The console closes, the session ends: give the modes back, then the system's end.
        giveBack();
        return FALSE;
    }
}

// The key of one input record, or 0 for a record that makes none.
uint16_t keyOfRecord(const INPUT_RECORD &record, uint16_t *repeats)
{
    if (record.EventType != KEY_EVENT || !record.Event.KeyEvent.bKeyDown)
        return 0;
    const KEY_EVENT_RECORD &event = record.Event.KeyEvent;
    ConsoleKey key;
    key.virtualKey = event.wVirtualKeyCode;
    key.scanCode = event.wVirtualScanCode;
    key.character = event.uChar.UnicodeChar;
    key.controlState = event.dwControlKeyState;
    *repeats = event.wRepeatCount > 0 ? event.wRepeatCount : 1;
    return winKeyCode(key);
}

// The buttons as the last mouse event had them: a press or release is a change of them.
DWORD mouseButtons;

bool countMouseEvent(const INPUT_RECORD &record)
{
    if (record.EventType != MOUSE_EVENT)
        return false;
    const MOUSE_EVENT_RECORD &event = record.Event.MouseEvent;
    if (!hostMousePointerShown()) {
        mouseButtons = event.dwButtonState & 7;
        return false;
    }
    // The screen is the buffer's top left: buffer cells are the screen's.
    hostMouseAt(event.dwMousePosition.Y, event.dwMousePosition.X);
    if (event.dwEventFlags & MOUSE_WHEELED) {
        // The high word: positive turned away from the user.
        SHORT delta = (SHORT)HIWORD(event.dwButtonState);
        if (delta != 0)
            hostMouseWheel(delta > 0 ? -1 : 1);
        return delta != 0;
    }
    if (event.dwEventFlags & MOUSE_HWHEELED)
        return false;
    // Left, right, middle: the console's bits are the driver's.
    DWORD now = event.dwButtonState & 7;
    DWORD changed = now ^ mouseButtons;
    mouseButtons = now;
    for (int b = 0; b < 3; ++b)
        if (changed & (1u << b))
            hostMouseButton(b, (now & (1u << b)) != 0);
    return (changed & now) != 0;
}

void dropPending()
{
    InterlockedExchange(&controls.controlCPending, 0);
    InterlockedExchange(&controls.controlBreakPending, 0);
}

} // namespace

void installControls()
{
    controls.event = CreateEventW(0, FALSE, FALSE, 0);
    SetConsoleCtrlHandler(onControl, TRUE);
}

ConsoleRead readConsole(uint16_t *key, bool wait)
{
    for (;;) {
        if (InterlockedExchange(&controls.controlCPending, 0) != 0)
            return readControlC;
        if (InterlockedExchange(&controls.controlBreakPending, 0) != 0)
            return readControlBreak;
        if (queue.repeats > 0) {
            --queue.repeats;
            *key = queue.key;
            return readKey;
        }
        flushScreen();
        HANDLE waits[2] = {console.in, controls.event};
        DWORD which = WaitForMultipleObjects(2, waits, FALSE, wait ? INFINITE : 0);
        if (which == WAIT_TIMEOUT)
            return readNothing;
        if (which == WAIT_OBJECT_0 + 1)
            continue;
        if (which != WAIT_OBJECT_0)
            return readConsoleGone;
        INPUT_RECORD record;
        DWORD got = 0;
        if (!ReadConsoleInputW(console.in, &record, 1, &got))
            return readConsoleGone;
        if (got == 1 && countMouseEvent(record))
            return readMouse;
        uint16_t repeats = 0;
        uint16_t code = got == 0 ? 0 : keyOfRecord(record, &repeats);
        if (code == 0)
            continue;
        queue.key = code;
        queue.repeats = repeats;
    }
}

bool controlCCame()
{
    return controls.controlCPending != 0;
}

void commandStarts()
{
    InterlockedExchange(&controls.commandRunning, 1);
    dropPending();
}

void commandEnded()
{
    InterlockedExchange(&controls.commandRunning, 0);
    dropPending();
}

void startClock()
{
    LARGE_INTEGER counterFrequency;
    QueryPerformanceFrequency(&counterFrequency);
    frequency = counterFrequency.QuadPart > 0 ? counterFrequency.QuadPart : 1;
}

int64_t nowNs()
{
    LARGE_INTEGER counter;
    QueryPerformanceCounter(&counter);
    return counter.QuadPart / frequency * 1000000000 +
           counter.QuadPart % frequency * 1000000000 / frequency;
}

void pauseFor(int64_t ns)
{
    int64_t until = nowNs() + ns;
    for (;;) {
        int64_t left = until - nowNs();
        if (left <= 0)
            return;
        WaitForSingleObject(controls.event, (DWORD)((left + 999999) / 1000000));
    }
}
