/*
 * Checks the date and time conversions from winkernel.h: SYSTEMTIME and FILETIME round trips,
 * refusal of impossible dates, FILETIME comparison, local-time conversion, time zone information
 * drawn from TZ, and OLE variant dates. FILETIME values are compared as 64-bit counts of 100 ns
 * ticks since 1601, joined by U64 and split by Ft. Tests that depend on a zone derive from InZone.
 * InZone sets TZ and restores it in TearDown, so later tests see the zone from before.
 */
#include "winkernel.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>

namespace {

// Fields go in SYSTEMTIME order, and the 0 leaves wDayOfWeek empty; the round-trip test expects
// FileTimeToSystemTime to fill it in.
SYSTEMTIME St(int y, int mo, int d, int h = 0, int mi = 0, int s = 0, int ms = 0)
{
    return SYSTEMTIME{WORD(y), WORD(mo), 0, WORD(d), WORD(h), WORD(mi), WORD(s), WORD(ms)};
}

// Joins the two 32-bit halves into one tick count, e.g. high 1 and low 5 give 0x100000005.
uint64_t U64(const FILETIME& ft)
{
    return (uint64_t(ft.dwHighDateTime) << 32) | ft.dwLowDateTime;
}

// Splits a tick count into its low and high DWORDs, the inverse of U64.
FILETIME Ft(uint64_t v)
{
    return FILETIME{DWORD(v), DWORD(v >> 32)};
}

// Runs a test in a time zone of its choice (POSIX rules, so no zone files are needed).
class InZone : public ::testing::Test {
protected:
    // Saves TZ only on the first call, so several SetZone calls in one test still restore the
    // value from before the test; an unset TZ is saved as the one-byte marker string.
    void SetZone(const char* tz)
    {
        if (!m_saved) {
            const char* old = std::getenv("TZ");
            m_saved = old ? std::optional<std::string>(old) : std::optional<std::string>(std::string("\x01"));
        }
        ::setenv("TZ", tz, 1);
        ::tzset();
    }
    // Unsets TZ when the marker was saved and otherwise puts the old value back, then calls tzset
    // so the C library drops the test's zone; with no SetZone call nothing changes.
    void TearDown() override
    {
        if (m_saved) {
            if (*m_saved == "\x01")
                ::unsetenv("TZ");
            else
                ::setenv("TZ", m_saved->c_str(), 1);
            ::tzset();
        }
    }

private:
    std::optional<std::string> m_saved;
};

// FILETIME counts 100 ns ticks, so one second is ten million of them.
constexpr uint64_t kTicksPerSecond = 10000000;
// Ticks from 1601-01-01 to 1970-01-01, as the 1970 case below checks.
constexpr uint64_t kUnixEpoch = 116444736000000000ULL;

}  // namespace

TEST(FileTime, SystemTimeRoundTripsAndFillsTheWeekday)
{
    struct Case {
        SYSTEMTIME st;
        uint64_t ticks;
        WORD weekday;
    } cases[] = {
        {St(1601, 1, 1), 0, 1},
        {St(1970, 1, 1), kUnixEpoch, 4},
        {St(2000, 2, 29, 12, 34, 56, 789), kUnixEpoch + 951827696ULL * kTicksPerSecond + 7890000, 2},
        {St(2024, 5, 1, 23, 59, 59, 999), kUnixEpoch + 1714607999ULL * kTicksPerSecond + 9990000, 3},
        {St(1899, 12, 30), kUnixEpoch - 25569ULL * 86400 * kTicksPerSecond, 6},
        {St(30827, 12, 31, 23, 59, 59, 999), 0, 0},  // ticks checked by round trip only
    };
    for (const Case& c : cases) {
        FILETIME ft;
        ASSERT_TRUE(SystemTimeToFileTime(&c.st, &ft)) << c.st.wYear;
        // A zero tick count marks rows checked by round trip only, so their weekday is skipped as
        // well.
        if (c.ticks) {
            EXPECT_EQ(U64(ft), c.ticks) << c.st.wYear;
        }
        SYSTEMTIME back;
        ASSERT_TRUE(FileTimeToSystemTime(&ft, &back));
        EXPECT_EQ(back.wYear, c.st.wYear);
        EXPECT_EQ(back.wMonth, c.st.wMonth);
        EXPECT_EQ(back.wDay, c.st.wDay);
        EXPECT_EQ(back.wHour, c.st.wHour);
        EXPECT_EQ(back.wMinute, c.st.wMinute);
        EXPECT_EQ(back.wSecond, c.st.wSecond);
        EXPECT_EQ(back.wMilliseconds, c.st.wMilliseconds);
        if (c.ticks) {
            EXPECT_EQ(back.wDayOfWeek, c.weekday) << c.st.wYear;
        }
    }
}

