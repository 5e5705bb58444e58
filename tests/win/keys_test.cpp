// The console's key events to the PC's key codes, on the host: the translation is pure.
#include <gtest/gtest.h>

#include "pc/win32/keys.h"

namespace {

struct Case {
    const char *what;
    // Filled in the order virtual key, scan code, character, modifier flags; a 0 character or scan
    // code stands for an event that came without one.
    ConsoleKey key;
    // Scan code in the high byte, character in the low one: 'a' is 0x1E and 0x61, so 0x1E61. 0
    // means that the event gives no key, as for Shift alone.
    uint16_t code;
};

const uint32_t shift = consoleShift, leftCtrl = consoleLeftCtrl, leftAlt = consoleLeftAlt,
               rightAlt = consoleRightAlt, enhanced = consoleEnhanced;

// The high byte is not always the event's own scan code: Ctrl-Left turns 0x4B into 0x73, F12 turns
// 0x58 into 0x86, and ü gives 0x0081 with none. Left Alt drops the character (Alt-X is 0x2D00),
// but right Alt with left Ctrl, which is how AltGr arrives, keeps it: '@' gives 0x1040.
const Case cases[] = {
    {"Esc without a character", {0x1B, 0x01, 0, 0}, 0x011B},
    {"Esc with its character", {0x1B, 0x01, 0x1B, 0}, 0x011B},
    {"Enter", {0x0D, 0x1C, 0x0D, 0}, 0x1C0D},
    {"Tab", {0x09, 0x0F, 0x09, 0}, 0x0F09},
    {"Shift-Tab, whose character says nothing of Shift", {0x09, 0x0F, 0x09, shift}, 0x0F00},
    {"Space", {0x20, 0x39, ' ', 0}, 0x3920},
    {"Backspace", {0x08, 0x0E, 0x08, 0}, 0x0E08},
    {"Left", {0x25, 0x4B, 0, enhanced}, 0x4B00},
    {"Right", {0x27, 0x4D, 0, enhanced}, 0x4D00},
    {"Home", {0x24, 0x47, 0, enhanced}, 0x4700},
    {"End", {0x23, 0x4F, 0, enhanced}, 0x4F00},
    {"Ctrl-Left", {0x25, 0x4B, 0, enhanced | leftCtrl}, 0x7300},
    {"Alt-Home", {0x24, 0x47, 0, enhanced | leftAlt}, 0x9700},
    {"F1", {0x70, 0x3B, 0, 0}, 0x3B00},
    {"Shift-F10", {0x79, 0x44, 0, shift}, 0x5D00},
    {"F12", {0x7B, 0x58, 0, 0}, 0x8600},
    {"a", {'A', 0x1E, 'a', 0}, 0x1E61},
    {"A", {'A', 0x1E, 'A', shift}, 0x1E41},
    {"a from a sender without scan codes", {'A', 0, 'a', 0}, 0x1E61},
    {"Ctrl-C", {'C', 0x2E, 0x03, leftCtrl}, 0x2E03},
    {"Ctrl-C with no character", {'C', 0x2E, 0, leftCtrl}, 0x2E03},
    {"Alt-X", {'X', 0x2D, 'x', leftAlt}, 0x2D00},
    {"Alt-X with no character", {'X', 0x2D, 0, leftAlt}, 0x2D00},
    {"Alt-1", {'1', 0x02, '1', leftAlt}, 0x7800},
    {"AltGr gives its character", {'Q', 0x10, '@', rightAlt | leftCtrl}, 0x1040},
    {"5", {'5', 0x06, '5', 0}, 0x0635},
    {"%", {'5', 0x06, '%', shift}, 0x0625},
    {"a character beyond ASCII that code page 437 has", {0xDE, 0x1A, 0xFC, 0}, 0x0081},
    {"a character that code page 437 lacks", {0x41, 0, 0x20AC, 0}, 0},
    {"Shift alone", {0x10, 0x2A, 0, shift}, 0},
    {"Ctrl alone", {0x11, 0x1D, 0, leftCtrl}, 0},
    {"Alt alone", {0x12, 0x38, 0, leftAlt}, 0},
    {"Caps Lock", {0x14, 0x3A, 0, 0}, 0},
};

TEST(WinKeys, ConsoleEventsGiveThePcKeyCodes)
{
    // EXPECT_EQ lets the remaining rows run after a mismatch, and the row's text tells which one
    // failed.
    for (const Case &c : cases)
        EXPECT_EQ(winKeyCode(c.key), c.code) << c.what;
}

} // namespace
