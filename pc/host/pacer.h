// The pacer: the title screen's reveal shown at about the original machine's speed.
//
// On the PC every write shows at once, and the title builds itself up cell by cell at the
// speed of the machine; a terminal would show the whole reveal in one frame. The pacer
// slows down that one pattern of video calls and nothing else:
//
//   1. a blank of the whole screen, videoScrollUp(0, attribute, 0, 0, >= 24, >= 79),
//      arms it;
//   2. then each videoWriteCharAttr with a count of 1 at a cell that does not continue
//      the last write (the cell after it) costs one step of the pace (MENU_PACE cells a
//      second, 400 unless set; 0 or "off" turns it off); writes of count 1 that continue
//      the last (text written cell by cell) cost nothing;
//   3. the first write with a count other than 1 (a box edge, a blanked run) disarms it,
//      as do a key read, a character read, a command and the end.
//
// So a title that is revealed otherwise (not after a full-screen blank, or in runs of
// more than one cell) is not paced at all: the contract test in tests/unit
// (host_pacer_contract.cpp) runs the launcher's title through the in-memory PC and checks
// that its reveal is paced.
//
// Pure: the caller passes the clock, and sleeps for what it is told (the POSIX layer
// acting on signals meanwhile; the Windows layer sleeps it whole, a control event left
// pending for its next read). The
// host layers (POSIX, Windows) share it; DOS needs none, its writes take the machine's time.
#ifndef PC_HOST_PACER_H
#define PC_HOST_PACER_H

#include <stdint.h>

enum {
    defaultPace = 400,            // scattered cells a second: the title in about a second
    pacerSliceNs = 10000000,      // the pacer sleeps in steps of at least 10 ms
    pacerBacklogNs = 50000000     // and never catches up more than 50 ms at once
};

struct Pacer {
    bool enabled;
    bool armed;
    int64_t intervalNs;
    int64_t clock;               // when the last paced cell is due
    int lastEnd;                 // the cell after the last write
};

// cellsPerSecond 0 (or less) never paces.
void pacerInit(Pacer *pacer, int cellsPerSecond);
// After videoScrollUp: arms on a blank of the whole screen.
void pacerAfterScroll(Pacer *pacer, uint8_t lines, uint8_t top, uint8_t left, uint8_t bottom,
                      uint8_t right, int64_t (*now)());
// After videoWriteCharAttr of count cells from cell (row * 80 + column): the nanoseconds
// to sleep before the program goes on (the screen brought up to date first), or 0.
int64_t pacerAfterWrite(Pacer *pacer, int cell, uint16_t count, int64_t (*now)());
void pacerStop(Pacer *pacer);

#endif
