// Preloaded into menu by the test of a menu file that shrinks while it is read: right
// after the first read of the file named by HOSTILE_SHRINK_FILE, the file is cut to
// HOSTILE_SHRINK_TO bytes, as another program truncating it at that moment would.
#include <dlfcn.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/types.h>
#include <unistd.h>

extern "C" ssize_t read(int fd, void *buffer, size_t size)
{
    using Read = ssize_t (*)(int, void *, size_t);
    static Read next = (Read)dlsym(RTLD_NEXT, "read");
    static bool done;
    ssize_t got = next(fd, buffer, size);
    if (got <= 0 || done)
        return got;
    const char *target = getenv("HOSTILE_SHRINK_FILE");
    const char *length = getenv("HOSTILE_SHRINK_TO");
    if (target == nullptr || length == nullptr)
        return got;
    char link[64], path[4096];
    snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    ssize_t n = readlink(link, path, sizeof path - 1);
    if (n <= 0)
        return got;
    path[n] = 0;
    if (strcmp(path, target) == 0) {
        done = true;
        if (truncate(target, atol(length)) != 0)
            perror("shrink: truncate");
    }
    return got;
}
