// The pacer: which patterns of video calls it paces, at what speed, and what ends it.
#include <gtest/gtest.h>

#include <vector>

#include "pc/host/pacer.h"
#include "pc/host/settings.h"

namespace {

// A clock that moves only when the pacer's caller sleeps, or when the test says so.
int64_t fakeNow;
int64_t fakeClock() { return fakeNow; }

struct Call {
    enum Kind { blank, scroll, write, stop } kind;
    int cell;          // write: row * 80 + column
    uint16_t count;    // write
};

// What a run of calls made the pacer do: the time it slept, and the writes after which
// it had the screen shown (the steps of the reveal), each with its sleep.
struct Paced {
    int64_t slept = 0;
    std::vector<std::pair<size_t, int64_t>> steps;   // index of the call, sleep
};

// Runs the calls through a pacer on a line of the given speed (0: not known), sleeping as
// it says.
Paced pacedRun(const std::vector<Call> &calls, int pace = defaultPace, long baud = 0)
{
    Pacer pacer;
    pacerInit(&pacer, pace);
    pacerSetLine(&pacer, baud);
    fakeNow = 1000000000;
    Paced paced;
    for (size_t i = 0; i < calls.size(); ++i) {
        const Call &c = calls[i];
        switch (c.kind) {
        case Call::blank: pacerAfterScroll(&pacer, 0, 0, 0, 24, 79, fakeClock); break;
        case Call::scroll: pacerAfterScroll(&pacer, 1, 0, 0, 24, 79, fakeClock); break;
        case Call::write: {
            PacerStep step = pacerAfterWrite(&pacer, c.cell, c.count, fakeClock);
            EXPECT_TRUE(step.sleepNs == 0 || step.sleepNs >= pacerSliceNs) << step.sleepNs;
            EXPECT_TRUE(step.show || step.sleepNs == 0);
            if (step.show)
                paced.steps.push_back({i, step.sleepNs});
            fakeNow += step.sleepNs;
            paced.slept += step.sleepNs;
            break;
        }
        case Call::stop: pacerStop(&pacer); break;
        }
    }
    return paced;
}

int64_t pacedTime(const std::vector<Call> &calls, int pace = defaultPace)
{
    return pacedRun(calls, pace).slept;
}

// n single cells, each away from the last.
std::vector<Call> scattered(int n, int first = 0)
{
    std::vector<Call> calls;
    for (int i = 0; i < n; ++i)
        calls.push_back({Call::write, (first + i * 7) % 2000, 1});
    return calls;
}

std::vector<Call> operator+(std::vector<Call> a, const std::vector<Call> &b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

const int64_t step = 1000000000 / defaultPace;

TEST(Pacer, PacesScatteredCellsAfterAWholeScreenBlank)
{
    // 400 cells at 400 a second: one second, less the last part-slice still owed.
    int64_t t = pacedTime(std::vector<Call>{{Call::blank, 0, 0}} + scattered(400));
    EXPECT_GE(t, 400 * step - pacerSliceNs);
    EXPECT_LE(t, 400 * step);
}

TEST(Pacer, PatternsThatAreNotARevealCostNothing)
{
    struct Case {
        const char *what;
        std::vector<Call> calls;
        int pace;
    };
    std::vector<Call> run;   // text written cell by cell: each continues the last
    for (int i = 0; i < 400; ++i)
        run.push_back({Call::write, 80 + i, 1});
    const Case cases[] = {
        {"no blank first", scattered(400), defaultPace},
        {"a scroll, not a blank", std::vector<Call>{{Call::scroll, 0, 0}} + scattered(400),
         defaultPace},
        {"pacing off", std::vector<Call>{{Call::blank, 0, 0}} + scattered(400), 0},
        {"a run of cells ends it", std::vector<Call>{{Call::blank, 0, 0}, {Call::write, 0, 80}} +
                                       scattered(400), defaultPace},
        {"a key read ends it", std::vector<Call>{{Call::blank, 0, 0}, {Call::stop, 0, 0}} +
                                   scattered(400), defaultPace},
        {"cells that continue the last", std::vector<Call>{{Call::blank, 0, 0}} + run,
         defaultPace},
    };
    for (const Case &c : cases)
        EXPECT_LE(pacedTime(c.calls, c.pace), step) << c.what;
}

TEST(Pacer, AProgramHeldUpCatchesUpNoMoreThanTheBacklog)
{
    Pacer pacer;
    pacerInit(&pacer, defaultPace);
    fakeNow = 0;
    pacerAfterScroll(&pacer, 0, 0, 0, 24, 79, fakeClock);
    fakeNow += 1000000000;   // a second lost elsewhere
    int64_t slept = 0;
    int cells = 0;
    // The cells that come without a sleep are those of the backlog (and one slice).
    while (slept == 0 && cells < 1000) {
        slept = pacerAfterWrite(&pacer, (cells * 7) % 2000, 1, fakeClock).sleepNs;
        ++cells;
    }
    EXPECT_LE(cells, (pacerBacklogNs + pacerSliceNs) / step + 1);
    EXPECT_GE(cells, pacerBacklogNs / step);
}

std::vector<Call> reveal(int cells)
{
    return std::vector<Call>{{Call::blank, 0, 0}} + scattered(cells) +
           std::vector<Call>{{Call::write, 21 * 80, 80}, {Call::stop, 0, 0}};
}

TEST(Pacer, ALineOfAtLeast38400BaudIsPacedAsOneOfUnknownSpeed)
{
    const Paced known = pacedRun(reveal(400));
    ASSERT_GE(known.steps.size(), 90u);
    for (long baud : {38400L, 57600L, 115200L, 4000000L}) {
        Paced paced = pacedRun(reveal(400), defaultPace, baud);
        EXPECT_EQ(paced.steps, known.steps) << baud;
    }
}

TEST(Pacer, ASlowLineGetsTheRevealInFewStepsWithoutSleeping)
{
    // At the default pace the steps end with the reveal's 13th, 25th and 50th cell (a
    // 32nd, a 16th and an 8th of its second); the rest goes with what follows.
    const std::vector<Call> calls = reveal(400);
    for (long baud : {50L, 2400L, 9600L, 19200L, 38399L}) {
        Paced paced = pacedRun(calls, defaultPace, baud);
        EXPECT_EQ(paced.slept, 0) << baud;
        std::vector<size_t> at;
        for (const auto &step : paced.steps)
            at.push_back(step.first);
        EXPECT_EQ(at, (std::vector<size_t>{13, 25, 50})) << baud;
    }
    // The steps are the reveal's: armed again by the next blank, none after its end.
    Paced twice = pacedRun(calls + scattered(400) + calls, defaultPace, 9600);
    ASSERT_EQ(twice.steps.size(), 6u);
    EXPECT_EQ(twice.steps[3].first, calls.size() + 400 + 13);
}

TEST(Pacer, ASlowLinesStepsFollowThePace)
{
    const struct {
        int pace;
        std::vector<size_t> at;   // calls after which a step ends
    } cases[] = {
        // Slower: fewer cells to each step. Faster: the first eighth second is within one
        // cell of the start, or not reached at all: a reveal at once, as today there.
        {100, {4, 7, 13}},
        {defaultPace * 2, {25, 50, 100}},
        {10, {1, 2}},
        {1000000, {}},
    };
    for (const auto &c : cases) {
        Paced paced = pacedRun(reveal(400), c.pace, 2400);
        std::vector<size_t> at;
        for (const auto &step : paced.steps)
            at.push_back(step.first);
        EXPECT_EQ(at, c.at) << c.pace;
        EXPECT_EQ(paced.slept, 0);
    }
    EXPECT_TRUE(pacedRun(reveal(400), 0, 2400).steps.empty()) << "pacing off";
}

// MENU_PACE as both host layers read it.
TEST(Pacer, PaceFromTheEnvironmentValue)
{
    const struct {
        const char *text;
        int pace;
    } cases[] = {
        {nullptr, defaultPace}, {"", defaultPace}, {"0", 0}, {"off", 0}, {"OFF", 0},
        {"Off", 0}, {"no", 0}, {"2000", 2000}, {"fast", defaultPace}, {"-5", defaultPace},
        {"offf", defaultPace}, {"12x", defaultPace}, {"1000000", 1000000},
        // Past what a 32-bit long holds, as it is on Windows: capped, never wrapped.
        {"99999999999", 1000000}, {"4294967696", 1000000},
    };
    for (const auto &c : cases)
        EXPECT_EQ(paceSetting(c.text), c.pace) << (c.text ? c.text : "(unset)");
}

} // namespace
