/*
 * Converts between the host's Unix clock and Win32 time forms: FILETIME counts of 100 ns ticks
 * from the 1601 epoch, SYSTEMTIME fields, OLE automation dates counted in days from 1899-12-30,
 * and local time via the host zone's UTC offset. Every conversion passes through a day number
 * counted from 1970, with the two Win32 epochs kept as day offsets from it and pl::DaysFromCivil
 * and pl::SystemTimeFromDays doing the calendar work. GetTimeZoneInformation rebuilds a Win32 zone
 * description by probing localtime_r across the current year for offset changes. Bad input sets
 * ERROR_INVALID_PARAMETER and returns FALSE, except the OLE functions, which only return FALSE.
 */
#include "kernel/detail/civil.h"
#include "winkernel.h"

#include <cmath>
#include <cstring>
#include <ctime>
#include <string>

namespace {

constexpr int64_t kTicksPerSecond = 10000000;  // FILETIME counts 100 ns
constexpr int64_t kTicksPerDay = kTicksPerSecond * 86400;
constexpr int64_t kDays1601 = pl::DaysFromCivil(1601, 1, 1);  // negative: before 1970
constexpr int64_t kDays1899 = pl::DaysFromCivil(1899, 12, 30);  // OLE day 0

// FILETIME keeps the 64-bit tick count as two 32-bit halves, the low half first.
uint64_t ToU64(const FILETIME& ft)
{
    return (uint64_t(ft.dwHighDateTime) << 32) | ft.dwLowDateTime;
}

FILETIME FromU64(uint64_t v)
{
    return FILETIME{DWORD(v), DWORD(v >> 32)};
}

// Seconds east of UTC of the host zone at the instant `t`.
long GmtOffsetAt(time_t t)
{
    tm local;
    // A failed lookup is treated as UTC, offset 0; tm_gmtoff is the glibc/BSD field for seconds
    // east.
    if (!localtime_r(&t, &local))
        return 0;
    return local.tm_gmtoff;
}

BOOL Invalid()
{
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
}

// Floor division for the negative seconds of dates before 1970.
int64_t FloorDiv(int64_t a, int64_t b)
{
    // Truncating division rounds toward zero; this subtracts one when the signs differ and there
    // is a remainder. Example: FloorDiv(-1, 10000000) gives 0 - 1 = -1, the second before, where
    // plain division gives 0.
    return a / b - ((a % b != 0) && ((a < 0) != (b < 0)));
}

bool ShiftFileTime(const FILETIME& in, int64_t seconds, FILETIME& out)
{
    // Values with the top bit set do not fit int64 and are refused, as are results that would fall
    // before 1601. A one-hour shift adds 3600 * 10^7 ticks.
    uint64_t v = ToU64(in);
    if (v >= (uint64_t(1) << 63))
        return false;
    int64_t r = int64_t(v) + seconds * kTicksPerSecond;
    if (r < 0)
        return false;
    out = FromU64(uint64_t(r));
    return true;
}

// Unix seconds of a FILETIME (floored).
time_t UnixSeconds(const FILETIME& ft)
{
    // FILETIME 0 maps to kDays1601 * 86400, that is -11644473600 Unix seconds.
    return time_t(FloorDiv(int64_t(ToU64(ft)), kTicksPerSecond) + kDays1601 * 86400);
}

}  // namespace

void GetSystemTimeAsFileTime(LPFILETIME lpSystemTimeAsFileTime)
{
    if (!lpSystemTimeAsFileTime)
        return;
    timespec ts;
    clock_gettime(CLOCK_REALTIME, &ts);
    // Subtracting the negative 1601 offset adds the span from 1601 to 1970; Unix second 0 becomes
    // 116444736000000000 ticks, and nanoseconds are truncated to whole ticks.
    int64_t ticks = (int64_t(ts.tv_sec) - kDays1601 * 86400) * kTicksPerSecond + ts.tv_nsec / 100;
    *lpSystemTimeAsFileTime = FromU64(uint64_t(ticks));
}

