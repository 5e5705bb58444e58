// The compiled terminfo format as the curses library of the system writes it (the
// layout of term(5)): a header of six 16-bit little-endian values, the names line, the
// booleans (a byte each), a byte to bring the numbers to an even offset, the numbers
// (16 or 32 bits each by the magic), the string offsets (16 bits each, into the table
// that follows), the string table; then, when anything follows, a byte to an even
// offset and the extended part: a header of five 16-bit values, its booleans, an even
// offset again, its numbers, its string offsets, one name offset per extended
// capability, and a table with the string values first and the names after them.
//
// Everything a lookup will read is checked once here, so the lookups trust the view.
#include "pc/posix/tty-terminfo.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The standard capabilities, in the order of their slots in the compiled form.
// 44 names
const char booleanNames[] =
    "bw\0" "am\0" "xsb\0" "xhp\0" "xenl\0" "eo\0" "gn\0" "hc\0" "km\0" "hs\0" "in\0" "da\0"
    "db\0" "mir\0" "msgr\0" "os\0" "eslok\0" "xt\0" "hz\0" "ul\0" "xon\0" "nxon\0" "mc5i\0"
    "chts\0" "nrrmc\0" "npc\0" "ndscr\0" "ccc\0" "bce\0" "hls\0" "xhpa\0" "crxm\0" "daisy\0"
    "xvpa\0" "sam\0" "cpix\0" "lpix\0" "OTbs\0" "OTns\0" "OTnc\0" "OTMT\0" "OTNL\0" "OTpt\0"
    "OTxr\0";

// 39 names
const char numberNames[] =
    "cols\0" "it\0" "lines\0" "lm\0" "xmc\0" "pb\0" "vt\0" "wsl\0" "nlab\0" "lh\0" "lw\0"
    "ma\0" "wnum\0" "colors\0" "pairs\0" "ncv\0" "bufsz\0" "spinv\0" "spinh\0" "maddr\0"
    "mjump\0" "mcs\0" "mls\0" "npins\0" "orc\0" "orl\0" "orhi\0" "orvi\0" "cps\0" "widcs\0"
    "btns\0" "bitwin\0" "bitype\0" "OTug\0" "OTdC\0" "OTdN\0" "OTdB\0" "OTdT\0" "OTkn\0";

