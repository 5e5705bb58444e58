// The layer's settings from the environment, apart from the terminal.
#ifndef PC_POSIX_SETTINGS_H
#define PC_POSIX_SETTINGS_H

#include "render.h"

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

// The colour mode for a TERM value alone (NO_COLOR and the PC's own colours aside): bold
// for the bright foregrounds where the terminal lacks SGR 90-97.
ColorMode posixColorModeForTerm(const char *term);

// The colour mode: NO_COLOR (set and not empty) none; MENU_COLORS=16 the terminal's own
// sixteen (256 and 24bit ask for those forms); else the PC's palette in 24-bit where
// COLORTERM says truecolor or 24bit (not under GNU screen, which drops it), in the
// 256-colour cube where TERM names 256 colours or the terminal is known to have them,
// else the sixteen.
ColorMode posixColorMode(const TerminalEnvironment &env);

// GNU screen: STY set, or TERM screen* outside tmux (which says screen too).
bool posixUnderGnuScreen(const TerminalEnvironment &env);
// TERM names the Linux console.
bool posixTermIsLinuxConsole(const char *term);

// The locale's character set is UTF-8: the first of LC_ALL, LC_CTYPE and LANG that is
// set and not empty names a UTF-8 character set (xx_YY.UTF-8, C.utf8), whether or not that
// locale is installed here (over ssh it is the client's). The same rule in every build.
bool posixLocaleIsUtf8(const char *lcAll, const char *lcCtype, const char *lang);

// What the terminal can be relied on for (render.h), from TERM and where it runs; utf8:
// the glyphs go out in UTF-8 (the line-drawing set is for the others).
TerminalTraits posixTerminalTraits(const TerminalEnvironment &env, bool utf8);

#endif
