/*
 * Works out how far local time is from UTC at a given moment, from a zone file or from a POSIX
 * rule text. localOffsetAt turns TZ into a name and tries it as a file, then as a rule, and falls
 * back to 0. For a file, openZone works out where the tables lie, and the lookups then read single
 * records by position. A moment at or after the last transition goes to the rule text stored in
 * the file, through the same ruleOffsetAt that parses a rule given in TZ. All date arithmetic runs
 * on day numbers counted from 1970-01-01, which may be negative.
 */
#include "localtime.h"

#include <errno.h>
#include <fcntl.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const int64_t secondsPerDay = 86400;

bool isLeap(int64_t year)
{
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

int daysInMonth(int64_t year, int month)
{
    static const uint8_t days[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return month == 2 && isLeap(year) ? 29 : days[month - 1];
}

// Rounds towards minus infinity where C++ division rounds towards zero, so moments before 1970
// land on the right day: -1 second divided by 86400 gives day -1, not day 0. b must not be 0.
int64_t floorDivide(int64_t a, int64_t b)
{
    int64_t q = a / b;
    return (a % b != 0 && (a < 0) != (b < 0)) ? q - 1 : q;
}

// 0 Sunday .. 6 Saturday; 1970-01-01 was a Thursday.
int weekdayOf(int64_t days)
{
    // The floor keeps the result in 0 to 6 for negative days too: day 0 gives 4, and day -5 gives
    // -5 + 7 + 4 = 6, a Saturday.
    return (int)(days - floorDivide(days + 4, 7) * 7 + 4);
}

// ---------------------------------------------------------------- the POSIX rule

struct Text {
    // The text is bounded by end and need not be NUL-terminated: a rule read from a zone file is
    // not.
    const char *at;
    const char *end;
};

bool atEnd(const Text &t) { return t.at >= t.end; }
// Yields 0 at the end, which matches no letter, digit or sign, so the parsers can test the next
// character without a separate end check.
char peek(const Text &t) { return atEnd(t) ? 0 : *t.at; }
bool isDigit(char c) { return c >= '0' && c <= '9'; }
bool isAlpha(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// A zone's abbreviation: three or more letters, or <...> of letters, digits and signs.
bool parseName(Text *t)
{
    int length = 0;
    if (peek(*t) == '<') {
        ++t->at;
        while (!atEnd(*t) && *t->at != '>') {
            char c = *t->at;
            if (!isAlpha(c) && !isDigit(c) && c != '+' && c != '-')
                return false;
            ++t->at;
            ++length;
        }
        if (atEnd(*t))
            return false;
        ++t->at;
    } else {
        while (isAlpha(peek(*t))) {
            ++t->at;
            ++length;
        }
    }
    // The angle brackets are not counted: "<+03>" has length 3 and just passes.
    return length >= 3;
}

// Stops after maxDigits, so n cannot overflow with the 1 to 3 digits asked for here. Further
// digits stay in the text and make the caller's next check fail.
bool parseNumber(Text *t, int maxDigits, int *value)
{
    int n = 0, digits = 0;
    while (digits < maxDigits && isDigit(peek(*t))) {
        n = n * 10 + (*t->at - '0');
        ++t->at;
        ++digits;
    }
    *value = n;
    return digits > 0;
}

// [+|-]hh[:mm[:ss]], in seconds, the sign applied.
bool parseClock(Text *t, int maxHours, int32_t *seconds)
{
    int sign = 1;
    if (peek(*t) == '+' || peek(*t) == '-') {
        sign = *t->at == '-' ? -1 : 1;
        ++t->at;
    }
    int hours, minutes = 0, secs = 0;
    // maxHours is 24 for a zone's offset and 167 for the time of a change, which may thus lie days
    // away from the named day or, with a minus sign, before it.
    if (!parseNumber(t, 3, &hours) || hours > maxHours)
        return false;
    if (peek(*t) == ':') {
        ++t->at;
        if (!parseNumber(t, 2, &minutes) || minutes > 59)
            return false;
        if (peek(*t) == ':') {
            ++t->at;
            if (!parseNumber(t, 2, &secs) || secs > 59)
                return false;
        }
    }
    *seconds = sign * (hours * 3600 + minutes * 60 + secs);
    return true;
}

// week and month have meaning for kind 'M' alone. day is a day of the year for 'J' and 'D', but a
// weekday (0 Sunday) for 'M'.
struct Change {
    char kind;          // 'J' day 1-365 without Feb 29, 'D' day 0-365, 'M' month.week.day
    int day, week, month;
    int32_t time;       // local time of the change, in seconds from the day's midnight
};

bool parseChange(Text *t, Change *c)
{
    // 02:00, kept when the change carries no "/time" part.
    c->time = 7200;
    if (peek(*t) == 'J') {
        ++t->at;
        c->kind = 'J';
        if (!parseNumber(t, 3, &c->day) || c->day < 1 || c->day > 365)
            return false;
    } else if (peek(*t) == 'M') {
        ++t->at;
        c->kind = 'M';
        if (!parseNumber(t, 2, &c->month) || c->month < 1 || c->month > 12 ||
            peek(*t) != '.')
            return false;
        ++t->at;
        if (!parseNumber(t, 1, &c->week) || c->week < 1 || c->week > 5 || peek(*t) != '.')
            return false;
        ++t->at;
        if (!parseNumber(t, 1, &c->day) || c->day > 6)
            return false;
    } else {
        c->kind = 'D';
        if (!parseNumber(t, 3, &c->day) || c->day > 365)
            return false;
    }
    if (peek(*t) == '/') {
        ++t->at;
        if (!parseClock(t, 167, &c->time))
            return false;
    }
    return true;
}

// The moment (UTC) of a change in a year, its time given in the local time of offset.
int64_t changeMoment(const Change &c, int64_t year, int32_t offset)
{
    // In a leap year 'J' skips February 29: J60 is March 1 in every year, so from 60 on one day is
    // added. 'D' counts that day like any other.
    int64_t yearStart = daysFromCivil(year, 1, 1);
    int64_t day;
    if (c.kind == 'J')
        day = c.day - 1 + (c.day >= 60 && isLeap(year) ? 1 : 0);
    else if (c.kind == 'D')
        day = c.day;
    else {
        int64_t first = daysFromCivil(year, c.month, 1);
        // Days from the first of the month to the first wanted weekday. For M3.5.0 in 2024, March
        // 1 is a Friday (5), so d = (0 - 5 + 7) % 7 = 2, March 3.
        int d = (c.day - weekdayOf(first) + 7) % 7;
        int length = daysInMonth(year, c.month);
        // Week 5 means the last such weekday, so the steps stop before they leave the month. In
        // the example d goes 2, 9, 16, 23, 30, giving March 31.
        for (int w = 1; w < c.week && d + 7 < length; ++w)
            d += 7;
        day = first - yearStart + d;
    }
    // Subtracting the offset turns local time into UTC: 02:00 at offset 3600 is 01:00 UTC.
    return (yearStart + day) * secondsPerDay + c.time - offset;
}

// ---------------------------------------------------------------- the zone file

bool readAt(int fd, int64_t offset, void *buffer, size_t length)
{
    // Succeeds with the full length or not at all: short reads are continued, and the end of the
    // file counts as failure. pread leaves the descriptor's file position alone.
    uint8_t *p = (uint8_t *)buffer;
    while (length > 0) {
        ssize_t n = pread(fd, p, length, (off_t)offset);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        p += n;
        offset += n;
        length -= (size_t)n;
    }
    return true;
}

uint32_t bigEndian32(const uint8_t *p)
{
    // The casts come before the shifts because a byte would otherwise be promoted to int, where a
    // high bit shifted by 24 does not fit.
    return (uint32_t)p[0] << 24 | (uint32_t)p[1] << 16 | (uint32_t)p[2] << 8 | p[3];
}

// Byte positions in the file of one data block's tables, filled by openZone. The descriptor is
// borrowed; whoever opened it closes it.
struct ZoneFile {
    int fd;
    int timeSize;               // 4 in version 1 data, 8 in the later
    int64_t times;              // where the transition times start
    int64_t indices;            // the type of each transition
    int64_t types;              // utoff (4), isdst (1), abbreviation index (1)
    int64_t end;                // after the data: the rule text of version 2 and later
    uint32_t timeCount, typeCount;
};

bool transitionAt(const ZoneFile &z, uint32_t i, int64_t *moment)
{
    uint8_t b[8];
    if (!readAt(z.fd, z.times + (int64_t)i * z.timeSize, b, (size_t)z.timeSize))
        return false;
    // The 32-bit value goes through int32_t so that its sign is extended and moments before 1970
    // stay negative.
    if (z.timeSize == 4) {
        *moment = (int32_t)bigEndian32(b);
    } else {
        *moment = (int64_t)((uint64_t)bigEndian32(b) << 32 | bigEndian32(b + 4));
    }
    return true;
}

bool typeAt(const ZoneFile &z, uint32_t k, int32_t *offset, bool *dst)
{
    uint8_t b[6];
    // k can come from an index byte in the file, so it is checked against the table's size before
    // the read.
    if (k >= z.typeCount || !readAt(z.fd, z.types + 6 * (int64_t)k, b, sizeof b))
        return false;
    *offset = (int32_t)bigEndian32(b);
    *dst = b[4] != 0;
    return true;
}

bool transitionType(const ZoneFile &z, uint32_t i, int32_t *offset)
{
    uint8_t index;
    bool dst;
    return readAt(z.fd, z.indices + i, &index, 1) && typeAt(z, index, offset, &dst);
}

bool openZone(int fd, ZoneFile *z)
{
    uint8_t h[44];
    if (!readAt(fd, 0, h, sizeof h) || memcmp(h, "TZif", 4) != 0)
        return false;
    int64_t at = 44;
    z->timeSize = 4;
    // The first pass lays out the 32-bit block, whose end is also where a second header starts.
    // With 2 transitions, 1 type, 4 abbreviation bytes and nothing else, times is 44, indices 52,
    // types 54 and end 64; the 64-bit data then starts at 64 + 44 = 108.
    for (int pass = 0; pass < 2; ++pass) {
        uint32_t ut = bigEndian32(h + 20), std = bigEndian32(h + 24),
                 leaps = bigEndian32(h + 28), times = bigEndian32(h + 32),
                 types = bigEndian32(h + 36), chars = bigEndian32(h + 40);
        // Far beyond any real zone: a damaged file, whose offsets are not to be trusted.
        if (times > 1000000 || types == 0 || types > 256 || chars > 65536 || leaps > 65536 ||
            ut > types || std > types)
            return false;
        z->fd = fd;
        z->timeCount = times;
        z->typeCount = types;
        z->times = at;
        z->indices = at + (int64_t)times * z->timeSize;
        z->types = z->indices + times;
        // A leap-second record is a moment of timeSize bytes and a 4-byte correction. These
        // records are only stepped over.
        z->end = z->types + 6 * (int64_t)types + chars + (int64_t)leaps * (z->timeSize + 4) +
                 std + ut;
        if (pass == 1 || h[4] < '2')
            return true;
        // Version 2 and later: the same data once more with 64-bit times, after the first.
        if (!readAt(fd, z->end, h, sizeof h) || memcmp(h, "TZif", 4) != 0)
            return false;
        at = z->end + 44;
        z->timeSize = 8;
    }
    return true;
}

// The rule text after the 64-bit data: "\n" rule "\n"; false when there is none.
bool ruleText(const ZoneFile &z, char *buffer, size_t size, size_t *length)
{
    if (z.timeSize != 8)
        return false;
    ssize_t n;
    do
        n = pread(z.fd, buffer, size, (off_t)z.end);
    while (n < 0 && errno == EINTR);
    if (n < 2 || buffer[0] != '\n')
        return false;
    size_t close = 1;
    while (close < (size_t)n && buffer[close] != '\n')
        ++close;
    // No closing newline within the buffer, or nothing between the two newlines, counts as no
    // rule; the caller then keeps the type of the last transition.
    if (close == (size_t)n || close == 1)
        return false;
    // Drops the leading newline. The result has no terminator, so length must go with it.
    memmove(buffer, buffer + 1, close - 1);
    *length = close - 1;
    return true;
}

bool fileOffsetAt(const char *name, int64_t t, int32_t *offset)
{
    static const char zoneDirectory[] = "/usr/share/zoneinfo/";
    char path[512];
    const char *file = name;
    if (name[0] != '/') {
        size_t length = strlen(name);
        // sizeof counts the directory's terminator, which leaves room for the one copied with the
        // name: names of up to 491 characters fit in the 512 bytes.
        if (length + sizeof zoneDirectory > sizeof path)
            return false;
        memcpy(path, zoneDirectory, sizeof zoneDirectory - 1);
        memcpy(path + sizeof zoneDirectory - 1, name, length + 1);
        file = path;
    }
    // Not blocking: a named pipe as the zone must not hang the program.
    int fd = open(file, O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0)
        return false;
    struct stat info;
    bool found = fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && zoneFileOffsetAt(fd, t, offset);
    close(fd);
    return found;
}

} // namespace

int64_t daysFromCivil(int64_t year, int month, int day)
{
    // The year is taken to start in March, which puts the leap day at its end, where it cannot
    // shift the months. January and February therefore belong to the year before.
    year -= month <= 2;
    int64_t era = floorDivide(year, 400);
    int64_t yearOfEra = year - era * 400;
    // With March as month 0, (153 * m + 2) / 5 is the number of days before month m: 0, 31, 61 and
    // so on.
    int64_t dayOfYear = (153 * (month > 2 ? month - 3 : month + 9) + 2) / 5 + day - 1;
    int64_t dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    // An era is 400 years, or 146097 days. 719468 is the number of days from March 1 of year 0 to
    // 1970-01-01, so that date gives 4 * 146097 + 135080 - 719468 = 0.
    return era * 146097 + dayOfEra - 719468;
}

void civilFromDays(int64_t days, int64_t *year, int *month, int *day)
{
    days += 719468;
    int64_t era = floorDivide(days, 146097);
    int64_t dayOfEra = days - era * 146097;
    // Takes out the leap days before dividing by 365. On the era's last day, 146096, this is
    // (146096 - 100 + 4 - 1) / 365 = 399; without the last term it would give 400, a year too far.
    int64_t yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    int64_t dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    // The inverse of the month formula in daysFromCivil: day 30 gives month 0 (March) and day 31
    // gives month 1 (April).
    int64_t mp = (5 * dayOfYear + 2) / 153;
    *day = (int)(dayOfYear - (153 * mp + 2) / 5 + 1);
    *month = (int)(mp < 10 ? mp + 3 : mp - 9);
    *year = yearOfEra + era * 400 + (*month <= 2);
}

bool ruleOffsetAt(const char *rule, size_t length, int64_t t, int32_t *offset)
{
    Text text = {rule, rule + length};
    int32_t west;
    if (!parseName(&text) || !parseClock(&text, 24, &west))
        return false;
    // A POSIX rule counts hours west of UTC, the result counts seconds east: "CET-1" gives west =
    // -3600 and standard = 3600.
    int32_t standard = -west;
    if (atEnd(text)) {
        *offset = standard;
        return true;
    }
    if (!parseName(&text))
        return false;
    // Daylight time is one hour ahead of standard time unless the rule states its own offset.
    int32_t daylight = standard + 3600;
    char c = peek(text);
    if (c == '+' || c == '-' || isDigit(c)) {
        if (!parseClock(&text, 24, &west))
            return false;
        daylight = -west;
    }
    // Without changes given, the ones of the US since 2007.
    Change start = {'M', 0, 2, 3, 7200}, end = {'M', 0, 1, 11, 7200};
    // A lone comma after the names is taken like no changes at all, so the defaults hold.
    if (!atEnd(text) && !(peek(text) == ',' && text.at + 1 == text.end)) {
        if (peek(text) != ',')
            return false;
        ++text.at;
        if (!parseChange(&text, &start) || peek(text) != ',')
            return false;
        ++text.at;
        if (!parseChange(&text, &end) || !atEnd(text))
            return false;
    }
    // The changes of the year t falls in, in UTC, as the system's C library takes them.
    int64_t year;
    int month, day;
    civilFromDays(floorDivide(t, secondsPerDay), &year, &month, &day);
    // Each change is given in the local time in force just before it, so the start is converted
    // with the standard offset and the end with the daylight one.
    int64_t begins = changeMoment(start, year, standard);
    int64_t ends = changeMoment(end, year, daylight);
    // Where daylight time runs across the new year, the start lies later in the year than the end;
    // daylight then holds before the end or from the start on. From October to April, a moment in
    // January passes through t < ends.
    bool inDaylight = begins > ends ? (t < ends || t >= begins) : (t >= begins && t < ends);
    *offset = inDaylight ? daylight : standard;
    return true;
}

bool zoneFileOffsetAt(int fd, int64_t t, int32_t *offset)
{
    ZoneFile z;
    if (!openZone(fd, &z))
        return false;
    int64_t first, last;
    if (z.timeCount == 0 || (transitionAt(z, 0, &first) && t < first)) {
        // Before the first transition: the first standard-time type, or the first type.
        bool dst = true;
        // Stops at the first type that is not daylight time, with its offset already stored. If
        // every type is daylight time, the loop leaves the last one's offset, so type 0 is read
        // again below.
        for (uint32_t k = 0; k < z.typeCount && dst; ++k)
            if (!typeAt(z, k, offset, &dst))
                return false;
        return !dst || typeAt(z, 0, offset, &dst);
    }
    if (!transitionAt(z, z.timeCount - 1, &last))
        return false;
    if (t >= last) {
        char rule[256];
        size_t length;
        if (ruleText(z, rule, sizeof rule, &length) && ruleOffsetAt(rule, length, t, offset))
            return true;
        return transitionType(z, z.timeCount - 1, offset);
    }
    // first <= t < last: the last transition at or before t.
    uint32_t low = 0, high = z.timeCount - 1;
    // Keeps moment(low) <= t < moment(high) and reads one record per step, about 20 for a million
    // transitions. It ends with the two adjacent, and low is the transition in force.
    while (high - low > 1) {
        uint32_t middle = low + (high - low) / 2;
        int64_t moment;
        if (!transitionAt(z, middle, &moment))
            return false;
        if (t < moment)
            high = middle;
        else
            low = middle;
    }
    return transitionType(z, low, offset);
}

int32_t localOffsetAt(const char *tz, int64_t t)
{
    // Must come before unset TZ is turned into an empty name below: an empty TZ means UTC, while
    // an unset one, or ":" alone, leads to /etc/localtime.
    if (tz != 0 && tz[0] == 0)
        return 0;
    const char *name = tz == 0 ? "" : tz;
    if (name[0] == ':')
        ++name;
    if (name[0] == 0)
        name = "/etc/localtime";
    int32_t offset;
    if (fileOffsetAt(name, t, &offset))
        return offset;
    // When /etc/localtime cannot be used, its name fails here as well, since '/' starts no zone
    // abbreviation, and the result is UTC.
    if (ruleOffsetAt(name, strlen(name), t, &offset))
        return offset;
    return 0;
}