// 414 names
const char stringNames[] =
    "cbt\0" "bel\0" "cr\0" "csr\0" "tbc\0" "clear\0" "el\0" "ed\0" "hpa\0" "cmdch\0" "cup\0"
    "cud1\0" "home\0" "civis\0" "cub1\0" "mrcup\0" "cnorm\0" "cuf1\0" "ll\0" "cuu1\0"
    "cvvis\0" "dch1\0" "dl1\0" "dsl\0" "hd\0" "smacs\0" "blink\0" "bold\0" "smcup\0"
    "smdc\0" "dim\0" "smir\0" "invis\0" "prot\0" "rev\0" "smso\0" "smul\0" "ech\0" "rmacs\0"
    "sgr0\0" "rmcup\0" "rmdc\0" "rmir\0" "rmso\0" "rmul\0" "flash\0" "ff\0" "fsl\0" "is1\0"
    "is2\0" "is3\0" "if\0" "ich1\0" "il1\0" "ip\0" "kbs\0" "ktbc\0" "kclr\0" "kctab\0"
    "kdch1\0" "kdl1\0" "kcud1\0" "krmir\0" "kel\0" "ked\0" "kf0\0" "kf1\0" "kf10\0" "kf2\0"
    "kf3\0" "kf4\0" "kf5\0" "kf6\0" "kf7\0" "kf8\0" "kf9\0" "khome\0" "kich1\0" "kil1\0"
    "kcub1\0" "kll\0" "knp\0" "kpp\0" "kcuf1\0" "kind\0" "kri\0" "khts\0" "kcuu1\0" "rmkx\0"
    "smkx\0" "lf0\0" "lf1\0" "lf10\0" "lf2\0" "lf3\0" "lf4\0" "lf5\0" "lf6\0" "lf7\0"
    "lf8\0" "lf9\0" "rmm\0" "smm\0" "nel\0" "pad\0" "dch\0" "dl\0" "cud\0" "ich\0" "indn\0"
    "il\0" "cub\0" "cuf\0" "rin\0" "cuu\0" "pfkey\0" "pfloc\0" "pfx\0" "mc0\0" "mc4\0"
    "mc5\0" "rep\0" "rs1\0" "rs2\0" "rs3\0" "rf\0" "rc\0" "vpa\0" "sc\0" "ind\0" "ri\0"
    "sgr\0" "hts\0" "wind\0" "ht\0" "tsl\0" "uc\0" "hu\0" "iprog\0" "ka1\0" "ka3\0" "kb2\0"
    "kc1\0" "kc3\0" "mc5p\0" "rmp\0" "acsc\0" "pln\0" "kcbt\0" "smxon\0" "rmxon\0" "smam\0"
    "rmam\0" "xonc\0" "xoffc\0" "enacs\0" "smln\0" "rmln\0" "kbeg\0" "kcan\0" "kclo\0"
    "kcmd\0" "kcpy\0" "kcrt\0" "kend\0" "kent\0" "kext\0" "kfnd\0" "khlp\0" "kmrk\0"
    "kmsg\0" "kmov\0" "knxt\0" "kopn\0" "kopt\0" "kprv\0" "kprt\0" "krdo\0" "kref\0"
    "krfr\0" "krpl\0" "krst\0" "kres\0" "ksav\0" "kspd\0" "kund\0" "kBEG\0" "kCAN\0"
    "kCMD\0" "kCPY\0" "kCRT\0" "kDC\0" "kDL\0" "kslt\0" "kEND\0" "kEOL\0" "kEXT\0" "kFND\0"
    "kHLP\0" "kHOM\0" "kIC\0" "kLFT\0" "kMSG\0" "kMOV\0" "kNXT\0" "kOPT\0" "kPRV\0" "kPRT\0"
    "kRDO\0" "kRPL\0" "kRIT\0" "kRES\0" "kSAV\0" "kSPD\0" "kUND\0" "rfi\0" "kf11\0" "kf12\0"
    "kf13\0" "kf14\0" "kf15\0" "kf16\0" "kf17\0" "kf18\0" "kf19\0" "kf20\0" "kf21\0"
    "kf22\0" "kf23\0" "kf24\0" "kf25\0" "kf26\0" "kf27\0" "kf28\0" "kf29\0" "kf30\0"
    "kf31\0" "kf32\0" "kf33\0" "kf34\0" "kf35\0" "kf36\0" "kf37\0" "kf38\0" "kf39\0"
    "kf40\0" "kf41\0" "kf42\0" "kf43\0" "kf44\0" "kf45\0" "kf46\0" "kf47\0" "kf48\0"
    "kf49\0" "kf50\0" "kf51\0" "kf52\0" "kf53\0" "kf54\0" "kf55\0" "kf56\0" "kf57\0"
    "kf58\0" "kf59\0" "kf60\0" "kf61\0" "kf62\0" "kf63\0" "el1\0" "mgc\0" "smgl\0" "smgr\0"
    "fln\0" "sclk\0" "dclk\0" "rmclk\0" "cwin\0" "wingo\0" "hup\0" "dial\0" "qdial\0"
    "tone\0" "pulse\0" "hook\0" "pause\0" "wait\0" "u0\0" "u1\0" "u2\0" "u3\0" "u4\0" "u5\0"
    "u6\0" "u7\0" "u8\0" "u9\0" "op\0" "oc\0" "initc\0" "initp\0" "scp\0" "setf\0" "setb\0"
    "cpi\0" "lpi\0" "chr\0" "cvr\0" "defc\0" "swidm\0" "sdrfq\0" "sitm\0" "slm\0" "smicm\0"
    "snlq\0" "snrmq\0" "sshm\0" "ssubm\0" "ssupm\0" "sum\0" "rwidm\0" "ritm\0" "rlm\0"
    "rmicm\0" "rshm\0" "rsubm\0" "rsupm\0" "rum\0" "mhpa\0" "mcud1\0" "mcub1\0" "mcuf1\0"
    "mvpa\0" "mcuu1\0" "porder\0" "mcud\0" "mcub\0" "mcuf\0" "mcuu\0" "scs\0" "smgb\0"
    "smgbp\0" "smglp\0" "smgrp\0" "smgt\0" "smgtp\0" "sbim\0" "scsd\0" "rbim\0" "rcsd\0"
    "subcs\0" "supcs\0" "docr\0" "zerom\0" "csnm\0" "kmous\0" "minfo\0" "reqmp\0" "getm\0"
    "setaf\0" "setab\0" "pfxl\0" "devt\0" "csin\0" "s0ds\0" "s1ds\0" "s2ds\0" "s3ds\0"
    "smglr\0" "smgtb\0" "birep\0" "binel\0" "bicr\0" "colornm\0" "defbi\0" "endbi\0"
    "setcolor\0" "slines\0" "dispc\0" "smpch\0" "rmpch\0" "smsc\0" "rmsc\0" "pctrm\0"
    "scesc\0" "scesa\0" "ehhlm\0" "elhlm\0" "elohlm\0" "erhlm\0" "ethlm\0" "evhlm\0"
    "sgr1\0" "slength\0" "OTi2\0" "OTrs\0" "OTnl\0" "OTbc\0" "OTko\0" "OTma\0" "OTG2\0"
    "OTG3\0" "OTG1\0" "OTG4\0" "OTGR\0" "OTGL\0" "OTGU\0" "OTGD\0" "OTGH\0" "OTGV\0"
    "OTGC\0" "meml\0" "memu\0" "box1\0";
