// The terminfo reader and the expander against the curses library of the system, whose
// answers come from python3's curses module run in a child (one per terminal, as the
// module sets its terminal up once); which capabilities an entry has comes from
// infocmp. Private databases are compiled with tic in folders of the test's own.
#include <gtest/gtest.h>

#include "pc/posix/tty-terminfo.h"
#include "pc/posix/tty-tparm.h"
#include "tests/support/support.h"

#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Null for all three places stands for TERMINFO, HOME and TERMINFO_DIRS being unset, so a lookup
// with these ends in the system's own folders.
const TerminfoPlaces systemPlaces = {nullptr, nullptr, nullptr};

// ---------------------------------------------------------------- tools and oracle

std::string shellQuoted(const std::string &text)
{
    // Inside single quotes the shell takes everything literally except a single quote itself. Such
    // a quote therefore closes the string, adds an escaped quote and opens the string again: it's
    // becomes 'it'\''s'. Paths and terminal names go through this before they reach the shell that
    // popen starts.
    std::string quoted = "'";
    for (char c : text)
        quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

// The command's standard output; *status its exit status.
std::string commandOutput(const std::string &command, int *status = nullptr)
{
    // If popen fails, the result is empty and *status keeps the value it had. Callers that look at
    // the status therefore start it at -1, so that a command that did not run does not pass for a
    // success.
    std::string output;
    FILE *pipe = popen(command.c_str(), "r");
    if (!pipe)
        return output;
    char buffer[4096];
    size_t n;
    // The output is read to its end before pclose, so that a child with more to say than the pipe
    // holds can finish writing. Appending by count keeps bytes of any value, 0 included.
    while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0)
        output.append(buffer, n);
    int result = pclose(pipe);
    // A child ended by a signal has no exit status and is reported as -1, which no real exit
    // status (0 to 255) can be mistaken for.
    if (status)
        *status = WIFEXITED(result) ? WEXITSTATUS(result) : -1;
    return output;
}

// Asks the shell's own "command -v", so the answer follows the same PATH that later commands are
// looked up with. The name goes in unquoted and must be a plain word.
bool haveTool(const char *name)
{
    int status = -1;
    commandOutput(std::string("command -v ") + name + " >/dev/null 2>&1", &status);
    return status == 0;
}

// The system's python3 is preferred to one that comes earlier in PATH, which may be linked with a
// curses library of its own and other default folders. Without it the bare name leaves the choice
// to PATH.
std::string python()
{
    return access("/usr/bin/python3", X_OK) == 0 ? "/usr/bin/python3" : "python3";
}

// The curses library of the system run with no private database, so that it reads the
// same system folders as systemPlaces. Every answer goes out through putp, that is
// tputs, which also takes the padding out of the expansions as a terminal's output
// would have it.
const char oracleScript[] = R"(
import curses, sys
curses.setupterm(sys.argv[1], 1)
END = b'\x1f<end>\x1f\n'
def emit(data):
    curses.putp(data)
    curses.putp(END)
for line in sys.stdin:
    w = line.split()
    try:
        if w[0] == 'F':
            emit(str(max(curses.tigetflag(w[1]), 0)).encode())
        elif w[0] == 'N':
            emit(str(max(curses.tigetnum(w[1]), -1)).encode())
        elif w[0] == 'S':
            v = curses.tigetstr(w[1])
            emit(b'-' if v is None else v.hex().encode())
        else:
            cap = curses.tigetstr(w[1]) if w[0] == 'T' else bytes.fromhex(w[1])
            emit(curses.tparm(cap, *[int(p) for p in w[2:]]))
    except Exception as e:
        emit(b'!' + str(e).encode())
)";

// Holds no state: ask starts a new child for one terminal, hands it the requests in a file and
// cuts its output into answers, which stand in the order of the requests.
class Oracle {
public:
    // The answers of the system for term, one per request ("F name", "N name", "S name",
    // "T name p1 p2...", "X hex p1 p2..."); with places, from those rather than the
    // system's folders alone.
    static std::vector<std::string> ask(const std::string &term,
                                        const std::vector<std::string> &requests,
                                        const TerminfoPlaces *places = nullptr)
    {
        // The variables of whoever runs the tests must not reach the child. LINES and COLUMNS go
        // too, because curses lets them override the sizes in an entry, and "N lines" or "N cols"
        // would then report the window instead of the database.
        std::string environment = "env -u TERMINFO -u TERMINFO_DIRS -u LINES -u COLUMNS";
        // Three cases: no places at all gives a HOME that does not exist, so no ~/.terminfo is
        // read; places with a null home remove HOME; otherwise HOME is the given one, even when it
        // is empty.
        if (places && !places->home)
            environment += " -u HOME";
        else
            environment += " HOME=" + shellQuoted(places ? places->home : "/nonexistent");
        // An empty string is still passed on as an empty variable, and a null pointer leaves the
        // variable unset. The search tests depend on this difference.
        if (places && places->terminfo)
            environment += " TERMINFO=" + shellQuoted(places->terminfo);
        if (places && places->terminfoDirs)
            environment += " TERMINFO_DIRS=" + shellQuoted(places->terminfoDirs);
        std::string folder = support::makeTempFolder("terminfo-oracle");
        // The stream is a temporary, closed at the end of this statement, so the script is
        // completely on disk before the child starts.
        std::ofstream(folder + "/oracle.py") << oracleScript;
        std::ofstream requestFile(folder + "/requests");
        for (const std::string &r : requests)
            requestFile << r << "\n";
        // Closing writes out what the stream still buffers; without it the child could read a
        // request file that is cut short or empty.
        requestFile.close();
        int status = -1;
        // Standard error goes to a file of its own, since a warning mixed into standard output
        // would become part of an answer. Its text is shown only if the child fails.
        std::string output = commandOutput(
            environment + " " + python() + " " + shellQuoted(folder + "/oracle.py") + " " + shellQuoted(term) +
                " <" + shellQuoted(folder + "/requests") + " 2>" +
                shellQuoted(folder + "/errors"),
            &status);
        // The messages must be read before the folder is removed below.
        std::ifstream errors(folder + "/errors");
        std::string errorText((std::istreambuf_iterator<char>(errors)),
                              std::istreambuf_iterator<char>());
        fs::remove_all(folder);
        EXPECT_EQ(status, 0) << "the oracle for " << term << " failed: " << errorText;
        std::vector<std::string> answers;
        const std::string end = "\x1f<end>\x1f\n";
        // Answers are split at the end marker and not at line ends, because an expansion may hold
        // newlines itself. Whatever follows the last marker, such as the start of an answer when
        // the child died, is dropped.
        for (size_t at = 0, next; (next = output.find(end, at)) != std::string::npos;
             at = next + end.size())
            answers.push_back(output.substr(at, next - at));
        EXPECT_EQ(answers.size(), requests.size()) << "the oracle for " << term;
        // Callers index the answers by request without checking the size, so a short list is
        // filled up here. The filler begins with "!", as the script's error answers do, and so
        // shows up as a mismatch in the comparison.
        answers.resize(requests.size(), "!no answer");
        return answers;
    }
};

// Two lower-case digits per byte, the form in which python's hex() writes the string answers and
// fromhex() reads the X requests. The loop variable is unsigned because a char above 127 could be
// negative and would index before the digits.
std::string hexOf(const std::string &bytes)
{
    static const char digits[] = "0123456789abcdef";
    std::string hex;
    for (unsigned char c : bytes) {
        hex += digits[c >> 4];
        hex += digits[c & 15];
    }
    return hex;
}

// The names of the capabilities the entry has (cancelled ones too), as infocmp lists
// them.
std::vector<std::string> capabilitiesOf(const std::string &term)
{
    // With -1 infocmp prints one capability per line after a tab, and with -x the extended ones as
    // well. The environment is cleared in the same way as for the oracle, so that both describe
    // the same entry.
    std::istringstream listing(commandOutput("env -u TERMINFO -u TERMINFO_DIRS "
                                             "HOME=/nonexistent infocmp -1 -x -q " +
                                             shellQuoted(term)));
    std::vector<std::string> names;
    std::string line;
    // Lines without a leading tab are the comment and the names of the entry. The capability name
    // runs from after the tab to the character that ends it: "\tcols#80," gives "cols", "\tam,"
    // gives "am" and "\tcup=..." gives "cup".
    while (std::getline(listing, line))
        if (!line.empty() && line[0] == '\t')
            names.push_back(line.substr(1, line.find_first_of("#=@,", 1) - 1));
    return names;
}

