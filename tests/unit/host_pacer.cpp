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

// Runs the calls through a pacer at 400 cells a second, sleeping as it says; the time slept.
int64_t pacedTime(const std::vector<Call> &calls, int pace = defaultPace)
{
    Pacer pacer;
    pacerInit(&pacer, pace);
    fakeNow = 1000000000;
    int64_t slept = 0;
    for (const Call &c : calls) {
        switch (c.kind) {
        case Call::blank: pacerAfterScroll(&pacer, 0, 0, 0, 24, 79, fakeClock); break;
        case Call::scroll: pacerAfterScroll(&pacer, 1, 0, 0, 24, 79, fakeClock); break;
        case Call::write: {
            int64_t pause = pacerAfterWrite(&pacer, c.cell, c.count, fakeClock);
            EXPECT_TRUE(pause == 0 || pause >= pacerSliceNs) << pause;
            fakeNow += pause;
            slept += pause;
            break;
        }
        case Call::stop: pacerStop(&pacer); break;
        }
    }
    return slept;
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
        slept = pacerAfterWrite(&pacer, (cells * 7) % 2000, 1, fakeClock);
        ++cells;
    }
    EXPECT_LE(cells, (pacerBacklogNs + pacerSliceNs) / step + 1);
    EXPECT_GE(cells, pacerBacklogNs / step);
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
