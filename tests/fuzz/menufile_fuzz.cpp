// libFuzzer target over the whole load of a menu definition file on the in-memory PC:
// the search along PATH, the text-mode reading, trimming, word splitting, both
// directives and the ring. Every input is checked twice over: the ring, pool, colours
// and prompt must be well formed whatever the bytes, and the outcome must agree with a
// plain reference reading of the file written here from the format's rules.
//
// Input layout. Most inputs are simply the file, loaded as "vt7100.dat" from the
// current directory with PATH unset. An input that begins with the byte 01h carries a
// scenario first:
//   01h, s, t, u, the value of PATH up to a 00h byte, then the file.
//   s bits 0-2  the name asked for (see namesAskedFor)
//   s bits 3-4  where it lies: 0 a file in the current directory, 1 a file in PATH
//               entry k, 2 a directory in the current directory, 3 a directory in
//               PATH entry k
//   s bits 5-7  k
//   t bit 0     POSIX separators (':' and '/') instead of ';' and '\'
//   t bit 1     PATH unset (the value in the input is ignored)
//   t bits 2-4  less room for the heap: the stack takes 1400 bytes more for each step
//   t bit 5     reading fails after u * 3 bytes
//
// Built twice: with the PC's reader (textfile.cpp, as on DOS) and, with
// MENU_FUZZ_HOST_TEXT, with the host layers' reader (hosttext.cpp), whose reference
// decides per file between UTF-8 and code page 437 and whose commands must come back as
// the file's own bytes.
#include <stddef.h>
#include <stdint.h>

#include <cstdio>
#include <cstdlib>
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "menu/menufile.h"
#include "menu/support.h"
#include "lib/heap.h"
#ifdef MENU_FUZZ_HOST_TEXT
#include "pc/host/charset.h"
#include "pc/host/hosttext.h"
#endif
#include "pc/pc.h"
#include "pc/sim/sim.h"