std::string readFile(const std::string &path)
{
    // Reads until the end of the stream and does not ask for the size first, which matters for
    // /proc/self/maps, whose size is reported as 0. A file that cannot be opened gives an empty
    // string.
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Replaces what the file held. The temporary stream is closed on return, so a reader started
// afterwards sees all the bytes.
void writeFile(const std::string &path, const std::string &bytes)
{
    std::ofstream(path, std::ios::binary) << bytes;
}

// Where the system's database keeps term (the first folder of the search).
std::string systemFileOf(const std::string &term)
{
    // Looks in the first-letter layout alone, for example /lib/terminfo/x/xterm, and returns an
    // empty string when no folder has a readable file. The name must not be empty, as its first
    // character names the subfolder.
    for (const char *folder : {"/etc/terminfo", "/lib/terminfo", "/usr/share/terminfo"}) {
        std::string path = std::string(folder) + "/" + term[0] + "/" + term;
        if (access(path.c_str(), R_OK) == 0)
            return path;
    }
    return "";
}

// This has to be a macro: GTEST_SKIP returns from the function it stands in, so inside a helper
// function it would leave the helper and the test would go on. For the same reason it belongs at
// the start of a test that returns void.
#define NEED_TOOLS()                                                                   \
    do {                                                                               \
        for (const char *tool : {"tic", "infocmp", "python3"})                         \
            if (!haveTool(tool))                                                       \
                GTEST_SKIP() << tool << " is not installed (make test installs it)";   \
    } while (0)

// ---------------------------------------------------------------- the system's entries

// Standard and extended, old terminals and new, both number formats.
const char *const systemTerms[] = {
    "xterm", "xterm-256color", "xterm-direct", "vt100", "vt220", "vt52", "linux", "screen",
    "screen-256color", "tmux-256color", "wy50", "adm3a", "pcansi", "ansi", "hp2621",
    "tvi925", "rxvt-unicode-256color", "kitty", "alacritty", "st-256color", "putty",
    "cygwin", "sun", "dumb", "vt100-nav", "iterm2", "konsole-direct", "mintty"};

// Names no entry of the table has, of every kind and of no kind.
const char *const absentNames[] = {"Zz", "kDC9", "zzzz", "", "cup ", "CUP", "am\x01", "Colors"};

// Goes through every terminal of the table and compares the reader with the curses library, name
// by name. A missing entry counts as a failure but does not stop the loop, so one run reports on
// all terminals.
TEST(TerminfoSystem, EveryCapabilityIsWhatTheSystemReads)
{
    NEED_TOOLS();
    // Record which kinds of entry were really met; the check at the end keeps the test from
    // passing on a database that lacks one of them.
    bool sawWide = false, sawNarrow = false, sawExtended = false;
    for (const char *term : systemTerms) {
        SCOPED_TRACE(term);
        TerminfoFile file;
        if (!terminfoLoad(term, systemPlaces, &file)) {
            ADD_FAILURE() << "no entry";
            continue;
        }
        (file.entry.wide ? sawWide : sawNarrow) = true;
        sawExtended = sawExtended || file.entry.extended;
        // Bars around both strings make this a comparison of whole names: "|xterm|" is not found
        // in "|xterm-256color|...", where a plain search for "xterm" would succeed.
        EXPECT_NE(("|" + std::string(terminfoNames(&file.entry)) + "|").find(
                      "|" + std::string(term) + "|"),
                  std::string::npos)
            << terminfoNames(&file.entry);

        std::vector<std::string> names = capabilitiesOf(term);
        EXPECT_FALSE(names.empty());
        // The script splits a request at whitespace, so the empty name and the one with a space
        // cannot be sent to it. Those two are checked against the reader alone, in the loop over
        // absentNames further down.
        for (const char *absent : absentNames)
            if (*absent && !strchr(absent, ' '))
                names.push_back(absent);
        // Each name asked as each kind: a capability of one kind is absent as the others.
        std::vector<std::string> requests;
        // Three requests per name, in the order flag, number, string. Name i therefore has its
        // answers at 3 * i, 3 * i + 1 and 3 * i + 2.
        for (const std::string &name : names)
            for (const char *kind : {"F ", "N ", "S "})
                requests.push_back(kind + name);
        std::vector<std::string> answers = Oracle::ask(term, requests);
        for (size_t i = 0; i < names.size(); ++i) {
            const char *name = names[i].c_str();
            // The script has already lifted curses' negative answers for a name of the wrong kind
            // to the reader's values: at least 0 for a flag and at least -1 for a number. A plain
            // comparison of the texts is then enough.
            EXPECT_EQ(std::to_string(terminfoFlag(&file.entry, name)), answers[3 * i])
                << "flag " << name;
            EXPECT_EQ(std::to_string(terminfoNumber(&file.entry, name)), answers[3 * i + 1])
                << "number " << name;
            // A start value that no string here has: if the reader left the length alone for an
            // absent string, 12345 would remain and the comparison with 0 would fail.
            size_t length = 12345;
            const char *value = terminfoString(&file.entry, name, &length);
            EXPECT_EQ(value ? hexOf(value) : "-", answers[3 * i + 2]) << "string " << name;
            EXPECT_EQ(length, value ? strlen(value) : 0) << "length " << name;
            if (value) {
                // The string must lie in the entry's own bytes. The second check is strict, so the
                // terminating 0 at value + length is inside as well, and strlen cannot run out of
                // the data.
                EXPECT_GE((const uint8_t *)value, file.entry.data);
                EXPECT_LT((const uint8_t *)value + length, file.entry.data + file.entry.length);
            }
        }
        for (const char *absent : absentNames) {
            EXPECT_EQ(terminfoFlag(&file.entry, absent), 0) << absent;
            EXPECT_EQ(terminfoNumber(&file.entry, absent), -1) << absent;
            EXPECT_EQ(terminfoString(&file.entry, absent), nullptr) << absent;
        }
        // The strings point into the mapping, so the release comes after the last use of them in
        // this round.
        terminfoRelease(&file);
        EXPECT_EQ(file.map, nullptr);
    }
    EXPECT_TRUE(sawWide && sawNarrow && sawExtended)
        << "the table must hold both number formats and extended capabilities";
}

// The capabilities that matter to the layer, written out: the oracle cannot be wrong in
// the same way as the reader here.
TEST(TerminfoSystem, KnownValuesOfCommonEntries)
{
    NEED_TOOLS();
    TerminfoFile file;
    ASSERT_TRUE(terminfoLoad("xterm-direct", systemPlaces, &file));
    EXPECT_TRUE(file.entry.wide);
    // 0x1000000 is 16777216, far more than a 16-bit number can hold, so this value can only come
    // out right through the 32-bit format.
    EXPECT_EQ(terminfoNumber(&file.entry, "colors"), 0x1000000);
    EXPECT_EQ(terminfoFlag(&file.entry, "RGB"), 1);
    EXPECT_EQ(terminfoNumber(&file.entry, "RGB"), -1);   // a boolean there, not a number
    EXPECT_EQ(terminfoFlag(&file.entry, "am"), 1);
    EXPECT_STREQ(terminfoString(&file.entry, "Ss"), "\x1b[%p1%d q");
    terminfoRelease(&file);

    ASSERT_TRUE(terminfoLoad("vt100", systemPlaces, &file));
    EXPECT_FALSE(file.entry.wide);
    size_t length = 0;
    EXPECT_STREQ(terminfoString(&file.entry, "cup", &length), "\x1b[%i%p1%d;%p2%dH$<5>");
    // The reader hands out the string as stored, padding included: 16 bytes of cursor movement and
    // the 4 of "$<5>". Taking the padding out is left to the expander.
    EXPECT_EQ(length, 20u);
    EXPECT_EQ(terminfoNumber(&file.entry, "cols"), 80);
    EXPECT_EQ(terminfoFlag(&file.entry, "xenl"), 1);
    EXPECT_EQ(terminfoFlag(&file.entry, "bce"), 0);
    terminfoRelease(&file);
}

// Parses each regular file in the system's folders directly, without the search, so that rare
// entries are covered too. Nothing but acceptance is checked here.
TEST(TerminfoSystem, EveryEntryOfTheDatabaseParses)
{
    int files = 0;
    for (const char *folder : {"/etc/terminfo", "/lib/terminfo", "/usr/share/terminfo"}) {
        if (!fs::is_directory(folder))
            continue;
        for (const fs::directory_entry &e : fs::recursive_directory_iterator(folder)) {
            // Symlinks are other names of entries that are met anyway, and counting them would
            // inflate the number that the last check relies on. The README in such a folder is no
            // entry.
            if (!e.is_regular_file() || e.is_symlink() || e.path().filename() == "README")
                continue;
            std::string bytes = readFile(e.path());
            TerminfoEntry entry;
            EXPECT_TRUE(terminfoParse((const uint8_t *)bytes.data(), bytes.size(), &entry))
                << e.path();
            ++files;
        }
    }
    // No database at all skips the test, while a small one fails it: a handful of base entries
    // would make "every entry" say very little.
    if (files == 0)
        GTEST_SKIP() << "no terminfo database (make test installs ncurses-term)";
    EXPECT_GT(files, 1000) << "ncurses-term is not installed (make test installs it)";
}

// ---------------------------------------------------------------- malformed entries

// An entry written here from its parts, so that each part can be spoiled on its own.
struct Built {
    std::string bytes;
    // Offsets of the parts in bytes.
    size_t booleans, numbers, strings, table, extHeader, extBooleans, extNumbers, extStrings,
        extNames, extTable;
};

// Low byte first, as the compiled format has it: 0432, which is 0x011A, becomes 1A 01. Negative
// values come out in two's complement, so -1 is written as FF FF.
void put16(std::string &b, int value)
{
    b += (char)(value & 255);
    b += (char)((value >> 8) & 255);
}

// Overwrites two bytes in place, so the size and the offsets recorded in Built stay valid. Both at
// and at + 1 must lie inside the string.
void set16(std::string &b, size_t at, int value)
{
    b[at] = (char)(value & 255);
    b[at + 1] = (char)((value >> 8) & 255);
}

// "test|a test entry": am (bool 1), cols#80 (number 0), cr and cup (strings 2 and 10);
// extended: the boolean XT, the number XN#7, the strings Ss and Se.
Built buildEntry(bool wide)
{
    // With 16-bit numbers the parts begin at: names 12, booleans 30, numbers 32, strings 34, table
    // 56, extended header 76, and the whole has 130 bytes. With 32-bit numbers everything after
    // the standard number moves by 2, and by 2 more after the extended one. The spoils go through
    // the recorded offsets for this reason.
    Built b;
    std::string &s = b.bytes;
    // The explicit lengths count the terminating 0 bytes, which belong to the format: 17
    // characters and a 0 make 18. Built from the literal alone, a string would end before its
    // first 0.
    std::string names("test|a test entry", 18);
    // Two strings, 2 + 17 = 19 bytes: "\r" at offset 0 and the cursor movement at offset 2. The
    // offsets written below and several spoils use these numbers.
    std::string table = std::string("\r", 2) + std::string("\x1b[%i%p1%d;%p2%dH", 17);
    // The first word selects the width of the numbers: 01036 for 32 bits, 0432 for 16. The five
    // sizes after it, and all string offsets, are 16 bits wide in both forms.
    put16(s, wide ? 01036 : 0432);
    put16(s, (int)names.size());
    put16(s, 2);    // booleans bw, am
    put16(s, 1);    // cols
    put16(s, 11);   // strings up to cup
    put16(s, (int)table.size());
    s += names;
    b.booleans = s.size();
    s += std::string("\0\1", 2);
    // Numbers have to begin at an even offset. At present 12 + 18 + 2 = 32 is even and nothing is
    // added; a change to the names or the booleans may make the byte necessary.
    if (s.size() & 1)
        s += '\0';
    b.numbers = s.size();
    put16(s, 80);
    // The upper half of the 32-bit number, which follows the lower one: 80 is stored as 50 00 00
    // 00.
    if (wide)
        put16(s, 0);
    b.strings = s.size();
    // Eleven offsets into the table, indexes 0 to 10. Index 2 (cr) points at 0 and index 10 (cup)
    // at 2; the other nine are -1, the mark of an absent string.
    for (int i = 0; i < 11; ++i)
        put16(s, i == 2 ? 0 : i == 10 ? 2 : -1);
    b.table = s.size();
    s += table;
    // The 19-byte table ends at an odd offset, 75 or 77, so a pad byte does go in here. The
    // header's table size does not count it.
    if (s.size() & 1)
        s += '\0';
    b.extHeader = s.size();
    std::string values = std::string("\x1b[%p1%d q", 10) + std::string("\x1b[2 q", 6);
    std::string extNames = std::string("XT\0XN\0Ss\0Se", 12);
    // The extended header is five 16-bit words: the numbers of booleans, numbers and strings, then
    // the count of items in the table, then the table's size in bytes.
    put16(s, 1);
    put16(s, 1);
    put16(s, 2);
    put16(s, 2 + 4);   // the two values and the four names
    put16(s, (int)(values.size() + extNames.size()));
    b.extBooleans = s.size();
    // The single boolean leaves the part at an odd offset, so the byte after it is padding and not
    // a second value.
    s += '\1';
    s += '\0';   // to an even offset
    b.extNumbers = s.size();
    put16(s, 7);
    if (wide)
        put16(s, 0);
    b.extStrings = s.size();
    // Offsets of the two values in the extended table. The first takes 10 bytes with its
    // terminator, so the second begins at 10.
    put16(s, 0);
    put16(s, 10);
    b.extNames = s.size();
    // Name offsets count from the first name, not from the start of the table: XN has offset 3 and
    // lies at 16 + 3 = 19. The names follow the order of the kinds: the boolean, the number, then
    // the two strings.
    for (int offset : {0, 3, 6, 9})
        put16(s, offset);
    b.extTable = s.size();
    s += values + extNames;
    return b;
}

bool parses(const std::string &bytes)
{
    TerminfoEntry entry;
    // An exact copy on the heap: AddressSanitizer sees a read past its end.
    std::vector<uint8_t> copy(bytes.begin(), bytes.end());
    // data() of an empty vector may be null, so the empty entry is given an address here; a null
    // pointer is tried on its own in NothingAtAll.
    return terminfoParse(copy.empty() ? (const uint8_t *)"" : copy.data(), copy.size(), &entry);
}

// Shows that the hand-built entry is well formed and reads back value by value in both number
// formats. The tests that damage it mean something only as long as this one holds.
TEST(TerminfoParse, TheBuiltEntryReadsBack)
{
    for (bool wide : {false, true}) {
        Built b = buildEntry(wide);
        TerminfoEntry e;
        ASSERT_TRUE(terminfoParse((const uint8_t *)b.bytes.data(), b.bytes.size(), &e));
        EXPECT_EQ(e.wide, wide);
        EXPECT_STREQ(terminfoNames(&e), "test|a test entry");
        EXPECT_EQ(terminfoFlag(&e, "am"), 1);
        EXPECT_EQ(terminfoFlag(&e, "bw"), 0);
        EXPECT_EQ(terminfoFlag(&e, "xenl"), 0);   // past the booleans written
        EXPECT_EQ(terminfoNumber(&e, "cols"), 80);
        EXPECT_EQ(terminfoNumber(&e, "lines"), -1);
        EXPECT_STREQ(terminfoString(&e, "cr"), "\r");
        EXPECT_STREQ(terminfoString(&e, "cup"), "\x1b[%i%p1%d;%p2%dH");
        EXPECT_EQ(terminfoString(&e, "ind"), nullptr);
        EXPECT_EQ(terminfoString(&e, "kf1"), nullptr);   // past the strings written
        EXPECT_EQ(terminfoFlag(&e, "XT"), 1);
        EXPECT_EQ(terminfoNumber(&e, "XT"), -1);
        EXPECT_EQ(terminfoNumber(&e, "XN"), 7);
        EXPECT_EQ(terminfoFlag(&e, "XN"), 0);
        EXPECT_STREQ(terminfoString(&e, "Ss"), "\x1b[%p1%d q");
        EXPECT_STREQ(terminfoString(&e, "Se"), "\x1b[2 q");
        EXPECT_EQ(terminfoString(&e, "XT"), nullptr);
    }
}

// One way to damage a built entry. The name ends up in the name of the test, and apply changes the
// bytes in place; it is a plain function pointer, so the lambdas must not capture anything.
struct Spoil {
    const char *name;
    void (*apply)(Built &b);
};

// Without it gtest would print the bytes of the struct, which are pointers and can differ from one
// run to the next.
void PrintTo(const Spoil &s, std::ostream *out) { *out << s.name; }

// Offsets 0 to 10 are the words of the standard header: magic, names size, booleans, numbers,
// strings, table size. b.strings + 4 is the offset of cr (index 2) and b.strings + 20 that of cup
// (index 10). Where a limit is known exactly the value sits right beside it: 19 for the 19-byte
// table, 5 and 7 around the 6 extended items, 29 for the 28-byte extended table.
const Spoil spoils[] = {
    {"bad magic", [](Built &b) { set16(b.bytes, 0, 0433); }},
    {"byte-swapped magic", [](Built &b) { set16(b.bytes, 0, 0x1A01); }},
    {"no names", [](Built &b) { set16(b.bytes, 2, 0); }},
    {"negative names size", [](Built &b) { set16(b.bytes, 2, -18); }},
    {"names not terminated", [](Built &b) { b.bytes[b.booleans - 1] = 'x'; }},
    {"negative boolean count", [](Built &b) { set16(b.bytes, 4, -1); }},
    {"negative number count", [](Built &b) { set16(b.bytes, 6, -2); }},
    {"negative string count", [](Built &b) { set16(b.bytes, 8, -11); }},
    {"negative table size", [](Built &b) { set16(b.bytes, 10, -1); }},
    {"huge boolean count", [](Built &b) { set16(b.bytes, 4, 0x7FFF); }},
    {"huge number count", [](Built &b) { set16(b.bytes, 6, 0x7FFF); }},
    {"huge string count", [](Built &b) { set16(b.bytes, 8, 0x7FFF); }},
    {"table past the end", [](Built &b) { set16(b.bytes, 10, 0x7FFF); }},
    {"string offset past the table", [](Built &b) { set16(b.bytes, b.strings + 20, 100); }},
    {"string offset at the table's end", [](Built &b) { set16(b.bytes, b.strings + 20, 19); }},
    {"string offset -3", [](Built &b) { set16(b.bytes, b.strings + 4, -3); }},
    {"string offset -32768", [](Built &b) { set16(b.bytes, b.strings + 4, -32768); }},
    {"table without terminators",
     [](Built &b) {
         // Replaces the terminators of both strings inside the 19 bytes of the table. The pad byte
         // after the table is still 0, so a reader that looked for the end of a string beyond the
         // table would wrongly find one.
         for (size_t i = b.table; i < b.table + 19; ++i)
             if (b.bytes[i] == 0)
                 b.bytes[i] = 'x';
     }},
    {"last string not terminated", [](Built &b) { b.bytes[b.table + 18] = 'H'; }},
    {"extended header cut", [](Built &b) { b.bytes.resize(b.extHeader + 6); }},
    {"a pad byte and one more", [](Built &b) { b.bytes.resize(b.extHeader + 1); }},
    {"negative extended boolean count", [](Built &b) { set16(b.bytes, b.extHeader, -1); }},
    {"negative extended number count", [](Built &b) { set16(b.bytes, b.extHeader + 2, -1); }},
    {"negative extended string count", [](Built &b) { set16(b.bytes, b.extHeader + 4, -1); }},
    {"negative extended item count", [](Built &b) { set16(b.bytes, b.extHeader + 6, -1); }},
    {"negative extended table size", [](Built &b) { set16(b.bytes, b.extHeader + 8, -1); }},
    {"huge extended string count", [](Built &b) { set16(b.bytes, b.extHeader + 4, 0x7FFF); }},
    {"extended item count one short", [](Built &b) { set16(b.bytes, b.extHeader + 6, 5); }},
    {"extended item count one over", [](Built &b) { set16(b.bytes, b.extHeader + 6, 7); }},
    {"extended table past the end", [](Built &b) { set16(b.bytes, b.extHeader + 8, 29); }},
    {"extended table shorter than the file", [](Built &b) { set16(b.bytes, b.extHeader + 8, 21); }},
    {"a byte after the extended part", [](Built &b) { b.bytes += '\0'; }},
    {"extended value past its table", [](Built &b) { set16(b.bytes, b.extStrings + 2, 28); }},
    {"extended value -3", [](Built &b) { set16(b.bytes, b.extStrings, -3); }},
    {"extended name past its table", [](Built &b) { set16(b.bytes, b.extNames + 6, 12); }},
    {"extended name offset negative", [](Built &b) { set16(b.bytes, b.extNames, -1); }},
    {"extended names not terminated", [](Built &b) { b.bytes.back() = 'x'; }},
    {"extended values larger than their table",
     [](Built &b) {
         // Both values the first one, which the names then follow: the names would begin
         // past the table's end.
         set16(b.bytes, b.extStrings + 2, 0);
         // Both offsets now name the 10-byte value, so counted one after the other the values take
         // 10 + 10 = 20 bytes, more than the 16 left to the table. The file is cut to the same
         // size, so that its length still agrees with the header.
         set16(b.bytes, b.extHeader + 8, 16);
         b.bytes.resize(b.extTable + 16);
     }},
};

// One test per row of spoils, so a failure names the damage that was accepted.
class TerminfoMalformed : public ::testing::TestWithParam<Spoil> {};

TEST_P(TerminfoMalformed, IsRejected)
{
    for (bool wide : {false, true}) {
        Built b = buildEntry(wide);
        // The entry must parse before it is damaged; otherwise the rejection below would prove
        // nothing about this spoil.
        ASSERT_TRUE(parses(b.bytes));
        GetParam().apply(b);
        EXPECT_FALSE(parses(b.bytes)) << (wide ? "32-bit numbers" : "16-bit numbers");
        // Parsed again because parses() keeps its entry to itself. The result was checked just
        // above; here the state that a failed parse leaves behind is of interest.
        TerminfoEntry e;
        terminfoParse((const uint8_t *)b.bytes.data(), b.bytes.size(), &e);
        // A rejected entry is unusable: every lookup says "not there".
        EXPECT_EQ(terminfoString(&e, "cup"), nullptr);
        EXPECT_EQ(terminfoNumber(&e, "cols"), -1);
        EXPECT_EQ(terminfoFlag(&e, "am"), 0);
    }
}

// gtest allows letters, digits and underscores in a test name and wants the names to be unique.
// Everything else becomes an underscore, "string offset -3" giving "string_offset__3", so two
// spoils must not differ in punctuation alone.
INSTANTIATE_TEST_SUITE_P(Spoils, TerminfoMalformed, ::testing::ValuesIn(spoils),
                         [](const ::testing::TestParamInfo<Spoil> &info) {
                             std::string name;
                             for (const char *c = info.param.name; *c; ++c)
                                 name += isalnum((unsigned char)*c) ? *c : '_';
                             return name;
                         });

// Every prefix of a real entry is rejected, or is exactly the entry without its
// extended part (where the standard part ends), reading as the whole entry there.
TEST(TerminfoParse, EveryPrefixOfARealEntry)
{
    int tried = 0;
    for (const char *term : {"xterm", "xterm-256color", "vt100", "linux", "adm3a"}) {
        SCOPED_TRACE(term);
        std::string path = systemFileOf(term);
        if (path.empty())
            continue;
        std::string bytes = readFile(path);
        TerminfoEntry whole;
        ASSERT_TRUE(terminfoParse((const uint8_t *)bytes.data(), bytes.size(), &whole));
        int accepted = 0;
        for (size_t length = 0; length < bytes.size(); ++length) {
            // A heap copy of exactly this length, so that a read beyond the cut is seen by
            // AddressSanitizer and does not quietly hit the rest of the entry.
            std::vector<uint8_t> prefix(bytes.begin(), bytes.begin() + (long)length);
            TerminfoEntry e;
            if (!terminfoParse(prefix.empty() ? (const uint8_t *)"" : prefix.data(), length, &e))
                continue;
            ++accepted;
            // If the entry has no extended part, its standard part reaches to the end of the file,
            // and any shorter prefix would have to be missing some of it.
            EXPECT_TRUE(whole.extended) << "a prefix of an entry without extended part";
            EXPECT_FALSE(e.extended) << length;
            for (const char *name : {"am", "cols", "cup", "kf1", "sgr", "smcup", "acsc"}) {
                EXPECT_EQ(terminfoFlag(&e, name), terminfoFlag(&whole, name)) << name;
                EXPECT_EQ(terminfoNumber(&e, name), terminfoNumber(&whole, name)) << name;
                const char *a = terminfoString(&e, name), *b = terminfoString(&whole, name);
                // Compares contents, since the two strings lie in different buffers. The "-"
                // stands for an absent string, and adm3a, for instance, need not have all the
                // names of the list.
                EXPECT_EQ(a ? std::string(a) : "-", b ? std::string(b) : "-") << name;
            }
        }
        EXPECT_LE(accepted, 2);   // the end of the string table, and the pad byte after it
        ++tried;
    }
    if (tried == 0)
        GTEST_SKIP() << "no terminfo database (make test installs ncurses-term)";
}

TEST(TerminfoParse, NothingAtAll)
{
    TerminfoEntry e;
    EXPECT_FALSE(terminfoParse(nullptr, 0, &e));
    // A correct first word, 0432 with the low byte first, and nothing after it: the rest of the
    // header must not be read.
    EXPECT_FALSE(terminfoParse((const uint8_t *)"\x1a\x01", 2, &e));
    // After a failed parse the entry has no names and its lookups find nothing. A null entry gets
    // the same answers, so callers may ask without a check of their own.
    EXPECT_EQ(terminfoNames(&e), nullptr);
    EXPECT_EQ(terminfoString(&e, "cup"), nullptr);
    EXPECT_EQ(terminfoString(nullptr, "cup"), nullptr);
    EXPECT_EQ(terminfoNumber(nullptr, "cols"), -1);
    EXPECT_EQ(terminfoFlag(nullptr, "am"), 0);
}

// ---------------------------------------------------------------- the search

// A folder of the test's own with databases compiled by tic.
class TerminfoSearch : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A skip here leaves root empty, and TearDown, which gtest calls even then, goes by that.
        if (!haveTool("tic") || systemFileOf("xterm").empty())
            GTEST_SKIP() << "tic or the system's xterm entry missing (make test installs them)";
        root = support::makeTempFolder("terminfo-search");
    }
    void TearDown() override
    {
        if (root.empty())
            return;
        // AnUnreadableFileIsPassedOver takes the permissions from a file and a folder. They are
        // given back first, as remove_all could not look into such a folder.
        commandOutput("chmod -R u+rwx " + shellQuoted(root) + " 2>/dev/null");
        fs::remove_all(root);
    }

    // A database in root/folder with an "xterm" of cols#columns (and any other names).
    std::string compile(const std::string &folder, int columns,
                        const std::string &names = "xterm|vt220")
    {
        // tic writes one entry per name, x/xterm and v/vt220 by default, and creates the
        // first-letter folders itself. The source file is shared by all calls and overwritten.
        // Compiling into the same folder again replaces the entries there.
        std::string path = root + "/" + folder;
        fs::create_directories(path);
        std::string source = root + "/source.ti";
        std::ofstream(source) << names << "|private entry,\n\tcols#" << columns
                              << ", lines#24, cup=\\E[%i%p1%d;%p2%dH,\n";
        // The log of tic is collected together with its errors and shown if it fails; a test would
        // otherwise go on with an empty folder and report a wrong number of columns.
        int status = -1;
        std::string log = commandOutput("tic -x -o " + shellQuoted(path) + " " +
                                            shellQuoted(source) + " 2>&1",
                                        &status);
        EXPECT_EQ(status, 0) << log;
        return path;
    }

    // The columns of the xterm the search finds, 0 for none.
    int columnsFound(const char *terminfo, const char *home, const char *dirs,
                     const char *term = "xterm")
    {
        // The number of columns acts as the label of a database: each one gets a number of its
        // own, so the result tells which folder the entry came from. 0 is free to mean "none"
        // because every entry used here has columns.
        TerminfoPlaces places = {terminfo, home, dirs};
        TerminfoFile file;
        if (!terminfoLoad(term, places, &file)) {
            // A failed load must leave nothing to release, as this path returns without calling
            // terminfoRelease.
            EXPECT_EQ(file.map, nullptr);
            return 0;
        }
        int columns = terminfoNumber(&file.entry, "cols");
        terminfoRelease(&file);
        return columns;
    }

    std::string root;
};

