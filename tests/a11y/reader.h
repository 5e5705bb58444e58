// A screen reader on a spare virtual terminal, for the tests of what a braille or speech
// user gets: the real BRLTTY (Debian's) reads the terminal through its Linux screen
// driver, shows its braille window through the Virtual driver (a socket of ours, 40
// cells) and speaks through the ExternalSpeech driver (another socket of ours), with its
// default preferences and autospeak on, as a speech user has it.
//
// The terminal is one that no one uses (VT_OPENQRY), never made the active one. A program
// runs on it as its controlling terminal; keys go in as the console's keyboard would put
// them there (TIOCSTI). Nothing sleeps a fixed time: waitStill() returns once the
// console's memory, the braille window and the speech have all stayed unchanged for a
// while, or false after a generous timeout.
//
// Needs root (the console's devices, TIOCSTI) and a kernel with virtual terminals;
// start() says why it cannot run otherwise, for the test to skip with.
#ifndef TESTS_A11Y_READER_H
#define TESTS_A11Y_READER_H

#include <sys/types.h>

#include <chrono>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace a11y {

// What the reader said or showed, in order.
struct Event {
    enum Kind { say, mute, braille, visual } kind;
    std::string text;   // UTF-8
};

// The console's screen as its memory holds it.
struct Screen {
    int rows = 0, columns = 0, cursorRow = -1, cursorColumn = -1;
    std::vector<std::u32string> text;   // rows of characters
    std::vector<std::vector<uint8_t>> attributes;
};

class Reader {
public:
    Reader() = default;
    Reader(const Reader &) = delete;
    Reader &operator=(const Reader &) = delete;
    ~Reader();

    // Takes a spare virtual terminal, clears it and starts BRLTTY on it. False, with the
    // reason in *why, where that cannot be done here; true and failure() empty when the
    // reader is ready.
    bool start(std::string *why);
    const std::string &failure() const { return failure_; }

    // The program runs on the terminal in folder cwd, with TERM=linux, LANG=C.UTF-8, the
    // given PATH and env on top.
    void run(const std::vector<std::string> &argv, const std::string &cwd,
             const std::string &path, const std::map<std::string, std::string> &env);
    // Its end: true with its status, false when it did not end within the timeout.
    bool waitExit(int *status, std::chrono::milliseconds timeout = std::chrono::seconds(30));

    // Bytes into the terminal's input, as typed.
    bool type(const std::string &bytes);

    // True once the console's memory, the braille window and the speech have stayed
    // unchanged for quiet; false when that has not come within timeout.
    bool waitStill(std::chrono::milliseconds quiet = std::chrono::milliseconds(800),
                   std::chrono::milliseconds timeout = std::chrono::seconds(60));

    size_t eventCount();
    // What was spoken (each say) from event index first on.
    std::vector<std::string> saidSince(size_t first);
    // The braille window: its characters and, per cell, whether the cursor's dots show.
    std::u32string window();
    std::vector<bool> cursorCells();
    Screen screen();
    std::string log();   // BRLTTY's log, for failure messages

private:
    void speechLoop();
    void brailleLoop();
    void record(Event::Kind kind, const std::string &text);
    std::string readVcsa();

    std::string failure_;
    int vt_ = -1;
    int ttyFd_ = -1;
    std::string folder_;
    std::vector<std::string> madeNodes_;
    int speechListen_ = -1, brailleListen_ = -1;
    int speechFd_ = -1, brailleFd_ = -1;
    pid_t brltty_ = -1, program_ = -1;
    std::thread speechThread_, brailleThread_;
    std::mutex mutex_;
    std::vector<Event> events_;
    std::u32string visual_;
    std::string dots_;
    std::chrono::steady_clock::time_point lastChange_;
};

// Text without blanks (spaces, no-break spaces) at its ends.
std::string trimmed(const std::string &text);
// The number of characters of UTF-8 text.
size_t characterCount(const std::string &text);

}  // namespace a11y

#endif
