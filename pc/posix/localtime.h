// Local time of our own, for the DOS time of day.
//
// The C library's local time keeps what it learnt of the zone for the life of the
// process (musl maps the zone file and never unmaps it: a page of the file and the page
// tables around it, in every session, for one call at start). Here the zone is read
// when asked and nothing stays: the zone file is opened, the few records the moment
// needs are read from it, and it is closed again.
//
// The zone is chosen as the system's C library chooses it: TZ unset is /etc/localtime,
// TZ empty is UTC, a leading ':' is dropped; the value is first taken as a zone file
// (a relative name under /usr/share/zoneinfo) and, when it names none, as a POSIX rule
// ("CET-1CEST,M3.5.0,M10.5.0/3"); what is neither is UTC. In a zone file the 64-bit
// records are used when the file has them, its rule text for moments after its last
// transition, and for moments before its first one its first standard-time type.
// Leap-second records (the right/ zones) are not applied.
#ifndef PC_POSIX_LOCALTIME_H
#define PC_POSIX_LOCALTIME_H

#include <stddef.h>
#include <stdint.h>

// The offset of local time from UTC at t (seconds since 1970-01-01 00:00 UTC), in
// seconds east, for the zone that tz (the value of TZ, 0 when unset) chooses.
int32_t localOffsetAt(const char *tz, int64_t t);

// The offset at t under a POSIX rule, the text of length bytes; false when the text is
// no such rule.
bool ruleOffsetAt(const char *rule, size_t length, int64_t t, int32_t *offset);

// The offset at t in the zone file open as fd; false when it is no zone file.
bool zoneFileOffsetAt(int fd, int64_t t, int32_t *offset);

// Days since 1970-01-01 of a date of the proleptic Gregorian calendar, and back.
int64_t daysFromCivil(int64_t year, int month, int day);
void civilFromDays(int64_t days, int64_t *year, int *month, int *day);

#endif