void GetSystemTime(LPSYSTEMTIME lpSystemTime)
{
    if (!lpSystemTime)
        return;
    FILETIME ft;
    GetSystemTimeAsFileTime(&ft);
    FileTimeToSystemTime(&ft, lpSystemTime);
}

void GetLocalTime(LPSYSTEMTIME lpSystemTime)
{
    if (!lpSystemTime)
        return;
    FILETIME ft, local;
    GetSystemTimeAsFileTime(&ft);
    // If the local conversion fails, the UTC reading is reported as local.
    if (!FileTimeToLocalFileTime(&ft, &local))
        local = ft;
    FileTimeToSystemTime(&local, lpSystemTime);
}

BOOL SystemTimeToFileTime(const SYSTEMTIME* lpSystemTime, LPFILETIME lpFileTime)
{
    if (!lpSystemTime || !lpFileTime)
        return Invalid();
    const SYSTEMTIME& st = *lpSystemTime;
    // Years outside 1601 to 30827 are refused before the field check.
    if (st.wYear < 1601 || st.wYear > 30827 || !pl::IsValidSystemTime(st))
        return Invalid();
    int64_t days = pl::DaysFromCivil(st.wYear, st.wMonth, st.wDay) - kDays1601;
    // Example: 1601-01-02 00:00:01.500 gives 864,000,000,000 + 10,000,000 + 5,000,000 =
    // 864,015,000,000 ticks.
    int64_t ticks = days * kTicksPerDay +
                    (int64_t(st.wHour) * 3600 + st.wMinute * 60 + st.wSecond) * kTicksPerSecond +
                    int64_t(st.wMilliseconds) * 10000;
    *lpFileTime = FromU64(uint64_t(ticks));
    return TRUE;
}

BOOL FileTimeToSystemTime(const FILETIME* lpFileTime, LPSYSTEMTIME lpSystemTime)
{
    if (!lpFileTime || !lpSystemTime)
        return Invalid();
    uint64_t v = ToU64(*lpFileTime);
    if (v >= (uint64_t(1) << 63))
        return Invalid();
    // Ticks below a millisecond are dropped; the day count is moved onto the 1970 base that
    // SystemTimeFromDays takes.
    int64_t days = int64_t(v / kTicksPerDay);
    int64_t ms = int64_t(v % kTicksPerDay) / 10000;
    if (!pl::SystemTimeFromDays(days + kDays1601, ms, *lpSystemTime))
        return Invalid();
    return TRUE;
}

BOOL FileTimeToLocalFileTime(const FILETIME* lpFileTime, LPFILETIME lpLocalFileTime)
{
    if (!lpFileTime || !lpLocalFileTime)
        return Invalid();
    FILETIME in = *lpFileTime;
    // The offset is the one in force at the converted instant, not the present one, so a winter
    // date converts with the winter offset.
    if (!ShiftFileTime(in, GmtOffsetAt(UnixSeconds(in)), *lpLocalFileTime))
        return Invalid();
    return TRUE;
}

BOOL LocalFileTimeToFileTime(const FILETIME* lpLocalFileTime, LPFILETIME lpFileTime)
{
    if (!lpLocalFileTime || !lpFileTime)
        return Invalid();
    FILETIME in = *lpLocalFileTime;
    // The offset belongs to the UTC instant we are looking for: guess with the
    // offset at the local reading taken as UTC, then correct once. Near a daylight
    // saving switch this picks one of the two readings of a repeated hour.
    time_t local = UnixSeconds(in);
    long offset = GmtOffsetAt(local);
    // Example in a zone at UTC+1 without daylight time: a local 12:00 read as UTC gives 3600,
    // 11:00 UTC gives 3600 again, and the result is 11:00 UTC.
    long corrected = GmtOffsetAt(local - offset);
    if (corrected != offset)
        offset = corrected;
    if (!ShiftFileTime(in, -int64_t(offset), *lpFileTime))
        return Invalid();
    return TRUE;
}

LONG CompareFileTime(const FILETIME* lpFileTime1, const FILETIME* lpFileTime2)
{
    // Compared as unsigned 64-bit values, so readings with the top bit set sort after all others.
    uint64_t a = ToU64(*lpFileTime1), b = ToU64(*lpFileTime2);
    return a < b ? -1 : a > b ? 1 : 0;
}

