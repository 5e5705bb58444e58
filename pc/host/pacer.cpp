// The pacer (the contract is in pacer.h).
//
// - Writes show at once, as on the PC: the title screen builds itself up visibly, paced so
//   that a person sees it as an animation; the tests and benchmarks run with MENU_PACE=0.
// - It keeps a clock of when the next cell is due rather than sleeping a step a cell:
//   sleeps come in slices of at least 10 ms (a terminal shows no finer steps and each
//   sleep costs a write and a wake-up), and a program held up (a loaded machine, a slow
//   terminal) catches up at most 50 ms, so the reveal never rushes to make up for it.
#include "pacer.h"

#include "screenmodel.h"

void pacerInit(Pacer *pacer, int cellsPerSecond)
{
    pacer->enabled = cellsPerSecond > 0;
    pacer->armed = false;
    pacer->intervalNs = cellsPerSecond > 0 ? 1000000000 / cellsPerSecond : 0;
    pacer->clock = 0;
    pacer->lastEnd = -1;
}

void pacerAfterScroll(Pacer *pacer, uint8_t lines, uint8_t top, uint8_t left, uint8_t bottom,
                      uint8_t right, int64_t (*now)())
{
    if (!pacer->enabled || lines != 0 || top != 0 || left != 0 || bottom < screenRows - 1 ||
        right < screenColumns - 1)
        return;
    pacer->armed = true;
    pacer->clock = now();
    pacer->lastEnd = -1;
}

int64_t pacerAfterWrite(Pacer *pacer, int cell, uint16_t count, int64_t (*now)())
{
    if (!pacer->armed)
        return 0;
    if (count != 1) {
        pacer->armed = false;
        return 0;
    }
    bool scattered = cell != pacer->lastEnd;
    pacer->lastEnd = cell + 1;
    if (!scattered)
        return 0;
    int64_t time = now();
    pacer->clock += pacer->intervalNs;
    if (pacer->clock < time - pacerBacklogNs)
        pacer->clock = time - pacerBacklogNs;
    return pacer->clock - time >= pacerSliceNs ? pacer->clock - time : 0;
}

void pacerStop(Pacer *pacer)
{
    pacer->armed = false;
}
