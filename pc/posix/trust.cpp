// Whether a menu file that the search found may be used; see trust.h.
#include "trust.h"

#include <fcntl.h>
#include <limits.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include "../pc.h"

namespace {

// A folder is opened only to judge it and to open the file relative to it: no read
// permission on it is needed for that (a home folder of mode 711 is fine).
#if defined(O_PATH)
const int folderOpenFlags = O_PATH | O_DIRECTORY | O_CLOEXEC;
#elif defined(O_SEARCH)
const int folderOpenFlags = O_SEARCH | O_DIRECTORY | O_CLOEXEC;
#else
const int folderOpenFlags = O_RDONLY | O_DIRECTORY | O_CLOEXEC;
#endif

// Not blocking on open: a named pipe without a writer must not hang the start (files.cpp
// makes a regular file blocking again).
const int fileOpenFlags = O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK | O_NOFOLLOW;

enum Outcome { absent, skipped, unopenable, opened };

enum {
    maximumLinks = 40,   // as many links on one name as the system follows
    // The name followed, a link's text in its turn: one longer is taken as leading
    // nowhere. Kept to a part of a page, so that the search leaves no deeper stack
    // resident than the program's own use of it.
    nameSize = 1024
};

struct Look {
    Outcome outcome;
    int fd;
    struct stat file;   // of the descriptor, when opened
};

// The candidate that the existence test let through, for the open that follows it.
enum { heldPathSize = 256 };
char heldPath[heldPathSize];
bool holding;
Look held;

// A login's one menu file (trustOnly), or 0.
const char *onlyPath;

void letGo()
{
    if (holding && held.fd >= 0)
        close(held.fd);
    holding = false;
    held.fd = -1;
}

TrustVerdict verdictOf(const struct stat *file, const struct stat *folder)
{
    TrustVerdict verdict = trustJudge(file, folder, geteuid());
    if (verdict != trustGranted && trustListed(getenv("MENU_TRUST"), file))
        verdict = trustGranted;
    return verdict;
}

size_t quoteByte(unsigned char c, char *out)
{
    if (c >= 0x20 && c < 0x7F && c != '\\') {
        out[0] = (char)c;
        return 1;
    }
    out[0] = '\\';
    out[1] = (char)('0' + (c >> 6));
    out[2] = (char)('0' + ((c >> 3) & 7));
    out[3] = (char)('0' + (c & 7));
    return 4;
}

// One line of standard error, gathered in pieces and written in as few writes as fit.
struct Line {
    char text[512];
    uint16_t length;
};

void flush(Line *line)
{
    if (line->length > 0)
        sysWrite(2, line->text, line->length);
    line->length = 0;
}

void put(Line *line, const char *text, bool quoted)
{
    for (const unsigned char *p = (const unsigned char *)text; *p != 0; ++p) {
        if ((size_t)line->length + 4 > sizeof line->text)
            flush(line);
        if (quoted) {
            line->length = (uint16_t)(line->length + quoteByte(*p, line->text + line->length));
        } else {
            line->text[line->length++] = (char)*p;
        }
    }
}

// "PROGRAM: not using PATH: REASON", PATH as the user would find it (from the current
// folder when relative), followed by what the last link on the way names, if any.
void reportSkip(const char *programName, const char *path, const char *linkTarget,
                TrustVerdict verdict)
{
    // A current folder too long for this is left out: the name is shown as given.
    char shown[nameSize + heldPathSize];
    shown[0] = 0;
    if (path[0] != '/' && getcwd(shown, nameSize) != 0) {
        size_t at = strlen(shown);
        size_t length = strlen(path);
        if (at + 1 + length < sizeof shown) {
            if (at > 0 && shown[at - 1] != '/')
                shown[at++] = '/';
            memcpy(shown + at, path, length + 1);
        } else {
            shown[0] = 0;
        }
    }
    const char *name = shown[0] != 0 ? shown : path;
    Line line;
    line.length = 0;
    put(&line, programName, true);
    put(&line, ": not using ", false);
    put(&line, name, true);
    if (linkTarget != 0) {
        put(&line, " (a link to ", false);
        put(&line, linkTarget, true);
        put(&line, ")", false);
    }
    put(&line, ": ", false);
    put(&line, trustReason(verdict), false);
    put(&line, "\n", false);
    flush(&line);
}

Look nothingFound()
{
    Look look;
    look.outcome = absent;
    look.fd = -1;
    memset(&look.file, 0, sizeof look.file);
    return look;
}

// A link that leads nowhere or into a loop: nothing can be read through it, so the link
// itself is judged, in its folder, for the search to go on past one that someone else
// put there.
Look judgeDeadLink(const struct stat *link, const struct stat *linkFolder, const char *path,
                   const char *programName)
{
    Look look = nothingFound();
    TrustVerdict verdict = verdictOf(link, linkFolder);
    if (verdict != trustGranted) {
        reportSkip(programName, path, 0, verdict);
        look.outcome = skipped;
    } else {
        look.outcome = unopenable;
    }
    return look;
}

// The entry at the end of the links, base in the folder open as dir (closed here):
// judged before it is opened as well, since opening a device or a pipe that someone
// else put there may do something of its own; then what counts is the file as opened.
Look openJudged(int dir, const char *base, const struct stat *seen, const struct stat *folder,
                const char *path, const char *linkTarget, const char *programName)
{
    Look look = nothingFound();
    TrustVerdict verdict = verdictOf(seen, folder);
    int fd = -1;
    if (verdict == trustGranted) {
        fd = openat(dir, base, fileOpenFlags);
        if (fd >= 0 && fstat(fd, &look.file) != 0) {
            close(fd);
            fd = -1;
        }
        if (fd >= 0)
            verdict = verdictOf(&look.file, folder);
    }
    close(dir);
    if (verdict != trustGranted) {
        if (fd >= 0)
            close(fd);
        reportSkip(programName, path, linkTarget, verdict);
        look.outcome = skipped;
        return look;
    }
    look.fd = fd;
    look.outcome = fd >= 0 ? opened : unopenable;
    return look;
}

Look lookAt(const char *path, const char *programName)
{
    // The name is followed here, link by link, rather than resolved by realpath(3): each
    // step opens the folder (the links on the way to it followed by the system) and
    // looks at the entry in it without following it. So the folder judged is the one
    // the file is opened in, whatever happens to the names meanwhile, and the stack and
    // the program stay small (realpath brings malloc and 8 KB of buffers).
    char name[nameSize];
    size_t length = strlen(path);
    if (length >= sizeof name)
        return nothingFound();
    memcpy(name, path, length + 1);
    bool linked = false;
    struct stat seen, folder, link, linkFolder;
    int from = AT_FDCWD;   // where a relative name starts: a link's own folder
    int dir = -1;
    const char *base = name;
    for (int hops = 0;; ++hops) {
        char *slash = strrchr(name, '/');
        const char *folderName = ".";
        base = name;
        if (slash != 0) {
            base = slash[1] != 0 ? slash + 1 : ".";
            folderName = name;
            if (slash == name)
                folderName = "/";
            else
                *slash = 0;
        }
        dir = openat(from, folderName, folderOpenFlags);
        if (slash != 0)
            *slash = '/';
        if (from != AT_FDCWD)
            close(from);
        from = AT_FDCWD;
        bool there = dir >= 0 && fstat(dir, &folder) == 0 &&
                     fstatat(dir, base, &seen, AT_SYMLINK_NOFOLLOW) == 0;
        if (there && !S_ISLNK(seen.st_mode))
            break;
        // The link's text replaces the name; the entry's name is copied out of it first.
        char entry[NAME_MAX + 1];
        size_t baseLength = strlen(base);
        ssize_t got = -1;
        if (there && hops < maximumLinks && baseLength < sizeof entry) {
            memcpy(entry, base, baseLength + 1);
            got = readlinkat(dir, entry, name, sizeof name - 1);
        }
        if (got <= 0) {
            if (dir >= 0)
                close(dir);
            return linked ? judgeDeadLink(&link, &linkFolder, path, programName)
                          : nothingFound();
        }
        name[got] = 0;
        linked = true;
        link = seen;
        linkFolder = folder;
        from = dir;
        dir = -1;
    }
    return openJudged(dir, base, &seen, &folder, path, linked ? name : 0, programName);
}

} // namespace

