#include "keys.h"

#include "../host/charset.h"
#include "../host/pckeys.h"
#include "../host/uslayout.h"

namespace {

// Virtual key numbers of the console's key events.
enum : uint16_t {
    vkBack = 0x08, vkTab = 0x09, vkReturn = 0x0D, vkShift = 0x10, vkControl = 0x11,
    vkMenu = 0x12, vkPause = 0x13, vkCapital = 0x14, vkEscape = 0x1B, vkSpace = 0x20,
    vkPrior = 0x21, vkNext = 0x22, vkEnd = 0x23, vkHome = 0x24, vkLeft = 0x25, vkUp = 0x26,
    vkRight = 0x27, vkDown = 0x28, vkInsert = 0x2D, vkDelete = 0x2E, vkLeftWin = 0x5B,
    vkRightWin = 0x5C, vkApps = 0x5D, vkF1 = 0x70, vkF12 = 0x7B, vkNumLock = 0x90,
    vkScroll = 0x91, vkLeftShift = 0xA0, vkRightMenu = 0xA5
};

// The keys without a character: the PC's codes of pc/host/pckeys.h by virtual key, and
// the keys of the main block whose codes the console's character does not tell (plain,
// with Shift, Ctrl and Alt, as the PC's handler gives them: Alt before Ctrl before Shift).
struct NamedKey {
    uint16_t virtualKey;
    PcNamedKey key;
};

const NamedKey namedKeys[] = {
    {vkUp, pcKeyUp},         {vkDown, pcKeyDown},     {vkRight, pcKeyRight},
    {vkLeft, pcKeyLeft},     {vkHome, pcKeyHome},     {vkEnd, pcKeyEnd},
    {vkPrior, pcKeyPageUp},  {vkNext, pcKeyPageDown}, {vkInsert, pcKeyInsert},
    {vkDelete, pcKeyDelete}, {vkTab, pcKeyTab},
};

struct BlockKey {
    uint16_t virtualKey;
    uint16_t codes[4];
};

const BlockKey blockKeys[] = {
    {vkEscape, {pcCodeEscape, pcCodeEscape, pcCodeEscape, pcCodeAltEscape}},
    {vkReturn, {pcCodeEnter, pcCodeEnter, pcCodeCtrlEnter, pcCodeAltEnter}},
    {vkBack, {pcCodeBackspace, pcCodeBackspace, pcCodeCtrlBackspace, pcCodeAltBackspace}},
    {vkSpace, {pcCodeSpace, pcCodeSpace, pcCodeSpace, pcCodeSpace}},
};

bool isModifierOnly(uint16_t vk)
{
    return vk == vkShift || vk == vkControl || vk == vkMenu || vk == vkCapital ||
           vk == vkNumLock || vk == vkScroll || vk == vkLeftWin || vk == vkRightWin ||
           vk == vkApps || vk == vkPause || (vk >= vkLeftShift && vk <= vkRightMenu) || vk == 0;
}

// The scan code of the main block's key: the event's own where it gave one, else the US
// layout's for the character.
uint8_t scanOf(const ConsoleKey &key, uint8_t ascii)
{
    if (key.scanCode != 0 && key.scanCode < 0x80)
        return (uint8_t)key.scanCode;
    return usLayoutScanCode(ascii);
}

// Alt with a key of the main block: the scan code alone (the digits and - = have codes
// of their own).
uint16_t altKey(uint8_t scan)
{
    if (scan >= 0x02 && scan <= 0x0D)
        return (uint16_t)((scan - 0x02 + 0x78) << 8);
    return (uint16_t)(scan << 8);
}

} // namespace

uint16_t winKeyCode(const ConsoleKey &key)
{
    uint16_t vk = key.virtualKey;
    if (isModifierOnly(vk))
        return 0;
    bool alt = (key.controlState & (consoleLeftAlt | consoleRightAlt)) != 0;
    bool ctrl = (key.controlState & (consoleLeftCtrl | consoleRightCtrl)) != 0;
    bool shift = (key.controlState & consoleShift) != 0;
    // AltGr comes as right Alt with left Ctrl and gives the character it shows.
    bool altGr = (key.controlState & consoleRightAlt) && (key.controlState & consoleLeftCtrl) &&
                 key.character >= 0x20;
    if (altGr)
        alt = ctrl = false;

    if (vk >= vkF1 && vk <= vkF12)
        return pcNamedKeyCode((PcNamedKey)(pcKeyF1 + (vk - vkF1)), shift, ctrl, alt);
    for (const NamedKey &named : namedKeys)
        if (named.virtualKey == vk)
            return pcNamedKeyCode(named.key, shift, ctrl, alt);
    for (const BlockKey &block : blockKeys)
        if (block.virtualKey == vk)
            return block.codes[alt ? 3 : ctrl ? 2 : shift ? 1 : 0];

    uint16_t c = key.character;
    // Letters by their key, whatever character the console made of them.
    if (vk >= 'A' && vk <= 'Z') {
        uint8_t scan = scanOf(key, (uint8_t)(vk - 'A' + 'a'));
        if (alt)
            return altKey(scan);
        if (ctrl)
            return (uint16_t)(scan << 8 | (vk - 'A' + 1));
    }
    if (alt) {
        if (c >= 0x20 && c < 0x7F)
            return altKey(scanOf(key, (uint8_t)c));
        return key.scanCode != 0 && key.scanCode < 0x80 ? altKey((uint8_t)key.scanCode) : 0;
    }
    if (ctrl && c == 0 && vk >= '0' && vk <= '9')
        return vk == '2' ? pcCodeCtrlAt : vk == '6' ? pcCodeCtrlCaret : 0;
    if (c == 0)
        return 0;
    if (c < 0x20) {
        // Ctrl with a key of the main block: the control character and that key's code.
        uint8_t scan = c >= 1 && c <= 26 ? usLayoutScanCode((uint8_t)('a' + c - 1)) : scanOf(key, 0);
        if (key.scanCode != 0 && key.scanCode < 0x80)
            scan = (uint8_t)key.scanCode;
        return (uint16_t)(scan << 8 | c);
    }
    if (c < 0x7F)
        return (uint16_t)(scanOf(key, (uint8_t)c) << 8 | c);
    // Beyond ASCII: the code page 437 character, no scan code (as typed with Alt and the
    // keypad on the PC); a character that code page lacks makes no key.
    int cp = cp437FromCodePoint(c);
    return cp > 0 ? (uint16_t)cp : 0;
}