// The private entries are an "xterm" and a "vt220" (each of a number of columns of its
// own); the system's are of 80 and lie in different folders (/lib/terminfo and
// /usr/share/terminfo on Debian). Each case is also put to the library.
TEST_F(TerminfoSearch, InTheOrderOfTheSystemsLibrary)
{
    // SetUp has looked for tic only; the comparison with the library needs python3 as well.
    NEED_TOOLS();
    // The numbers of columns name the places: 11 is TERMINFO, 22 is .terminfo in the home folder,
    // 33 and 44 are the two folders for TERMINFO_DIRS, and 80 is the system.
    std::string terminfo = compile("terminfo", 11);
    std::string home = root + "/home";
    compile("home/.terminfo", 22);
    std::string first = compile("first", 33), second = compile("second", 44);
    std::string empty = root + "/empty", missing = root + "/missing";
    fs::create_directories(empty);
    std::string both = first + ":" + second;
    // A variable that is unset and one that is set but empty can lead to different searches, so
    // the flags stand beside the strings: a false flag passes null and the string is then ignored.
    struct Case {
        std::string terminfo, home, dirs;
        bool terminfoSet, homeSet, dirsSet;
        int columns;
    };
    // The rows close one place after the other: a result of 22 means TERMINFO had nothing, 33 that
    // the home folder had nothing either. In the last row all three named places fail and 80 still
    // comes, so the system's folders are searched even when TERMINFO_DIRS does not list them.
    const Case cases[] = {
        {terminfo, home, both, true, true, true, 11},
        {"", home, both, false, true, true, 22},
        {"", home, both, true, true, true, 22},          // TERMINFO empty: as unset
        {empty, home, both, true, true, true, 22},       // TERMINFO without it: on
        {missing, home, both, true, true, true, 22},
        {"", missing, both, false, true, true, 33},
        {"", "", both, false, true, true, 33},
        {"", "", second + ":" + first, false, false, true, 44},
        {"", "", missing + ":" + second, false, false, true, 44},
        // An empty element is the system's default folder, /etc/terminfo here, which
        // holds neither.
        {"", "", ":" + second, false, false, true, 44},
        {"", "", second + ":", false, false, true, 44},
        {"", "", second + "::" + first, false, false, true, 44},
        {"", "", "", false, false, true, 80},
        {"", "", ":", false, false, true, 80},
        {"", "", "", false, false, false, 80},
        {empty, missing, missing, true, true, true, 80},
    };
    for (const Case &c : cases) {
        // The pointers refer to strings inside the case, which outlive the round.
        TerminfoPlaces places = {c.terminfoSet ? c.terminfo.c_str() : nullptr,
                                 c.homeSet ? c.home.c_str() : nullptr,
                                 c.dirsSet ? c.dirs.c_str() : nullptr};
        for (const char *term : {"xterm", "vt220"}) {
            SCOPED_TRACE(std::string(term) + " TERMINFO=" +
                         (c.terminfoSet ? c.terminfo : "(unset)") +
                         " HOME=" + (c.homeSet ? c.home : "(unset)") +
                         " TERMINFO_DIRS=" + (c.dirsSet ? c.dirs : "(unset)"));
            int columns = columnsFound(places.terminfo, places.home, places.terminfoDirs, term);
            EXPECT_EQ(columns, c.columns);
            // The written number and the library's answer are checked separately: a mistake in the
            // table and a difference in the reader can then be told apart.
            EXPECT_EQ(std::to_string(columns), Oracle::ask(term, {"N cols"}, &places)[0]);
        }
    }
}

