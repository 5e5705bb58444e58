// The settings in the environment that the host layers read alike.
#ifndef PC_HOST_SETTINGS_H
#define PC_HOST_SETTINGS_H

// A decimal number; unset (0), empty or not a number gives fallback; held below
// 1,000,000,000 as it grows, so that no value wraps (long is 32 bits on Windows).
int numberSetting(const char *text, int fallback);

// MENU_PACE: scattered cells a second (pacer.h). Unset, empty or not a number gives
// defaultPace; "0", "off" (in any case) or "no" gives 0, no pacing; at most 1,000,000.
int paceSetting(const char *text);

#endif
