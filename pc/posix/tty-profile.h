// The terminal profile: what this terminal can do and how it is told, built once at start
// and asked by the renderer, the key decoder and the terminal alike.
//
// It comes from the terminal's terminfo description where the host has one (tty-terminfo.h),
// corrected where a family of terminals is known to understate itself; where the host has
// none, from the built-in table of terminal families, which speaks ECMA-48 (and xterm's
// private modes) as this layer always has, so that a terminal without an entry on the host
// (kitty, foot, wezterm over ssh) still gets its screen. The table and the corrections are
// in tty-profile.cpp and told in doc/terminals.md; no TERM name is compared anywhere else.
//
// Only what is used is kept: a few flags, the capability strings that are not sent in the
// compact ECMA-48 forms, and the key strings the decoder does not already know.
#ifndef PC_POSIX_TTY_PROFILE_H
#define PC_POSIX_TTY_PROFILE_H

#include <stddef.h>
#include <stdint.h>

struct TerminfoEntry;

// The PC's own colours go out where the terminal can take them: a theme recolours the
// sixteen ANSI colours, never the 256-colour cube or a 24-bit value. The pens are the
// same in the first four modes (ANSI colour numbers); only the SGR form differs.
enum ColorMode {
    colorSixteen,      // 30-37, 90-97 and 40-47 (100-107 for a bright border)
    colorBoldBright,   // 30-37 with bold for the bright foregrounds (eight colours)
    colorNone,         // no colours (NO_COLOR, or none in the entry): bold and reverse video
    colorCube,         // the 256-colour palette: the cube colours nearest the PC's palette
    colorDirect        // 24-bit: the PC's palette itself
};

// The capability strings the layer sends. In the compact forms (the flags below) the
// renderer puts ECMA-48's sequences together itself, which the entry was found to speak;
// otherwise it expands these (tty-tparm.h).
enum ProfileCap {
    capCup, capCuf, capCuf1, capCub, capCub1, capCuu, capCuu1, capCud, capCud1, capCr,
    capEch, capClear, capSgr0, capBold, capRev, capSmso, capRmso, capSetaf, capSetab,
    capSmacs, capRmacs, capEnacs, capAcsc, capIch, capIch1, capSmir, capRmir,
    capCivis, capCnorm, capSs, capSe, capSmkx, capRmkx, capU7, capHpa, capXM,
    capCount
};

// A key string of the entry that the decoder's own forms do not give the same key for.
struct ProfileKey {
    uint16_t code;       // the PC's key code
    uint16_t at;         // where its bytes start in the pool; 0-terminated
};

enum { profilePoolSize = 640, profileKeysMax = 24 };

struct TerminalProfile {
    const char *term;          // TERM as found (0 unset), for messages
    const char *refusal;       // not 0: the screen cannot be shown on it, and why
    bool fromEntry;            // built from the host's terminfo entry
    ColorMode colors;
    // The compact ECMA-48 forms may be used: cursor movement with defaulted parameters
    // (CSI H, CSI n C ...); SGR parameters combined in one sequence; G0 switched to the
    // line-drawing set by ESC ( 0 and back by ESC ( B.
    bool compactCursor;
    bool compactSgr;
    bool compactLineSet;
    // Which SGR parameters beyond the attributes and colours the entry has for a change
    // (22 normal intensity, 27 reverse off, 39 and 49 the default colours); the built-in
    // table has them all.
    bool sgrBoldOff, sgrReverseOff, sgrDefaultColors;
    bool lineDrawing;          // no UTF-8: frames and blocks through its line-drawing set
    bool eraseUncoloured;      // an erase leaves the default background (no bce)
    bool wrapsAtOnce;          // ... at once, with no deferred wrap (am without xenl)
    bool cursorShape;          // takes Ss/Se (DECSCUSR): an underline cursor while shown
    bool mouse;                // reports the mouse in xterm's SGR form when asked
    bool gnuScreen;            // runs under GNU screen: keeps a lone Esc while the mouse is on
    bool linuxConsole;         // the Linux console: may be asked whether it takes UTF-8
    uint16_t capAt[capCount];  // 1 + where the capability starts in the pool; 0 none
    uint8_t keyCount;
    ProfileKey key[profileKeysMax];
    uint16_t poolUsed;
    char pool[profilePoolSize];
};

// The capability (0-terminated, as the entry has it), or 0 where the terminal has none.
inline const char *profileCap(const TerminalProfile *profile, ProfileCap cap)
{
    return profile->capAt[cap] != 0 ? profile->pool + profile->capAt[cap] - 1 : 0;
}

// What the environment says of the terminal (each value as getenv gives it, 0 unset).
struct TerminalEnvironment {
    const char *term;          // TERM
    const char *colorTerm;     // COLORTERM
    const char *noColor;       // NO_COLOR
    const char *menuColors;    // MENU_COLORS
    const char *sty;           // STY: inside GNU screen
    const char *tmux;          // TMUX: inside tmux
    const char *xtermVersion;  // XTERM_VERSION, VTE_VERSION or KONSOLE_VERSION, the first set
};

// The profile from the entry (0: the host has none for TERM) and the environment. The
// entry is only read here: its bytes may go once this returns.
void profileBuild(TerminalProfile *profile, const TerminalEnvironment &env,
                  const TerminfoEntry *entry);

// The profile of the environment's terminal: its entry looked for where the terminfo
// library looks (TERMINFO, ~/.terminfo, TERMINFO_DIRS, the system's folders), read once.
void profileLoad(TerminalProfile *profile, const TerminalEnvironment &env, const char *home,
                 const char *terminfo, const char *terminfoDirs);

// The locale's character set is not UTF-8: the glyphs go out through the terminal's
// line-drawing set where it has one; in UTF-8 it is not used.
void profileSetUtf8(TerminalProfile *profile, bool utf8);

// The key the bytes are, by the entry's own key strings: 1 a key (*code, *consumed),
// 0 they may still become one (a prefix of one), -1 none of them.
int profileKey(const TerminalProfile *profile, const uint8_t *bytes, size_t length,
               uint16_t *code, size_t *consumed);

#endif
