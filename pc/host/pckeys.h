// The PC's codes of the keys that have no character of their own, which both host key
// decoders give (the POSIX terminal's escape sequences, the Windows console's virtual
// keys): plain, with Shift, with Ctrl and with Alt, as the PC's keyboard handler decides
// between them (Alt before Ctrl before Shift).
#ifndef PC_HOST_PCKEYS_H
#define PC_HOST_PCKEYS_H

#include <stdint.h>

enum PcNamedKey {
    pcKeyUp, pcKeyDown, pcKeyRight, pcKeyLeft, pcKeyHome, pcKeyEnd, pcKeyPageUp,
    pcKeyPageDown, pcKeyInsert, pcKeyDelete,
    pcKeyF1, pcKeyF2, pcKeyF3, pcKeyF4, pcKeyF5, pcKeyF6, pcKeyF7, pcKeyF8, pcKeyF9,
    pcKeyF10, pcKeyF11, pcKeyF12,
    pcKeyTab,   // with Shift the PC's back-tab, 0F00h
    pcNamedKeyCount
};

// The PC's codes of the keys with a character, and of those combinations of them that
// the keyboard handler gives codes of their own, by name where the decoders give or
// compare them (scan code high, character low).
enum PcKeyCode : uint16_t {
    pcCodeEscape = 0x011B,
    pcCodeAltEscape = 0x0100,
    pcCodeEnter = 0x1C0D,
    pcCodeCtrlEnter = 0x1C0A,
    pcCodeAltEnter = 0x1C00,
    pcCodeTab = 0x0F09,
    pcCodeBackTab = 0x0F00,      // Shift-Tab
    pcCodeAltTab = 0xA500,
    pcCodeBackspace = 0x0E08,
    pcCodeCtrlBackspace = 0x0E7F,
    pcCodeAltBackspace = 0x0E00,
    pcCodeSpace = 0x3920,
    pcCodeCtrlAt = 0x0300,       // Ctrl-@, Ctrl-2, Ctrl-Space
    pcCodeCtrlC = 0x2E03,        // the break key of DOS's character read
    pcCodeCtrlJ = 0x240A,
    pcCodeCtrlBackslash = 0x2B1C,
    pcCodeCtrlRightBracket = 0x1B1D,
    pcCodeCtrlCaret = 0x071E,    // Ctrl-^, Ctrl-6
    pcCodeCtrlUnderscore = 0x0C1F,
    pcCodeAlt0 = 0x8100,         // Alt-1 to Alt-9 are 7800h to 8000h
    pcCodeAltMinus = 0x8200,
    pcCodeAltEquals = 0x8300,
};

// The key's code with the modifiers held.
uint16_t pcNamedKeyCode(PcNamedKey key, bool shift, bool ctrl, bool alt);

#endif