namespace {

// ---------------------------------------------------------------- the scenario

struct Scenario {
    std::string name = "vt7100.dat";
    std::string file;
    bool pathSet = false;
    std::string path;
    bool posix = false;
    int where = 0;
    int entryIndex = 0;
    uint32_t stackDepth = 1024;
    int32_t readFailsAfter = -1;
};

std::string repeatedName(size_t length)
{
    std::string name;
    while (name.size() < length)
        name.push_back((char)('a' + name.size() % 26));
    if (length > 4)
        name.replace(length - 4, 4, ".DAT");
    return name;
}

std::string nameAskedFor(int choice)
{
    switch (choice) {
    case 0: return "vt7100.dat";
    case 1: return "MY.DAT";
    case 2: return "";
    case 3: return repeatedName(40);
    case 4: return repeatedName(77);
    case 5: return repeatedName(78);
    case 6: return repeatedName(79);
    default: return repeatedName(80);
    }
}

Scenario readScenario(const uint8_t *data, size_t size)
{
    Scenario s;
    if (size == 0 || data[0] != 0x01) {
        s.file.assign((const char *)data, size);
        return s;
    }
    uint8_t b[3] = {0, 0, 0};
    size_t at = 1;
    for (int i = 0; i < 3 && at < size; ++i)
        b[i] = data[at++];
    s.name = nameAskedFor(b[0] & 7);
    s.where = (b[0] >> 3) & 3;
    s.entryIndex = b[0] >> 5;
    s.posix = (b[1] & 1) != 0;
    s.pathSet = (b[1] & 2) == 0;
    s.stackDepth = 1024 + 1400u * ((b[1] >> 2) & 7);
    if (b[1] & 0x20)
        s.readFailsAfter = b[2] * 3;
    size_t end = at;
    while (end < size && data[end] != 0)
        ++end;
    if (s.pathSet)
        s.path.assign((const char *)data + at, end - at);
    if (end < size)
        s.file.assign((const char *)data + end + 1, size - end - 1);
    return s;
}

// ---------------------------------------------------------------- the reference reading

bool white(char c) { return c == ' ' || c == '\t' || c == '\n'; }
char upper(char c) { return c >= 'a' && c <= 'z' ? (char)(c - 'a' + 'A') : c; }

std::vector<std::string> pathEntries(const std::string &path, char separator)
{
    std::vector<std::string> entries;
    size_t at = 0;
    while (at < path.size()) {
        size_t stop = path.find(separator, at);
        if (stop == std::string::npos)
            stop = path.size();
        entries.push_back(path.substr(at, stop - at));
        at = stop + 1;
    }
    return entries;
}

// Every name the search may test, in order; a candidate longer than 79 characters
// is never tested.
std::vector<std::string> candidates(const Scenario &s)
{
    std::vector<std::string> out;
    if (s.name.size() <= 79)
        out.push_back(s.name);
    if (!s.pathSet)
        return out;
    char directory = s.posix ? '/' : '\\';
    for (const std::string &entry : pathEntries(s.path, s.posix ? ':' : ';'))
        if (entry.size() + 1 + s.name.size() <= 79)
            out.push_back(entry + directory + s.name);
    return out;
}

// The characters a text-mode read delivers: the bytes up to the first Ctrl-Z (or up to
// a read error), with a carriage return dropped before a line feed.
std::string textStream(const Scenario &s)
{
    std::string raw = s.file;
    if (s.readFailsAfter >= 0 && raw.size() > (size_t)s.readFailsAfter)
        raw.resize(s.readFailsAfter);
    size_t stop = raw.find('\x1A');
    if (stop != std::string::npos)
        raw.resize(stop);
    std::string out;
    for (size_t i = 0; i < raw.size(); ++i)
        if (!(raw[i] == '\r' && i + 1 < raw.size() && raw[i + 1] == '\n'))
            out.push_back(raw[i]);
    return out;
}

std::string trimmed(const std::string &piece)
{
    std::string line = piece.substr(0, piece.find('\0'));   // the reader's lines are C strings
    size_t start = 0, end = line.size();
    while (start < end && white(line[start]))
        ++start;
    while (end > start && white(line[end - 1]))
        --end;
    return line.substr(start, end - start);
}

bool matches(const std::string &word, const char *keyword)
{
    for (size_t i = 0;; ++i) {
        if (i == word.size() || keyword[i] == 0)
            return true;
        if (upper(word[i]) != upper(keyword[i]))
            return false;
    }
}

std::vector<std::string> words(const std::string &line)
{
    std::vector<std::string> out;
    size_t i = 0;
    while (i < line.size() && out.size() < 8) {
        if (white(line[i])) {
            ++i;
            continue;
        }
        bool quoted = line[i] == '"';
        size_t start = quoted ? i + 1 : i;
        if (out.size() == 7) {   // the last slot takes the rest of the line
            out.push_back(line.substr(start));
            break;
        }
        size_t stop = start;
        while (stop < line.size() && (quoted ? line[stop] != '"' : !white(line[stop])))
            ++stop;
        out.push_back(line.substr(start, stop - start));
        i = stop + 1;
    }
    return out;
}

// What one read gives (cells, one byte a cell) and the file's bytes behind each cell.
struct Piece {
    std::string cells;
    std::vector<std::string> bytes;
};

// The reads as the PC reads: 79 bytes or up to a line feed, one byte a cell.
std::vector<Piece> pcPieces(const std::string &stream)
{
    std::vector<Piece> pieces;
    size_t at = 0;
    while (pieces.size() < 15 && at < stream.size()) {
        Piece p;
        while (p.cells.size() < 79 && at < stream.size()) {
            p.cells.push_back(stream[at]);
            p.bytes.push_back(stream.substr(at++, 1));
            if (p.cells.back() == '\n')
                break;
        }
        pieces.push_back(p);
    }
    return pieces;
}

// The command a piece makes and the bytes it runs with: cut at a 0 byte (the loader's
// lines are C strings), trimmed, cut at a carriage return (the command tail ends there).
void commandOf(const Piece &p, std::string *cells, std::string *bytes)
{
    size_t end = std::min(p.cells.find('\0'), p.cells.size());
    size_t start = 0;
    while (start < end && white(p.cells[start]))
        ++start;
    while (end > start && white(p.cells[end - 1]))
        --end;
    size_t cr = p.cells.find('\r', start);
    if (cr < end)
        end = cr;
    cells->assign(p.cells, start, end - start);
    bytes->clear();
    for (size_t i = start; i < end; ++i)
        *bytes += p.bytes[i];
}

#ifdef MENU_FUZZ_HOST_TEXT
// A UTF-8 character at text[at], by the definition: the shortest form of a code point
// up to U+10FFFF that is no surrogate. 0 when there is none.
size_t utf8Length(const std::string &text, size_t at, uint32_t *point)
{
    unsigned char lead = (unsigned char)text[at];
    size_t length = lead < 0x80 ? 1 : (lead >> 5) == 6 ? 2 : (lead >> 4) == 14 ? 3
                  : (lead >> 3) == 30 ? 4 : 0;
    if (length == 0 || at + length > text.size())
        return 0;
    uint32_t p = length == 1 ? lead : lead & (0x7F >> length);
    for (size_t i = 1; i < length; ++i) {
        unsigned char c = (unsigned char)text[at + i];
        if ((c & 0xC0) != 0x80)
            return 0;
        p = p << 6 | (c & 0x3F);
    }
    static const uint32_t shortest[5] = {0, 0, 0x80, 0x800, 0x10000};
    if (p < shortest[length] || p > 0x10FFFF || (p >= 0xD800 && p <= 0xDFFF))
        return 0;
    *point = p;
    return length;
}

// The reads of the host's reader: the part that 15 reads of 79 characters take, in
// characters when it is UTF-8 and no two commands look alike with other bytes, else as
// the PC reads.
std::vector<Piece> hostPieces(const std::string &stream, bool *asUtf8)
{
    *asUtf8 = false;
    size_t at = stream.compare(0, 3, "\xEF\xBB\xBF") == 0 ? 3 : 0;
    std::vector<Piece> pieces;
    while (pieces.size() < 15 && at < stream.size()) {
        Piece p;
        while (p.cells.size() < 79 && at < stream.size()) {
            uint32_t point;
            size_t length = utf8Length(stream, at, &point);
            if (length == 0)
                return pcPieces(stream);
            p.cells.push_back((char)cp437CellOf(point));
            p.bytes.push_back(stream.substr(at, length));
            at += length;
            if (point == '\n')
                break;
        }
        pieces.push_back(p);
    }
    for (size_t i = 0; i < pieces.size(); ++i)
        for (size_t j = i + 1; j < pieces.size(); ++j) {
            std::string a, aBytes, b, bBytes;
            commandOf(pieces[i], &a, &aBytes);
            commandOf(pieces[j], &b, &bBytes);
            if (a == b && aBytes != bBytes)
                return pcPieces(stream);
        }
    *asUtf8 = true;
    return pieces;
}
#endif

struct Expected {
    std::vector<std::string> entries;
    std::vector<std::string> commandBytes;   // what each entry runs with
    int foreground = 7, background = 0;
    std::string prompt;
    bool asUtf8 = false;
};

Expected referenceLoad(const Scenario &s)
{
    static const struct { const char *name; int value; } table[] = {
        {"BLACK", 0}, {"BLUE", 1}, {"GREEN", 2}, {"CYAN", 3}, {"RED", 4},
        {"MAGENTA", 5}, {"BROWN", 6}, {"GRAY", 7}, {"YELLOW", 14}, {"WHITE", 15}};
    Expected e;
#ifdef MENU_FUZZ_HOST_TEXT
    std::vector<Piece> pieces = hostPieces(textStream(s), &e.asUtf8);
#else
    std::vector<Piece> pieces = pcPieces(textStream(s));
#endif
    int total = 3;
    for (const Piece &piece : pieces) {
        std::string line = trimmed(piece.cells);
        if (line.empty())
            continue;

        std::vector<std::string> w = words(line);
        if (w.size() >= 4 && matches(w[0], "SET") && matches(w[1], "COLOR")) {
            int layer = 0;   // 1 foreground, 2 background
            bool bright = false;
            size_t colourWord = 3;
            if (matches(w[2], "FOREGRND")) {
                layer = 1;
                if (matches(w[3], "LIGHT")) {
                    bright = true;
                    colourWord = 4;
                }
            } else if (matches(w[2], "BACKGRND")) {
                layer = 2;
            }
            int value = -1;
            if (layer != 0 && colourWord < w.size())
                for (auto &row : table)
                    if (matches(w[colourWord], row.name)) {
                        value = row.value;
                        break;
                    }
            if (value >= 0 && bright && value < 8)
                value += 8;
            if (value >= 0 && layer == 1 && (value & 7) != (e.background & 7)) {
                e.foreground = value;
                continue;
            }
            if (value >= 0 && layer == 2 && (value & 7) != (e.foreground & 7)) {
                e.background = value;
                continue;
            }
        }
        if (w.size() >= 2 && matches(w[0], "SET") && matches(w[1], "TEXT")) {
            e.prompt = w.size() >= 3 ? w[2].substr(0, 79) : "";
            continue;
        }

        e.entries.push_back(line);
        std::string cells, bytes;
        commandOf(piece, &cells, &bytes);
        e.commandBytes.push_back(bytes);
        size_t label = std::min(line.find(' '), line.size());
        total += (int)label + 2;
        if (total > 70)
            break;
    }
    return e;
}

// ---------------------------------------------------------------- checking

const Scenario *current;

[[noreturn]] void fail(const char *what, const std::string &detail = {})
{
    std::fprintf(stderr, "menu file fuzz: %s%s%s\n", what, detail.empty() ? "" : ": ",
                 detail.c_str());
    if (current) {
        std::fprintf(stderr, "  name \"%s\", where %d, entry %d, PATH %s\"%s\", stack %u, "
                     "read fails after %d\n", current->name.c_str(), current->where,
                     current->entryIndex, current->pathSet ? "" : "unset ",
                     current->path.c_str(), current->stackDepth, current->readFailsAfter);
    }
    std::abort();
}

void check(bool ok, const char *what, const std::string &detail = {})
{
    if (!ok)
        fail(what, detail);
}

std::string quoted(const std::string &text)
{
    std::string out = "\"";
    for (unsigned char c : text) {
        char hex[8];
        if (c < 32 || c >= 127 || c == '"' || c == '\\') {
            std::snprintf(hex, sizeof hex, "\\x%02X", c);
            out += hex;
        } else {
            out.push_back((char)c);
        }
    }
    return out + "\"";
}

bool insideDataArea(const void *p, size_t size)
{
    uintptr_t at = (uintptr_t)p, base = sysHeapBase();
    return at >= base && at + size <= base + 12288;
}

// Whatever the bytes were: the ring, the pool, the colours and the prompt.
std::vector<MenuItem *> checkWellFormed(MenuItem *first)
{
    check(textPoolBlockCount >= 1 && textPoolBlockCount <= maximumPoolBlocks,
          "pool block count", std::to_string(textPoolBlockCount));
    for (int b = 0; b < textPoolBlockCount; ++b)
        check(insideDataArea(textPoolBlocks[b], textPoolSize), "pool block outside the heap");

    std::vector<MenuItem *> ring;
    check(first != nullptr, "no ring returned");
    MenuItem *item = first;
    do {
        check(insideDataArea(item, sizeof *item), "item outside the heap");
        check(ring.size() < 15, "more than 15 entries");
        ring.push_back(item);
        check(item->next != nullptr && item->previous != nullptr, "open link");
        check(item->next->previous == item, "next and previous disagree");
        item = item->next;
    } while (item != first);

    int block = -1;
    const char *previousEnd = nullptr;
    int column = 3;
    for (size_t i = 0; i < ring.size(); ++i) {
        MenuItem *m = ring[i];
        int found = -1;
        for (int b = 0; b < textPoolBlockCount; ++b)
            if (m->text >= textPoolBlocks[b] && m->text < textPoolBlocks[b] + textPoolSize)
                found = b;
        check(found >= 0, "text outside the pool");
        const char *blockEnd = textPoolBlocks[found] + textPoolSize;
        const void *nul = std::memchr(m->text, 0, blockEnd - m->text);
        check(nul != nullptr, "text not terminated inside its block");
        size_t length = (const char *)nul - m->text;
        check(length >= 1 && length <= 79, "text length", std::to_string(length));
        check(!white(m->text[0]) && !white(m->text[length - 1]), "text not trimmed",
              quoted(m->text));
        const char *space = (const char *)std::memchr(m->text, ' ', length);
        size_t label = space ? space - m->text : length;
        check(m->labelLength == (int16_t)label, "label length", quoted(m->text));
        check(m->row == 0 && m->column == 0, "position set by the loader");
        // Back to back in file order; a fresh block only when the last had no room left
        // for a whole read.
        if (found == block) {
            check(m->text == previousEnd, "texts not back to back");
        } else {
            check(found == block + 1, "blocks not taken in order");
            check(m->text == textPoolBlocks[found], "a block's first text not at its start");
            if (previousEnd)
                check(textPoolBlocks[block] + textPoolSize - previousEnd < lineReadSize,
                      "a block given up with room left");
        }
        block = found;
        previousEnd = m->text + length + 1;
        check(column <= 70, "a label begins past column 70");
        column += (int)label + 2;
    }

    check(foregroundColor <= 15 && backgroundColor <= 15, "colour out of range");
    check((foregroundColor & 7) != (backgroundColor & 7), "colours share a base colour");
    check(normalAttribute == (backgroundColor & 7) * 16 + foregroundColor, "normal attribute");
    check(highlightAttribute == (foregroundColor & 7) * 16 + backgroundColor,
          "highlight attribute");
    check(std::memchr(promptText, 0, 80) != nullptr && std::strlen(promptText) <= 79,
          "prompt not terminated");
    return ring;
}

void resetLoaderState()
{
    simReset();
    resetSupportForTests();
    resetMenuFileForTests();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    Scenario s = readScenario(data, size);
    current = &s;
    resetLoaderState();
    sim.pathListSeparator = s.posix ? ':' : ';';
    sim.directorySeparator = s.posix ? '/' : '\\';
    sim.stackDepth = s.stackDepth;
    sim.readFailsAfter = s.readFailsAfter;
    if (s.pathSet)
        sim.environment["PATH"] = s.path;

    std::vector<std::string> entries = pathEntries(s.path, sim.pathListSeparator);
    bool placed = true;
    std::string place = s.name;
    if (s.where == 1 || s.where == 3) {
        placed = s.pathSet && s.entryIndex < (int)entries.size();
        if (placed)
            place = entries[s.entryIndex] + sim.directorySeparator + s.name;
    }
    if (placed && s.where >= 2)
        sim.directories.push_back(place);
    else if (placed)
        sim.files[place] = s.file;
    auto exists = [](const std::string &name) {
        return sim.files.count(name) != 0 ||
               std::find(sim.directories.begin(), sim.directories.end(), name) !=
                   sim.directories.end();
    };

    // The search by its own rules: the names it tests, up to the first that exists.
    std::vector<std::string> tried;
    bool found = false;
    for (const std::string &c : candidates(s)) {
        tried.push_back(c);
        if ((found = exists(c)))
            break;
    }

    MenuItem *first = nullptr;
    int status = simRunTrapped([&first, &s]() {
        first = loadMenuFile(s.name.c_str());
        return -1;
    });

    std::vector<std::string> tested;
    for (const SimEvent &e : simEventsOf(SimCall::pathExists))
        tested.push_back(e.text);
    // The search takes its copy of PATH from the heap; when there is no room for it,
    // only the name itself is tried.
    bool pathTooBigForHeap = s.pathSet &&
        s.path.size() + 64 > 12288 - s.stackDepth - heapStackReserve;
    if (tested != tried && pathTooBigForHeap) {
        tried.clear();
        if (s.name.size() <= 79)
            tried.push_back(s.name);
        found = !tried.empty() && exists(s.name);
    }
    std::string expectedTests, actualTests;
    for (auto &t : tried)
        expectedTests += quoted(t) + " ";
    for (auto &t : tested)
        actualTests += quoted(t) + " ";
    check(tested == tried, "names tested by the search",
          "expected " + expectedTests + "got " + actualTests);
    check(sim.openFiles == 0, "file left open");

    bool heapIsTight = s.stackDepth != 1024 || pathTooBigForHeap;
    if (heapIsTight && status == 7) {
        check(sim.standardOutput == "ALLOC" && sim.standardError.empty(), "heap stop output");
        return 0;
    }
    if (heapIsTight && status == 1 && sim.standardError == "internal error - memory overflow")
        return 0;

    std::vector<SimEvent> opens = simEventsOf(SimCall::fileOpen);
    if (!found) {
        check(status == 1 && sim.standardError == "can't find " + s.name, "not found",
              quoted(sim.standardError));
        check(opens.empty(), "opened a file that was not found");
        return 0;
    }
    check(opens.size() == 1 && opens[0].text == tried.back(), "opened",
          opens.empty() ? "nothing" : quoted(opens[0].text));

    Expected e;
    if (sim.files.count(tried.back()))
        e = referenceLoad(s);
    if (e.entries.empty()) {
        check(status == 1 && sim.standardError == "no commands defined\r\n" &&
              sim.standardOutput.empty(), "no commands", quoted(sim.standardError));
        return 0;
    }
    check(status == -1, "load ended the program", std::to_string(status) + " " +
          quoted(sim.standardError) + " " + quoted(sim.standardOutput));
    check(sim.standardError.empty() && sim.standardOutput.empty(), "load wrote something");

    for (SimCall call : {SimCall::setCursor, SimCall::scrollUp, SimCall::writeCharAttr,
                         SimCall::setBorder})
        check(simEventsOf(call).empty(), "the load touched the screen");

    std::vector<MenuItem *> ring = checkWellFormed(first);

    // The heap must still serve the cycle's work buffer after the load, and leave the
    // loaded texts alone: a stray write past a block shows here if nowhere else.
    std::vector<std::string> texts;
    for (MenuItem *m : ring)
        texts.push_back(m->text);
    status = simRunTrapped([]() {
        void *buffer = allocateZeroed(2000);
        std::memset(buffer, 0xAA, 2000);
        releaseBlock(buffer);
        return -1;
    });
    check(status == -1 || (heapIsTight && status == 7), "the heap after the load",
          std::to_string(status));
    for (size_t i = 0; i < ring.size(); ++i)
        check(texts[i] == ring[i]->text, "a text changed after the load", quoted(texts[i]));
    std::string expected, actual;
    for (auto &t : e.entries)
        expected += quoted(t) + " ";
    for (MenuItem *m : ring)
        actual += quoted(m->text) + " ";
    check(expected == actual, "entries", "expected " + expected + "got " + actual);
    check(foregroundColor == e.foreground && backgroundColor == e.background, "colours",
          std::to_string(foregroundColor) + " on " + std::to_string(backgroundColor) +
          ", expected " + std::to_string(e.foreground) + " on " +
          std::to_string(e.background));
    check(promptText == e.prompt, "prompt", quoted(promptText) + ", expected " +
          quoted(e.prompt));
#ifdef MENU_FUZZ_HOST_TEXT
    // The command of each entry, as the tail hands it over (up to a carriage return),
    // runs with exactly the file's bytes for it.
    for (size_t i = 0; i < ring.size(); ++i) {
        std::string tail = texts[i].substr(0, texts[i].find('\r'));
        std::string bytes = hostTextOriginal(tail.c_str());
        check(bytes == e.commandBytes[i], "command bytes", quoted(bytes) + ", expected " +
              quoted(e.commandBytes[i]) + (e.asUtf8 ? " (UTF-8)" : " (code page 437)"));
    }
#endif
    return 0;
}
