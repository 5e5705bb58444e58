// The host layers' settings (settings.h).
#include "settings.h"

#include "pacer.h"

namespace {

bool isOff(const char *text)
{
    // Setting bit 20h folds capitals to small letters; the first mismatch ends the test, so a
    // shorter text is not read past its 0 byte.
    if ((text[0] | 0x20) == 'o' && (text[1] | 0x20) == 'f' && (text[2] | 0x20) == 'f' &&
        text[3] == 0)
        return true;
    return text[0] == 'n' && text[1] == 'o' && text[2] == 0;
}

} // namespace

int numberSetting(const char *text, int fallback)
{
    if (text == 0 || text[0] == 0)
        return fallback;
    long value = 0;
    for (const char *p = text; *p != 0; ++p) {
        if (*p < '0' || *p > '9')
            return fallback;
        // 99,999,999 can still grow, to 999,999,999 at most. Further digits are dropped but still
        // checked, so a later letter gives fallback.
        if (value < 100000000)
            value = value * 10 + (*p - '0');
    }
    return (int)value;
}

int paceSetting(const char *text)
{
    if (text != 0 && isOff(text))
        return 0;
    int value = numberSetting(text, defaultPace);
    return value > 1000000 ? 1000000 : value;
}