namespace {

// Copies bytes one-to-one into WCHARs with no multi-byte decoding, stops at n-1 characters and
// always terminates; a null `s` yields an empty string. `n` must be at least 1.
void Widen(const char* s, WCHAR* out, size_t n)
{
    size_t i = 0;
    for (; s && s[i] && i + 1 < n; ++i)
        out[i] = WCHAR(static_cast<unsigned char>(s[i]));
    out[i] = 0;
}

// One localtime reading: the instant, seconds east of UTC, the daylight flag and the zone
// abbreviation.
struct Sample {
    time_t t;
    long offset;
    bool dst;
    std::string zone;
};

Sample SampleAt(time_t t)
{
    tm local;
    // A failed lookup reads as UTC without daylight time and without a name.
    if (!localtime_r(&t, &local))
        return {t, 0, false, ""};
    return {t, local.tm_gmtoff, local.tm_isdst > 0, local.tm_zone ? local.tm_zone : ""};
}

// The rule form of a switch: month, weekday, n-th such weekday of the month (5 =
// last) and the local wall time, in the offset in force before the switch.
SYSTEMTIME RuleOf(time_t switchAt, long offsetBefore)
{
    int64_t local = int64_t(switchAt) + offsetBefore;
    int64_t days = FloorDiv(local, 86400);
    int64_t secs = local - days * 86400;
    SYSTEMTIME st{};
    pl::SystemTimeFromDays(days, secs * 1000, st);
    // Example: a switch on the 8th gives week 7/7+1 = 2; on the 25th it gives 4, but 25+7 passes a
    // 31-day month, so it becomes 5, the last such weekday.
    WORD week = WORD((st.wDay - 1) / 7 + 1);
    if (st.wDay + 7 > int(pl::DaysInMonth(st.wYear, st.wMonth)))
        week = 5;
    // Year 0 marks the SYSTEMTIME as a recurring rule and not a fixed date.
    st.wYear = 0;
    st.wDay = week;
    st.wMilliseconds = 0;
    return st;
}

}  // namespace

DWORD GetTimeZoneInformation(LPTIME_ZONE_INFORMATION tzi)
{
    if (!tzi) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return TIME_ZONE_ID_INVALID;
    }
    // Rereads TZ so a changed zone setting is seen.
    tzset();
    std::memset(tzi, 0, sizeof *tzi);
    const time_t now = time(nullptr);
    const Sample current = SampleAt(now);

    // Walk this year a day at a time; where the offset changes, find the second.
    tm nowTm;
    gmtime_r(&now, &nowTm);
    // Starts at midnight UTC on 1 January of the current UTC year; 366 daily steps reach into the
    // next year even in a leap year.
    const time_t yearStart = time_t(pl::DaysFromCivil(nowTm.tm_year + 1900, 1, 1) * 86400);
    Sample standard = current, daylight = current;
    // The current reading seeds whichever side it belongs to, so a side the walk never reaches
    // still has values.
    bool haveStandard = !current.dst, haveDaylight = current.dst;
    Sample prev = SampleAt(yearStart);
    for (int day = 1; day <= 366; ++day) {
        Sample next = SampleAt(yearStart + time_t(day) * 86400);
        if (next.offset != prev.offset || next.dst != prev.dst) {
            time_t lo = prev.t, hi = next.t;  // lo has the old offset, hi the new one
            // Ends with hi on the first second that has the new offset; halving a one-day window
            // takes about 17 probes.
            while (hi - lo > 1) {
                time_t mid = lo + (hi - lo) / 2;
                Sample m = SampleAt(mid);
                if (m.offset == prev.offset && m.dst == prev.dst)
                    lo = mid;
                else
                    hi = mid;
            }
            // Entering daylight time sets DaylightDate, and leaving it sets StandardDate; a change
            // of offset with the daylight flag unchanged sets neither.
            if (next.dst && !prev.dst) {
                tzi->DaylightDate = RuleOf(hi, prev.offset);
                daylight = next;
                haveDaylight = true;
                if (!haveStandard) {
                    standard = prev;
                    haveStandard = true;
                }
            } else if (!next.dst && prev.dst) {
                tzi->StandardDate = RuleOf(hi, prev.offset);
                standard = next;
                haveStandard = true;
                if (!haveDaylight) {
                    daylight = prev;
                    haveDaylight = true;
                }
            }
        }
        prev = next;
    }
    if (!haveStandard)
        standard = current;  // daylight time all year: treat it as the standard
    // Minutes west of UTC: an offset of 3600 seconds east gives a Bias of -60.
    tzi->Bias = LONG(-standard.offset / 60);
    tzi->StandardBias = 0;
    Widen(standard.zone.c_str(), tzi->StandardName, 32);
    // Daylight rules are reported only when both switches fall within this year; a zone with a
    // single change reports none.
    const bool hasDst = haveDaylight && tzi->DaylightDate.wMonth != 0 && tzi->StandardDate.wMonth != 0;
    if (hasDst) {
        // Example: standard offset 3600, daylight offset 7200 gives a DaylightBias of -60.
        tzi->DaylightBias = LONG(-(daylight.offset - standard.offset) / 60);
        Widen(daylight.zone.c_str(), tzi->DaylightName, 32);
        return current.dst ? TIME_ZONE_ID_DAYLIGHT : TIME_ZONE_ID_STANDARD;
    }
    // Clears any single switch the walk recorded; both names then carry the standard zone's name.
    tzi->StandardDate = SYSTEMTIME{};
    tzi->DaylightDate = SYSTEMTIME{};
    Widen(standard.zone.c_str(), tzi->DaylightName, 32);
    return TIME_ZONE_ID_UNKNOWN;
}

