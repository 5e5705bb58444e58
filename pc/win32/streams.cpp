// The standard streams (streams.h).
#include "streams.h"

#include "../host/charset.h"
#include "../host/screenmodel.h"
#include "console.h"
#include "consoleview.h"

namespace {

// DOS's teletype output on the screen: at the cursor, in the cells' attributes, a line
// feed as CR LF.
void writeOnScreen(const uint8_t *bytes, uint16_t length)
{
    takeScreen();
    bool asUtf8 = utf8IsValid(bytes, length);
    // taken is set by cp437CellAt to the bytes one cell used up, so a character of several UTF-8
    // bytes moves i past all of them.
    for (size_t i = 0, taken = 1; i < length; i += taken) {
        uint8_t c = cp437CellAt(bytes + i, length - i, asUtf8, &taken);
        if (c == '\n')
            modelTeletype('\r');
        modelTeletype(c);
    }
}

// Onto the console as it stands, before the program has drawn.
void writeOnConsole(HANDLE handle, const uint8_t *bytes, uint16_t length)
{
    bool asUtf8 = utf8IsValid(bytes, length);
    WCHAR glyphs[64];
    size_t i = 0;
    while (i < length) {
        int n = 0;
        // A line feed adds two units in one pass, so n can go from 61 to 63; stopping at 62 keeps
        // that within the 64 of glyphs.
        while (i < length && n < 62) {
            size_t taken = 1;
            uint8_t c = cp437CellAt(bytes + i, length - i, asUtf8, &taken);
            i += taken;
            if (c == '\n')
                glyphs[n++] = L'\r';
            // CR and LF go out as control characters, so that the console moves its cursor; other
            // bytes go through the code page's table.
            glyphs[n++] = c == '\n' || c == '\r' ? (WCHAR)c : (WCHAR)cp437CodePoint(c);
        }
        DWORD written;
        WriteConsoleW(handle, glyphs, (DWORD)n, &written, 0);
    }
}

// Writes the runs between line feeds and puts CR LF in place of each feed: "a\nb" goes out as "a",
// CR LF, "b".
void writeRedirected(HANDLE handle, const char *text, uint16_t length)
{
    uint16_t start = 0;
    for (uint16_t i = 0; i < length; ++i)
        if (text[i] == '\n') {
            writeHandle(handle, text + start, (DWORD)(i - start));
            writeHandle(handle, "\r\n", 2);
            start = (uint16_t)(i + 1);
        }
    // The rest after the last line feed; its length is 0 when the text ends in one.
    writeHandle(handle, text + start, (DWORD)(length - start));
}

} // namespace

void streamWrite(int16_t stream, const char *text, uint16_t length)
{
    HANDLE handle = GetStdHandle(stream == 2 ? STD_ERROR_HANDLE : STD_OUTPUT_HANDLE);
    if (handle == 0 || handle == INVALID_HANDLE_VALUE || length == 0)
        return;
    // Asked for each stream by itself, so error can go to the screen while output goes to a file.
    // Once the screen has been taken, text must pass through the screen model, or the model would
    // not hold what the console shows.
    if (!isConsole(handle))
        writeRedirected(handle, text, length);
    else if (console.everTaken)
        writeOnScreen((const uint8_t *)text, length);
    else
        writeOnConsole(handle, (const uint8_t *)text, length);
}

bool inputIsConsole()
{
    HANDLE input = GetStdHandle(STD_INPUT_HANDLE);
    return isConsole(input) || input == 0 || input == INVALID_HANDLE_VALUE;
}

bool streamReadByte(uint8_t *byte)
{
    DWORD got = 0;
    // A read that succeeds with 0 bytes is the end of a file, so both that and a failed read give
    // false.
    return ReadFile(GetStdHandle(STD_INPUT_HANDLE), byte, 1, &got, 0) && got != 0;
}
