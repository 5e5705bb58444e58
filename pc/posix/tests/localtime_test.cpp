// The zone reader against the system's C library: the same offset from UTC for a table
// of zones, rules and moments, the changes themselves included to the second.
#include "pc/posix/localtime.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <string>
#include <vector>

namespace {

// The C library's answer for TZ=zone at t.
long libraryOffset(const char *zone, int64_t t)
{
    if (zone == 0)
        unsetenv("TZ");
    else
        setenv("TZ", zone, 1);
    tzset();
    time_t moment = (time_t)t;
    struct tm local;
    if (localtime_r(&moment, &local) == 0)
        return -999999;
    return local.tm_gmtoff;
}

// Moments from a year to 2110, 23 days and some hours apart, and the changes the C
// library sees between them to the second (with the second before each).
std::vector<int64_t> momentsOf(const char *zone, int64_t from)
{
    std::vector<int64_t> sweep;
    const int64_t to = 4417977600LL, step = 23 * 86400 + 7 * 3600 + 11;
    for (int64_t t = from; t < to; t += step)
        sweep.push_back(t);
    std::vector<int64_t> moments = sweep;
    for (size_t i = 1; i < sweep.size(); ++i) {
        int64_t low = sweep[i - 1], high = sweep[i];
        long before = libraryOffset(zone, low);
        if (libraryOffset(zone, high) == before)
            continue;
        while (high - low > 1) {
            int64_t middle = low + (high - low) / 2;
            (libraryOffset(zone, middle) == before ? low : high) = middle;
        }
        moments.push_back(low);
        moments.push_back(high);
    }
    return moments;
}

const int64_t from1890 = -2524521600LL, from1971 = 31536000LL;

void expectSameAsLibrary(const char *zone, int64_t from = from1890)
{
    int wrong = 0;
    for (int64_t t : momentsOf(zone, from)) {
        long want = libraryOffset(zone, t);
        long got = localOffsetAt(zone, t);
        if (got != want && ++wrong <= 5)
            ADD_FAILURE() << "TZ=" << (zone ? zone : "(unset)") << " t=" << t << ": "
                          << got << " s, the C library says " << want << " s";
    }
    EXPECT_EQ(wrong, 0) << (zone ? zone : "(unset)");
}

bool haveZone(const char *name)
{
    return access((std::string("/usr/share/zoneinfo/") + name).c_str(), R_OK) == 0;
}

TEST(LocalTime, ZoneFilesGiveWhatTheLibraryGives)
{
    // Half and quarter hours, negative daylight time, no daylight time any more, the
    // date line, the southern hemisphere, two changes a year and more.
    const char *zones[] = {"UTC", "Europe/Berlin", "Europe/London", "Europe/Dublin",
                           "America/New_York", "America/St_Johns", "America/Sao_Paulo",
                           "America/Santiago", "Australia/Lord_Howe", "Australia/Adelaide",
                           "Asia/Kolkata", "Asia/Tehran", "Asia/Kathmandu", "Pacific/Chatham",
                           "Pacific/Kiritimati", "Pacific/Apia", "Africa/Casablanca",
                           "Antarctica/Troll", "Europe/Moscow", "America/Asuncion"};
    int tested = 0;
    for (const char *zone : zones) {
        if (!haveZone(zone))
            continue;
        expectSameAsLibrary(zone);
        std::string withColon = std::string(":") + zone;
        EXPECT_EQ(localOffsetAt(withColon.c_str(), 1700000000),
                  libraryOffset(withColon.c_str(), 1700000000));
        ++tested;
    }
    // The zone data is part of the test packages; without it nothing here is shown.
    EXPECT_GT(tested, 10);
}

TEST(LocalTime, AnAbsolutePathAndTheSystemDefault)
{
    if (haveZone("Asia/Tokyo"))
        expectSameAsLibrary("/usr/share/zoneinfo/Asia/Tokyo");
    expectSameAsLibrary(0);      // /etc/localtime, or UTC without it
    expectSameAsLibrary("");     // UTC
    expectSameAsLibrary(":");    // the system default again
}

TEST(LocalTime, PosixRulesGiveWhatTheLibraryGives)
{
    const char *rules[] = {
        "CET-1CEST,M3.5.0,M10.5.0/3",
        "EST5EDT4,M3.2.0/2:00:00,M11.1.0/2:00:00",
        "AEST-10AEDT,M10.1.0,M4.1.0/3",           // southern: the year's end in daylight
        "<+0330>-3:30",
        "<-03>3<-02>,M3.5.0/-2,M10.5.0/-1",       // changes at negative times
        "IST-1GMT0,M10.5.0,M3.5.0/1",             // daylight time below standard
        "XXX3YYY,J60/2,J300/2",                   // Julian days, no Feb 29
        "XXX3YYY,59/2,299/2",                     // zero-based days, Feb 29 counted
        "AAA-10BBB,0/2,365/2",
        "EST5EDT,0/0,J365/25",                    // daylight time all year
        "<+1245>-12:45<+1345>,M9.5.0/2:45,M4.1.0/3:45",
        "MST7",
        "HST10:30",
        "ABC+5:45:30",
        "NZST-12NZDT,M9.5.0,M4.1.0/3",
    };
    // From 1971: for the years before, the C library counts the days of a change from
    // 1970 (a rule alone is never asked for the past here; a zone file has its changes).
    for (const char *rule : rules)
        expectSameAsLibrary(rule, from1971);
}

TEST(LocalTime, WhatIsNeitherZoneNorRuleIsUtc)
{
    // Each of these the C library takes as UTC as well.
    const char *values[] = {"No/Such/Zone", "garbage", "AB5", "EST+", "EST5EDT,M13.1.0,M11.1.0"};
    for (const char *value : values) {
        EXPECT_EQ(localOffsetAt(value, 1700000000), 0) << value;
        int32_t offset;
        EXPECT_FALSE(ruleOffsetAt(value, strlen(value), 1700000000, &offset)) << value;
    }
}

class ZoneFileFixture : public ::testing::Test {
protected:
    std::string path;
    void SetUp() override
    {
        char name[] = "/tmp/localtime-test-XXXXXX";
        int fd = mkstemp(name);
        ASSERT_GE(fd, 0);
        close(fd);
        path = name;
    }
    void TearDown() override { unlink(path.c_str()); }
    void write(const std::string &bytes)
    {
        FILE *f = fopen(path.c_str(), "wb");
        fwrite(bytes.data(), 1, bytes.size(), f);
        fclose(f);
    }
    std::string read(const char *from)
    {
        FILE *f = fopen(from, "rb");
        std::string bytes;
        char buffer[4096];
        size_t n;
        while (f != 0 && (n = fread(buffer, 1, sizeof buffer, f)) > 0)
            bytes.append(buffer, n);
        if (f != 0)
            fclose(f);
        return bytes;
    }
};

std::string be32(uint32_t v)
{
    return std::string{(char)(v >> 24), (char)(v >> 16), (char)(v >> 8), (char)v};
}

// A version 1 file: 32-bit times only, no rule text; after its last change the last
// type holds.
TEST_F(ZoneFileFixture, VersionOneDataAlone)
{
    std::string f = "TZif";
    f += std::string(16, '\0');
    f += be32(0) + be32(0) + be32(0) + be32(2) + be32(2) + be32(8);   // 2 changes, 2 types
    f += be32(100000000) + be32(200000000);
    f += std::string{0, 1};
    f += be32(3600) + std::string{1, 0};     // type 0: +1 h, daylight
    f += be32(-7200) + std::string{0, 4};    // type 1: -2 h, standard
    f += std::string("AAA\0BBB\0", 8);
    write(f);
    const int64_t moments[] = {-5000000000LL, 99999999, 100000000, 199999999, 200000000,
                               5000000000LL};
    for (int64_t t : moments)
        EXPECT_EQ(localOffsetAt(path.c_str(), t), libraryOffset(path.c_str(), t)) << t;
    EXPECT_EQ(localOffsetAt(path.c_str(), 150000000), 3600);
    EXPECT_EQ(localOffsetAt(path.c_str(), 50000000), -7200);   // before: the standard type
}

// A file cut short anywhere is no zone (UTC), never a read past its end or a hang.
TEST_F(ZoneFileFixture, ADamagedFileIsNoZone)
{
    if (!haveZone("Europe/Berlin"))
        GTEST_SKIP() << "no zone data";
    std::string whole = read("/usr/share/zoneinfo/Europe/Berlin");
    ASSERT_GT(whole.size(), 100u);
    for (size_t cut : {size_t(0), size_t(3), size_t(43), size_t(44), size_t(60), whole.size() / 3,
                       whole.size() / 2}) {
        write(whole.substr(0, cut));
        int fd = open(path.c_str(), O_RDONLY);
        int32_t offset = 12345;
        bool found = zoneFileOffsetAt(fd, 1700000000, &offset);
        close(fd);
        EXPECT_TRUE(!found || offset == 3600 || offset == 7200) << "cut at " << cut;
    }
    write("TZif" + std::string(40, '\xff'));
    EXPECT_EQ(localOffsetAt(path.c_str(), 0), 0);
}

TEST_F(ZoneFileFixture, ANamedPipeAsTheZoneDoesNotHang)
{
    unlink(path.c_str());
    ASSERT_EQ(mkfifo(path.c_str(), 0600), 0);
    EXPECT_EQ(localOffsetAt(path.c_str(), 1700000000), 0);
}

TEST(LocalTime, CivilDates)
{
    const struct {
        int64_t year;
        int month, day;
        int64_t days;
    } dates[] = {{1970, 1, 1, 0}, {2000, 3, 1, 11017}, {1969, 12, 31, -1},
                 {1600, 2, 29, -135081}, {2400, 12, 31, 157419}, {1900, 3, 1, -25508}};
    for (auto &d : dates) {
        EXPECT_EQ(daysFromCivil(d.year, d.month, d.day), d.days) << d.year;
        int64_t year;
        int month, day;
        civilFromDays(d.days, &year, &month, &day);
        EXPECT_EQ(year, d.year);
        EXPECT_EQ(month, d.month);
        EXPECT_EQ(day, d.day);
    }
}

} // namespace