TEST(FileTime, ImpossibleTimesAreRefused)
{
    // Each date breaks one rule: 29 February in a common year, a day past the month's end, a field
    // out of range, a year before 1601, and 1900, which is divisible by 100 but not by 400.
    const SYSTEMTIME bad[] = {
        St(2023, 2, 29), St(2024, 2, 30), St(2024, 4, 31), St(2024, 13, 1), St(2024, 0, 1), St(2024, 1, 0),
        St(2024, 1, 1, 24), St(2024, 1, 1, 0, 60), St(2024, 1, 1, 0, 0, 60), St(2024, 1, 1, 0, 0, 0, 1000),
        St(1600, 12, 31), St(1900, 2, 29),
    };
    for (const SYSTEMTIME& st : bad) {
        FILETIME ft{1, 1};
        // Cleared first, so the check below sees the error from this call only.
        SetLastError(0);
        EXPECT_FALSE(SystemTimeToFileTime(&st, &ft)) << st.wYear << "-" << st.wMonth << "-" << st.wDay;
        EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_PARAMETER));
    }
    SYSTEMTIME leap = St(2000, 2, 29);  // every 400 years
    FILETIME ft;
    EXPECT_TRUE(SystemTimeToFileTime(&leap, &ft));
    // 2^63 ticks lies past 30827-12-31, the latest time the round-trip test accepts, so the
    // reverse conversion fails.
    FILETIME huge = Ft(uint64_t(1) << 63);
    SYSTEMTIME out;
    EXPECT_FALSE(FileTimeToSystemTime(&huge, &out));
}

TEST(FileTime, CompareOrdersBothHalves)
{
    struct Case {
        uint64_t a, b;
        LONG r;
    } cases[] = {
        {5, 5, 0}, {4, 5, -1}, {6, 5, 1}, {uint64_t(1) << 32, 0xFFFFFFFFu, 1}, {0xFFFFFFFFu, uint64_t(1) << 32, -1},
    };
    for (const Case& c : cases) {
        FILETIME a = Ft(c.a), b = Ft(c.b);
        EXPECT_EQ(CompareFileTime(&a, &b), c.r) << c.a << " vs " << c.b;
    }
}

TEST_F(InZone, LocalConversionsUseTheOffsetOfThatInstant)
{
    // One hour ahead in winter and two in summer, switching on the last Sunday of March and of
    // October (at 03:00 in October). So 12:00 UTC is 13:00 in January and 14:00 in July, and 23:30
    // UTC on 31 December is already the next year locally.
    SetZone("CET-1CEST,M3.5.0,M10.5.0/3");
    struct Case {
        SYSTEMTIME utc;
        SYSTEMTIME local;
    } cases[] = {
        {St(2024, 1, 15, 12, 0, 0, 250), St(2024, 1, 15, 13, 0, 0, 250)},
        {St(2024, 7, 15, 12, 0), St(2024, 7, 15, 14, 0)},
        {St(2024, 12, 31, 23, 30), St(2025, 1, 1, 0, 30)},
        {St(2030, 6, 1, 0, 0), St(2030, 6, 1, 2, 0)},  // the rule applies to every year
    };
    for (const Case& c : cases) {
        FILETIME utc, local, expected, back;
        SystemTimeToFileTime(&c.utc, &utc);
        // The expected local value is built by converting the local SYSTEMTIME as if it were UTC,
        // since a FILETIME carries no zone, so plain tick counts are compared.
        SystemTimeToFileTime(&c.local, &expected);
        ASSERT_TRUE(FileTimeToLocalFileTime(&utc, &local));
        EXPECT_EQ(U64(local), U64(expected)) << c.utc.wMonth;
        ASSERT_TRUE(LocalFileTimeToFileTime(&local, &back));
        EXPECT_EQ(U64(back), U64(utc)) << c.utc.wMonth;
    }
}