enum {
    magicNarrow = 0432,
    magicWide = 01036,
    headerSize = 12,
    extHeaderSize = 10,
    valueAbsent = -1,
    valueCancelled = -2,
};

int16_t read16(const uint8_t *at)
{
    return (int16_t)(uint16_t)(at[0] | at[1] << 8);
}

int32_t read32(const uint8_t *at)
{
    return (int32_t)((uint32_t)at[0] | (uint32_t)at[1] << 8 | (uint32_t)at[2] << 16 |
                     (uint32_t)at[3] << 24);
}

bool sameName(const char *a, const char *b)
{
    while (*a && *a == *b) {
        ++a;
        ++b;
    }
    return *a == *b;
}

// The slot of name among the 0-separated names, or -1.
int slotOf(const char *names, size_t size, const char *name)
{
    int slot = 0;
    for (const char *at = names; at < names + size - 1; ++slot) {
        if (sameName(at, name))
            return slot;
        while (*at)
            ++at;
        ++at;
    }
    return -1;
}

// Reserves count items of size bytes from *at; false when they would pass limit.
bool take(uint32_t *at, uint32_t count, uint32_t size, uint32_t limit)
{
    if (count > (limit - *at) / size)
        return false;
    *at += count * size;
    return true;
}

void alignEven(uint32_t *at)
{
    *at += *at & 1;
}

// A string at offset inside table[0 .. size-1], terminated inside it; its end (one past
// the terminator) in *end.
bool stringInTable(const uint8_t *table, uint32_t size, int16_t offset, uint32_t *end)
{
    if (offset < 0 || (uint32_t)offset >= size)
        return false;
    for (uint32_t i = (uint32_t)offset; i < size; ++i)
        if (table[i] == 0) {
            *end = i + 1;
            return true;
        }
    return false;
}

// Every string offset of count at offsets: absent, cancelled, or a terminated string of
// the table. *used counts the strings there, *usedBytes the room they take with their
// terminators.
bool checkStrings(const uint8_t *offsets, uint32_t count, const uint8_t *table,
                  uint32_t size, uint32_t *used, uint32_t *usedBytes)
{
    *used = 0;
    *usedBytes = 0;
    for (uint32_t i = 0; i < count; ++i) {
        int16_t offset = read16(offsets + 2 * i);
        if (offset == valueAbsent || offset == valueCancelled)
            continue;
        uint32_t end;
        if (!stringInTable(table, size, offset, &end))
            return false;
        ++*used;
        *usedBytes += end - (uint32_t)offset;
    }
    return true;
}