TrustVerdict trustJudge(const struct stat *file, const struct stat *folder, uid_t caller)
{
    if (file->st_uid != caller && file->st_uid != 0)
        return trustOwnedByAnother;
    // The mode of a symbolic link itself means nothing (it is always rwxrwxrwx).
    if (!S_ISLNK(file->st_mode) && (file->st_mode & S_IWOTH) != 0)
        return trustWritableByOthers;
    // A sticky folder lets others add names but not replace the caller's or root's
    // files, and the owner has been checked above.
    if ((folder->st_mode & S_IWOTH) != 0 && (folder->st_mode & S_ISVTX) == 0)
        return trustFolderWritableByOthers;
    return trustGranted;
}

const char *trustReason(TrustVerdict verdict)
{
    switch (verdict) {
    case trustOwnedByAnother: return "owned by another user";
    case trustWritableByOthers: return "writable by others";
    case trustFolderWritableByOthers: return "in a folder writable by others";
    case trustGranted: break;
    }
    return "trusted";
}

bool trustListed(const char *list, const struct stat *file)
{
    if (list == 0)
        return false;
    char name[nameSize];
    while (*list != 0) {
        const char *end = strchr(list, ':');
        size_t length = end != 0 ? (size_t)(end - list) : strlen(list);
        // Only full path names: a relative one would name a different file in every
        // folder menu is started in, /tmp included.
        if (length > 0 && length < sizeof name && list[0] == '/') {
            memcpy(name, list, length);
            name[length] = 0;
            struct stat listed;
            if (stat(name, &listed) == 0 && listed.st_dev == file->st_dev &&
                listed.st_ino == file->st_ino)
                return true;
        }
        list += length;
        if (*list == ':')
            ++list;
    }
    return false;
}

void trustOnly(const char *path)
{
    onlyPath = path;
}

bool trustCandidateExists(const char *path, const char *programName)
{
    letGo();
    if (onlyPath != 0 && strcmp(path, onlyPath) != 0)
        return false;
    Look look = lookAt(path, programName);
    if (look.outcome == absent || look.outcome == skipped)
        return false;
    size_t length = strlen(path);
    if (length < sizeof heldPath) {
        memcpy(heldPath, path, length + 1);
        held = look;
        holding = true;
    } else if (look.fd >= 0) {
        // Too long to hold: the open looks at it once more, and judges it again.
        close(look.fd);
    }
    return true;
}

int trustOpen(const char *path, const char *programName, struct stat *file)
{
    Look look;
    if (holding && strcmp(heldPath, path) == 0) {
        look = held;
        holding = false;
        held.fd = -1;
    } else {
        letGo();
        if (onlyPath != 0 && strcmp(path, onlyPath) != 0)
            return -1;
        look = lookAt(path, programName);
    }
    if (look.outcome != opened)
        return -1;
    *file = look.file;
    return look.fd;
}