TEST_F(TerminfoSearch, TheHexLayoutIsFound)
{
    // In the other layout the subfolder is the first byte of the name in hex, and 'x' is 0x78.
    // Renaming the folder turns what tic wrote into that layout.
    std::string hex = compile("hex", 55);
    fs::rename(hex + "/x", hex + "/78");
    EXPECT_EQ(columnsFound(hex.c_str(), nullptr, nullptr), 55);
    // The first-letter layout comes first in a folder.
    compile("hex", 66);
    EXPECT_EQ(columnsFound(hex.c_str(), nullptr, nullptr), 66);
    // A name whose first byte is not a letter.
    std::string odd = compile("odd", 77, "9term");
    // '9' is 0x39. A name that begins with a digit is valid and is found in the same way.
    fs::rename(odd + "/9", odd + "/39");
    EXPECT_EQ(columnsFound(odd.c_str(), nullptr, nullptr, "9term"), 77);
}

// A TERM value that would lead out of the folder is refused, though a file waits
// where it leads.
TEST_F(TerminfoSearch, NamesThatWalkPathsAreRefused)
{
    // Valid copies of an entry are laid exactly where the refused names would lead. Without them
    // the loads would fail for lack of a file, whether the names were checked or not.
    std::string terminfo = compile("db", 11);
    std::string entry = readFile(terminfo + "/x/xterm");
    fs::create_directories(terminfo + "/x/x");
    writeFile(terminfo + "/x/x/xterm", entry);   // for "x/xterm"
    writeFile(terminfo + "/.xterm", entry);      // for ".xterm" (in "./")
    fs::create_directories(root + "/x");
    writeFile(root + "/x/xterm", entry);         // for "../x/xterm" (in "./../x/xterm")
    fs::create_directories(terminfo + "/2e");
    // The same for the hex layout, where a name that begins with a dot (0x2e) would be looked up.
    writeFile(terminfo + "/2e/.xterm", entry);
    for (const char *term : {"x/xterm", ".xterm", "../x/xterm", "", ".", "..", "/xterm",
                             "xterm/"}) {
        SCOPED_TRACE(term);
        TerminfoFile file;
        EXPECT_FALSE(terminfoLoad(term, {terminfo.c_str(), nullptr, nullptr}, &file));
        EXPECT_EQ(file.map, nullptr);
    }
    TerminfoFile file;
    EXPECT_FALSE(terminfoLoad(nullptr, {terminfo.c_str(), nullptr, nullptr}, &file));
    // The counterpart: the same database still serves an ordinary name, so the failures above come
    // from the names and not from the folder.
    EXPECT_EQ(columnsFound(terminfo.c_str(), nullptr, nullptr), 11);
}

