// Files.
//
// - Opened without blocking, so that a named pipe without a writer is an empty file
//   rather than a hang; a pipe that gives nothing for 10 s (MENU_PIPE_TIMEOUT in the
//   environment, in milliseconds, changes it) ends there (a read error, which the
//   loader takes as the end of the file). A directory is not opened, as on DOS.
// - The file opened is the one that the search's existence test judged (trust.h): a
//   menu file that another user could have written is not opened.
#include "files.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "signals.h"
#include "trust.h"
#include "tty-device.h"   // handleSignals
#include "tty-write.h"

namespace {

int pipeWaitMs = defaultPipeWaitMs;

} // namespace

void setPipeWait(int ms)
{
    pipeWaitMs = ms;
}

int openForReading(const char *path)
{
    // Opened without blocking (trust.cpp): a named pipe without a writer must not hang
    // the start.
    struct stat info;
    int fd = trustOpen(path, programName, &info);
    if (fd < 0)
        return -1;
    if (S_ISDIR(info.st_mode) || fd > 0x7FFF) {
        // DOS opens no directory as a file.
        close(fd);
        return -1;
    }
    if (S_ISREG(info.st_mode))
        fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    return fd;
}

int readSome(int fd, void *buffer, uint16_t size)
{
    int64_t deadline = nowNs() + (int64_t)pipeWaitMs * 1000000;
    for (;;) {
        handleSignals();
        ssize_t n = read(fd, buffer, size);
        if (n >= 0)
            return (int)n;
        if (errno == EINTR)
            continue;
        if (errno != EAGAIN)
            return -1;
        int wait = msUntil(deadline);
        if (wait == 0)
            return -1;   // a pipe that gives nothing: taken as an error, the end of the file
        waitReadable(fd, wait);
    }
}
