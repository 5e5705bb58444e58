#include "settings.h"

#include <string.h>

static bool isSet(const char *value)
{
    return value != 0 && value[0] != 0;
}

static bool sameIgnoringCase(const char *a, const char *b)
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
        if (!isSet(value))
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
        return sameIgnoringCase(codeset, "utf8");
    }
    return false;
}

int posixCursorReport(const uint8_t *bytes, int length, int *column)
{
    if (bytes[0] != 0x1B)
        return -1;
    if (length < 2)
        return 0;
    if (bytes[1] != '[')
        return -1;
    // Two numbers of one to five digits, a semicolon between them.
    int number = 0, digits = 0, part = 0;
    for (int i = 2; i < length; ++i) {
        uint8_t b = bytes[i];
        if (b >= '0' && b <= '9') {
            if (++digits > 5)
                return -1;
            number = number * 10 + (b - '0');
        } else if (b == ';' && part == 0 && digits > 0) {
            part = 1;
            number = digits = 0;
        } else if (b == 'R' && part == 1 && digits > 0 && i == length - 1) {
            *column = number;
            return 1;
        } else {
            return -1;
        }
    }
    return 0;
}
