// menu --check FILE: the menu file read as the menu reads it (the same search, the host's
// reader with its character set, the loader's own steps), and a report of what a person
// editing it cannot see: what is never read, what a long line turns into, directives
// that were not taken and why, the character set chosen. A file that another user could
// have written is passed over by the search, which says so with its reason.
#include "check.h"

#include "../lib/bytes.h"
#include "../pc/pc.h"
#include "menufile.h"
#include "support.h"

enum {
    startingColumn = 3,
    labelGap = 2,
    lastLabelColumn = 70,
    lastBoxColumn = 79,     // the box's right edge; columns count from 0 (the bar's 3)
    charactersPerRead = lineReadSize - 1
};

// ---------------------------------------------------------------- the report's lines

// From the heap when the check starts: a check is the whole run, and so the menu's
// static data stay as small as they were without it.
enum { outSize = 256 };
static char *out;
static uint16_t outLength;

static void flush(void)
{
    sysWrite(1, out, outLength);
    outLength = 0;
}

static void putByte(char c)
{
    if (outLength == outSize)
        flush();
    out[outLength++] = c;
}

static void put(const char *text)
{
    while (*text != 0)
        putByte(*text++);
}

static void putNumber(uint16_t value)
{
    char digits[6];
    int16_t at = sizeof digits;
    do {
        digits[--at] = (char)('0' + value % 10);
        value = (uint16_t)(value / 10);
    } while (value != 0);
    while (at < (int16_t)sizeof digits)
        putByte(digits[at++]);
}

// Cells as the screen shows them, in UTF-8: a cell of code page 437 is its glyph, so no
// byte of the file reaches a terminal as a control.
static void putCells(const char *cells, int16_t length)
{
    for (int16_t i = 0; i < length && cells[i] != 0; ++i) {
        uint8_t cell = (uint8_t)cells[i];
        uint32_t point = cell >= 0x20 && cell < 0x7F ? cell : hostTextGlyph(cell);
        if (point < 0x80) {
            putByte((char)point);
        } else if (point < 0x800) {
            putByte((char)(0xC0 | point >> 6));
            putByte((char)(0x80 | (point & 0x3F)));
        } else {
            putByte((char)(0xE0 | point >> 12));
            putByte((char)(0x80 | (point >> 6 & 0x3F)));
            putByte((char)(0x80 | (point & 0x3F)));
        }
    }
}

static void putQuoted(const char *cells, int16_t length)
{
    putByte('"');
    putCells(cells, length);
    putByte('"');
}

static const char *fileShown;

// "FILE:LINE: " (LINE 0: none) before every finding.
static void startFinding(uint16_t line)
{
    // The name as given, but that no control byte of it reaches a terminal.
    for (const char *p = fileShown; *p != 0; ++p)
        putByte((uint8_t)*p < 0x20 || *p == 0x7F ? '?' : *p);
    putByte(':');
    if (line > 0) {
        putNumber(line);
        putByte(':');
    }
    putByte(' ');
}

static void endFinding(void)
{
    putByte('\n');
    flush();
}

// ---------------------------------------------------------------- the lines of the file

static bool isWhite(char c)
{
    return c == ' ' || c == '\t' || c == '\n';
}

static int16_t labelLengthOf(const char *text)
{
    int16_t length = 0;
    while (text[length] != 0 && text[length] != ' ')
        ++length;
    return length;
}

static bool blank(const char *piece)
{
    for (; *piece != 0; ++piece)
        if (!isWhite(*piece))
            return false;
    return true;
}

// Where the reads stand in the file's lines: a read that fills its 79 characters without
// a line feed leaves the rest of its line to the next read.
struct LineCount {
    uint16_t line;        // of the piece just read
    bool continues;       // the piece just read goes on with the line before it
    bool lineOpen;        // the piece just read did not end its line
};

static void countPiece(LineCount *count, const char *piece, int16_t length)
{
    count->continues = count->lineOpen;
    if (!count->continues)
        ++count->line;
    count->lineOpen = length == charactersPerRead && piece[length - 1] != '\n';
}

// ---------------------------------------------------------------- directives not taken

