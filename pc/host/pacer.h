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
// The line the screen is drawn over: where the layer knows its speed (a serial line, a
// modem, a console server; pacerSetLine) and it is slower than fastLineBaud, the line
// cannot carry a reveal of scattered cells in about a second: each cell shown on its own
// needs a cursor move of its own, and the reveal would cost several times the bytes of
// its final screen. There the reveal goes out in a few steps instead, without a sleep
// (the line's own speed shows them one after the other): those of the reveal's first
// eighth of a second at its pace, doubling (a 32nd, a 16th, an 8th), then the rest with
// whatever the program draws next. Cells of one step that touch go out as one run; the
// steps add about a seventh to the bytes of the final screen alone (make bench, the
// slow-line table), where ten-millisecond steps would add one and a half times them.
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
    pacerBacklogNs = 50000000,    // and never catches up more than 50 ms at once
    fastLineBaud = 38400          // a line at least this fast carries the reveal as it is
};

struct Pacer {
    bool enabled;
    bool armed;
    int64_t intervalNs;
    int64_t clock;               // when the last paced cell is due
    int lastEnd;                 // the cell after the last write
    long lineBaud;               // the line's output speed in bits a second; 0 not known
    int cells;                   // scattered cells since the reveal was armed
    int64_t nextStepNs;          // slow line: the reveal's own time at which a step ends
};

// What the caller does after a write: show (bring the screen up to date, a step of the
// reveal ends there), then sleep sleepNs (0: go on at once).
struct PacerStep {
    bool show;
    int64_t sleepNs;
};

// cellsPerSecond 0 (or less) never paces. The line's speed is not known.
void pacerInit(Pacer *pacer, int cellsPerSecond);
// The output speed of the line the screen is drawn over, in bits a second (0: not known,
// as fast as the reveal needs).
void pacerSetLine(Pacer *pacer, long baud);
// After videoScrollUp: arms on a blank of the whole screen.
void pacerAfterScroll(Pacer *pacer, uint8_t lines, uint8_t top, uint8_t left, uint8_t bottom,
                      uint8_t right, int64_t (*now)());
// After videoWriteCharAttr of count cells from cell (row * 80 + column).
PacerStep pacerAfterWrite(Pacer *pacer, int cell, uint16_t count, int64_t (*now)());
void pacerStop(Pacer *pacer);

#endif