bool parseExtended(const uint8_t *data, uint32_t length, uint32_t at, TerminfoEntry *e)
{
    if (length - at < extHeaderSize)
        return false;
    int16_t booleans = read16(data + at), numbers = read16(data + at + 2),
            strings = read16(data + at + 4), items = read16(data + at + 6),
            tableSize = read16(data + at + 8);
    if (booleans < 0 || numbers < 0 || strings < 0 || items < 0 || tableSize < 0)
        return false;
    at += extHeaderSize;
    e->extBooleans = at;
    e->extBooleanCount = (uint32_t)booleans;
    if (!take(&at, e->extBooleanCount, 1, length))
        return false;
    alignEven(&at);
    e->extNumbers = at;
    e->extNumberCount = (uint32_t)numbers;
    e->extStrings = 0;
    if (at > length || !take(&at, e->extNumberCount, e->wide ? 4 : 2, length))
        return false;
    e->extStrings = at;
    e->extStringCount = (uint32_t)strings;
    if (!take(&at, e->extStringCount, 2, length))
        return false;
    uint32_t names = e->extBooleanCount + e->extNumberCount + e->extStringCount;
    e->extNames = at;
    if (!take(&at, names, 2, length))
        return false;
    e->extTable = at;
    e->extTableSize = (uint32_t)tableSize;
    if (!take(&at, e->extTableSize, 1, length) || at != length)
        return false;

    // The values come first in the table and the names right after them: where the
    // names begin is the room the values take, each with its terminator.
    const uint8_t *table = data + e->extTable;
    uint32_t used, usedBytes;
    if (!checkStrings(data + e->extStrings, e->extStringCount, table, e->extTableSize, &used,
                      &usedBytes))
        return false;
    if ((uint32_t)items != used + names || usedBytes > e->extTableSize)
        return false;
    e->extNameTable = e->extTable + usedBytes;
    const uint8_t *nameTable = table + usedBytes;
    uint32_t nameRoom = e->extTableSize - usedBytes;
    for (uint32_t i = 0; i < names; ++i) {
        int16_t offset = read16(data + e->extNames + 2 * i);
        uint32_t end;
        if (!stringInTable(nameTable, nameRoom, offset, &end))
            return false;
    }
    e->extended = true;
    return true;
}

}  // namespace

bool terminfoParse(const uint8_t *data, size_t length, TerminfoEntry *entry)
{
    TerminfoEntry e = {};
    *entry = e;
    // Every count of the format is a signed 16-bit value: no real entry comes near this.
    if (data == 0 || length < headerSize || length > 0x400000)
        return false;
    int16_t magic = read16(data);
    if (magic != magicNarrow && magic != magicWide)
        return false;
    int16_t namesSize = read16(data + 2), booleans = read16(data + 4),
            numbers = read16(data + 6), strings = read16(data + 8),
            tableSize = read16(data + 10);
    if (namesSize < 1 || booleans < 0 || numbers < 0 || strings < 0 || tableSize < 0)
        return false;
    uint32_t limit = (uint32_t)length, at = headerSize;
    e.data = data;
    e.length = length;
    e.wide = magic == magicWide;
    e.names = at;
    e.namesSize = (uint32_t)namesSize;
    if (!take(&at, e.namesSize, 1, limit) || data[at - 1] != 0)
        return false;
    e.booleans = at;
    e.booleanCount = (uint32_t)booleans;
    if (!take(&at, e.booleanCount, 1, limit))
        return false;
    alignEven(&at);
    e.numbers = at;
    e.numberCount = (uint32_t)numbers;
    if (at > limit || !take(&at, e.numberCount, e.wide ? 4 : 2, limit))
        return false;
    e.strings = at;
    e.stringCount = (uint32_t)strings;
    if (!take(&at, e.stringCount, 2, limit))
        return false;
    e.table = at;
    e.tableSize = (uint32_t)tableSize;
    if (!take(&at, e.tableSize, 1, limit))
        return false;
    uint32_t used, usedBytes;
    if (!checkStrings(data + e.strings, e.stringCount, data + e.table, e.tableSize, &used,
                      &usedBytes))
        return false;
    // What follows the string table is the extended part, after a byte to an even
    // offset; the byte alone is an entry without one.
    alignEven(&at);
    if (at < limit && !parseExtended(data, limit, at, &e))
        return false;
    *entry = e;
    return true;
}