// Each thing in the first place that cannot be the entry is passed over, in both
// layouts, and the search finds the one in the next place.
TEST_F(TerminfoSearch, WhatCannotBeTheEntryIsPassedOver)
{
    // The place that the search must go on to. Its 44 columns show that the obstacle in the first
    // place was neither used nor taken as the end of the search.
    std::string next = compile("next", 44);
    std::string good = readFile(next + "/x/xterm");
    // make puts an obstacle at path, the exact file the reader will try; good holds the bytes of a
    // valid entry for the obstacles that are derived from one.
    struct Case {
        const char *name;
        void (*make)(const std::string &path, const std::string &good);
    };
    const Case cases[] = {
        {"missing", [](const std::string &, const std::string &) {}},
        {"a symlink loop",
         [](const std::string &path, const std::string &) {
             // Two links that point at each other, so opening either one ends in an error about
             // too many levels.
             fs::create_symlink(path + "-loop", path);
             fs::create_symlink(path, path + "-loop");
         }},
        {"a dangling symlink",
         [](const std::string &path, const std::string &) {
             fs::create_symlink(path + "-nothing", path);
         }},
        {"a directory",
         [](const std::string &path, const std::string &good) {
             // The path itself is a folder and holds a valid entry of the same name, which must
             // not be picked up from one level too deep.
             fs::create_directories(path);
             writeFile(path + "/xterm", good);
         }},
        {"a FIFO",   // opened for reading, it would wait for a writer
         [](const std::string &path, const std::string &) { mkfifo(path.c_str(), 0644); }},
        {"a device",
         [](const std::string &path, const std::string &) {
             // /dev/zero opens and reads without an error but has no end, so a reader that simply
             // read until the end would not return.
             fs::create_symlink("/dev/zero", path);
         }},
        {"empty", [](const std::string &path, const std::string &) { writeFile(path, ""); }},
        {"over the limit",
         [](const std::string &path, const std::string &good) {
             // A valid entry filled up with zeros to one byte more than the limit.
             writeFile(path, good + std::string(terminfoLargestFile + 1 - good.size(), '\0'));
         }},
        {"truncated",
         [](const std::string &path, const std::string &good) {
             writeFile(path, good.substr(0, good.size() / 2));
         }},
        {"not an entry",
         [](const std::string &path, const std::string &) {
             writeFile(path, "xterm|xterm,\n\tcols#80,\n");
         }},
    };
    int round = 0;
    for (const Case &c : cases) {
        for (const char *leaf : {"x", "78"}) {
            SCOPED_TRACE(std::string(c.name) + " in " + leaf + "/");
            // A new folder in each round, because some obstacles, such as links and folders, could
            // not simply be overwritten by the next one.
            std::string first = root + "/first" + std::to_string(round++);
            fs::create_directories(first + "/" + leaf);
            c.make(first + "/" + leaf + "/xterm", good);
            EXPECT_EQ(columnsFound(first.c_str(), nullptr, next.c_str()), 44);
        }
    }
    // An entry of just the largest size is still one, a byte more is not: the built
    // entry without its extended part, its string table grown with unused bytes.
    for (size_t size : {(size_t)terminfoLargestFile, (size_t)terminfoLargestFile + 1}) {
        Built b = buildEntry(false);
        // Cuts right after the 19 bytes of the string table, which removes the pad byte and the
        // extended part. Bytes added from here on can then count as part of the table.
        b.bytes.resize(b.table + 19);
        size_t extra = size - b.bytes.size();
        // The header must agree with the new length, or the entry would be refused for that and
        // not for its size. An entry of 75 bytes grown to size has a table of 19 + size - 75
        // bytes.
        set16(b.bytes, 10, (int)(19 + extra));
        b.bytes += std::string(extra, '\0');
        // The parser accepts both sizes, so a difference in the lookup below comes from the limit
        // on files and not from the contents.
        ASSERT_TRUE(parses(b.bytes));
        std::string first = root + "/sized" + std::to_string(size);
        fs::create_directories(first + "/x");
        writeFile(first + "/x/xterm", b.bytes);
        // 80 is the number of columns in the built entry. It is found as "xterm" although it calls
        // itself "test": the file name decides, not the names inside.
        EXPECT_EQ(columnsFound(first.c_str(), nullptr, next.c_str()),
                  size == terminfoLargestFile ? 80 : 44)
            << size << " bytes";
    }
}

