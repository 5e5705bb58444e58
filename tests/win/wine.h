// One run of a Windows program under wine for a test: a wine prefix of its own, cloned
// from the booted template with hard links, a folder of the test's files as the current
// folder, and CONPROBE.EXE, which makes the program's console and answers for it: the
// exact cells, attributes and cursor, key events put into the console's input.
#ifndef TESTS_WIN_WINE_H
#define TESTS_WIN_WINE_H

#include <stdint.h>
#include <sys/types.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

struct WinScreen {
    int columns = 0, rows = 0;
    int cursorRow = -1, cursorColumn = -1;
    bool cursorVisible = false;
    std::vector<uint16_t> characters;   // UTF-16 units, row by row
    std::vector<uint16_t> attributes;

    uint16_t character(int row, int column) const { return characters[row * columns + column]; }
    uint16_t attribute(int row, int column) const { return attributes[row * columns + column]; }
    // A row of the PC screen as code page 437 bytes (a character that has no byte: '?').
    std::string rowText(int row) const;
    std::string text() const;   // every row, for failure messages
};

// A key event as the console carries it.
struct WinKey {
    uint16_t virtualKey, scanCode, character;
    uint32_t controlState;
};

// The console event of a PC key code of the test scripts (see pc/sim/sim.h simKey).
WinKey winKeyFor(uint16_t pcKey);

class WineRun {
public:
    explicit WineRun(const std::string &name);
    ~WineRun();

    std::filesystem::path folder() const { return work_; }
    // The Windows name of a file in the test's folder.
    std::string windowsPath(const std::string &name) const;
    void put(const std::string &name, const std::string &bytes);
    std::string read(const std::string &name) const;
    bool exists(const std::string &name) const;
    // The program's environment: set (or, with unset, take away) a variable.
    void setEnv(const std::string &name, const std::string &value);
    void unsetEnv(const std::string &name);

    // Starts the command line (Windows form) in a console of this size; false with a
    // message when the helper did not come up.
    bool start(const std::string &commandLine, std::string *problem, int columns = 80,
               int rows = 25);

    WinScreen screen();
    // Polls the console until accept says yes (true) or timeoutSeconds pass (false);
    // last is the screen seen last either way.
    bool waitForScreen(const std::function<bool(const WinScreen &)> &accept, WinScreen *last,
                       int timeoutSeconds = 60);
    void key(const WinKey &key);
    void pcKey(uint16_t code) { key(winKeyFor(code)); }
    // A mouse event at a cell: the buttons down after it (bit 0 left), or a wheel turn
    // (wheel > 0 away from the user).
    void mouse(int column, int row, uint32_t buttons, int wheel = 0);
    void controlC();
    std::string request(const std::string &line);   // one answer line
    // The program's exit status, or -1 when it has not ended within timeoutSeconds.
    long long waitForExit(int timeoutSeconds = 60);
    // The console's input and output modes, as the helper saw them before the start
    // (initial) and now.
    std::string initialModes() const { return initialModes_; }
    std::string modes();
    // Ends the helper; the status wine gave the shell (the program's), or -1.
    int finish();

private:
    std::string line();
    std::filesystem::path folder_, prefix_, work_;
    std::vector<std::string> environmentChanges_;
    pid_t pid_ = -1;
    int toHelper_ = -1, fromHelper_ = -1;
    std::string buffered_;
    std::string initialModes_;
    bool finished_ = false;
    int status_ = -1;
};

#endif
