// The layer's settings from the environment, apart from the terminal.
#ifndef PC_POSIX_SETTINGS_H
#define PC_POSIX_SETTINGS_H

#include "render.h"

// The colour mode for a TERM value (NO_COLOR aside): bold for the bright foregrounds
// where the terminal lacks SGR 90-97.
ColorMode posixColorModeForTerm(const char *term);

#endif
