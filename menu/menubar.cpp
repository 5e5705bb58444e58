#include "menubar.h"

#include "support.h"

void drawMenuBar(MenuItem *firstItem, int16_t row, int16_t column, TextAttribute normal)
{
    checkFreeSpace();
    MenuItem *item = firstItem;
    int16_t c = column;
    do {
        setCursor(row, c);
        writeText(item->text, item->labelLength, (int16_t)normal);
        // A label that runs past column 79 wraps in writeText; its position stays that
        // of its first character, so the highlight later covers the same cells.
        item->row = row;
        item->column = c;
        c = (int16_t)(c + item->labelLength + 2);
        item = item->next;
    } while (item != firstItem);
}

enum KeyAction { leaveMenu, chooseItem, goLast, goFirst, goPrevious, goNext };

struct KeyBinding {
    KeyCode key;
    KeyAction action;
};

// Whole 16-bit codes: keypad digits with Num Lock share the arrows' scan codes but
// carry an ASCII byte, and must reach the letter search instead of moving.
static const KeyBinding keyBindings[] = {
    {0x011B, leaveMenu},    // Esc
    {0x1C0D, chooseItem},   // Enter
    {0x4F00, goLast},       // End
    {0x4700, goFirst},      // Home
    {0x0F00, goPrevious},   // Shift-Tab
    {0x4B00, goPrevious},   // Left arrow
    {0x3920, goNext},       // Space
    {0x0F09, goNext},       // Tab
    {0x4D00, goNext},       // Right arrow
};

static uint8_t upperCase(uint8_t c)
{
    return (c >= 'a' && c <= 'z') ? (uint8_t)(c - 'a' + 'A') : c;
}

// The next item after current whose text begins with the key's letter; current itself
// is tried last, so it stays when nothing else matches.
static MenuItem *searchByLetter(MenuItem *current, KeyCode key)
{
    uint8_t ch = (uint8_t)(key & 0x7F);
    if (ch == 0)
        return current;
    ch = upperCase(ch);
    MenuItem *start = current->next;
    MenuItem *p = start;
    do {
        if (upperCase((uint8_t)p->text[0]) == ch)
            return p;
        p = p->next;
    } while (p != start);
    return current;
}

static void showLabel(const MenuItem *item, TextAttribute attribute)
{
    setCursor(item->row, item->column);
    writeText(item->text, item->labelLength, (int16_t)attribute);
}

MenuItem *chooseMenuItem(MenuItem *firstItem, TextAttribute normal, TextAttribute highlight)
{
    MenuItem *current = firstItem;
    for (;;) {
        showLabel(current, highlight);
        setCursor(current->row, current->column);
        KeyCode key = readKey();
        // Back to normal before acting, so that on Enter and Esc the cursor is left
        // just behind the label, where the command's first output will show.
        showLabel(current, normal);

        const KeyBinding *binding = 0;
        for (const KeyBinding &b : keyBindings)
            if (b.key == key) {
                binding = &b;
                break;
            }
        if (binding == 0) {
            current = searchByLetter(current, key);
            continue;
        }
        switch (binding->action) {
        case leaveMenu:
            return 0;
        case chooseItem:
            return current;
        case goLast:
            current = firstItem->previous;
            break;
        case goFirst:
            current = firstItem;
            break;
        case goPrevious:
            current = current->previous;
            break;
        case goNext:
            current = current->next;
            break;
        }
    }
}