namespace {

// The slot of name among the extended capabilities from first (booleans 0, numbers
// after the booleans, strings after the numbers) up to count of them, or -1.
int extendedSlot(const TerminfoEntry *e, uint32_t first, uint32_t count, const char *name)
{
    if (!e->extended)
        return -1;
    const char *names = (const char *)e->data + e->extNameTable;
    for (uint32_t i = 0; i < count; ++i)
        if (sameName(names + read16(e->data + e->extNames + 2 * (first + i)), name))
            return (int)i;
    return -1;
}

bool usable(const TerminfoEntry *e, const char *name)
{
    return e != 0 && e->data != 0 && name != 0;
}

int numberAt(const TerminfoEntry *e, uint32_t offset, uint32_t slot)
{
    int32_t value = e->wide ? read32(e->data + offset + 4 * slot)
                            : read16(e->data + offset + 2 * slot);
    // Absent, cancelled and the values the format calls illegal alike.
    return value < 0 ? -1 : (int)value;
}

const char *stringAt(const TerminfoEntry *e, uint32_t offsets, uint32_t table, uint32_t slot,
                     size_t *length)
{
    int16_t offset = read16(e->data + offsets + 2 * slot);
    if (offset < 0)
        return 0;
    const char *value = (const char *)e->data + table + offset;
    if (length) {
        size_t n = 0;
        while (value[n])
            ++n;
        *length = n;
    }
    return value;
}

}  // namespace

int terminfoFlag(const TerminfoEntry *entry, const char *name)
{
    if (!usable(entry, name))
        return 0;
    int slot = slotOf(booleanNames, sizeof booleanNames, name);
    if (slot >= 0)
        return (uint32_t)slot < entry->booleanCount && entry->data[entry->booleans + (uint32_t)slot] == 1;
    slot = extendedSlot(entry, 0, entry->extBooleanCount, name);
    return slot >= 0 && entry->data[entry->extBooleans + (uint32_t)slot] == 1;
}

int terminfoNumber(const TerminfoEntry *entry, const char *name)
{
    if (!usable(entry, name))
        return -1;
    int slot = slotOf(numberNames, sizeof numberNames, name);
    if (slot >= 0)
        return (uint32_t)slot < entry->numberCount ? numberAt(entry, entry->numbers, (uint32_t)slot) : -1;
    slot = extendedSlot(entry, entry->extBooleanCount, entry->extNumberCount, name);
    return slot >= 0 ? numberAt(entry, entry->extNumbers, (uint32_t)slot) : -1;
}

const char *terminfoString(const TerminfoEntry *entry, const char *name, size_t *length)
{
    if (length)
        *length = 0;
    if (!usable(entry, name))
        return 0;
    int slot = slotOf(stringNames, sizeof stringNames, name);
    if (slot >= 0)
        return (uint32_t)slot < entry->stringCount
                   ? stringAt(entry, entry->strings, entry->table, (uint32_t)slot, length)
                   : 0;
    slot = extendedSlot(entry, entry->extBooleanCount + entry->extNumberCount,
                        entry->extStringCount, name);
    return slot >= 0 ? stringAt(entry, entry->extStrings, entry->extTable, (uint32_t)slot,
                                       length) : 0;
}

const char *terminfoNames(const TerminfoEntry *entry)
{
    if (entry == 0 || entry->data == 0)
        return 0;
    return (const char *)entry->data + entry->names;
}

