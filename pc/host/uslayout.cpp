/*
 * Finds a character's key by a linear search of a table of short strings, each holding the scan
 * code and then the two characters of that key.
 */
#include "uslayout.h"

// Scan code, then the character without and with Shift.
static const char *const printableKeys[] = {
    "\x02" "1!", "\x03" "2@", "\x04" "3#", "\x05" "4$", "\x06" "5%", "\x07" "6^",
    "\x08" "7&", "\x09" "8*", "\x0A" "9(", "\x0B" "0)", "\x0C" "-_", "\x0D" "=+",
    "\x10" "qQ", "\x11" "wW", "\x12" "eE", "\x13" "rR", "\x14" "tT", "\x15" "yY",
    "\x16" "uU", "\x17" "iI", "\x18" "oO", "\x19" "pP", "\x1A" "[{", "\x1B" "]}",
    "\x1E" "aA", "\x1F" "sS", "\x20" "dD", "\x21" "fF", "\x22" "gG", "\x23" "hH",
    "\x24" "jJ", "\x25" "kK", "\x26" "lL", "\x27" ";:", "\x28" "'\"", "\x29" "`~",
    "\x2B" "\\|", "\x2C" "zZ", "\x2D" "xX", "\x2E" "cC", "\x2F" "vV", "\x30" "bB",
    "\x31" "nN", "\x32" "mM", "\x33" ",<", "\x34" ".>", "\x35" "/?", "\x39" "  ",
};

uint8_t usLayoutScanCode(uint8_t c)
{
    // Only the two characters are compared, not the scan code byte: 'a' and 'A' both match "aA"
    // and give 1Eh.
    for (const char *row : printableKeys)
        if ((uint8_t)row[1] == c || (uint8_t)row[2] == c)
            return (uint8_t)row[0];
    return 0;
}
