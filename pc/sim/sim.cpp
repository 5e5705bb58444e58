/*
 * Answers the video, keyboard, mouse, DOS, file and system services from memory, so that a
 * program's main routine runs inside a test. The services act on the shared sim and on the screen
 * model, and nearly all of them append an event to sim.events. A test calls simReset, fills in
 * sim, then calls simRun, because the reset replaces the scripts and files too. Keys and mouse
 * acts come from two queues tied together by sim.keysTaken and sim.cellWrites, which decide when
 * the front mouse act is due. The program's end unwinds as an exception to simRunTrapped.
 */
#include "sim.h"

#include <algorithm>
#include <cstring>

#include "../../lib/heap.h"
#include "../host/uslayout.h"
#include "../pc.h"

SimPc sim;

namespace {

// Stands for the program's own memory: sysHeapBase gives its start and sysStackPosition a place
// reckoned back from its end.
constexpr uint32_t dataAreaSize = 12288;
alignas(16) uint8_t dataArea[dataAreaSize];
bool running = false;   // inside simRun or simRunTrapped, where an end is caught

// A program's end (sysExit, or a key the script lacks) travels back to the trap as an
// exception, so that every frame on the way is left the C++ way and the tests' own
// objects are destroyed. The programs' modules are built without exceptions but with
// unwind tables, and have no cleanups of their own to skip.
struct ProgramEnded {
    int status;
};

// The text is copied at open, so a change to sim.files during the run does not reach a handle
// already open.
struct OpenFile {
    std::string contents;
    size_t position = 0;
    bool open = false;
};
// A handle is an index into this list. Closed entries stay in place, so numbers are not reused
// until simReset empties it.
std::vector<OpenFile> openFiles;

void record(SimCall call, int a = 0, int b = 0, int c = 0, int d = 0, int e = 0, int f = 0,
            std::string text = {})
{
    sim.events.push_back(SimEvent{call, a, b, c, d, e, f, std::move(text)});
}

[[noreturn]] void leave(int status)
{
    throw ProgramEnded{status};
}

uint16_t nextKey()
{
    if (sim.keys.empty()) {
        if (!running)
            std::abort();   // a test outside simRun asked for more keys than it gave
        // The value is 1000, which no sysExit status can equal, since those fit in a byte.
        leave(simKeysExhausted);
    }
    uint16_t key = sim.keys.front();
    sim.keys.pop_front();
    ++sim.keysTaken;
    return key;
}

bool mouseEventDue()
{
    // Only the front act is looked at, so one that is not yet due holds back those behind it.
    if (sim.mouseScript.empty())
        return false;
    const SimMouseEvent &e = sim.mouseScript.front();
    // Writes are numbered from 0 but counted before the question is asked: duringWrite 0 is due
    // once cellWrites is 1.
    return e.duringWrite >= 0 ? sim.cellWrites > e.duringWrite : sim.keysTaken >= e.afterKeys;
}

// What the driver counts of one act: it counts whether the pointer shows or not.
void applyMouseEvent()
{
    SimMouseEvent e = sim.mouseScript.front();
    // The act leaves the script even when no driver is present, so that the acts behind it can
    // still come due.
    sim.mouseScript.pop_front();
    SimMouse &m = sim.mouse;
    if (!m.present)
        return;
    // Cells become driver units of 8, so column 10 is reported as 80.
    m.x = (uint16_t)(e.column * 8);
    m.y = (uint16_t)(e.row * 8);
    // A button number outside 0 to 2 counts as the left one, which keeps the array indexes in
    // range.
    int b = e.button < 0 || e.button > 2 ? 0 : e.button;
    switch (e.kind) {
    case SimMouseEvent::press:
        m.down = (uint16_t)(m.down | 1u << b);
        ++m.presses[b];
        m.pressX[b] = m.x;
        m.pressY[b] = m.y;
        break;
    case SimMouseEvent::release:
        m.down = (uint16_t)(m.down & ~(1u << b));
        break;
    case SimMouseEvent::wheel:
        m.wheelTurns += e.turns;
        break;
    }
}

// A program that looks for input finds the acts that are due first, one per look.
bool applyDueMouseEvent()
{
    if (!mouseEventDue())
        return false;
    applyMouseEvent();
    return true;
}

} // namespace

void simReset()
{
    sim = SimPc{};
    // The screen model and the heap keep their state outside sim, so replacing sim alone would
    // carry them over into the next test.
    modelReset();
    heapReset();
    openFiles.clear();
}

