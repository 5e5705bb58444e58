// The menu definition file: finding it (under its name, then along PATH), reading it
// into the ring of menu items, and its colour and prompt directives. The colours live
// here, and with them the two attributes that the screen is drawn in.
#ifndef MENU_MENUFILE_H
#define MENU_MENUFILE_H

#include <stdint.h>

#include "../lib/bytes.h"
#include "../lib/draw.h"
#include "../pc/pc.h"

struct MenuItem {
    char *text;             // the whole trimmed line, which is also the command
    int16_t labelLength;    // characters before the first space, or the whole length
    int16_t row;
    int16_t column;
    MenuItem *previous;
    MenuItem *next;
};

enum {
    textPoolSize = 512,
    candidateSize = 80,
    lineReadSize = textLineLength + 1,   // a read's characters and the terminator
    promptSize = 80,
    maximumLineReads = textReadCount,
    maximumWords = 8,
    // 15 reads of at most 80 bytes each never need more than three blocks, since a
    // block is given up only when fewer than 80 of its 512 bytes are left.
    maximumPoolBlocks = 3
};

extern uint16_t foregroundColor;
extern uint16_t backgroundColor;
// The menu's own colours, and the reverse for the chosen label.
extern TextAttribute normalAttribute;
extern TextAttribute highlightAttribute;
extern char promptText[promptSize];

// Sets both attributes from foregroundColor and backgroundColor.
void computeAttributes(void);
MenuItem *loadMenuFile(const char *name);

// ---------------------------------------------------------------- for the tests
// The steps of the load, and where it keeps the texts, so that a test can take them
// one by one.

enum { defaultForeground = 7, defaultBackground = 0 };

struct ColorName {
    const char *name;
    int16_t value;
};

extern const ColorName colorTable[];
extern const int16_t colorTableRows;

// The blocks of textPoolSize bytes that hold the entries' texts, in the order taken.
extern char *textPoolBlocks[maximumPoolBlocks];
extern int16_t textPoolBlockCount;

bool findMenuFile(const char *name, char *candidate);
bool nextPathEntry(char *list, char *entry, uint16_t entrySize);
int16_t trimBlanks(char *line);
int16_t splitTokens(char *buffer, char **words, int16_t limit);
bool keywordMatches(const char *word, const char *keyword);
bool applyColorDirective(const char *line);
bool applyTextDirective(const char *line);

// The colours, the prompt and the pool as the program finds them when loaded.
inline void resetMenuFileForTests(void)
{
    foregroundColor = defaultForeground;
    backgroundColor = defaultBackground;
    fillBytes(promptText, 0, sizeof promptText);
    fillBytes(textPoolBlocks, 0, sizeof textPoolBlocks);
    textPoolBlockCount = 0;
    computeAttributes();
}

#endif
