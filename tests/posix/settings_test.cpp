#include <gtest/gtest.h>

#include "pc/posix/settings.h"
#include "pc/posix/tty-console.h"

// The character set by the variables alone, the same in every build: the first set and
// not empty of LC_ALL, LC_CTYPE and LANG decides, installed or not.
TEST(Settings, TheLocaleVariablesNameTheCharacterSet)
{
    // A set variable hides those after it even when it says less: "C" in LC_ALL beats en_US.UTF-8
    // in LC_CTYPE. The last row keeps a mere prefix match from passing.
    struct { const char *all, *ctype, *lang; bool utf8; } cases[] = {
        {nullptr, nullptr, "en_US.UTF-8", true},
        {nullptr, nullptr, "C.utf8", true},
        {nullptr, "xx_YY.Utf-8", "C", true},          // not installed anywhere
        {"C", "en_US.UTF-8", "en_US.UTF-8", false},
        {"", "", "de_DE.UTF-8@euro", true},           // empty ones are passed over
        {nullptr, nullptr, "de_DE.ISO-8859-1", false},
        {nullptr, nullptr, "en_US", false},
        {nullptr, nullptr, "POSIX", false},
        {nullptr, nullptr, nullptr, false},           // nothing set: the C locale
        {nullptr, nullptr, "en_US.UTF-88", false},
    };
    for (auto &c : cases)
        EXPECT_EQ(posixLocaleIsUtf8(c.all, c.ctype, c.lang), c.utf8)
            << (c.all ? c.all : "-") << " " << (c.ctype ? c.ctype : "-") << " " << (c.lang ? c.lang : "-");
}

TEST(Settings, TheCursorPositionReport)
{
    struct { const char *bytes; int verdict, column; } cases[] = {
        {"\x1b[7;2R", 1, 2},
        {"\x1b[12;80R", 1, 80},
        {"\x1b", 0, -1},
        {"\x1b[", 0, -1},
        {"\x1b[7;", 0, -1},
        {"\x1b[7;3", 0, -1},
        {"\x1b[C", -1, -1},        // an arrow key
        {"\x1b[1;2C", -1, -1},     // a modified one
        {"\x1b[;2R", -1, -1},
        {"\x1b[7;R", -1, -1},
        {"\x1b[7R", -1, -1},
        {"\x1b[1;2;3R", -1, -1},
        {"\x1b[123456;2R", -1, -1},
        {"\x1bOR", -1, -1},        // F3
        {"a", -1, -1},
        {"\x1b\x1b", -1, -1},
    };
    for (auto &c : cases) {
        int column = -1;
        EXPECT_EQ(posixCursorReport((const uint8_t *)c.bytes, (int)strlen(c.bytes), &column),
                  c.verdict) << c.bytes + 1;
        EXPECT_EQ(column, c.column) << c.bytes + 1;
    }
}
