#include "settings.h"

#include <string.h>

static bool startsWith(const char *text, const char *prefix)
{
    return strncmp(text, prefix, strlen(prefix)) == 0;
}

ColorMode posixColorModeForTerm(const char *term)
{
    // Terminals whose bright colours come by bold rather than by SGR 90-97.
    if (term != 0 && (strcmp(term, "linux") == 0 || startsWith(term, "linux-") ||
                      startsWith(term, "cons") || startsWith(term, "pcansi") ||
                      strcmp(term, "ansi") == 0 || startsWith(term, "sun")))
        return colorBoldBright;
    return colorSixteen;
}

int posixNumberSetting(const char *text, int fallback)
{
    if (text == 0 || text[0] == 0)
        return fallback;
    long value = 0;
    for (const char *p = text; *p != 0; ++p) {
        if (*p < '0' || *p > '9')
            return fallback;
        if (value < 100000000)
            value = value * 10 + (*p - '0');
    }
    return (int)value;
}

int posixPaceSetting(const char *text, int fallback)
{
    if (text != 0 && (strcmp(text, "off") == 0 || strcmp(text, "OFF") == 0 ||
                      strcmp(text, "no") == 0))
        return 0;
    int value = posixNumberSetting(text, fallback);
    return value > 1000000 ? 1000000 : value;
}