namespace {

// The folders of the system's curses library, its default first: what an empty element
// of TERMINFO_DIRS stands for.
const char systemFolder[] = "/etc/terminfo";
const char *const builtInFolders[] = {systemFolder, "/lib/terminfo", "/usr/share/terminfo"};

// The path is built on the stack, whose pages are the program's own memory: room for
// any folder a database is kept in, not for the longest path the system takes. A longer
// one is passed over like a missing one.
enum { longestPath = terminfoLongestPath + 1 };

bool termNameAllowed(const char *term)
{
    if (term == 0 || term[0] == 0 || term[0] == '.')
        return false;
    for (const char *at = term; *at; ++at)
        if (*at == '/')
            return false;
    return true;
}

// Appends size bytes of text to path at *used; false when the path would be too long.
bool append(char *path, size_t *used, const char *text, size_t size)
{
    if (size >= longestPath - *used)
        return false;
    for (size_t i = 0; i < size; ++i)
        path[(*used)++] = text[i];
    path[*used] = 0;
    return true;
}

size_t lengthOf(const char *text)
{
    size_t n = 0;
    while (text[n])
        ++n;
    return n;
}

// The file at path when it can be the entry: a regular file of a size the format
// allows, mapped read-only, whose bytes parse.
bool loadFile(const char *path, TerminfoFile *file)
{
    // Not blocking: opening a FIFO for reading would wait for a writer. No controlling
    // terminal is taken from a device either; neither is a regular file, so both are
    // passed over after the fstat.
    int fd = open(path, O_RDONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat info;
    void *map = MAP_FAILED;
    size_t size = 0;
    if (fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_size > 0 &&
        info.st_size <= terminfoLargestFile) {
        size = (size_t)info.st_size;
        map = mmap(0, size, PROT_READ, MAP_PRIVATE, fd, 0);
    }
    close(fd);
    if (map == MAP_FAILED)
        return false;
    if (!terminfoParse((const uint8_t *)map, size, &file->entry)) {
        munmap(map, size);
        return false;
    }
    file->map = map;
    file->mapLength = size;
    return true;
}

// The entry in one folder (given as size bytes of folder, then suffix), under its first
// letter and then under the letter's hex code.
bool loadFrom(const char *folder, size_t size, const char *suffix, const char *term,
              TerminfoFile *file)
{
    static const char hex[] = "0123456789abcdef";
    uint8_t first = (uint8_t)term[0];
    const char letter[] = {'/', (char)first, '/'};
    const char code[] = {'/', hex[first >> 4], hex[first & 15], '/'};
    const char *const leaves[] = {letter, code};
    const size_t leafSizes[] = {sizeof letter, sizeof code};
    for (int i = 0; i < 2; ++i) {
        char path[longestPath];
        size_t used = 0;
        path[0] = 0;
        if (append(path, &used, folder, size) &&
            append(path, &used, suffix, lengthOf(suffix)) &&
            append(path, &used, leaves[i], leafSizes[i]) &&
            append(path, &used, term, lengthOf(term)) && loadFile(path, file))
            return true;
    }
    return false;
}

}  // namespace

bool terminfoLoad(const char *term, const TerminfoPlaces &places, TerminfoFile *file)
{
    TerminfoFile none = {};
    *file = none;
    if (!termNameAllowed(term))
        return false;
    if (places.terminfo && places.terminfo[0] &&
        loadFrom(places.terminfo, lengthOf(places.terminfo), "", term, file))
        return true;
    if (places.home && places.home[0] &&
        loadFrom(places.home, lengthOf(places.home), "/.terminfo", term, file))
        return true;
    if (places.terminfoDirs) {
        const char *at = places.terminfoDirs;
        for (;;) {
            const char *end = at;
            while (*end && *end != ':')
                ++end;
            bool found = end == at
                ? loadFrom(systemFolder, sizeof systemFolder - 1, "", term, file)
                : loadFrom(at, (size_t)(end - at), "", term, file);
            if (found)
                return true;
            if (*end == 0)
                break;
            at = end + 1;
        }
    }
    for (const char *folder : builtInFolders)
        if (loadFrom(folder, lengthOf(folder), "", term, file))
            return true;
    return false;
}

void terminfoRelease(TerminfoFile *file)
{
    if (file == 0)
        return;
    if (file->map)
        munmap(file->map, file->mapLength);
    TerminfoFile none = {};
    *file = none;
}
