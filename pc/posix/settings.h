// The layer's settings from the environment, apart from the terminal.
#ifndef PC_POSIX_SETTINGS_H
#define PC_POSIX_SETTINGS_H

#include "render.h"

// The colour mode for a TERM value (NO_COLOR aside): bold for the bright foregrounds
// where the terminal lacks SGR 90-97.
ColorMode posixColorModeForTerm(const char *term);

// A decimal number; unset, empty or not a number gives fallback.
int posixNumberSetting(const char *text, int fallback);

// MENU_PACE: scattered cells a second; unset, empty or not a number gives fallback,
// "0" or "off" gives 0 (no pacing).
int posixPaceSetting(const char *text, int fallback);

#endif