static bool wordIs(const char *word, const char *keyword)
{
    return word != 0 && keywordMatches(word, keyword);
}

static bool namesColor(const char *word)
{
    for (int16_t row = 0; row < colorTableRows; ++row)
        if (wordIs(word, colorTable[row].name))
            return true;
    return false;
}

static void putWord(const char *word)
{
    putQuoted(word, (int16_t)textLength(word));
}

enum Refusal {
    notRefused,        // a directive taken, or no directive meant
    neitherColorNorText,
    tooFewWords,
    neitherForeNorBack,
    noColorAfterLight,
    noSuchColor,
    sameBaseColor
};

// Why a line whose words begin as a directive's was taken as an entry (the word at
// fault in *word); notRefused when it does not look like one ("setup.exe /q").
static Refusal refusalOf(const char *line, char *work, const char **word)
{
    char *words[maximumWords];
    copyBytes(work, line, textLength(line) + 1);
    int16_t count = splitTokens(work, words, maximumWords);
    *word = 0;
    if (count < 2 || !wordIs(words[0], "SET"))
        return notRefused;
    if (!wordIs(words[1], "COLOR")) {
        // SET TEXT is never refused. Only a first word that is SET or an abbreviation of
        // it says that a directive was meant.
        if (wordIs(words[1], "TEXT") || textLength(words[0]) > 3)
            return notRefused;
        *word = words[1];
        return neitherColorNorText;
    }
    if (count < 4)
        return tooFewWords;
    bool foreground = wordIs(words[2], "FOREGRND");
    if (!foreground && !wordIs(words[2], "BACKGRND")) {
        *word = words[2];
        return neitherForeNorBack;
    }
    const char *colorWord = foreground && wordIs(words[3], "LIGHT") ? words[4] : words[3];
    if (colorWord == 0)
        return noColorAfterLight;
    if (!namesColor(colorWord)) {
        *word = colorWord;
        return noSuchColor;
    }
    return sameBaseColor;
}

static void putRefusal(Refusal refusal, const char *word)
{
    if (word != 0)
        putWord(word);
    switch (refusal) {
    case neitherColorNorText: put(" is neither COLOR nor TEXT"); break;
    case tooFewWords: put("SET COLOR needs FOREGRND or BACKGRND and a colour"); break;
    case neitherForeNorBack: put(" is neither FOREGRND nor BACKGRND"); break;
    case noColorAfterLight: put("no colour after LIGHT"); break;
    case noSuchColor:
        put(" names no colour (BLACK, BLUE, GREEN, CYAN, RED, MAGENTA, BROWN, GRAY, "
            "YELLOW, WHITE)");
        break;
    case sameBaseColor:
        put("the text and the background would have the same base colour");
        break;
    case notRefused: break;
    }
}

// A SET TEXT whose text is more than one word (or one quoted text) keeps that alone.
static bool promptCut(const char *line, char *work)
{
    char *words[maximumWords];
    copyBytes(work, line, textLength(line) + 1);
    int16_t count = splitTokens(work, words, maximumWords);
    return count >= 4 && wordIs(words[0], "SET") && wordIs(words[1], "TEXT");
}

// ---------------------------------------------------------------- the check

static const char *charsetText(uint8_t charset)
{
    if (charset == hostTextUtf8)
        return "read as UTF-8, a character a cell";
    if (charset == hostTextLinesAlike)
        return "read as code page 437, byte for byte: as UTF-8 two of its lines would "
               "show alike but run different bytes";
    return "read as code page 437, byte for byte: the part read is not UTF-8";
}

