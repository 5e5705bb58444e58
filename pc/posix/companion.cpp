// The environment of the commands menu runs.
//
// Where a system has another program of the name `notice` (a package may not ship a
// second one on PATH), the build installs notice in a directory of its own, given
// relative to menu's: PC_POSIX_COMPANION_DIR. The sample menu's `notice` entry must
// still find it, so that directory goes first in the PATH of every command: first, so
// that the other program of that name does not answer instead. menu's own search for
// its menu file keeps the PATH it was given. The directory is found from where the
// program is, so an unpacked or relocated tree works as well as the installed one.
#include "companion.h"

#include <stdlib.h>
#include <string.h>
#include <unistd.h>

extern char **environ;

#ifdef PC_POSIX_COMPANION_DIR

namespace {

char **commandEnvironment;

// The program's directory joined with the relative companion directory, "../" steps
// taken off the program's directory, so that the shell's PATH reads plainly. False when
// the program's place is unknown (no /proc) or the directory is not there.
bool companionDirectory(char *directory, size_t size)
{
#ifdef __linux__
    ssize_t length = readlink("/proc/self/exe", directory, size - 1);
#else
    // No portable way to the program's own file: the commands keep the PATH given.
    ssize_t length = -1;
#endif
    if (length <= 0 || (size_t)length >= size - 1)
        return false;
    directory[length] = 0;
    char *slash = strrchr(directory, '/');
    if (slash == 0)
        return false;
    *slash = 0;
    const char *relative = PC_POSIX_COMPANION_DIR;
    while (strncmp(relative, "../", 3) == 0) {
        slash = strrchr(directory, '/');
        if (slash == 0 || slash == directory)
            return false;
        *slash = 0;
        relative += 3;
    }
    size_t used = strlen(directory);
    if (used + 1 + strlen(relative) + 1 > size)
        return false;
    directory[used] = '/';
    strcpy(directory + used + 1, relative);
    return access(directory, X_OK) == 0;
}

void buildCommandEnvironment()
{
    char directory[4096];
    if (!companionDirectory(directory, sizeof directory))
        return;
    const char *path = getenv("PATH");
    char fallback[256];
    if (path == 0) {
        // The shell would search its default path: keep it behind ours.
        size_t length = confstr(_CS_PATH, fallback, sizeof fallback);
        path = length > 0 && length <= sizeof fallback ? fallback : "/usr/bin:/bin";
    }
    size_t count = 0;
    while (environ[count] != 0)
        ++count;
    char **built = (char **)malloc((count + 2) * sizeof *built);
    char *entry = (char *)malloc(5 + strlen(directory) + 1 + strlen(path) + 1);
    if (built == 0 || entry == 0) {
        free(built);
        free(entry);
        return;
    }
    strcpy(entry, "PATH=");
    strcat(entry, directory);
    strcat(entry, ":");
    strcat(entry, path);
    size_t used = 0;
    for (size_t i = 0; i < count; ++i)
        if (strncmp(environ[i], "PATH=", 5) != 0)
            built[used++] = environ[i];
    built[used++] = entry;
    built[used] = 0;
    commandEnvironment = built;
}

} // namespace

void posixPrepareCommandEnvironment()
{
    buildCommandEnvironment();
}

char **posixCommandEnvironment()
{
    return commandEnvironment != 0 ? commandEnvironment : environ;
}

#else

void posixPrepareCommandEnvironment()
{
}

char **posixCommandEnvironment()
{
    return environ;
}

#endif
