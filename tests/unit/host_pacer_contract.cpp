// The pacer's contract (pc/host/pacer.h) held against the launcher's title: the video
// calls of one cycle of menu, as the in-memory PC records them, run through the pacer. A
// change to the title that leaves the pattern (a whole-screen blank, then single cells)
// would switch the reveal's pacing off without a word; this is where it shows.
#include <gtest/gtest.h>

#include "pc/host/pacer.h"
#include "pc/sim/sim.h"

namespace {

int64_t fakeNow;
int64_t fakeClock() { return fakeNow; }

struct Reveal {
    int64_t pacedNs = 0;     // the time the pacer held the program up
    int pacedCells = 0;      // writes that cost a step
    bool pacingAtKey = false;   // still paced when the program read a key
    std::vector<std::pair<size_t, int64_t>> shown;   // event after which, and the sleep
};

Reveal revealOf(const std::vector<SimEvent> &events, long baud = 0)
{
    Reveal reveal;
    Pacer pacer;
    pacerInit(&pacer, defaultPace);
    pacerSetLine(&pacer, baud);
    fakeNow = 0;
    for (size_t i = 0; i < events.size(); ++i) {
        const SimEvent &e = events[i];
        switch (e.call) {
        case SimCall::scrollUp:
            pacerAfterScroll(&pacer, (uint8_t)e.a, (uint8_t)e.c, (uint8_t)e.d, (uint8_t)e.e,
                             (uint8_t)e.f, fakeClock);
            break;
        case SimCall::writeCharAttr: {
            int before = pacer.cells;
            PacerStep step = pacerAfterWrite(&pacer, e.d * 80 + e.e, (uint16_t)e.c, fakeClock);
            reveal.pacedCells += pacer.cells - before;
            if (step.show)
                reveal.shown.push_back({i, step.sleepNs});
            fakeNow += step.sleepNs;
            reveal.pacedNs += step.sleepNs;
            break;
        }
        case SimCall::readKey:
        case SimCall::readChar:
            reveal.pacingAtKey = reveal.pacingAtKey || pacer.armed;
            pacerStop(&pacer);
            break;
        case SimCall::exec:
        case SimCall::exit: pacerStop(&pacer); break;
        default: break;
        }
    }
    return reveal;
}

TEST(PacerContract, TheTitlesRevealIsPacedAndEndsAtTheMenu)
{
    // The time of day seeds the reveal's order (CH hours, CL minutes, DH seconds, DL
    // hundredths); midnight to the hundredth gives reading order, which is not a reveal.
    const uint16_t times[][2] = {{0x0C1E, 0x2A37}, {0x0800, 0x0001}, {0x173B, 0x3B63}};
    for (const auto &time : times) {
        simReset();
        sim.timeCx = time[0];
        sim.timeDx = time[1];
        sim.files["menu.dat"] = "first\nsecond\n";
        sim.keys = {simKey::esc};
        ASSERT_EQ(simRun({"menu.dat"}), 0) << sim.standardError;
        Reveal reveal = revealOf(sim.events);
        // The picture's cells come one by one in scattered order: hundreds of steps, about
        // a second at the default pace, and over before the menu waits for a key.
        EXPECT_GE(reveal.pacedCells, 300) << std::hex << time[0] << " " << time[1];
        EXPECT_GE(reveal.pacedNs, 500000000) << reveal.pacedCells << " cells paced";
        EXPECT_FALSE(reveal.pacingAtKey);
        std::printf("the title's reveal: %d cells paced, %.2f s at %d cells a second\n",
                    reveal.pacedCells, reveal.pacedNs / 1e9, (int)defaultPace);
    }
}

// The same title over lines of several speeds: a slow one shows it in a few steps and
// never sleeps; one of 38400 baud or more, as one of unknown speed.
TEST(PacerContract, TheRevealFitsTheLine)
{
    const uint16_t times[][2] = {{0x0C1E, 0x2A37}, {0x0800, 0x0001}};
    for (const auto &time : times) {
        simReset();
        sim.timeCx = time[0];
        sim.timeDx = time[1];
        sim.files["menu.dat"] = "first\nsecond\n";
        sim.keys = {simKey::esc};
        ASSERT_EQ(simRun({"menu.dat"}), 0) << sim.standardError;
        const Reveal unknown = revealOf(sim.events);
        for (long baud : {38400L, 115200L})
            EXPECT_EQ(revealOf(sim.events, baud).shown, unknown.shown) << baud;
        for (long baud : {2400L, 9600L, 19200L}) {
            Reveal slow = revealOf(sim.events, baud);
            EXPECT_EQ(slow.pacedNs, 0) << baud;
            EXPECT_EQ(slow.pacedCells, unknown.pacedCells);
            EXPECT_FALSE(slow.pacingAtKey);
            // The rest of the picture goes out with the menu, at the key read.
            ASSERT_EQ(slow.shown.size(), 3u) << baud;
            EXPECT_LT(slow.shown.back().first, unknown.shown[unknown.shown.size() / 4].first);
        }
        EXPECT_GE(unknown.shown.size(), 80u);
    }
}

} // namespace