int simRun(const std::vector<std::string> &arguments, const char *programName)
{
    std::vector<std::string> words;
    words.push_back(programName);
    words.insert(words.end(), arguments.begin(), arguments.end());
    std::vector<std::vector<char>> storage;
    std::vector<char *> argv;
    for (auto &w : words) {
        storage.emplace_back(w.begin(), w.end());
        storage.back().push_back(0);
    }
    // The pointers are taken only when each word has its closing null, since appending that may
    // move the characters.
    for (auto &s : storage)
        argv.push_back(s.data());
    argv.push_back(nullptr);
    return simRunTrapped([&] { return (int)programMain((int16_t)words.size(), argv.data()); });
}

std::string simRowText(int row)
{
    std::string text;
    for (int c = 0; c < screenColumns; ++c)
        text.push_back((char)screenModel.cells[row][c].character);
    return text;
}

uint8_t simAttribute(int row, int column) { return screenModel.cells[row][column].attribute; }
uint8_t simCharacter(int row, int column) { return screenModel.cells[row][column].character; }

std::vector<SimEvent> simEventsOf(SimCall call)
{
    std::vector<SimEvent> out;
    for (auto &e : sim.events)
        if (e.call == call)
            out.push_back(e);
    return out;
}

// Scan code in the high byte and character in the low one, as in the constants of simKey. A
// character without a scan code on the layout gives a zero high byte.
uint16_t simKey::letter(char c)
{
    uint8_t scan = usLayoutScanCode((uint8_t)c);
    if (scan != 0)
        return (uint16_t)((scan << 8) | (uint8_t)c);
    return (uint8_t)c;
}

// ---------------------------------------------------------------- the services

void videoSetCursor(uint8_t row, uint8_t column)
{
    record(SimCall::setCursor, row, column);
    modelSetCursor(row, column);
}

void videoReadCursor(uint8_t *row, uint8_t *column)
{
    record(SimCall::readCursor, screenModel.cursorRow, screenModel.cursorColumn);
    *row = screenModel.cursorRow;
    *column = screenModel.cursorColumn;
}

void videoScrollUp(uint8_t lines, uint8_t attribute, uint8_t top, uint8_t left,
                   uint8_t bottom, uint8_t right)
{
    record(SimCall::scrollUp, lines, attribute, top, left, bottom, right);
    modelScrollUp(lines, attribute, top, left, bottom, right);
}

void videoWriteCharAttr(uint8_t character, uint8_t attribute, uint16_t count)
{
    // Only writes of one cell count towards duringWrite; a filled run of cells does not. Several
    // acts set for the same write all happen here, before the cell changes.
    if (count == 1) {
        ++sim.cellWrites;
        while (!sim.mouseScript.empty() && sim.mouseScript.front().duringWrite >= 0 &&
               mouseEventDue())
            applyMouseEvent();
    }
    // The event must come before the model's write, so that it holds the cursor position the write
    // was asked for at.
    record(SimCall::writeCharAttr, character, attribute, count, screenModel.cursorRow,
           screenModel.cursorColumn);
    modelWriteCharAttr(character, attribute, count);
}

void videoSetBorder(uint8_t color)
{
    record(SimCall::setBorder, color);
    modelSetBorder(color);
}

uint16_t keyboardRead(void)
{
    uint16_t key = nextKey();
    record(SimCall::readKey, key);
    return key;
}

bool keyboardPeek(uint16_t *key)
{
    // A look that lets a mouse act happen reports no key even when one is waiting. The key stays
    // in the queue for a later look.
    bool ready = !applyDueMouseEvent() && !sim.keys.empty();
    if (ready)
        *key = sim.keys.front();
    record(SimCall::peekKey, ready);
    return ready;
}

bool dosInputReady(void)
{
    // A scan code still owed comes first, and then no mouse act is applied by this look.
    bool ready = sim.pendingScan || (!applyDueMouseEvent() && !sim.keys.empty());
    record(SimCall::inputReady, ready);
    return ready;
}

// Time passes until the next act of the script; when none can come, the program would
// wait for ever, and the run ends as it does for a missing key.
void sysIdle(void)
{
    record(SimCall::idle);
    if (!sim.keys.empty() || sim.pendingScan)
        return;
    // No key is left at this point, so an act that needs more keys can't come due, nor can one
    // tied to a screen write, as idling writes nothing. With afterKeys 3 and keysTaken 2 the run
    // ends.
    if (sim.mouseScript.empty() || sim.mouseScript.front().duringWrite >= 0 ||
        sim.mouseScript.front().afterKeys > sim.keysTaken) {
        if (!running)
            std::abort();
        leave(simKeysExhausted);
    }
    applyMouseEvent();
}