TEST_F(InZone, LocalTimeAndSystemTimeAgreeInUtc)
{
    // In UTC the two clocks must agree; two seconds of slack covers calls that straddle a second
    // boundary.
    SetZone("UTC0");
    SYSTEMTIME a, b;
    GetSystemTime(&a);
    GetLocalTime(&b);
    FILETIME fa, fb;
    SystemTimeToFileTime(&a, &fa);
    SystemTimeToFileTime(&b, &fb);
    EXPECT_LT(U64(fb) - U64(fa), 2 * kTicksPerSecond);
    FILETIME now;
    GetSystemTimeAsFileTime(&now);
    EXPECT_LT(U64(now) - U64(fa), 2 * kTicksPerSecond);
    EXPECT_GE(a.wYear, 2024);
}

TEST_F(InZone, TimeZoneInformationFromTheHostRules)
{
    struct Case {
        const char* tz;
        DWORD kinds[2];  // acceptable results (now in standard or daylight time)
        LONG bias, daylightBias;
        WORD dstMonth, dstWeek, dstHour;  // DaylightDate
        WORD stdMonth, stdWeek, stdHour;  // StandardDate
    } cases[] = {
        {"UTC0", {TIME_ZONE_ID_UNKNOWN, TIME_ZONE_ID_UNKNOWN}, 0, 0, 0, 0, 0, 0, 0, 0},
        {"JST-9", {TIME_ZONE_ID_UNKNOWN, TIME_ZONE_ID_UNKNOWN}, -540, 0, 0, 0, 0, 0, 0, 0},
        {"CET-1CEST,M3.5.0,M10.5.0/3", {TIME_ZONE_ID_STANDARD, TIME_ZONE_ID_DAYLIGHT}, -60, -60, 3, 5, 2, 10, 5, 3},
        {"EST5EDT,M3.2.0,M11.1.0", {TIME_ZONE_ID_STANDARD, TIME_ZONE_ID_DAYLIGHT}, 300, -60, 3, 2, 2, 11, 1, 2},
        {"AEST-10AEDT,M10.1.0,M4.1.0/3", {TIME_ZONE_ID_STANDARD, TIME_ZONE_ID_DAYLIGHT}, -600, -60, 10, 1, 2, 4, 1, 3},
    };
    for (const Case& c : cases) {
        SetZone(c.tz);
        TIME_ZONE_INFORMATION tzi;
        DWORD kind = GetTimeZoneInformation(&tzi);
        // Zones without a rule report TIME_ZONE_ID_UNKNOWN and zero dates. Zones with a rule
        // report standard or daylight depending on today's date, so either is accepted.
        EXPECT_TRUE(kind == c.kinds[0] || kind == c.kinds[1]) << c.tz << " " << kind;
        // Bias is the minutes added to local time to reach UTC, so CET, one hour ahead, gives -60
        // and EST, five behind, gives 300.
        EXPECT_EQ(tzi.Bias, c.bias) << c.tz;
        EXPECT_EQ(tzi.StandardBias, 0) << c.tz;
        EXPECT_EQ(tzi.DaylightBias, c.daylightBias) << c.tz;
        EXPECT_EQ(tzi.DaylightDate.wMonth, c.dstMonth) << c.tz;
        EXPECT_EQ(tzi.StandardDate.wMonth, c.stdMonth) << c.tz;
        // Both dates use the day-in-month form: wDayOfWeek 0 is Sunday, wDay the week with 5
        // meaning the last, and wHour the switch hour, 2 where the POSIX rule gives no time.
        if (c.dstMonth) {
            EXPECT_EQ(tzi.DaylightDate.wDayOfWeek, 0) << c.tz;
            EXPECT_EQ(tzi.DaylightDate.wDay, c.dstWeek) << c.tz;
            EXPECT_EQ(tzi.DaylightDate.wHour, c.dstHour) << c.tz;
            EXPECT_EQ(tzi.StandardDate.wDay, c.stdWeek) << c.tz;
            EXPECT_EQ(tzi.StandardDate.wHour, c.stdHour) << c.tz;
        }
    }
}

