// UTF-8 and code page 437 to the system's UTF-16, and back for the environment (text.h).
#include "text.h"

#include "../../lib/bytes.h"
#include "../host/charset.h"

namespace {

// Static, so one call at a time: wideOf and environmentValue both write wide, and either ends the
// life of a pointer wideOf gave earlier. narrow allows three UTF-8 bytes for each UTF-16 unit, the
// most one can need.
struct TextBuffers {
    WCHAR wide[longestValue + 1];
    char narrow[3 * longestValue + 1];
    WCHAR name[256];
} buffers;

} // namespace

int cp437ToWide(const char *text, int length, WCHAR *out, int capacity)
{
    // Keeps one unit for the 0; longer text is cut.
    int n = length < capacity - 1 ? length : capacity - 1;
    for (int i = 0; i < n; ++i) {
        uint8_t byte = (uint8_t)text[i];
        out[i] = byte < 0x80 ? byte : cp437CodePoint(byte);
    }
    out[n] = 0;
    return n;
}

int toWide(const char *text, int length, WCHAR *out, int capacity)
{
    if (length == 0) {
        out[0] = 0;
        return 0;
    }
    // The flag makes invalid UTF-8 fail instead of being replaced, and that failure selects code
    // page 437.
    int n = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text, length, out, capacity - 1);
    if (n <= 0)
        return cp437ToWide(text, length, out, capacity);
    out[n] = 0;
    return n;
}

const WCHAR *wideOf(const char *text)
{
    toWide(text, (int)textLength(text), buffers.wide, longestValue + 1);
    return buffers.wide;
}

int32_t environmentValue(const char *name, char *buffer, uint32_t size)
{
    int nameLength = toWide(name, (int)textLength(name), buffers.name, 256);
    if (nameLength == 0)
        return -1;
    // An empty value also returns length 0, so the error is cleared first to tell it from an unset
    // name.
    SetLastError(0);
    DWORD length = GetEnvironmentVariableW(buffers.name, buffers.wide, longestValue + 1);
    if (length == 0 && GetLastError() == ERROR_ENVVAR_NOT_FOUND)
        return -1;
    if (length > longestValue)
        return -1;
    int bytes = length == 0 ? 0
                            : WideCharToMultiByte(CP_UTF8, 0, buffers.wide, (int)length,
                                                  buffers.narrow, (int)sizeof buffers.narrow, 0, 0);
    if (size > 0) {
        uint32_t n = (uint32_t)bytes < size - 1 ? (uint32_t)bytes : size - 1;
        for (uint32_t i = 0; i < n; ++i)
            buffer[i] = buffers.narrow[i];
        buffer[n] = 0;
    }
    // The full length even when the copy was cut: 40 bytes into a size of 32 stores 31 and returns
    // 40, which is how configuredPace spots an overlong value.
    return bytes;
}
