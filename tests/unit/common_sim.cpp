// The in-memory PC's exit trap: a program's end comes back to the test from however
// deep it was, and the frames it leaves are left the C++ way.
#include <gtest/gtest.h>

#include <string>

#include "pc/pc.h"
#include "pc/sim/sim.h"

// A program for the trap: with an argument it ends through sysExit with that status
// from inside a nested call, without one it reads a key and returns.
[[gnu::noinline]] static void endInside(uint8_t status)
{
    sysExit(status);
}

[[gnu::noinline]] static void endFromDeepInside(uint8_t status)
{
    endInside(status);
}

int16_t programMain(int16_t argc, char **argv)
{
    if (argc > 1)
        endFromDeepInside((uint8_t)std::stoi(argv[1]));
    keyboardRead();
    return 4;
}

namespace {

TEST(SimTrap, EveryWayOutGivesItsStatus)
{
    struct Case { std::vector<std::string> arguments; std::vector<uint16_t> keys; int status; };
    const Case cases[] = {
        {{"3"}, {}, 3},
        {{"0"}, {}, 0},
        {{}, {simKey::enter}, 4},
        {{}, {}, simKeysExhausted},
    };
    for (const Case &c : cases) {
        simReset();
        sim.keys.assign(c.keys.begin(), c.keys.end());
        EXPECT_EQ(simRun(c.arguments), c.status);
    }
    // The trap is closed again: the next run starts afresh.
    simReset();
    EXPECT_EQ(simRun({"5"}), 5);
}

// What the test holds on the way down is destroyed when the program ends under it.
TEST(SimTrap, TheTestsObjectsOnTheWayAreDestroyed)
{
    struct Witness {
        int *count;
        ~Witness() { ++*count; }
    };
    int destroyed = 0;
    simReset();
    int status = simRunTrapped([&destroyed] {
        Witness outer{&destroyed};
        std::string held(100, 'x');   // on the heap: a leak check would see it skipped
        [&destroyed] {
            Witness inner{&destroyed};
            sysExit(9);
        }();
        return 0;
    });
    EXPECT_EQ(status, 9);
    EXPECT_EQ(destroyed, 2);
}

} // namespace