TEST_F(TerminfoSearch, AnUnreadableFileIsPassedOver)
{
    if (geteuid() == 0)
        GTEST_SKIP() << "root reads any file";
    std::string first = compile("first", 11), next = compile("next", 44);
    // First the file alone cannot be read, then its folder cannot even be entered. Both must lead
    // on to the next place.
    chmod((first + "/x/xterm").c_str(), 0);
    EXPECT_EQ(columnsFound(first.c_str(), nullptr, next.c_str()), 44);
    chmod((first + "/x").c_str(), 0);
    EXPECT_EQ(columnsFound(first.c_str(), nullptr, next.c_str()), 44);
}

TEST_F(TerminfoSearch, SymlinksAreFollowed)
{
    std::string db = compile("db", 12, "realterm");
    fs::create_directories(db + "/a");
    // The target of the link is relative to the folder of the link, db/a. The entry does not
    // contain the name "alias", which shows that the link alone is enough.
    fs::create_symlink("../r/realterm", db + "/a/alias");
    EXPECT_EQ(columnsFound(db.c_str(), nullptr, nullptr, "alias"), 12);
}

// Paths up to the limit are followed, longer ones passed over.
TEST_F(TerminfoSearch, ThePathLimit)
{
    std::string db = compile("db", 13), next = compile("next", 44);
    std::string leaf = "/x/xterm";
    for (size_t length : {(size_t)terminfoLongestPath, (size_t)terminfoLongestPath + 1}) {
        // Repeated slashes count as one to the system, so they lengthen the path without changing
        // the file it names. The filling is chosen so that folder and "/x/xterm" together have
        // exactly the wanted length.
        std::string folder = db + std::string(length - db.size() - leaf.size(), '/');
        EXPECT_EQ(columnsFound(folder.c_str(), nullptr, next.c_str()),
                  length <= terminfoLongestPath ? 13 : 44)
            << length;
    }
    // Here the name alone is 5000 bytes long and the folder is short, so the length of the name
    // has to be taken into account as well.
    std::string longName(5000, 'x');
    TerminfoFile file;
    EXPECT_FALSE(terminfoLoad(longName.c_str(), {db.c_str(), nullptr, nullptr}, &file));
}

// The file's bytes are mapped from the file, not copied: the pages the reader touches
// are the file's.
TEST_F(TerminfoSearch, TheEntryIsTheFilesPages)
{
    std::string db = compile("db", 14);
    TerminfoFile file;
    ASSERT_TRUE(terminfoLoad("xterm", {db.c_str(), nullptr, nullptr}, &file));
    EXPECT_EQ(file.mapLength, fs::file_size(db + "/x/xterm"));
    EXPECT_EQ((const void *)file.entry.data, file.map);
    std::string maps = readFile("/proc/self/maps");
    char start[32];
    // A line of /proc/self/maps begins with the start address in hex and a dash, so this text
    // finds the line of the mapping.
    snprintf(start, sizeof start, "%lx-", (unsigned long)file.map);
    size_t line = maps.find(start);
    ASSERT_NE(line, std::string::npos);
    std::string mapping = maps.substr(line, maps.find('\n', line) - line);
    // "r--p" means readable, neither writable nor executable, and private. The path at the end of
    // the line shows that the pages belong to the file, which a copy on the heap would not have.
    EXPECT_NE(mapping.find("r--p"), std::string::npos) << mapping;
    EXPECT_NE(mapping.find("/x/xterm"), std::string::npos) << mapping;
    terminfoRelease(&file);
    // The address is remembered as text in start, since the release clears file.map. After it no
    // mapping may begin there.
    EXPECT_EQ(readFile("/proc/self/maps").find(start), std::string::npos);
    terminfoRelease(&file);   // twice is harmless
}

// ---------------------------------------------------------------- tparm

std::string expanded(const std::string &capability, std::vector<int> parameters,
                     size_t capacity = 4096)
{
    // Exactly the capability's bytes on the heap, no terminator after them.
    std::vector<char> copy(capability.begin(), capability.end());
    // The output buffer has exactly the given capacity, so a write beyond it is seen by
    // AddressSanitizer.
    std::vector<char> out(capacity);
    // A null capability is refused even with length 0, as MalformedCapabilitiesAreRefused checks,
    // so an empty copy is replaced by a literal. Null parameters with a count of 0 are accepted
    // and need no such care.
    int n = tparmExpand(copy.empty() ? "" : copy.data(), copy.size(), parameters.data(),
                        (int)parameters.size(), out.data(), out.size());
    // The words make a refusal differ from an empty expansion, which is a valid result.
    return n < 0 ? "(refused)" : std::string(out.data(), (size_t)n);
}

// Writes one line for the oracle: kind T with "cup" and {5, 10} gives "T cup 5 10". What must not
// contain whitespace, at which the script splits the line.
std::string request(const char *kind, const std::string &what, const std::vector<int> &p)
{
    std::string r = std::string(kind) + " " + what;
    for (int v : p)
        r += " " + std::to_string(v);
    return r;
}

// The library sends a byte 0 of %c as 0200, its strings being 0-terminated.
std::string asTheLibrarySends(std::string bytes)
{
    // Works on its own copy. Only expansions of this expander go through it, to be compared with
    // what the library sent.
    for (char &c : bytes)
        if (c == 0)
            c = (char)0200;
    return bytes;
}

// The library takes the parameters of %s and %l for strings, which we never pass.
bool takesStrings(const std::string &capability)
{
    return capability.find("%s") != std::string::npos ||
           capability.find("%l") != std::string::npos;
}

// The library keeps the variables A-Z from one expansion to the next.
bool usesStaticVariables(const std::string &capability)
{
    // Looks for %P or %g followed by a capital letter: "%PA" and "%gZ" count, "%Pa" does not. The
    // oracle expands all requests for a terminal in one process, so a value left by an earlier
    // request could change a later answer; such capabilities are left out of the comparison.
    for (size_t at = capability.find('%'); at != std::string::npos && at + 2 < capability.size();
         at = capability.find('%', at + 1))
        if ((capability[at + 1] == 'P' || capability[at + 1] == 'g') &&
            capability[at + 2] >= 'A' && capability[at + 2] <= 'Z')
            return true;
    return false;
}

// One capability, looked up by name in the system's entry for term, with the parameters to expand
// it with.
struct RealCase {
    const char *term, *capability;
    std::vector<int> parameters;
};

// Capabilities of real entries with the parameters a program would give them.
const RealCase realCases[] = {
    {"xterm", "cup", {0, 0}}, {"xterm", "cup", {5, 10}}, {"xterm", "cup", {24, 79}},
    {"vt100", "cup", {3, 4}},  // with padding
    {"vt52", "cup", {0, 0}}, {"vt52", "cup", {24, 79}},
    {"wy50", "cup", {10, 20}}, {"adm3a", "cup", {23, 79}},
    {"hp2621", "cup", {7, 42}},   // %p2 before %p1
    {"tvi925", "cup", {12, 40}},
    {"xterm-256color", "setaf", {1}}, {"xterm-256color", "setaf", {9}},
    {"xterm-256color", "setaf", {100}}, {"xterm-256color", "setaf", {255}},
    {"xterm-256color", "setab", {0}}, {"xterm-256color", "setab", {15}},
    {"xterm-256color", "setab", {232}},
    {"xterm-256color", "initc", {1, 1000, 500, 0}},
    {"xterm-direct", "setaf", {7}}, {"xterm-direct", "setaf", {0x123456}},
    {"xterm-direct", "setab", {0xFFFFFF}}, {"xterm-direct", "setab", {8}},
    {"xterm", "setaf", {3}}, {"xterm", "csr", {0, 23}}, {"xterm", "hpa", {9}},
    {"xterm", "vpa", {0}}, {"xterm", "cub", {12}}, {"xterm", "ech", {80}},
    {"xterm", "Ss", {4}}, {"xterm", "XM", {1}}, {"xterm", "XM", {0}},
    {"linux", "sgr", {0, 0, 0, 0, 0, 0, 0, 0, 0}},
    {"linux", "sgr", {1, 0, 0, 0, 0, 0, 0, 0, 0}},
    {"linux", "sgr", {0, 1, 1, 1, 1, 1, 0, 0, 1}},
    {"linux", "sgr", {0, 0, 0, 1, 0, 1, 0, 0, 0}},
    {"linux", "setaf", {6}}, {"linux", "initc", {1, 500, 250, 1000}},
    {"wy50", "sgr", {0, 0, 0, 0, 0, 0, 0, 0, 0}},
    {"wy50", "sgr", {1, 0, 0, 0, 0, 0, 0, 0, 1}},
    {"wy50", "sgr", {0, 0, 1, 0, 0, 0, 0, 1, 0}},
    {"ansi", "sgr", {0, 0, 0, 0, 0, 0, 0, 0, 0}},
    {"ansi", "sgr", {1, 1, 1, 1, 1, 1, 1, 1, 1}},
    {"ansi", "sgr", {0, 1, 0, 1, 0, 0, 0, 0, 1}},
    {"tvi920c", "sgr", {1, 0, 0, 0, 0, 0, 0, 0, 0}},
    {"tvi920c", "sgr", {0, 0, 0, 0, 1, 0, 0, 1, 1}},
    {"vt100", "sgr", {0, 1, 0, 1, 1, 0, 0, 0, 1}},
    {"vt220", "sgr", {1, 1, 0, 0, 1, 0, 0, 0, 0}},
    {"screen", "sgr", {0, 0, 1, 0, 0, 1, 0, 0, 0}},
    {"pcansi", "cup", {1, 1}}, {"tmux-256color", "setaf", {200}},
    {"tmux-256color", "Ss", {2}},
};

