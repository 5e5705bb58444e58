// The menu definition file: finding it, reading it into the ring of menu items, and
// its colour and prompt directives.
#include "menufile.h"

#include "../lib/bytes.h"
#include "../lib/heap.h"
#include "../pc/pc.h"
#include "support.h"

const ColorName colorTable[] = {
    {"BLACK", 0},  {"BLUE", 1},    {"GREEN", 2}, {"CYAN", 3},    {"RED", 4},
    {"MAGENTA", 5}, {"BROWN", 6}, {"GRAY", 7},  {"YELLOW", 14}, {"WHITE", 15},
};
const int16_t colorTableRows = (int16_t)(sizeof colorTable / sizeof colorTable[0]);

uint16_t foregroundColor = defaultForeground;
uint16_t backgroundColor = defaultBackground;
TextAttribute normalAttribute;
TextAttribute highlightAttribute;
char promptText[promptSize];

char *textPoolBlocks[maximumPoolBlocks];
int16_t textPoolBlockCount;

enum {
    startingColumn = 3,     // where the bar puts its first label
    labelGap = 2,           // columns between two labels
    lastLabelColumn = 70,   // no label may begin further right
    longestCandidate = candidateSize - 1
};

static char upperCase(char c)
{
    return c >= 'a' && c <= 'z' ? (char)(c - 'a' + 'A') : c;
}

// Copies at most size - 1 characters and always a terminator.
static void copyBounded(char *target, const char *source, size_t size)
{
    size_t length = textLength(source);
    if (length > size - 1)
        length = size - 1;
    copyBytes(target, source, length);
    target[length] = 0;
}

void computeAttributes(void)
{
    normalAttribute = (TextAttribute)((backgroundColor & 7) * 16 + foregroundColor);
    highlightAttribute = (TextAttribute)((foregroundColor & 7) * 16 + backgroundColor);
}

// ---------------------------------------------------------------- words

int16_t trimBlanks(char *line)
{
    size_t length = textLength(line);
    if (length == 0)
        return 0;
    size_t end = length;
    while (end > 1 && textIsBlank(line[end - 1]))
        --end;
    size_t start = 0;
    while (start < end && textIsBlank(line[start]))
        ++start;
    size_t kept = end - start;
    for (size_t i = 0; i < kept; ++i)
        line[i] = line[start + i];
    line[kept] = 0;
    return (int16_t)kept;
}

int16_t splitTokens(char *buffer, char **words, int16_t limit)
{
    enum { between, plainWord, quotedWord } state = between;
    int16_t count = 0;
    for (int16_t i = 0; i < limit; ++i)
        words[i] = 0;
    // Stopping as soon as the last slot is taken leaves that word running to the end
    // of the buffer, blanks and quotes included.
    for (char *at = buffer; *at != 0 && count < limit; ++at) {
        char c = *at;
        if (state == between) {
            if (textIsBlank(c))
                continue;
            if (c == '"') {
                words[count++] = at + 1;
                state = quotedWord;
            } else {
                words[count++] = at;
                state = plainWord;
            }
        } else if (state == plainWord) {
            if (textIsBlank(c)) {
                *at = 0;
                state = between;
            }
        } else if (c == '"') {
            *at = 0;
            state = between;
        }
    }
    return count;
}

bool keywordMatches(const char *word, const char *keyword)
{
    for (;; ++word, ++keyword) {
        if (*word == 0 || *keyword == 0)
            return true;
        if (upperCase(*word) != upperCase(*keyword))
            return false;
    }
}

// A missing word matches nothing; an empty one, like any prefix, matches every keyword.
static bool wordIs(const char *word, const char *keyword)
{
    return word != 0 && keywordMatches(word, keyword);
}

// ---------------------------------------------------------------- directives

// Splits a copy of line into words (work holds lineReadSize characters, words
// maximumWords) and tells whether they are "SET" kind and more, least words in all.
static bool directiveWords(const char *line, char *work, char **words, int16_t least,
                           const char *kind)
{
    copyBounded(work, line, lineReadSize);
    int16_t count = splitTokens(work, words, maximumWords);
    return count >= least && wordIs(words[0], "SET") && wordIs(words[1], kind);
}

bool applyColorDirective(const char *line)
{
    char work[lineReadSize];
    char *words[maximumWords];
    if (!directiveWords(line, work, words, 4, "COLOR"))
        return false;

    bool foreground;
    bool bright = false;
    const char *colorWord;
    if (wordIs(words[2], "FOREGRND")) {
        foreground = true;
        if (wordIs(words[3], "LIGHT")) {
            bright = true;
            colorWord = words[4];
        } else {
            colorWord = words[3];
        }
    } else if (wordIs(words[2], "BACKGRND")) {
        foreground = false;
        colorWord = words[3];
    } else {
        return false;
    }

    // Without a colour that names something the line stays a command, like every other
    // directive that is not accepted, and the colours stay as they are.
    int16_t value = -1;
    for (int16_t row = 0; row < colorTableRows && value < 0; ++row)
        if (wordIs(colorWord, colorTable[row].name))
            value = colorTable[row].value;
    if (value < 0)
        return false;
    if (bright && value < 8)
        value = (int16_t)(value + 8);

    if (foreground) {
        if ((value & 7) == (backgroundColor & 7))
            return false;
        foregroundColor = (uint16_t)value;
    } else {
        if ((value & 7) == (foregroundColor & 7))
            return false;
        backgroundColor = (uint16_t)value;
    }
    computeAttributes();
    return true;
}

