// The layer's settings from the environment, apart from the terminal (tty-profile.h).
#ifndef PC_POSIX_SETTINGS_H
#define PC_POSIX_SETTINGS_H

#include <stdint.h>

// A value of the environment that is set and not empty.
bool settingIsSet(const char *value);
// Two values the same but for the case of their ASCII letters (truecolor, TrueColor).
bool settingSameIgnoringCase(const char *a, const char *b);

// The locale's character set is UTF-8: the first of LC_ALL, LC_CTYPE and LANG that is
// set and not empty names a UTF-8 character set (xx_YY.UTF-8, C.utf8), whether or not that
// locale is installed here (over ssh it is the client's). The same rule in every build.
bool posixLocaleIsUtf8(const char *lcAll, const char *lcCtype, const char *lang);

#endif
