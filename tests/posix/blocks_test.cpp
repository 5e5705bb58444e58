// What is given back while the program waits: only whole pages of the layer's blocks
// above the heap's top, never a byte below it or outside the blocks.
#include "pc/posix/blocks.h"

#include "pc/host/hosttext.h"

#include <gtest/gtest.h>
#include <string.h>
#include <sys/mman.h>
#include <unistd.h>

namespace {

bool resident(uintptr_t page)
{
    unsigned char in = 0;
    EXPECT_EQ(mincore((void *)page, 1, &in), 0);
    return (in & 1) != 0;
}

TEST(Blocks, WholePagesAboveTheHeapTopGoBackTheRestStays)
{
    const uintptr_t page = (uintptr_t)getpagesize();
    const uintptr_t start = (uintptr_t)&layerMemory, end = start + sizeof layerMemory;
    // Heap tops: the data area's bottom, within its first page, on a page boundary, near
    // its top, and its very top.
    const uintptr_t tops[] = {start, start + 100, (start + page) & ~(page - 1),
                              start + dataAreaSize - 5, start + dataAreaSize};
    for (uintptr_t top : tops) {
        memset(&layerMemory, 0x5A, sizeof layerMemory);
        memoryGiveBack(top);
        PageRange range = pagesWithin(top, (uintptr_t)-1, page);
        EXPECT_GE(range.first, top);
        EXPECT_LE(range.last, end);
        EXPECT_GT(range.last, range.first);   // the buffers alone are several pages
        const uint8_t *bytes = (const uint8_t *)&layerMemory;
        for (uintptr_t a = start; a < end; ++a) {
            const bool givenBack = a >= range.first && a < range.last;
#ifndef __linux__
            // Only Linux promises zeros where pages went back; elsewhere they may keep
            // their bytes, and what is checked is that nothing else changed.
            if (givenBack)
                continue;
#endif
            uint8_t want = givenBack ? 0 : 0x5A;
            if (bytes[a - start] != want) {
                ADD_FAILURE() << "byte " << (a - start) << " of the blocks is "
                              << (int)bytes[a - start] << " after giving back above "
                              << (top - start);
                break;
            }
        }
    }
    // The records fill whole pages of their own, whatever the compiler: nothing else can
    // lie on a page that goes back.
    EXPECT_EQ(start % recordAlignment, 0u);
    EXPECT_EQ(sizeof layerMemory % recordAlignment, 0u);
    // Given back and not touched since: not resident.
    memset(&layerMemory, 0x5A, sizeof layerMemory);
    memoryGiveBack(start);
    PageRange range = pagesWithin(start, (uintptr_t)-1, page);
    for (uintptr_t p = range.first; p < range.last; p += page)
        EXPECT_FALSE(resident(p)) << "page " << (p - range.first) / page;
}

// The menu file reader's record, disposable with no file open: all of its pages go back.
TEST(Blocks, TheReadersRecordGoesBackWhole)
{
    uintptr_t start, end;
    ASSERT_TRUE(hostTextDisposable(&start, &end));
    EXPECT_EQ(start % recordAlignment, 0u);
    EXPECT_EQ((end - start) % recordAlignment, 0u);
    memset((void *)start, 0x5A, end - start);
    memoryGiveBack((uintptr_t)&layerMemory + sizeof layerMemory);
    const uintptr_t page = (uintptr_t)getpagesize();
    for (uintptr_t p = start; p + page <= end; p += page)
        EXPECT_FALSE(resident(p)) << "page " << (p - start) / page;
}

} // namespace
