// The standard streams.
//
// - Standard output and error: when they are this terminal, what the program writes
//   to them is the PC's teletype output on the emulated screen, at the cursor, in the
//   cells' attributes (the "-" figure, the fatal messages), a text that is UTF-8 one
//   cell a character, so the screen model knows it and a repaint keeps it. A fatal message stays on the screen after the end (the
//   screen is left as it is, the prompt comes below it); if part of it fell outside a
//   terminal smaller than 80 x 25 it is written once more, plainly, after the terminal
//   is given back. Before the first draw they are written as they stand. Redirected,
//   they get the bytes unchanged (a line feed stays a line feed). A failed write (a
//   closed stream, a full disk) loses that text; at the end one line on standard error
//   names the failure; the exit status stays the program's.
// - Standard input from a file or a pipe (notice's key read): its bytes as they come,
//   one at a time so that the rest stays for the next reader; at its end DOS gives
//   Ctrl-Z.
#include "streams.h"

#include <errno.h>
#include <fcntl.h>
#include <string.h>
#include <termios.h>
#include <unistd.h>

#include "../host/charset.h"
#include "../host/screenmodel.h"
#include "signals.h"
#include "tty-device.h"
#include "tty-write.h"

Streams streams;

namespace {

// DOS's teletype output on the emulated screen: at the cursor, in the cells' attributes,
// a line feed as CR LF; a text that is UTF-8 one cell a character.
void writeOnScreen(int fd, const char *text, uint16_t length)
{
    takeTerminal();
    const uint8_t *bytes = (const uint8_t *)text;
    bool asUtf8 = utf8IsValid(bytes, length);
    for (size_t i = 0, taken = 1; i < length; i += taken) {
        uint8_t c = cp437CellAt(bytes + i, length - i, asUtf8, &taken);
        if (fd == 2) {
            for (size_t k = 0; k < taken && streams.errorTextLength < sizeof streams.errorText;
                 ++k)
                streams.errorText[streams.errorTextLength++] = text[i + k];
            if (screenModel.cursorRow >= terminal.renderer.rows ||
                screenModel.cursorColumn >= terminal.renderer.columns)
                streams.errorTextHidden = true;
        }
        if (c == '\n')
            modelTeletype('\r');
        modelTeletype(c);
    }
}

// This layer's modes with the terminal's interrupt character on or off: on while
// redirected input is read, so that Ctrl-C breaks the read as it would on DOS.
void setInterrupt(bool on)
{
    struct termios modes = terminal.ourModes;
    if (on)
        modes.c_cc[VINTR] = terminal.savedModes.c_cc[VINTR];
    tcsetattr(terminal.fd, TCSANOW, &modes);
}

} // namespace

void lookAtStreams()
{
    for (int fd = 0; fd < 3; ++fd) {
        streams.wasOpen[fd] = fcntl(fd, F_GETFD) >= 0;
        // The controlling terminal answers with this session's id; any other terminal
        // (or a file, a pipe) does not.
        streams.isScreen[fd] = terminal.fd >= 0 && streams.wasOpen[fd] && isatty(fd) &&
                               tcgetsid(fd) == getsid(0);
    }
}

void streamWrite(int16_t stream, const char *text, uint16_t length)
{
    int fd = stream == 2 ? 2 : 1;
    if (streams.isScreen[fd] && terminal.everTaken) {
        writeOnScreen(fd, text, length);
        return;
    }
    if (streams.isScreen[fd] && length > 0)
        streams.lineOpen = text[length - 1] != '\n';
    if (!streams.wasOpen[fd]) {
        if (streams.error[fd] == 0)
            streams.error[fd] = EBADF;
        return;
    }
    int error = 0;
    writeAll(fd, text, length, &error);
    if (error != 0 && streams.error[fd] == 0)
        streams.error[fd] = error;
}

uint8_t streamReadByte()
{
    flushScreen();
    bool interruptOn =
        terminal.taken && terminal.savedModes.c_cc[VINTR] != _POSIX_VDISABLE;
    if (interruptOn)
        setInterrupt(true);
    uint8_t result = 0x1A;
    for (;;) {
        uint8_t byte;
        ssize_t n = read(0, &byte, 1);
        if (n == 1) {
            result = byte;
            break;
        }
        if (n < 0 && errno == EINTR) {
            handleSignals();
            continue;
        }
        if (n < 0 && errno == EAGAIN) {
            waitReadable(0, -1);
            handleSignals();
            continue;
        }
        break;
    }
    if (interruptOn && terminal.taken)
        setInterrupt(false);
    return result;
}

void streamsAtEnd()
{
    if (streams.lineOpen && terminal.fd >= 0 && !terminal.everTaken)
        writeString(terminal.fd, "\n");
    if (streams.errorTextHidden) {
        // Part of a message fell off a small terminal: here it is whole.
        writeAll(2, streams.errorText, streams.errorTextLength, 0);
        writeString(2, "\n");
    }
    if (streams.error[1] != 0 && streams.error[1] != EPIPE && streams.wasOpen[2])
        complain("writing standard output: ", strerror(streams.error[1]), "\n");
}
