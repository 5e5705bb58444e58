// The terminal's compiled terminfo description, read in place.
//
// The entry is a checked view over the file's bytes: the caller asks for the few
// capabilities it uses, copies them into its own profile and lets the file go, so
// nothing of the description is copied and the bytes stay file pages (mapped, not
// read into the program's memory). Both forms of the compiled format are read, the
// one with 16-bit numbers and the one with 32-bit numbers, each with or without the
// part that holds the extended capabilities (the names made up by terminal
// descriptions, "Ss", "Tc", "RGB", "kDC5"...).
//
// Pure apart from terminfoLoad and terminfoRelease; no allocation, no globals.
#ifndef PC_POSIX_TTY_TERMINFO_H
#define PC_POSIX_TTY_TERMINFO_H

#include <stddef.h>
#include <stdint.h>

struct TerminfoEntry {            // a checked view over the bytes of one compiled entry
    const uint8_t *data;
    size_t length;
    bool wide;                    // 32-bit numbers (magic 01036) rather than 16-bit (0432)
    // Offsets of the sections from data and their counts (items, not bytes, except
    // where it says so). Every offset, string and count in them was checked by the
    // parser: a lookup reads nothing it has not checked.
    uint32_t names, namesSize;
    uint32_t booleans, booleanCount;
    uint32_t numbers, numberCount;
    uint32_t strings, stringCount;
    uint32_t table, tableSize;               // bytes
    bool extended;                           // the extended part is there
    uint32_t extBooleans, extBooleanCount;
    uint32_t extNumbers, extNumberCount;
    uint32_t extStrings, extStringCount;
    uint32_t extNames;                       // one offset per extended capability
    uint32_t extTable, extTableSize;         // bytes
    uint32_t extNameTable;                   // where the names begin, from data
};

// Parses a compiled entry. False (and the entry unusable) for anything malformed: bad
// magic, a section past the end, negative or oversize counts, a string offset past the
// table, a string without its terminator inside the table, an extended part that does
// not add up, bytes left over after the last part. Absent (-1) and cancelled (-2)
// values are legal and mean "not there".
bool terminfoParse(const uint8_t *data, size_t length, TerminfoEntry *entry);

// By capability name (the short terminfo names: "am", "xn", "bce", "colors", "cup",
// "setaf", and the extended ones "Ss", "Se", "XM", "RGB", "Tc", "kDC5"...), standard or
// extended alike. Booleans: 1 set, 0 absent. Numbers: the value, -1 absent (an extended
// boolean named like a number is not a number). Strings: a pointer into data
// (0-terminated, checked by the parser), 0 absent; *length its length when length is
// not 0.
int terminfoFlag(const TerminfoEntry *entry, const char *name);
int terminfoNumber(const TerminfoEntry *entry, const char *name);
const char *terminfoString(const TerminfoEntry *entry, const char *name, size_t *length = 0);

// The entry's names line ("xterm-256color|xterm with 256 colors"), 0-terminated.
const char *terminfoNames(const TerminfoEntry *entry);

// The places searched, in the order the curses library of the system searches them:
// TERMINFO, ~/.terminfo, each element of TERMINFO_DIRS (an empty element is the
// system's default folder, /etc/terminfo), then /etc/terminfo, /lib/terminfo and
// /usr/share/terminfo; in each, both layouts ("x/xterm" and the hex "78/xterm"). The values come from the caller (0: unset; an empty TERMINFO or HOME
// counts as unset).
struct TerminfoPlaces {
    const char *terminfo, *home, *terminfoDirs;
};

// What terminfoLoad found: the entry over the mapped file.
struct TerminfoFile {
    TerminfoEntry entry;
    void *map;
    size_t mapLength;
};

enum { terminfoLargestFile = 32768, terminfoLongestPath = 1023 };

// Looks term up in the places. A name that is empty, begins with "." or holds a "/" is
// refused: a TERM value must not walk paths. A candidate that cannot be the entry is
// passed over and the search goes on: missing, unreadable, a symlink loop, not a
// regular file (a directory, a FIFO, a device), empty or over terminfoLargestFile
// bytes, malformed, or with a path over terminfoLongestPath bytes. On success the file's bytes are mapped read-only and parsed;
// terminfoRelease gives them back. False leaves *file released.
bool terminfoLoad(const char *term, const TerminfoPlaces &places, TerminfoFile *file);
void terminfoRelease(TerminfoFile *file);

#endif