TEST(Tparm, RealCapabilitiesAsTheSystemExpandsThem)
{
    NEED_TOOLS();
    // Grouped by terminal, so that the oracle is started once per terminal and not once per case.
    // The pointers refer to the constant table above.
    std::map<std::string, std::vector<const RealCase *>> byTerm;
    for (const RealCase &c : realCases)
        byTerm[c.term].push_back(&c);
    for (const auto &[term, cases] : byTerm) {
        TerminfoFile file;
        ASSERT_TRUE(terminfoLoad(term.c_str(), systemPlaces, &file)) << term;
        std::vector<std::string> requests;
        for (const RealCase *c : cases)
            requests.push_back(request("T", c->capability, c->parameters));
        std::vector<std::string> answers = Oracle::ask(term, requests);
        for (size_t i = 0; i < cases.size(); ++i) {
            const RealCase &c = *cases[i];
            size_t length = 0;
            const char *capability = terminfoString(&file.entry, c.capability, &length);
            ASSERT_NE(capability, nullptr) << term << " " << c.capability;
            // For example cup of vt100 with {3, 4}: %i raises both to 4 and 5, the result is
            // "\x1b[4;5H", and "$<5>" is gone on both sides. The comparison is made in hex so that
            // a failure shows the control bytes.
            EXPECT_EQ(support::hexBytes(asTheLibrarySends(
                          expanded(std::string(capability, length), c.parameters))),
                      support::hexBytes(answers[i]))
                << term << " " << requests[i] << ": " << capability;
        }
        terminfoRelease(&file);
    }
}

// Every parameterised string of the table's entries, with a few parameter sets: what
// the system makes of it, unless it takes strings (which we never pass).
TEST(Tparm, EveryParameterisedStringOfTheEntries)
{
    NEED_TOOLS();
    // Nine values each, as many as a capability can refer to; the ones it does not use do no harm.
    // The sets cover all zeros, distinct values that reveal a swapped parameter, mixed switches,
    // and large numbers.
    const std::vector<std::vector<int>> parameterSets = {
        {0, 0, 0, 0, 0, 0, 0, 0, 0}, {1, 2, 3, 4, 5, 6, 7, 8, 9}, {23, 79, 1, 0, 1, 0, 1, 0, 1},
        {255, 1000, 0, 1, 1, 1, 1, 1, 1}};
    int compared = 0;
    for (const char *term : systemTerms) {
        TerminfoFile file;
        // Passed over quietly, because EveryCapabilityIsWhatTheSystemReads already reports a
        // missing terminal.
        if (!terminfoLoad(term, systemPlaces, &file))
            continue;
        // requests, capabilities and sets grow together, so one index fits all three and the
        // answers too.
        std::vector<std::string> requests, capabilities;
        std::vector<const std::vector<int> *> sets;
        for (const std::string &name : capabilitiesOf(term)) {
            size_t length = 0;
            const char *value = terminfoString(&file.entry, name.c_str(), &length);
            // Flags, numbers and cancelled strings have no value and become empty here, so the
            // search for %p drops them as well.
            std::string capability = value ? std::string(value, length) : "";
            if (capability.find("%p") == std::string::npos || takesStrings(capability) ||
                usesStaticVariables(capability))
                continue;
            for (const std::vector<int> &p : parameterSets) {
                requests.push_back(request("T", name, p));
                capabilities.push_back(capability);
                sets.push_back(&p);
            }
        }
        std::vector<std::string> answers = Oracle::ask(term, requests);
        for (size_t i = 0; i < requests.size(); ++i) {
            EXPECT_EQ(support::hexBytes(asTheLibrarySends(expanded(capabilities[i], *sets[i]))),
                      support::hexBytes(answers[i]))
                << term << " " << requests[i] << ": " << capabilities[i];
            ++compared;
        }
        terminfoRelease(&file);
    }
    // The filters and the missing terminals could leave next to nothing to compare; this keeps
    // such a run from passing.
    EXPECT_GT(compared, 1000);
}

// Here the capability is written out and not looked up, so a construct can be tested whether a
// real entry uses it or not.
struct LanguageCase {
    const char *capability;
    std::vector<int> parameters;
};

// The language, construct by construct, against the system's expansion.
const LanguageCase languageCases[] = {
    {"%%", {}}, {"a%%b%%", {}}, {"%p1%d", {-5}}, {"%p1%d", {2147483647}},
    {"%p1%d", {-2147483647 - 1}}, {"%p1%o", {8}}, {"%p1%x", {255}}, {"%p1%X", {255}},
    {"%p1%x", {-1}}, {"%p1%02d", {5}}, {"%p1%03d", {-5}}, {"%p1%3d", {5}},
    {"%p1%:-5d|", {42}}, {"%p1%:-5x|", {42}}, {"%p1%2.2X", {10}}, {"%p1%.3d", {7}},
    {"%p1%5.3d", {-7}}, {"%p1%.0d|", {0}}, {"%p1%#x", {255}}, {"%p1%#X", {0}},
    {"%p1%#o", {8}}, {"%p1%#o", {0}}, {"%p1% d", {3}}, {"%p1%:- 4d|", {3}},
    {"%p1%c", {65}}, {"%p1%c", {321}},
    {"%p1%p2%p3%p4%p5%p6%p7%p8%p9%d%d%d%d%d%d%d%d%d", {1, 2, 3, 4, 5, 6, 7, 8, 9}},
    {"%p9%d", {1, 2}},   // the parameters not given are 0
    {"%i%p1%d;%p2%d;%p3%d", {0, 9, 9}}, {"%i%i%p1%d;%p2%d%i", {0, 9}},
    {"%'a'%c%'%'%c%' '%d", {}}, {"%{0}%d%{65535}%d%{2147483647}%d", {}},
    {"%p1%p2%+%d %p1%p2%-%d %p1%p2%*%d %p1%p2%/%d %p1%p2%m%d", {17, 5}},
    {"%p1%p2%/%d %p1%p2%m%d", {-17, 5}}, {"%p1%p2%/%d%p1%p2%m%d", {17, 0}},
    {"%p1%p2%&%d %p1%p2%|%d %p1%p2%^%d", {12, 10}},
    {"%p1%p2%=%d%p1%p2%>%d%p1%p2%<%d", {3, 4}}, {"%p1%p2%=%d%p1%p2%>%d%p1%p2%<%d", {4, 4}},
    {"%p1%p2%A%d%p1%p2%O%d%p1%!%d%p1%~%d", {0, 7}},
    {"%p1%p2%A%d%p1%p2%O%d%p1%!%d%p1%~%d", {3, 7}},
    {"%d%d%+%d", {}},   // popping the empty stack reads 0
    {"%p1%Pa%p2%Pz%ga%d%gz%d%gb%d", {4, 5}}, {"%p1%PQ%gQ%gQ%+%d", {21}},
    {"%?%p1%t<yes>%;", {1}}, {"%?%p1%t<yes>%;", {0}},
    {"%?%p1%t<yes>%e<no>%;", {0}}, {"%?%p1%t<yes>%e<no>%;", {2}},
    {"%?%p1%{1}%=%tone%e%p1%{2}%=%ttwo%e%p1%{3}%=%tthree%eother%;", {1}},
    {"%?%p1%{1}%=%tone%e%p1%{2}%=%ttwo%e%p1%{3}%=%tthree%eother%;", {2}},
    {"%?%p1%{1}%=%tone%e%p1%{2}%=%ttwo%e%p1%{3}%=%tthree%eother%;", {3}},
    {"%?%p1%{1}%=%tone%e%p1%{2}%=%ttwo%e%p1%{3}%=%tthree%eother%;", {4}},
    {"%?%p1%{1}%=%tone%e%p1%{2}%=%ttwo%;", {5}},
    {"[%?%p1%t%?%p2%tA%eB%;%e%?%p2%tC%eD%;%;]", {1, 1}},
    {"[%?%p1%t%?%p2%tA%eB%;%e%?%p2%tC%eD%;%;]", {1, 0}},
    {"[%?%p1%t%?%p2%tA%eB%;%e%?%p2%tC%eD%;%;]", {0, 1}},
    {"[%?%p1%t%?%p2%tA%eB%;%e%?%p2%tC%eD%;%;]", {0, 0}},
    {"%?%p1%t%'%'%c%e%{37}%c%;", {0}},   // a % inside a constant is no directive
    {"%?%p1%t%{59}%c%e%{58}%c%;x", {1}}, {"%?%t%;x", {}},
    {"\x1b[%p1%d$<5>m", {3}}, {"$<2*/>a$<1.5>b$<.5>c$<10*>d", {}},
    {"$<x>$<>$<5$$<", {}},   // no padding: sent as it is
    {"$%p1%d<5>", {4}},
};

TEST(Tparm, TheLanguageAsTheSystemExpandsIt)
{
    NEED_TOOLS();
    std::vector<std::string> requests;
    // Sent in hex, because the capabilities contain spaces and control bytes that would break the
    // request line. The terminal vt100 only sets curses up; its own capabilities are not used.
    for (const LanguageCase &c : languageCases)
        requests.push_back(request("X", hexOf(c.capability), c.parameters));
    std::vector<std::string> answers = Oracle::ask("vt100", requests);
    // None of these rows prints a byte 0, so the expansions are compared as they are. %c keeps the
    // low byte of its number: 321 is 256 + 65 and gives "A", just as 65 does.
    for (size_t i = 0; i < requests.size(); ++i)
        EXPECT_EQ(support::hexBytes(expanded(languageCases[i].capability,
                                             languageCases[i].parameters)),
                  support::hexBytes(answers[i]))
            << languageCases[i].capability;
}

