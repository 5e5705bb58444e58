// The pacer (the contract is in pacer.h).
//
// - Writes show at once, as on the PC: the title screen builds itself up visibly, paced so
//   that a person sees it as an animation; the tests and benchmarks run with MENU_PACE=0.
// - It keeps a clock of when the next cell is due rather than sleeping a step a cell:
//   sleeps come in slices of at least 10 ms (a terminal shows no finer steps and each
//   sleep costs a write and a wake-up), and a program held up (a loaded machine, a slow
//   terminal) catches up at most 50 ms, so the reveal never rushes to make up for it.
// - On a slow line the bytes are what costs time. Two neighbours go out as one run only
//   when they come in the same step; a step boundary after a share f of the picture
//   separates about 2f(1-f) of its neighbours, each at the price of a cursor move or a
//   rewritten cell. Steps that stop at an eighth of the reveal keep that share small
//   (about 2/9), so the reveal costs a little over its final screen alone at any speed;
//   two halves would come near a quarter more, and the ten-millisecond steps of a fast
//   line cost two and a half times the final screen. The line carries the steps one after
//   the other, so sleeping between them would only leave it idle.
#include "pacer.h"

#include "screenmodel.h"

namespace {

const int64_t slowFirstStepNs = 1000000000 / 32;   // the reveal's own time
const int64_t slowLastStepNs = 1000000000 / 8;

bool slowLine(const Pacer *pacer)
{
    return pacer->lineBaud > 0 && pacer->lineBaud < fastLineBaud;
}

PacerStep slowStep(Pacer *pacer)
{
    PacerStep step = {false, 0};
    if (pacer->nextStepNs > slowLastStepNs)
        return step;
    int64_t revealNs = pacer->cells * pacer->intervalNs;
    if (revealNs < pacer->nextStepNs)
        return step;
    while (pacer->nextStepNs <= revealNs)
        pacer->nextStepNs *= 2;
    step.show = true;
    return step;
}

} // namespace

void pacerInit(Pacer *pacer, int cellsPerSecond)
{
    pacer->enabled = cellsPerSecond > 0;
    pacer->armed = false;
    pacer->intervalNs = cellsPerSecond > 0 ? 1000000000 / cellsPerSecond : 0;
    pacer->clock = 0;
    pacer->lastEnd = -1;
    pacer->lineBaud = 0;
    pacer->cells = 0;
    pacer->nextStepNs = slowFirstStepNs;
}

void pacerSetLine(Pacer *pacer, long baud)
{
    pacer->lineBaud = baud > 0 ? baud : 0;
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
    pacer->cells = 0;
    pacer->nextStepNs = slowFirstStepNs;
}

PacerStep pacerAfterWrite(Pacer *pacer, int cell, uint16_t count, int64_t (*now)())
{
    PacerStep step = {false, 0};
    if (!pacer->armed)
        return step;
    if (count != 1) {
        pacer->armed = false;
        return step;
    }
    bool scattered = cell != pacer->lastEnd;
    pacer->lastEnd = cell + 1;
    if (!scattered)
        return step;
    ++pacer->cells;
    if (slowLine(pacer))
        return slowStep(pacer);
    int64_t time = now();
    pacer->clock += pacer->intervalNs;
    if (pacer->clock < time - pacerBacklogNs)
        pacer->clock = time - pacerBacklogNs;
    if (pacer->clock - time >= pacerSliceNs) {
        step.show = true;
        step.sleepNs = pacer->clock - time;
    }
    return step;
}

void pacerStop(Pacer *pacer)
{
    pacer->armed = false;
}