uint16_t mouseReset(void)
{
    SimMouse &m = sim.mouse;
    record(SimCall::mouseReset, m.present);
    if (!m.present)
        return 0;
    // A reset clears the press counts and wheel turns and sets the pointer count back to -1, while
    // the position, the buttons held and the driver's abilities carry over.
    SimMouse fresh;
    fresh.present = true;
    fresh.buttons = m.buttons;
    fresh.wheel = m.wheel;
    fresh.down = m.down;
    fresh.x = m.x;
    fresh.y = m.y;
    m = fresh;
    return m.buttons;
}

void mouseShowPointer(void)
{
    record(SimCall::mouseShow);
    // Hides add up but shows stop at 0: after two hides from 0 the count is -2, and two shows are
    // needed.
    if (sim.mouse.pointer < 0)
        ++sim.mouse.pointer;
}

void mouseHidePointer(void)
{
    record(SimCall::mouseHide);
    --sim.mouse.pointer;
}

uint16_t mouseReadState(uint16_t *x, uint16_t *y)
{
    SimMouse &m = sim.mouse;
    int turns = m.wheel ? std::clamp(m.wheelTurns, -128, 127) : 0;
    // Reading uses up the turns, including those beyond the clamp and those of a mouse without a
    // wheel.
    m.wheelTurns = 0;
    record(SimCall::mouseState, m.down, turns);
    *x = m.x;
    *y = m.y;
    // The turns are a signed high byte over the button bits: one turn of -1 with the left button
    // held gives 0xFF01.
    return (uint16_t)(((uint8_t)(int8_t)turns) << 8 | (m.down & 0xFF));
}

uint16_t mousePressInfo(uint16_t button, uint16_t *x, uint16_t *y)
{
    SimMouse &m = sim.mouse;
    int b = button > 2 ? 0 : button;
    uint16_t count = m.presses[b];
    // The count starts again after each query, but the place of the last press is kept.
    m.presses[b] = 0;
    *x = m.pressX[b];
    *y = m.pressY[b];
    record(SimCall::mousePress, button, count, *x, *y);
    return count;
}

bool mouseWheelPresent(void)
{
    record(SimCall::mouseWheel, sim.mouse.wheel);
    return sim.mouse.present && sim.mouse.wheel;
}

void simClick(int row, int column, size_t afterKeys)
{
    SimMouseEvent press;
    press.row = row;
    press.column = column;
    press.afterKeys = afterKeys;
    SimMouseEvent release = press;
    // Both acts carry the same afterKeys, yet a look or an idle call applies just one, so the
    // program can see the button held in between.
    release.kind = SimMouseEvent::release;
    sim.mouseScript.push_back(press);
    sim.mouseScript.push_back(release);
}

void dosGetTime(uint16_t *cx, uint16_t *dx)
{
    record(SimCall::getTime, sim.timeCx, sim.timeDx);
    *cx = sim.timeCx;
    *dx = sim.timeDx;
}

bool dosPathExists(const char *path)
{
    record(SimCall::pathExists, 0, 0, 0, 0, 0, 0, path);
    // Names are compared exactly, so case and separators must match what the test put in.
    return sim.files.count(path) != 0 ||
           std::find(sim.directories.begin(), sim.directories.end(), path) != sim.directories.end();
}

uint8_t dosReadCharNoEcho(void)
{
    uint8_t c;
    if (sim.pendingScan) {
        sim.pendingScan = false;
        c = sim.pendingScanCode;
    } else {
        uint16_t key = nextKey();
        c = (uint8_t)key;
        // An extended key takes two calls: 0x4B00 gives 0 now and 0x4B next time. The second call
        // takes no key from the script, so keysTaken rises once.
        if (c == 0) {
            sim.pendingScan = true;
            sim.pendingScanCode = (uint8_t)(key >> 8);
        }
    }
    record(SimCall::readChar, c);
    return c;
}

uint16_t dosLargestFreeBlock(void)
{
    record(SimCall::largestFreeBlock, sim.largestFreeBlock);
    return sim.largestFreeBlock;
}

char dosSwitchChar(void)
{
    record(SimCall::switchChar, sim.switchChar);
    return sim.switchChar;
}

