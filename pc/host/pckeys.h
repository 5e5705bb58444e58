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

// The key's code with the modifiers held.
uint16_t pcNamedKeyCode(PcNamedKey key, bool shift, bool ctrl, bool alt);

#endif
