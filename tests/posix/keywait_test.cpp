// The wait for a key gives the blocks back only once no key has come for the idle time:
// a key that comes sooner finds every page as it was, a wait with a deadline (the lone
// Esc's, the pacer's) never gives anything back, and a key after the give-back is read
// as any other.
#include "lib/heap.h"
#include "pc/posix/blocks.h"
#include "pc/posix/signals.h"
#include "pc/posix/tty-device.h"

#include <gtest/gtest.h>
#include <string.h>
#include <sys/mman.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <functional>
#include <string>
#include <thread>

namespace {

const uint8_t marker = 0x5A;

bool waitUntil(const std::function<bool()> &condition, double seconds = 30)
{
    auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

// The layer reads its keys from a pipe here; the signals' wake-up pipe is one of the test's
// own, so that nothing of the test runner's descriptors is looked at.
class KeyWait : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(pipe(keys), 0);
        ASSERT_EQ(pipe(wake), 0);
        savedTerminalFd = terminal.fd;
        savedWake[0] = signals.wakeFds[0];
        savedWake[1] = signals.wakeFds[1];
        terminal.fd = keys[0];
        signals.wakeFds[0] = wake[0];
        signals.wakeFds[1] = wake[1];
        page = (uintptr_t)getpagesize();
        range = pagesWithin(heapTop(), (uintptr_t)-1, page);
        ASSERT_GT(range.last, range.first);
        memset(&layerMemory, marker, sizeof layerMemory);
    }
    void TearDown() override
    {
        setKeyIdleWait(defaultKeyIdleMs);
        terminal.fd = savedTerminalFd;
        signals.wakeFds[0] = savedWake[0];
        signals.wakeFds[1] = savedWake[1];
        for (int fd : {keys[0], keys[1], wake[0], wake[1]})
            close(fd);
    }

    // Reads one byte without a deadline on a thread of its own, as the program waits for
    // its next key.
    void startReading()
    {
        reader = std::thread([this] {
            readerId = (pid_t)syscall(SYS_gettid);
            got = readTerminalByte(-1, &byte);
            done = true;
        });
    }
    // The reader sleeps in its wait (it polls the pipe).
    bool readerAsleep()
    {
        pid_t id = readerId;
        if (id == 0)
            return false;
        std::ifstream stat("/proc/self/task/" + std::to_string(id) + "/stat");
        std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
        size_t close = text.rfind(')');
        return close != std::string::npos && close + 2 < text.size() && text[close + 2] == 'S';
    }
    void sendKey(char key) { ASSERT_EQ(write(keys[1], &key, 1), 1); }
    void finishReading()
    {
        ASSERT_TRUE(waitUntil([this] { return done.load(); })) << "the key was not read";
        reader.join();
    }

    bool anyResident()
    {
        for (uintptr_t p = range.first; p < range.last; p += page) {
            unsigned char in = 0;
            EXPECT_EQ(mincore((void *)p, 1, &in), 0);
            if (in & 1)
                return true;
        }
        return false;
    }
    // Every byte of the blocks holds the marker, but those of the pages given back (zero).
    void expectBlocks(bool givenBack)
    {
        const uint8_t *bytes = (const uint8_t *)&layerMemory;
        const uintptr_t start = (uintptr_t)&layerMemory;
        for (size_t i = 0; i < sizeof layerMemory; ++i) {
            bool inRange = start + i >= range.first && start + i < range.last;
            uint8_t want = givenBack && inRange ? 0 : marker;
            if (bytes[i] != want) {
                ADD_FAILURE() << "byte " << i << " of the blocks is " << (int)bytes[i]
                              << (givenBack ? " after the idle time" : " before the idle time");
                return;
            }
        }
    }

    int keys[2] = {-1, -1}, wake[2] = {-1, -1};
    int savedTerminalFd = -1, savedWake[2] = {-1, -1};
    uintptr_t page = 0;
    PageRange range {};
    std::thread reader;
    std::atomic<pid_t> readerId {0};
    std::atomic<bool> done {false};
    bool got = false;
    uint8_t byte = 0;
};

TEST_F(KeyWait, AKeyWithinTheIdleTimeFindsEveryPageInPlace)
{
    setKeyIdleWait(600000);
    startReading();
    ASSERT_TRUE(waitUntil([this] { return readerAsleep(); })) << "the reader never waited";
    EXPECT_TRUE(anyResident());
    sendKey('x');
    finishReading();
    EXPECT_TRUE(got);
    EXPECT_EQ(byte, 'x');
    expectBlocks(false);
}

TEST_F(KeyWait, NoKeyForTheIdleTimeGivesTheBlocksBackAndTheNextKeyIsRead)
{
    setKeyIdleWait(20);
    startReading();
    ASSERT_TRUE(waitUntil([this] { return !anyResident(); }))
        << "the blocks above the heap's top stayed resident";
    ASSERT_TRUE(waitUntil([this] { return readerAsleep(); }));
    EXPECT_FALSE(done);
    sendKey('\r');
    finishReading();
    EXPECT_TRUE(got);
    EXPECT_EQ(byte, '\r');
    expectBlocks(true);
}

TEST_F(KeyWait, AWaitWithADeadlineGivesNothingBack)
{
    // The lone Esc's wait and the pacer's: short, and the next draw follows at once.
    setKeyIdleWait(0);
    uint8_t none = 0;
    EXPECT_FALSE(readTerminalByte(30, &none));
    expectBlocks(false);
    sendKey('q');
    EXPECT_TRUE(readTerminalByte(1000, &none));
    EXPECT_EQ(none, 'q');
    expectBlocks(false);
}

// A wait whose time was used up while the program did something else (handled a signal,
// repainted) still looks at the terminal before it says that nothing came.
TEST_F(KeyWait, AWaitWithNoTimeLeftTakesWhatHasCome)
{
    sendKey('O');
    uint8_t got = 0;
    EXPECT_TRUE(readTerminalByte(0, &got));
    EXPECT_EQ(got, 'O');
    EXPECT_FALSE(readTerminalByte(0, &got));
}

} // namespace
