// The heap on its own, on the in-memory PC's data area: first-fit reuse, the split of a
// larger free block, the merge of free neighbours and the top coming down, each as a
// pattern of requests and give-backs. Every live block is filled with its own byte, so
// a header written into a block in use, or two blocks that overlap, shows as a change.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "lib/heap.h"
#include "pc/pc.h"
#include "pc/sim/sim.h"

namespace {

enum class Where {
    top,      // above every block so far: the heap had to grow
    sameAs,   // where block ref stood (it has been given back)
    inside,   // within the bytes of block ref (given back), but not at their start
    refused,  // no block
};

struct Step {
    char op;          // 't' take, 'g' give back
    int block;        // the block's name, an index
    uint16_t size;    // for 't'
    Where where = Where::top;
    int ref = -1;
};

Step take(int block, uint16_t size, Where where = Where::top, int ref = -1)
{
    return Step{'t', block, size, where, ref};
}
Step give(int block) { return Step{'g', block, 0}; }

struct Pattern {
    const char *name;
    std::vector<Step> steps;
    bool topBackAtStart;   // every block given back: the top is where it began
};

const Pattern patterns[] = {
    {"a freed block is reused for a request that fits",
     {take(0, 100), take(1, 10), give(0), take(2, 100, Where::sameAs, 0)}, false},
    {"the lowest free block that fits is taken first",
     {take(0, 100), take(1, 10), take(2, 100), take(3, 10), give(2), give(0),
      take(4, 40, Where::sameAs, 0), take(5, 40, Where::inside, 0),
      take(6, 40, Where::sameAs, 2)}, false},
    {"a free block too small is passed over",
     {take(0, 40), take(1, 10), give(0), take(2, 200), take(3, 30, Where::sameAs, 0)},
     false},
    {"a larger free block is split and its rest serves the next request",
     {take(0, 400), take(1, 10), give(0), take(2, 100, Where::sameAs, 0),
      take(3, 100, Where::inside, 0), take(4, 100, Where::inside, 0)}, false},
    {"the rest of a split block stays free after the first part is given back",
     {take(0, 400), take(1, 10), give(0), take(2, 100, Where::sameAs, 0), give(2),
      take(3, 400, Where::sameAs, 0)}, false},
    {"two free neighbours merge, whichever is given back first",
     {take(0, 100), take(1, 100), take(2, 10), give(0), give(1),
      take(3, 200, Where::sameAs, 0)}, false},
    {"a block given back between two free ones merges with both",
     {take(0, 100), take(1, 100), take(2, 100), take(3, 10), give(0), give(2), give(1),
      take(4, 300, Where::sameAs, 0)}, false},
    {"every block given back: the heap is empty again",
     {take(0, 100), take(1, 2000), take(2, 7), give(1), give(0), give(2)}, true},
    {"a request over the heap's limit or the room left is refused",
     {take(0, 100), take(1, 0xFFF0, Where::refused), take(2, 12000, Where::refused),
      give(0)}, true},
};

struct Live {
    uint8_t *address;
    uint16_t size;
    uint8_t fill;
};

class HeapPatterns : public ::testing::TestWithParam<Pattern> {};

TEST_P(HeapPatterns, BlocksLandWhereExpectedAndKeepTheirContents)
{
    const Pattern &pattern = GetParam();
    SCOPED_TRACE(pattern.name);
    simReset();
    const uintptr_t start = heapTop();
    std::map<int, Live> live;
    std::map<int, Live> given;   // where each given-back block stood
    uint8_t nextFill = 0x11;

    for (size_t i = 0; i < pattern.steps.size(); ++i) {
        const Step &step = pattern.steps[i];
        SCOPED_TRACE("step " + std::to_string(i));
        if (step.op == 'g') {
            Live block = live.at(step.block);
            heapRelease(block.address);
            live.erase(step.block);
            given[step.block] = block;
        } else {
            uintptr_t topBefore = heapTop();
            uint8_t *p = (uint8_t *)heapAllocate(step.size);
            switch (step.where) {
            case Where::refused:
                EXPECT_EQ(p, nullptr);
                EXPECT_EQ(heapTop(), topBefore);
                break;
            case Where::top:
                ASSERT_NE(p, nullptr);
                EXPECT_GE((uintptr_t)p, topBefore);
                EXPECT_GE(heapTop(), (uintptr_t)p + step.size);
                break;
            case Where::sameAs:
                ASSERT_NE(p, nullptr);
                EXPECT_EQ(p, given.at(step.ref).address);
                break;
            case Where::inside: {
                ASSERT_NE(p, nullptr);
                const Live &old = given.at(step.ref);
                EXPECT_GT(p, old.address);
                EXPECT_LE(p + step.size, old.address + old.size);
                break;
            }
            }
            if (p != nullptr) {
                std::memset(p, nextFill, step.size);
                live[step.block] = Live{p, step.size, nextFill};
                ++nextFill;
            }
        }
        for (const auto &[name, block] : live)
            for (uint16_t b = 0; b < block.size; ++b)
                ASSERT_EQ(block.address[b], block.fill)
                    << "block " << name << " changed at byte " << b;
        for (const auto &[name, a] : live) {
            for (const auto &[other, b] : live) {
                if (name != other) {
                    ASSERT_TRUE(a.address + a.size <= b.address || b.address + b.size <= a.address)
                        << "blocks " << name << " and " << other << " overlap";
                }
            }
        }
    }
    if (pattern.topBackAtStart) {
        EXPECT_EQ(heapTop(), start);
    }
}

INSTANTIATE_TEST_SUITE_P(Heap, HeapPatterns, ::testing::ValuesIn(patterns),
                         [](const ::testing::TestParamInfo<Pattern> &info) {
                             return "Pattern" + std::to_string(info.index);
                         });

// The top is the true end of the blocks in use: it comes down past every free block
// behind the last one in use, and a request after that starts from there.
TEST(Heap, TopComesDownPastFreeBlocksBehindTheLastInUse)
{
    simReset();
    uint8_t *a = (uint8_t *)heapAllocate(100);
    uintptr_t afterA = heapTop();
    uint8_t *b = (uint8_t *)heapAllocate(100);
    uint8_t *c = (uint8_t *)heapAllocate(100);
    ASSERT_TRUE(a && b && c);
    heapRelease(b);
    EXPECT_GT(heapTop(), (uintptr_t)c) << "c is still in use";
    heapRelease(c);
    EXPECT_EQ(heapTop(), afterA);
    EXPECT_EQ(heapAllocate(100), b) << "the next block starts where b stood";
}

// The free-space figure that the programs show is the room between the top and the
// stack; a request is refused rather than leave less than the reserve.
TEST(Heap, KeepsTheReserveBelowTheStack)
{
    simReset();
    uintptr_t room = sysStackPosition() - heapTop();
    ASSERT_GT(room, (uintptr_t)heapStackReserve + 64);
    uint16_t most = (uint16_t)(room - heapStackReserve - 64);
    void *big = heapAllocate(most);
    ASSERT_NE(big, nullptr);
    EXPECT_GE(sysStackPosition() - heapTop(), (uintptr_t)heapStackReserve);
    EXPECT_EQ(heapAllocate(64), nullptr);
    heapRelease(big);
    EXPECT_NE(heapAllocate(64), nullptr);
}

} // namespace
