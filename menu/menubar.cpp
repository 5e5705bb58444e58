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

// The letters of code page 437 above 7Fh that keyboards type: the accented Latin ones
// and the sharp s. The Greek ones stand for the mathematical signs there.
static bool isPcLetter(uint8_t c)
{
    return (c >= 0x80 && c <= 0x9A) || (c >= 0xA0 && c <= 0xA5) || c == 0xE1;
}

// The PC's case pairs above 7Fh, lower then upper: u, e, a, a ring, c cedilla, ae, o
// with their marks and n with its tilde. Every other letter has only one case there.
static const uint8_t casePairs[][2] = {
    {0x81, 0x9A}, {0x82, 0x90}, {0x84, 0x8E}, {0x86, 0x8F},
    {0x87, 0x80}, {0x91, 0x92}, {0x94, 0x99}, {0xA4, 0xA5},
};

static uint8_t upperCasePc(uint8_t c)
{
    for (const uint8_t *pair : casePairs)
        if (pair[0] == c)
            return pair[1];
    return upperCase(c);
}

// The next item after current whose text begins with the key's letter; current itself
// is tried last, so it stays when nothing else matches. A key whose character is a PC
// letter above 7Fh looks for that whole letter in either case; any other key for the
// low 7 bits of its character, as the menu always has.
static MenuItem *searchByLetter(MenuItem *current, KeyCode key)
{
    uint8_t ch = (uint8_t)key;
    bool pcLetter = isPcLetter(ch);
    if (!pcLetter)
        ch = (uint8_t)(ch & 0x7F);
    if (ch == 0)
        return current;
    ch = upperCasePc(ch);
    MenuItem *start = current->next;
    MenuItem *p = start;
    do {
        uint8_t first = (uint8_t)p->text[0];
        if ((pcLetter ? upperCasePc(first) : upperCase(first)) == ch)
            return p;
        p = p->next;
    } while (p != start);
    return current;
}

// The item whose label covers the cell; labels run on into the next row as writeText
// wraps them.
static MenuItem *itemAt(MenuItem *firstItem, int16_t row, int16_t column)
{
    int32_t cell = (int32_t)row * 80 + column;
    MenuItem *item = firstItem;
    do {
        int32_t start = (int32_t)item->row * 80 + item->column;
        if (cell >= start && cell < start + item->labelLength)
            return item;
        item = item->next;
    } while (item != firstItem);
    return 0;
}

static void showLabel(const MenuItem *item, TextAttribute attribute)
{
    setCursor(item->row, item->column);
    writeText(item->text, item->labelLength, (int16_t)attribute);
}

MenuItem *chooseMenuItem(MenuItem *firstItem, TextAttribute normal, TextAttribute highlight)
{
    MenuItem *current = firstItem;
    // Asked at every choice: a command that ran meanwhile may have reset the driver.
    bool mouse = openMouse();
    for (;;) {
        showLabel(current, highlight);
        setCursor(current->row, current->column);
        UserInput input = readInput(mouse, fromKeyboard);
        // Back to normal before acting, so that on Enter and Esc the cursor is left
        // just behind the label, where the command's first output will show.
        showLabel(current, normal);

        if (input.kind == inputClick) {
            // The first click on a label highlights it, a click on the highlighted one
            // runs it: one stray click never starts a command.
            MenuItem *hit = itemAt(firstItem, input.row, input.column);
            if (hit == current)
                return current;
            if (hit != 0)
                current = hit;
            continue;
        }
        if (input.kind == inputWheel) {
            for (int16_t n = input.turns; n > 0; --n)
                current = current->next;
            for (int16_t n = input.turns; n < 0; ++n)
                current = current->previous;
            continue;
        }
        KeyCode key = input.key;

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
