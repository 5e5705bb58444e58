#include "settings.h"

#include <string.h>

bool settingIsSet(const char *value)
{
    return value != 0 && value[0] != 0;
}

bool settingSameIgnoringCase(const char *a, const char *b)
{
    for (;; ++a, ++b) {
        char x = *a >= 'A' && *a <= 'Z' ? (char)(*a + 32) : *a;
        char y = *b >= 'A' && *b <= 'Z' ? (char)(*b + 32) : *b;
        if (x != y)
            return false;
        if (x == 0)
            return true;
    }
}

bool posixLocaleIsUtf8(const char *lcAll, const char *lcCtype, const char *lang)
{
    const char *values[] = {lcAll, lcCtype, lang};
    for (const char *value : values) {
        if (!settingIsSet(value))
            continue;
        // language_territory.codeset@modifier: the codeset, its case and its hyphen free.
        const char *dot = strchr(value, '.');
        if (dot == 0)
            return false;
        char codeset[8];
        int n = 0;
        for (const char *p = dot + 1; *p != 0 && *p != '@'; ++p) {
            if (*p == '-' || *p == '_')
                continue;
            if (n == (int)sizeof codeset - 1)
                return false;
            codeset[n++] = *p;
        }
        codeset[n] = 0;
        return settingSameIgnoringCase(codeset, "utf8");
    }
    return false;
}