int16_t checkMenuFile(const char *name)
{
    char candidate[candidateSize];
    out = (char *)allocateZeroed(outSize);
    fileShown = name;
    if (!findMenuFile(name, candidate)) {
        startFinding(0);
        put("not found under that name or along PATH (or passed over, as said above): "
            "the menu would end with \"can't find ");
        put(name);
        put("\"");
        endFinding();
        return 1;
    }
    fileShown = candidate;

    TextFile file;
    bool opened = textOpen(&file, candidate);
    uint16_t problems = 0;
    startFinding(0);
    put(opened ? charsetText(hostTextCharset()) : "cannot be read: taken as an empty file");
    endFinding();

    char line[lineReadSize];
    char work[lineReadSize];
    LineCount count = {0, false, false};
    int16_t total = startingColumn;
    uint16_t entries = 0;
    int16_t reads = 0;
    bool barFull = false;
    for (; opened && reads < maximumLineReads && !barFull; ++reads) {
        int16_t length = textReadLine(&file, line, lineReadSize);
        if (length == 0)
            break;
        countPiece(&count, line, length);
        // A line of exactly 79 characters leaves its line end alone to the next read.
        bool lineEndOnly = count.continues && length == 1 && line[0] == '\n';
        length = trimBlanks(line);
        bool taken = length == 0 || applyColorDirective(line) || applyTextDirective(line);
        int16_t label = labelLengthOf(line);
        if (count.continues && !lineEndOnly) {
            ++problems;
            startFinding(count.line);
            put("longer than 79 characters: the command of the line ends at the 79th, "
                "the rest is read as a line of its own");
            if (length == 0) {
                put(" (blank)");
            } else if (taken) {
                put(", a directive");
            } else {
                put(", the entry ");
                putQuoted(line, label);
                put(" running ");
                putQuoted(line, length);
            }
            endFinding();
        }
        if (taken) {
            if (length > 0 && promptCut(line, work)) {
                ++problems;
                startFinding(count.line);
                put("the prompt is ");
                putQuoted(promptText, (int16_t)textLength(promptText));
                put(" alone: quote a text of several words");
                endFinding();
            }
            continue;
        }
        ++entries;
        const char *word;
        Refusal refusal = count.continues ? notRefused : refusalOf(line, work, &word);
        if (refusal != notRefused) {
            ++problems;
            startFinding(count.line);
            put("not a directive: ");
            putRefusal(refusal, word);
            put("; the line is the entry ");
            putQuoted(line, label);
            endFinding();
        }
        if (total + label - 1 > lastBoxColumn - 1) {
            // The label runs over the box's right edge and on past the screen's, where it
            // wraps onto the next row.
            ++problems;
            startFinding(count.line);
            put("does not fit on the bar: the label ");
            putQuoted(line, label);
            put(" takes columns ");
            putNumber((uint16_t)total);
            put(" to ");
            putNumber((uint16_t)(total + label - 1));
            put(", past the box's edge at column 79");
            endFinding();
        }
        total = (int16_t)(total + label + labelGap);
        barFull = total > lastLabelColumn;
    }
    bool readsOver = reads == maximumLineReads;

    // What follows the part read, line by line: nothing of it reaches the menu.
    uint16_t lostFrom = 0, lostTo = 0, lostLines = 0;
    bool reportedLine = false;
    if (opened) {
        for (;;) {
            int16_t length = textReadLine(&file, line, lineReadSize);
            if (length == 0)
                length = hostTextReadPast(&file, line, lineReadSize);
            if (length == 0)
                break;
            countPiece(&count, line, length);
            if (!count.continues)
                reportedLine = false;
            if (reportedLine || blank(line))
                continue;
            reportedLine = true;
            if (lostLines == 0)
                lostFrom = count.line;
            lostTo = count.line;
            ++lostLines;
        }
        textClose(&file);
    }
    if (lostLines > 0) {
        ++problems;
        startFinding(lostFrom);
        put("not read");
        if (lostTo != lostFrom) {
            put(" (to line ");
            putNumber(lostTo);
            put(", ");
            putNumber(lostLines);
            put(" lines not blank)");
        }
        put(barFull ? ": the bar is full (the next label would begin beyond column 70)"
                    : readsOver ? ": the menu reads only the first 15 lines (a line longer than "
                                  "79 characters counts as two)"
                                : "");
        endFinding();
    }

    startFinding(0);
    if (entries == 0) {
        ++problems;
        put("no commands defined: the menu would not start");
    } else {
        putNumber(entries);
        put(entries == 1 ? " entry" : " entries");
        put(problems == 0 ? ", nothing lost" : ": ");
        if (problems > 0) {
            putNumber(problems);
            put(problems == 1 ? " finding above" : " findings above");
        }
    }
    endFinding();
    return problems == 0 ? 0 : 1;
}
