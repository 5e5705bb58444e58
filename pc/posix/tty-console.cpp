#include "tty-console.h"

#include <errno.h>
#include <string.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include "../host/dataarea.h"
#include "signals.h"
#include "tty-sequences.h"
#include "tty-tparm.h"
#include "tty-write.h"

namespace {

enum { consoleAnswerWaitMs = 500 };
// What came before the console's answer (keys typed meanwhile), for the key reader first.
// Cold: apart from the variables every wait touches (PC_LATE_RECORD).
PC_LATE_RECORD uint8_t earlyBytes[256];
int earlyLength, earlyNext;

// A capability of the profile, expanded, written at once (the terminal is this layer's).
void writeCap(int fd, const TerminalProfile *profile, ProfileCap cap, const char *fallback,
              int parameter = -1)
{
    const char *text = profileCap(profile, cap);
    char bytes[64];
    int n = tparmString(text, &parameter, parameter >= 0 ? 1 : 0, bytes, sizeof bytes);
    int error = 0;
    if (n >= 0)
        writeAll(fd, bytes, (size_t)n, &error);
    else if (fallback != 0)
        writeAll(fd, fallback, strlen(fallback), &error);
    if (error != 0 && error != EAGAIN)
        terminalLost();
}

void keepEarly(const uint8_t *bytes, int length)
{
    memcpy(earlyBytes + earlyLength, bytes, (size_t)length);
    earlyLength += length;
}

} // namespace

// The request numbers are the kernel's (linux/kd.h), which not every C library's
// headers carry.
int consoleKeyboardUnicode(int fd)
{
#ifdef __linux__
    const unsigned long getKeyboardMode = 0x4B44;   // KDGKBMODE
    const int unicodeMode = 0x03;                   // K_UNICODE
    int mode = -1;
    if (fd < 0 || ioctl(fd, getKeyboardMode, &mode) != 0)
        return -1;
    return mode == unicodeMode ? 1 : 0;
#else
    (void)fd;
    return -1;
#endif
}

// Reads a byte at a time: what comes after the answer stays in the terminal.
bool consoleAnswersUtf8(int fd, const TerminalProfile *profile)
{
    // At column 20: an answer that comes too late for this question reaches the key
    // reader as CSI row;21R or row;22R, which no key sends (a modified F3 has 2 to 16 after
    // its 1), so it is dropped there.
    writeCap(fd, profile, capHpa, escColumn20, 19);
    writeString(fd, "\xC3\xA9");
    writeCap(fd, profile, capU7, escAskPosition);
    int64_t deadline = nowNs() + (int64_t)consoleAnswerWaitMs * 1000000;
    uint8_t held[16];   // what may be the start of the answer
    int heldLength = 0;
    int column = -1;
    // Room is kept for what is held: when the keys typed meanwhile fill the buffer, the
    // rest stays in the terminal, in order, and the answer counts as not come.
    while (column < 0 && signals.terminate == 0 &&
           earlyLength + (int)sizeof held < (int)sizeof earlyBytes) {
        int wait = msUntil(deadline);
        if (wait == 0)
            break;
        if (waitReadable(fd, wait) <= 0)
            continue;   // a signal (looked at above), or the deadline
        uint8_t byte;
        ssize_t n = read(fd, &byte, 1);
        if (n < 0 && (errno == EINTR || errno == EAGAIN))
            continue;
        if (n != 1)
            terminalLost();
        held[heldLength++] = byte;
        // What cannot begin the answer is a key's; the answer may begin further on.
        while (heldLength > 0 && posixCursorReport(held, heldLength, &column) < 0) {
            keepEarly(held, 1);
            memmove(held, held + 1, (size_t)--heldLength);
        }
        if (heldLength == (int)sizeof held) {
            keepEarly(held, heldLength);
            heldLength = 0;
        }
        if (column >= 0)
            heldLength = 0;
    }
    keepEarly(held, heldLength);
    // One cell in Unicode mode, two in 8-bit mode; both where it is not known.
    writeCap(fd, profile, capHpa, escColumn20, 19);
    writeCap(fd, profile, capEch, column == 21 ? escEraseCell : escEraseTwoCells,
             column == 21 ? 1 : 2);
    writeCap(fd, profile, capCr, escRowStart);
    return column == 21;
}

bool consoleEarlyByte(uint8_t *byte)
{
    if (earlyNext >= earlyLength)
        return false;
    *byte = earlyBytes[earlyNext++];
    return true;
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