bool applyTextDirective(const char *line)
{
    char work[lineReadSize];
    char *words[maximumWords];
    if (!directiveWords(line, work, words, 2, "TEXT"))
        return false;
    if (words[2] != 0)
        copyBounded(promptText, words[2], sizeof promptText);
    else
        promptText[0] = 0;
    return true;
}

// ---------------------------------------------------------------- finding the file

bool nextPathEntry(char *list, char *entry, uint16_t entrySize)
{
    if (list[0] == 0 || entrySize == 0)
        return false;
    char separator = sysPathListSeparator();
    size_t length = 0;
    while (list[length] != 0 && list[length] != separator)
        ++length;
    // An entry too long for the buffer is cut to its size; the caller's buffer is as
    // large as the longest candidate, so a cut entry can only make a candidate that is
    // too long, never a shorter, wrong one.
    size_t kept = length < entrySize ? length : (size_t)(entrySize - 1);
    copyBytes(entry, list, kept);
    entry[kept] = 0;

    size_t rest = list[length] == separator ? length + 1 : length;
    size_t i = 0;
    do {
        list[i] = list[rest + i];
    } while (list[i++] != 0);
    return true;
}

// The private copy of PATH, taken on the heap only for the search: the value may be
// thousands of characters long, far beyond what the stack can hold.
static char *copyOfPath(void)
{
    char probe[1];
    int32_t length = sysGetEnv("PATH", probe, sizeof probe);
    if (length < 0 || length > 0xFFF0)
        return 0;
    char *copy = (char *)heapAllocate((uint16_t)(length + 1));
    if (copy != 0)
        sysGetEnv("PATH", copy, (uint32_t)length + 1);
    return copy;
}

bool findMenuFile(const char *name, char *candidate)
{
    size_t nameLength = textLength(name);
    if (nameLength <= longestCandidate) {
        copyBytes(candidate, name, nameLength + 1);
        if (dosPathExists(candidate))
            return true;
    }

    // Without a copy of PATH (not set, or no room for it) only the current directory
    // has been searched.
    char *path = copyOfPath();
    if (path == 0)
        return false;
    char separator = sysDirectorySeparator();
    bool found = false;
    // Each entry goes straight into the candidate buffer, which then gets the separator
    // and the name; a candidate that would not fit is passed over.
    while (!found && nextPathEntry(path, candidate, candidateSize)) {
        size_t entryLength = textLength(candidate);
        if (entryLength + 1 + nameLength > longestCandidate)
            continue;
        candidate[entryLength] = separator;
        copyBytes(candidate + entryLength + 1, name, nameLength + 1);
        found = dosPathExists(candidate);
    }
    heapRelease(path);
    return found;
}

// ---------------------------------------------------------------- reading the file

static char *takePoolBlock(void)
{
    char *block = (char *)allocateZeroed(textPoolSize);
    textPoolBlocks[textPoolBlockCount++] = block;
    return block;
}

static int16_t labelLengthOf(const char *text)
{
    int16_t length = 0;
    while (text[length] != 0 && text[length] != ' ')
        ++length;
    return length;
}

MenuItem *loadMenuFile(const char *name)
{
    char candidate[candidateSize];
    if (!findMenuFile(name, candidate))
        fatalErrorFormatted("can't find %s", name);

    // A name that exists but cannot be opened (a directory, say) reads as an empty file.
    TextFile file;
    bool opened = textOpen(&file, candidate);

    int16_t total = startingColumn;
    textPoolBlockCount = 0;
    char *pool = takePoolBlock();
    uint16_t fill = 0;
    MenuItem *first = 0;
    MenuItem *last = 0;

    for (int16_t reads = 0; opened && reads < maximumLineReads; ++reads) {
        // Every line is read where it will stay if it becomes an entry. When a whole
        // read no longer fits, the texts go on in a fresh block, so that nothing is cut
        // and nothing lands past a block's end.
        if (textPoolSize - fill < lineReadSize) {
            if (textPoolBlockCount == maximumPoolBlocks)
                break;
            pool = takePoolBlock();
            fill = 0;
        }
        char *line = pool + fill;
        if (textReadLine(&file, line, lineReadSize) == 0)
            break;
        int16_t length = trimBlanks(line);
        if (length == 0 || applyColorDirective(line) || applyTextDirective(line))
            continue;

        MenuItem *item = (MenuItem *)allocateZeroed(sizeof(MenuItem));
        item->text = line;
        item->labelLength = labelLengthOf(line);
        fill = (uint16_t)(fill + length + 1);
        if (first == 0) {
            first = item;
        } else {
            item->previous = last;
            last->next = item;
        }
        last = item;

        total = (int16_t)(total + item->labelLength + labelGap);
        if (total > lastLabelColumn)
            break;
    }

    if (first == 0)
        fatalError("no commands defined\n");
    last->next = first;
    first->previous = last;
    checkFreeSpace();
    textClose(&file);
    return first;
}
