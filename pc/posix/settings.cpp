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