int16_t dosExec(const char *path, const uint8_t *commandTail)
{
    // The caller must hand over a full 128 bytes, whatever length the tail itself has.
    SimExec exec{path, std::vector<uint8_t>(commandTail, commandTail + 128)};
    record(SimCall::exec, sim.execResult, 0, 0, 0, 0, 0, path);
    sim.execs.push_back(exec);
    // The callback runs only for a start that succeeds, while the attempt is listed in sim.execs
    // either way.
    if (sim.execResult == 0 && sim.onExec)
        sim.onExec(exec);
    return sim.execResult;
}

char sysPathListSeparator(void) { return sim.pathListSeparator; }
char sysDirectorySeparator(void) { return sim.directorySeparator; }

const char *sysDefaultInterpreter(void)
{
    return sim.defaultInterpreter;
}

int32_t sysGetEnv(const char *name, char *buffer, uint32_t size)
{
    record(SimCall::getEnv, 0, 0, 0, 0, 0, 0, name);
    auto found = sim.environment.find(name);
    if (found == sim.environment.end())
        return -1;
    const std::string &value = found->second;
    if (size > 0) {
        size_t n = std::min<size_t>(value.size(), size - 1);
        std::memcpy(buffer, value.data(), n);
        buffer[n] = 0;
    }
    // The full length is returned even when the copy was cut: a value of 10 characters in a buffer
    // of 4 gives 3 and a null, and returns 10. A caller detects the cut by comparing with its
    // size.
    return (int32_t)value.size();
}

int16_t fileOpenRead(const char *path)
{
    record(SimCall::fileOpen, 0, 0, 0, 0, 0, 0, path);
    auto found = sim.files.find(path);
    if (found == sim.files.end())
        return -1;
    openFiles.push_back(OpenFile{found->second, 0, true});
    ++sim.openFiles;
    return (int16_t)(openFiles.size() - 1);
}

int32_t fileReadRaw(int16_t handle, void *buffer, uint16_t size)
{
    OpenFile &file = openFiles.at(handle);
    if (sim.readFailsAfter >= 0 && file.position >= (size_t)sim.readFailsAfter) {
        record(SimCall::fileRead, handle, -1);
        return -1;
    }
    size_t n = std::min<size_t>(size, file.contents.size() - file.position);
    // Shortens the read that would cross the failure point, so the failure comes on the next one.
    // With readFailsAfter 10 and reads of 8 from a longer file, the results are 8, 2 and -1.
    if (sim.readFailsAfter >= 0)
        n = std::min<size_t>(n, sim.readFailsAfter - file.position);
    std::memcpy(buffer, file.contents.data() + file.position, n);
    file.position += n;
    record(SimCall::fileRead, handle, (int)n);
    return (int32_t)n;
}

void fileClose(int16_t handle)
{
    record(SimCall::fileClose, handle);
    OpenFile &file = openFiles.at(handle);
    // Closing the same handle twice lowers the count of open files once.
    if (file.open) {
        file.open = false;
        --sim.openFiles;
    }
}

void sysWrite(int16_t stream, const char *text, uint16_t length)
{
    std::string written(text, length);
    record(SimCall::write, stream, 0, 0, 0, 0, 0, written);
    std::string &sink = stream == 2 ? sim.standardError : sim.standardOutput;
    for (char c : written) {
        // The sinks receive a carriage return before each line feed, so tests compare with "\r\n",
        // whereas the event keeps the text as passed.
        if (c == '\n')
            sink.push_back('\r');
        sink.push_back(c);
    }
    if (stream == 1 && sim.standardOutputIsScreen)
        for (char c : written) {
            if (c == '\n')
                modelTeletype('\r');
            modelTeletype((uint8_t)c);
        }
}

void sysExit(uint8_t status)
{
    record(SimCall::exit, status);
    if (!running)
        std::abort();
    // Exit closes what is still open. A run that ends by returning, or for want of a key, skips
    // this, so sim.openFiles then still shows what was left open.
    for (auto &f : openFiles)
        if (f.open) {
            f.open = false;
            --sim.openFiles;
        }
    leave(status);
}

uintptr_t sysHeapBase(void)
{
    return (uintptr_t)dataArea;
}

uintptr_t sysStackPosition(void)
{
    // Limited to the size of the area so that the subtraction can't go below its start. The
    // default depth of 1024 gives offset 11264.
    uint32_t depth = std::min(sim.stackDepth, dataAreaSize);
    return (uintptr_t)dataArea + dataAreaSize - depth;
}

int simRunTrapped(const std::function<int()> &body)
{
    running = true;
    int status;
    try {
        // A plain return and a sysExit give the same kind of result here; only the exit event in
        // sim.events tells them apart.
        status = body();
    } catch (const ProgramEnded &end) {
        status = end.status;
    }
    running = false;
    return status;
}
