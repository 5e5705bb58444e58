// The in-memory PC: the screen model, a scripted keyboard, an in-memory file system and
// environment, and a record of every service call in order, so that a test can run a
// program's main routine and look at what it did.
#ifndef PC_SIM_SIM_H
#define PC_SIM_SIM_H

#include <stdint.h>

#include <deque>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "../host/screenmodel.h"

enum class SimCall {
    setCursor, readCursor, scrollUp, writeCharAttr, setBorder, readKey, getTime,
    pathExists, readChar, largestFreeBlock, switchChar, exec, getEnv, fileOpen,
    fileRead, fileClose, write, exit, peekKey, inputReady, idle, mouseReset, mouseShow,
    mouseHide, mouseState, mousePress, mouseWheel
};

struct SimEvent {
    SimCall call;
    int a = 0, b = 0, c = 0, d = 0, e = 0, f = 0;
    std::string text;   // path, name or written text
};

struct SimExec {
    std::string path;
    std::vector<uint8_t> tail;   // the whole 128-byte command tail as handed over
};

// One scripted act of the mouse. It happens once the program has taken afterKeys keys
// and waits for more, or, with duringWrite set, at that single-cell write of the screen
// (0 the first), as in the middle of the title's reveal.
struct SimMouseEvent {
    enum Kind { press, release, wheel } kind = press;
    int row = 0, column = 0;   // the cell; the driver reports it times 8
    int button = 0;            // 0 left, 1 right, 2 middle
    int turns = 0;             // wheel: positive towards the user
    size_t afterKeys = 0;
    int duringWrite = -1;
};

struct SimMouse {
    bool present = false;      // a driver answers 00h
    uint16_t buttons = 2;
    bool wheel = true;         // the wheel extension (11h)
    int pointer = -1;          // the driver's show count: shown at 0
    uint16_t down = 0, x = 0, y = 0;
    int wheelTurns = 0;
    uint16_t presses[3] = {0, 0, 0};
    uint16_t pressX[3] = {0, 0, 0}, pressY[3] = {0, 0, 0};
};

struct SimPc {
    std::vector<SimEvent> events;
    std::deque<uint16_t> keys;          // for both the BIOS keyboard and DOS 08h
    std::deque<SimMouseEvent> mouseScript;
    SimMouse mouse;
    size_t keysTaken = 0;
    int cellWrites = 0;                 // single-cell writes so far
    bool pendingScan = false;           // 08h: the scan code of an extended key is due
    uint8_t pendingScanCode = 0;
    std::map<std::string, std::string> files;
    std::vector<std::string> directories;
    std::map<std::string, std::string> environment;
    uint16_t timeCx = 0, timeDx = 0;
    uint16_t largestFreeBlock = 0x9000;
    char switchChar = '/';
    char pathListSeparator = ';';
    char directorySeparator = '\\';
    const char *defaultInterpreter = nullptr;
    int16_t execResult = 0;
    std::function<void(const SimExec &)> onExec;   // e.g. a command that changes a file
    std::vector<SimExec> execs;
    std::string standardOutput, standardError;
    bool standardOutputIsScreen = false;   // stdout shows on the screen (not redirected)
    uint32_t stackDepth = 1024;            // bytes of stack in use, for the free-space figure
    int32_t readFailsAfter = -1;           // a raw read fails once this many bytes are read
    int openFiles = 0;
};

extern SimPc sim;

// A fresh machine: blank screen in attribute 7, cursor home, border 0, empty heap.
void simReset();

constexpr int simKeysExhausted = 1000;   // the program asked for a key the script lacks

// Runs programMain with these words (argv[0] is "menu") and returns its exit status,
// or simKeysExhausted.
int simRun(const std::vector<std::string> &arguments, const char *programName = "menu");

// The whole screen as 25 lines of 80 characters (code page 437 bytes).
std::string simRowText(int row);
uint8_t simAttribute(int row, int column);
uint8_t simCharacter(int row, int column);

// Events of one kind, in order.
std::vector<SimEvent> simEventsOf(SimCall call);

// Key codes for scripts.
namespace simKey {
constexpr uint16_t esc = 0x011B, enter = 0x1C0D, tab = 0x0F09, shiftTab = 0x0F00,
    left = 0x4B00, right = 0x4D00, up = 0x4800, down = 0x5000, home = 0x4700, end = 0x4F00,
    space = 0x3920, f1 = 0x3B00;
uint16_t letter(char c);   // the US-layout key code of a printable ASCII character
}

// A click of the left button on a cell after so many keys: press and release.
void simClick(int row, int column, size_t afterKeys);

// Runs body under the exit trap of simRun, for a test that drives one module on its own:
// a sysExit inside it (or a key the script lacks) comes back here. Returns body's
// result, or the exit status (simKeysExhausted for a missing key).
int simRunTrapped(const std::function<int()> &body);

#endif