// OLE automation dates.

INT SystemTimeToVariantTime(LPSYSTEMTIME lpSystemTime, DOUBLE* pvtime)
{
    if (!lpSystemTime || !pvtime)
        return FALSE;
    SYSTEMTIME st = *lpSystemTime;
    // Milliseconds are dropped before the check and the conversion.
    st.wMilliseconds = 0;
    if (st.wYear < 100 || st.wYear > 9999 || !pl::IsValidSystemTime(st))
        return FALSE;
    int64_t days = pl::DaysFromCivil(st.wYear, st.wMonth, st.wDay) - kDays1899;
    // Example: 1899-12-29 06:00 gives days -1 and fraction 0.25, so the value is -1.25.
    double fraction = (st.wHour * 3600.0 + st.wMinute * 60.0 + st.wSecond) / 86400.0;
    // Before day 0 the whole part counts back while the fraction still counts forward.
    *pvtime = days >= 0 ? double(days) + fraction : double(days) - fraction;
    return TRUE;
}

INT VariantTimeToSystemTime(DOUBLE vtime, LPSYSTEMTIME lpSystemTime)
{
    if (!lpSystemTime || !std::isfinite(vtime))
        return FALSE;
    // Range of years 100 to 9999.
    constexpr double kMin = double(pl::DaysFromCivil(100, 1, 1) - kDays1899) - 1.0;
    constexpr double kMax = double(pl::DaysFromCivil(10000, 1, 1) - kDays1899);
    // Both bounds are exclusive. kMin sits one day below 1 January of year 100 because, on that
    // first day, later times are more negative values that still truncate to that day.
    if (vtime <= kMin || vtime >= kMax)
        return FALSE;
    // Truncating toward zero and taking the fraction's absolute value undoes
    // SystemTimeToVariantTime: -1.25 gives day -1 and 21600 seconds, 1899-12-29 06:00.
    double whole = std::trunc(vtime);
    int64_t days = int64_t(whole);
    int64_t seconds = std::llround(std::fabs(vtime - whole) * 86400.0);
    if (seconds >= 86400) {  // rounded up to midnight: the next calendar day
        seconds -= 86400;
        days += 1;
    }
    SYSTEMTIME st{};
    // The year is checked again because rounding up to the next day can carry past 9999.
    if (!pl::SystemTimeFromDays(days + kDays1899, seconds * 1000, st) || st.wYear < 100 || st.wYear > 9999)
        return FALSE;
    *lpSystemTime = st;
    return TRUE;
}