TEST(VariantTime, OleDatesCountFromTheEndOf1899)
{
    struct Case {
        SYSTEMTIME st;
        double date;
    } cases[] = {
        {St(1899, 12, 30), 0.0},
        {St(1899, 12, 31), 1.0},
        {St(1900, 1, 1), 2.0},
        {St(1899, 12, 30, 18), 0.75},
        {St(1899, 12, 29, 6), -1.25},  // back a day, forward six hours
        {St(1899, 12, 28, 12), -2.5},
        {St(2000, 1, 1, 12), 36526.5},
        {St(2009, 3, 5, 8, 30), 39877.0 + 8.5 / 24},
        {St(100, 1, 1), -657434.0},
        {St(9999, 12, 31), 2958465.0},
    };
    // The integer part counts days from 1899-12-30 and the fraction is the time of day. Below zero
    // the fraction still runs forward, so -2.5 is 28 December at noon: two days back, then half a
    // day forward.
    for (const Case& c : cases) {
        SYSTEMTIME st = c.st;
        double d = -99;
        // d starts at a sentinel so that a result never written fails EXPECT_NEAR.
        ASSERT_TRUE(SystemTimeToVariantTime(&st, &d)) << c.date;
        EXPECT_NEAR(d, c.date, 1e-9);
        SYSTEMTIME back{};
        // Converts back from the table value rather than from d, so each direction is checked on
        // its own.
        ASSERT_TRUE(VariantTimeToSystemTime(c.date, &back)) << c.date;
        EXPECT_EQ(back.wYear, c.st.wYear) << c.date;
        EXPECT_EQ(back.wMonth, c.st.wMonth) << c.date;
        EXPECT_EQ(back.wDay, c.st.wDay) << c.date;
        EXPECT_EQ(back.wHour, c.st.wHour) << c.date;
        EXPECT_EQ(back.wMinute, c.st.wMinute) << c.date;
    }
}

TEST(VariantTime, RoundingRangeAndMilliseconds)
{
    SYSTEMTIME st;
    // 1e-9 days is about 86 µs short of midnight, and it must round up to 31 December 00:00 rather
    // than stop at 23:59:59.
    ASSERT_TRUE(VariantTimeToSystemTime(1.0 - 1e-9, &st));
    EXPECT_EQ(st.wDay, 31) << "rounds to the next midnight";
    EXPECT_EQ(st.wHour, 0);
    ASSERT_TRUE(VariantTimeToSystemTime(-1.9999999999, &st));
    EXPECT_EQ(st.wDay, 30) << "before 1900 too: 29 December 23:59:59.99... rounds to the 30th";
    EXPECT_EQ(st.wHour, 0);
    // 0.4 s past noon comes back as exactly noon with wMilliseconds 0.
    ASSERT_TRUE(VariantTimeToSystemTime(0.5 + 0.4 / 86400, &st));
    EXPECT_EQ(st.wSecond, 0);
    EXPECT_EQ(st.wMilliseconds, 0);

    // One day past 9999-12-31, one day before 100-01-01 (the limits in the table above), NaN and
    // infinity must all fail.
    for (double bad : {2958466.0, -657435.0, std::nan(""), double(INFINITY)})
        EXPECT_FALSE(VariantTimeToSystemTime(bad, &st)) << bad;
    // Years 99 and 10000 fall outside the OLE range, and 30 February is no date.
    SYSTEMTIME early = St(99, 12, 31), late = St(10000, 1, 1), feb30 = St(2024, 2, 30);
    double d;
    EXPECT_FALSE(SystemTimeToVariantTime(&early, &d));
    EXPECT_FALSE(SystemTimeToVariantTime(&late, &d));
    EXPECT_FALSE(SystemTimeToVariantTime(&feb30, &d));
    SYSTEMTIME withMs = St(2000, 1, 1, 0, 0, 1, 999);
    ASSERT_TRUE(SystemTimeToVariantTime(&withMs, &d));
    EXPECT_NEAR(d, 36526.0 + 1.0 / 86400, 1e-10) << "milliseconds are ignored";
}
