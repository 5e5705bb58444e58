// The PC services (pc/pc.h) that the host layers, POSIX and Windows, give alike.
//
// - The video services: each changes the screen model, which is the truth, and lets the
//   pacer (pacer.h) slow down the title's reveal; the layer shows the model on its
//   terminal or console. The same calls in the same order on both, so that the reveal
//   looks alike and its contract holds for both.
// - DOS's character read (function 08h) of a key: an extended key comes in two calls, 0
//   and then its scan code.
// - The mouse driver's services: its counts, kept from the layer's reports.
//
// Linked by each host layer (not the in-memory PC, which records the calls instead). The
// layer defines the hooks below, chosen at link time as pc/pc.h is.
#ifndef PC_HOST_HOSTSERVICES_H
#define PC_HOST_HOSTSERVICES_H

#include <stdint.h>

// The reveal's pace in cells a second (settings.h), before the first video call.
void hostVideoInit(int pace);
// The output speed of the line the screen is drawn over, in bits a second, 0 when not
// known; the reveal fits its steps to it (pacer.h). A layer that never calls it (the
// Windows console) draws as on a fast line.
void hostVideoLineSpeed(long baud);
// A key or character read, a command or the end: the reveal is over.
void hostVideoStopPacing();
// The pacer is armed: a title is being revealed.
bool hostVideoRevealing();

// Function 08h: the scan code that the last call owes, if any.
bool takeOwedScan(uint8_t *code);
bool owesScan();
// Function 08h of a key: its character, or 0 for an extended key, whose scan code the
// next call gives (takeOwedScan).
uint8_t dosCharOfKey(uint16_t key);

// The mouse driver (interrupt 33h: the services of pc/pc.h) counts what the layer
// reports of the terminal's or the console's mouse: cells, 0-based; buttons 0 left,
// 1 right, 2 middle. The reset also hides the pointer.
bool hostMousePointerShown();
void hostMouseAt(int row, int column);
void hostMouseButton(int button, bool down);
void hostMouseWheel(int turns);

// ---------------------------------------------------------------- defined by the layer
// Before every video service: the screen taken (at the first call, or after it was lent).
void hostVideoEnter();
// The program has set a border colour: from now on the cells outside the screen show it.
void hostVideoBorderSet();
// The screen brought up to date with the model.
void flushScreen();
// A sleep of ns, which the layer may cut short for what it must act on.
void pauseFor(int64_t ns);
// A monotonic clock in nanoseconds.
int64_t nowNs();
// At the mouse reset: whether the terminal or console can report the mouse at all.
bool hostMouseAvailable();
// The terminal's or console's mouse reports on (the pointer has come to show) or off.
void hostMouseReports(bool on);

#endif
