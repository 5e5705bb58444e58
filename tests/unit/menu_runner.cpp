// Running a menu line through the command interpreter, on the in-memory PC.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "menu/runner.h"
#include "lib/heap.h"
#include "pc/pc.h"
#include "menu_fixture.h"

namespace {

// Checks how runCommand turns a menu line into a start of the command interpreter, with the
// in-memory PC standing in for DOS. A test sets fields of the shared sim object, calls runCommand,
// then reads back sim.execs for the starts asked for and sim.events for the log of system calls.
// SetUp resets that shared state and supplies a COMSPEC. Tests that loop over cases call it again
// by hand, because the framework runs it just once per test, and they change sim only after that
// reset.
struct RunnerTest : ::testing::Test {
    void SetUp() override
    {
        resetMenuState();
        sim.environment["COMSPEC"] = "C:\\COMMAND.COM";
    }
    static std::vector<SimCall> calls()
    {
        std::vector<SimCall> out;
        for (const SimEvent &e : sim.events)
            out.push_back(e.call);
        return out;
    }
    // Builds the expected command tail independently of the runner. The first byte counts the
    // switch character, the C, the space and the line, but not the closing carriage return: DIR
    // gives 3 + 3 = 6, with seven bytes behind it.
    static std::vector<uint8_t> tailOf(const std::string &line, char switchChar)
    {
        std::vector<uint8_t> tail = {(uint8_t)(line.size() + 3), (uint8_t)switchChar, 'C', ' '};
        tail.insert(tail.end(), line.begin(), line.end());
        tail.push_back(0x0D);
        return tail;
    }
    // Compares only a prefix, so whatever follows the carriage return in the recorded tail does
    // not matter. The tail must hold at least count bytes, and at(0) throws if nothing was
    // started, so callers assert the number of starts first.
    static std::vector<uint8_t> handedOver(size_t count)
    {
        const std::vector<uint8_t> &tail = sim.execs.at(0).tail;
        return std::vector<uint8_t>(tail.begin(), tail.begin() + count);
    }
};

TEST_F(RunnerTest, TheLineGoesBehindTheSwitchAndC)
{
    EXPECT_EQ(runCommand("DIR"), 0);
    ASSERT_EQ(sim.execs.size(), 1u);
    EXPECT_EQ(sim.execs[0].path, "C:\\COMMAND.COM");
    EXPECT_EQ(handedOver(8), (std::vector<uint8_t>{6, '/', 'C', ' ', 'D', 'I', 'R', 0x0D}));

    // The characters as they stand: quotes, tabs, high bytes; another switch character.
    struct Case { std::string line; char switchChar; };
    const Case cases[] = {
        {"Ledger \"a b\"\t\xB0 /m", '/'},
        {"Reports report /all", '-'},
        {"", '/'},
        {"X", '\xFF'},
    };
    for (const Case &c : cases) {
        SetUp();
        sim.switchChar = c.switchChar;
        EXPECT_EQ(runCommand(c.line.c_str()), 0) << c.line;
        ASSERT_EQ(sim.execs.size(), 1u);
        std::vector<uint8_t> expected = tailOf(c.line, c.switchChar);
        EXPECT_EQ(handedOver(expected.size()), expected) << c.line;
    }
}

TEST_F(RunnerTest, LinesOfUpTo123Characters)
{
    std::string line(123, 'x');
    line[0] = 'A';
    EXPECT_EQ(runCommand(line.c_str()), 0);
    ASSERT_EQ(sim.execs.size(), 1u);
    const std::vector<uint8_t> &tail = sim.execs[0].tail;
    EXPECT_EQ(tail[0], 126);
    // The text begins at index 4, behind the length byte, the switch character, the C and the
    // space, so 123 characters occupy indexes 4 to 126.
    EXPECT_EQ(std::string(tail.begin() + 4, tail.begin() + 127), line);
    EXPECT_EQ(tail[127], 0x0D) << "the carriage return is the 128th byte";

    SetUp();
    // With 124 characters the count would be 127 and the carriage return would land at index 128,
    // one past the 128-byte tail.
    line.push_back('y');
    EXPECT_EQ(runCommand(line.c_str()), -1);
    EXPECT_TRUE(sim.execs.empty());
    EXPECT_TRUE(sim.events.empty()) << "nothing asked of the system";
}

TEST_F(RunnerTest, TheInterpreterNeeds0x440ParagraphsFree)
{
    struct Case { uint16_t paragraphs; int16_t result; };
    // The limit is tested on both sides. 0xFFFF also shows that the size is compared unsigned: as
    // a signed 16-bit number it would be -1 and fail.
    const Case cases[] = {{0x440, 0}, {0xFFFF, 0}, {0x43F, -1}, {0, -1}};
    for (const Case &c : cases) {
        SetUp();
        sim.largestFreeBlock = c.paragraphs;
        EXPECT_EQ(runCommand("DIR"), c.result) << std::hex << c.paragraphs;
        EXPECT_EQ(sim.execs.size(), c.result == 0 ? 1u : 0u);
        if (c.result != 0) {
            EXPECT_EQ(calls(), std::vector<SimCall>{SimCall::largestFreeBlock});
        }
    }
}

TEST_F(RunnerTest, TheInterpreterIsTheExactCOMSPECEntry)
{
    struct Case {
        std::vector<std::pair<std::string, std::string>> environment;
        const char *defaultInterpreter;
        int16_t result;
        std::string path;
    };
    // The name must match in case and in full: a longer or a shorter name does not count, even
    // when COMSPECX sits beside the real entry. The platform default is used only when COMSPEC is
    // absent, so /bin/dash wins over /bin/sh.
    const Case cases[] = {
        {{}, nullptr, -1, ""},
        {{{"comspec", "C:\\COMMAND.COM"}}, nullptr, -1, ""},
        {{{"COMSPECX", "C:\\COMMAND.COM"}}, nullptr, -1, ""},
        {{{"COMSPE", "C:\\COMMAND.COM"}}, nullptr, -1, ""},
        {{{"COMSPECX", "X"}, {"COMSPEC", "D:\\SHELL.COM"}}, nullptr, 0, "D:\\SHELL.COM"},
        {{{"COMSPEC", ""}}, nullptr, 0, ""},          // an empty value is still a value
        {{}, "/bin/sh", 0, "/bin/sh"},                  // where the platform has a default
        {{{"COMSPEC", "/bin/dash"}}, "/bin/sh", 0, "/bin/dash"},
    };
    for (const Case &c : cases) {
        SetUp();
        sim.environment.clear();
        for (const auto &[name, value] : c.environment)
            sim.environment[name] = value;
        // A null default means the platform has none, and then a missing COMSPEC is a refusal with
        // -1.
        sim.defaultInterpreter = c.defaultInterpreter;
        EXPECT_EQ(runCommand("DIR"), c.result) << c.path;
        if (c.result == 0) {
            ASSERT_EQ(sim.execs.size(), 1u);
            EXPECT_EQ(sim.execs[0].path, c.path);
        } else {
            EXPECT_TRUE(sim.execs.empty());
        }
    }
}

TEST_F(RunnerTest, ARefusedStartGivesTheSystemsErrorCode)
{
    // The system's codes are positive and come back unchanged, which keeps them apart from -1, the
    // runner's own refusal. The start is still recorded once, as it was attempted.
    for (int16_t code : {2, 8, 11}) {
        SetUp();
        sim.execResult = code;
        EXPECT_EQ(runCommand("DIR"), code);
        EXPECT_EQ(sim.execs.size(), 1u);
    }
}

TEST_F(RunnerTest, ChecksComeInOrderAndStopAtTheFirstThatFails)
{
    EXPECT_EQ(runCommand("DIR"), 0);
    std::vector<SimCall> order = calls();
    // The length is checked without asking anything; then memory, the switch character,
    // COMSPEC and last the start itself.
    std::vector<SimCall> expected = {SimCall::largestFreeBlock, SimCall::switchChar,
                                     SimCall::getEnv, SimCall::exec};
    // Folds neighbouring repeats into one, so the runner may ask the same thing several times in a
    // row, as in reading COMSPEC in steps. A call that comes back after a different one stays in
    // the list and fails the comparison.
    std::vector<SimCall> withoutRepeats;
    for (SimCall call : order)
        if (withoutRepeats.empty() || withoutRepeats.back() != call)
            withoutRepeats.push_back(call);
    EXPECT_EQ(withoutRepeats, expected);
    for (const SimEvent &e : simEventsOf(SimCall::getEnv))
        EXPECT_EQ(e.text, "COMSPEC");

    // Too long and too little memory at once: the length decides, nothing is asked.
    SetUp();
    sim.largestFreeBlock = 0;
    EXPECT_EQ(runCommand(std::string(124, 'x').c_str()), -1);
    EXPECT_TRUE(sim.events.empty());

    // Too little memory and no COMSPEC: COMSPEC is never looked up.
    SetUp();
    sim.largestFreeBlock = 0x43F;
    sim.environment.clear();
    EXPECT_EQ(runCommand("DIR"), -1);
    EXPECT_TRUE(simEventsOf(SimCall::getEnv).empty());

    // No COMSPEC: nothing is started.
    SetUp();
    sim.environment.clear();
    // Were the start reached by mistake, the result would be 2 instead of -1.
    sim.execResult = 2;
    EXPECT_EQ(runCommand("DIR"), -1);
    EXPECT_TRUE(simEventsOf(SimCall::exec).empty());
}

TEST_F(RunnerTest, TheCopyOfCOMSPECLivesForTheCallOnly)
{
    for (int16_t code : {0, 2}) {
        SetUp();
        sim.execResult = code;
        sim.environment["COMSPEC"] = std::string(200, 'c');
        uintptr_t before = heapTop();
        uintptr_t during = 0;
        // Samples the heap at the moment of the start, the one point where the copy must still
        // exist. The lambda holds during by reference, so it is set afresh on each pass.
        sim.onExec = [&](const SimExec &) { during = heapTop(); };
        EXPECT_EQ(runCommand("DIR"), code);
        EXPECT_EQ(heapTop(), before) << "the copy is given back";
        if (code == 0) {
            // 201 is the 200 characters plus the terminating zero; the heap may have grown by
            // more.
            EXPECT_GE(during, before + 201) << "the copy is held while the command runs";
        }
        EXPECT_EQ(sim.execs.at(0).path, std::string(200, 'c'));
    }
}

TEST_F(RunnerTest, NoRoomForTheCopyIsARefusalNotTheEnd)
{
    // 600 bytes between heap and stack, 512 of them kept for the stack: a short value
    // fits, a long one does not, and the program goes on either way.
    struct Case { size_t length; int16_t result; };
    const Case cases[] = {{10, 0}, {200, -1}};
    for (const Case &c : cases) {
        SetUp();
        // At most 600 - 512 = 88 bytes can go to the copy: 10 characters and a zero need 11, while
        // 200 and a zero need 201.
        sim.stackDepth = 12288 - 600;
        sim.environment["COMSPEC"] = std::string(c.length, 'c');
        // The added 100 turns the results 0 and -1 into 100 and 99, so a normal return is
        // recognisable in the status.
        int status = simRunTrapped([] { return (int)runCommand("DIR") + 100; });
        EXPECT_EQ(status, c.result + 100) << c.length;
        EXPECT_TRUE(sim.standardOutput.empty()) << "no ALLOC stop";
        EXPECT_EQ(sim.execs.size(), c.result == 0 ? 1u : 0u);
        EXPECT_EQ(heapTop(), sysHeapBase()) << "nothing left on the heap";
    }
}

TEST_F(RunnerTest, EachCallBuildsItsOwnTail)
{
    // No SetUp between the calls, so both starts stay recorded. The first line is 19 characters
    // long and the second 3, so a count, text or switch character left from the first call would
    // show up in the second tail.
    EXPECT_EQ(runCommand("Reports report /all"), 0);
    sim.switchChar = '-';
    EXPECT_EQ(runCommand("DIR"), 0);
    ASSERT_EQ(sim.execs.size(), 2u);
    std::vector<uint8_t> expected = tailOf("DIR", '-');
    const std::vector<uint8_t> &second = sim.execs[1].tail;
    EXPECT_EQ(std::vector<uint8_t>(second.begin(), second.begin() + expected.size()), expected);
}

} // namespace
