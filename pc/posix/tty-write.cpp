#include "tty-write.h"

#include <errno.h>
#include <fcntl.h>
#include <stdint.h>
#include <string.h>
#include <unistd.h>

#include "signals.h"

const char *programName = "menu";
int writeTerminalFd = -1;

void writeAll(int fd, const void *bytes, size_t length, int *error)
{
    const uint8_t *p = (const uint8_t *)bytes;
    while (length > 0) {
        ssize_t n = write(fd, p, length);
        // A signal cuts a blocked write short (EINTR, or a part written). One that ends the
        // program must not leave it waiting for a terminal that takes nothing (a frozen
        // window): from then on the terminal gets what it takes at once (the sink drops
        // the rest), so the modes are given back and the end comes.
        if ((n < 0 ? errno == EINTR : (size_t)n < length) && signals.terminate != 0 &&
            fd == writeTerminalFd)
            fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            if (error)
                *error = errno;
            return;
        }
        p += n;
        length -= (size_t)n;
    }
}

void writeString(int fd, const char *text)
{
    writeAll(fd, text, strlen(text), 0);
}

void complain(const char *first, const char *second, const char *third)
{
    const char *parts[] = {programName, ": ", first, second, third};
    for (const char *part : parts)
        if (part != 0)
            writeString(2, part);
}

[[noreturn]] void terminalLost()
{
    // Nothing can be given back to a terminal that is gone.
    if (signals.caught[SIGHUP])
        raiseAsDefault(SIGHUP);
    complain("the terminal went away\n");
    _exit(1);
}