// A case whose expected bytes are written out, since the library would give another answer or none
// that can be relied on; why says which choice it stands for.
struct OwnCase {
    const char *why;
    std::string capability;
    std::vector<int> parameters;
    std::string expected;
};

// Where this expander differs from the library on purpose.
TEST(Tparm, OwnChoices)
{
    // Worked out: 65536 * 65536 is 2 to the 32nd, whose low 32 bits are 0. The smallest number
    // divided by -1 would be 2147483648, one more than an int holds, and wraps back to
    // -2147483648.
    const OwnCase cases[] = {
        {"%c of 0 is the byte 0", "a%p1%cb", {0}, std::string("a\0b", 3)},
        {"%s of a number prints nothing", "[%p1%s]", {5}, "[]"},
        {"%s with a width too", "[%p1%10s]", {5}, "[]"},
        {"%l of a number is 0", "%p1%l%d", {5}, "0"},
        {"the + flag after :", "%p1%:+d %p2%:+d", {5, -5}, "+5 -5"},
        {"the variables A-Z start at 0 in each expansion", "%gA%d", {}, "0"},
        {"division of the smallest number by -1 wraps", "%p1%p2%/%d", {-2147483647 - 1, -1},
         "-2147483648"},
        {"its remainder is 0", "%p1%p2%m%d", {-2147483647 - 1, -1}, "0"},
        {"arithmetic wraps", "%p1%p1%*%d", {65536}, "0"},
        {"a capability without %", "\x1b[H\x1b[2J", {}, "\x1b[H\x1b[2J"},
        {"the empty capability", "", {}, ""},
    };
    for (const OwnCase &c : cases)
        EXPECT_EQ(support::hexBytes(expanded(c.capability, c.parameters)),
                  support::hexBytes(c.expected))
            << c.why;
    // The static variables of the library live on from one expansion to the next; here
    // nothing does.
    EXPECT_EQ(expanded("%p1%PA", {9}), "");
    // The line before stored 9 in A; a 9 here would mean that state is carried from one call to
    // the next.
    EXPECT_EQ(expanded("%gA%d", {}), "0");
}

TEST(Tparm, MalformedCapabilitiesAreRefused)
{
    const char *const cases[] = {
        "%?%p1%tyes", "%?%p1%tyes%e", "%?", "%t", "%e", "%;", "%p1%t%;", "%?%p1%t%t%;",
        "%?%p1%tA%eB%eC%;", "%?%p1%e%;", "%?%?%p1%t%;", "%;%?", "%", "x%", "%z", "%k",
        "%p0%d", "%p10%d", "%p", "%pa", "%P", "%P1", "%g", "%g%", "%'", "%'a", "%'ab",
        "%{", "%{12", "%{12x}", "%{}", "%{99999999999}", "%.", "%3", "%:", "%5.3", "%:-",
        "%:-5", "%99999d", "%1.99999d", "%:-5q", "%#", "%# ",
        // One push too many, the stack being 20 deep.
        "%{1}%{1}%{1}%{1}%{1}%{1}%{1}%{1}%{1}%{1}%{1}%{1}%{1}%{1}%{1}%{1}%{1}%{1}%{1}%{1}%{1}",
        // Nested deeper than the checker follows.
        "%?%?%?%?%?%?%?%?%?%?%?%?%?%?%?%?%?%;%;%;%;%;%;%;%;%;%;%;%;%;%;%;%;%;",
    };
    // Two parameters are given, so a refusal comes from the capability and not from a lack of
    // values.
    for (const char *c : cases)
        EXPECT_EQ(expanded(c, {1, 2}), "(refused)") << c;
    // Twenty values are room enough, and sixteen levels of nesting; "%-5d" is a
    // subtraction and "5d".
    std::string twenty;
    // The other side of the limit tested above with 21 pushes. The %d takes the topmost 1, and the
    // nineteen values that stay on the stack are no error.
    for (int i = 0; i < 20; ++i)
        twenty += "%{1}";
    EXPECT_EQ(expanded(twenty + "%d", {}), "1");
    // Without the colon %- is the operator: it leaves 1 - 2 = -1 on the stack, which nothing
    // prints, and "5d" is ordinary text.
    EXPECT_EQ(expanded("%p1%p2%-5d", {1, 2}), "5d");
    EXPECT_EQ(expanded("%?%?%?%?%?%?%?%?%?%?%?%?%?%?%?%?%;%;%;%;%;%;%;%;%;%;%;%;%;%;%;%;x", {}),
              "x");

    // Wrong calls.
    char out[16];
    int parameters[10] = {};
    // At most nine parameters exist (%p1 to %p9), so a count of 10 is refused, as are a negative
    // count and a null array with a count above 0. With a count of 0 the array may be null, and
    // %p1 then reads 0.
    EXPECT_EQ(tparmExpand("%p1%d", 5, parameters, 10, out, sizeof out), -1);
    EXPECT_EQ(tparmExpand("%p1%d", 5, parameters, -1, out, sizeof out), -1);
    EXPECT_EQ(tparmExpand("%p1%d", 5, nullptr, 1, out, sizeof out), -1);
    EXPECT_EQ(tparmExpand(nullptr, 0, parameters, 0, out, sizeof out), -1);
    EXPECT_EQ(tparmExpand("%p1%d", 5, nullptr, 0, out, sizeof out), 1);
    EXPECT_EQ(out[0], '0');
}

// Cut anywhere, a capability is read only up to its length: the copy on the heap ends
// there, so a read past it is a fault under AddressSanitizer.
TEST(Tparm, NothingIsReadPastTheLength)
{
    const std::string whole =
        "\x1b[%?%p1%{8}%<%t3%p1%d%e%p1%{16}%<%t9%p1%{8}%-%d%e38;5;%p1%d%;m%'x'%c%{123}%:-3d"
        "%p2%PA%gA%02x$<5*/>";
    // Traced: 3 is below 8, so the first branch prints "3" and "3", then "m". After it come "x",
    // then 123 in a field of three, then 4 taken through the variable A as "04"; the padding at
    // the end is dropped.
    EXPECT_EQ(expanded(whole, {3, 4}), "\x1b[33mx12304");
    int refused = 0;
    for (size_t cut = 0; cut < whole.size(); ++cut) {
        std::string prefix = whole.substr(0, cut);
        // 100 leads to the last branch of the condition, where 3 took the first one, so the cuts
        // also go through the %e parts.
        std::string result = expanded(prefix, {100, 4});
        refused += result == "(refused)";
        // A prefix cut inside a directive is not one.
        if (!prefix.empty() && prefix.back() == '%') {
            // A lone % at the end begins a directive whose letter is beyond the length, so it must
            // be refused and not looked up there.
            EXPECT_EQ(result, "(refused)") << prefix;
        }
    }
    // Every cut between the opening %? and its %; leaves a condition unfinished, so there must be
    // many refusals. Other cuts are valid: a "$<5" without its end is plain text.
    EXPECT_GT(refused, 40);
}

TEST(Tparm, TheResultMustFit)
{
    std::string capability = "\x1b[%i%p1%d;%p2%dH";
    std::string full = expanded(capability, {9, 99});
    ASSERT_EQ(full, "\x1b[10;100H");
    // "\x1b[10;100H" has 9 bytes and fits into exactly 9, as no terminator is written. With 8 the
    // call is refused and does not return the part that would fit.
    EXPECT_EQ(expanded(capability, {9, 99}, full.size()), full);
    EXPECT_EQ(expanded(capability, {9, 99}, full.size() - 1), "(refused)");
    EXPECT_EQ(expanded(capability, {9, 99}, 0), "(refused)");
    // A 1 followed by 299 spaces, so the room is checked against the width of the field and not
    // just the digits of the number.
    EXPECT_EQ(expanded("%p1%:-300d", {1}, 300).size(), 300u);
    EXPECT_EQ(expanded("%p1%:-300d", {1}, 299), "(refused)");
    // Padding takes no room.
    EXPECT_EQ(expanded("ab$<100>", {}, 2), "ab");
}

// For capabilities that are sent without parameters: padding is taken out, but % has no meaning
// and passes through, so what tparmExpand would refuse is accepted here.
TEST(Tparm, PlainCapabilities)
{
    struct Case {
        std::string capability, expected;
    };
    // The literals with "7" after the escape are split because a hex escape goes on as long as hex
    // digits follow, and "\x1b7" would be read as a single character.
    const Case cases[] = {
        {"\x1b[H\x1b[2J$<50>", "\x1b[H\x1b[2J"},
        {"$<5>\x1b" "7$<2*/>", "\x1b" "7"},
        {"\x1b[%z", "\x1b[%z"},       // % means nothing here, as tputs sends it
        {"100%%", "100%%"},
        {"$<x>$<5", "$<x>$<5"},
        {"", ""},
    };
    for (const Case &c : cases) {
        std::vector<char> copy(c.capability.begin(), c.capability.end());
        char out[64];
        int n = tparmPlain(copy.empty() ? "" : copy.data(), copy.size(), out, sizeof out);
        ASSERT_GE(n, 0) << c.capability;
        EXPECT_EQ(std::string(out, (size_t)n), c.expected);
        // One byte too few must give -1. The empty result has nothing that could fail to fit, so
        // it returns 0 even with a capacity of 0.
        EXPECT_EQ(tparmPlain(c.capability.data(), c.capability.size(), out,
                             c.expected.empty() ? 0 : c.expected.size() - 1),
                  c.expected.empty() ? 0 : -1);
    }
}

}  // namespace
