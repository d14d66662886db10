/*
 * Holds dates and times as OLE DATE values, days from 30 December 1899 with the time as a
 * fraction, and spans as plain day counts. Each carries a valid, invalid or null status. Values
 * enter and leave through SYSTEMTIME with the Variant time conversions, and each field getter
 * converts afresh. Arithmetic and comparison map a DATE to a linear value first and back
 * afterwards, because before day 0 the fraction still counts forwards. When operands combine, null
 * wins over invalid, and Format prints through the locale's short date and time or through a
 * strftime-like picture.
 */
#include "afxdisp.h"
#include "kernel/detail/civil.h"
#include "kernel/detail/locale.h"

#include <cmath>

namespace {

// DATE values before day 0 count days backwards but the time of day forwards;
// arithmetic and ordering need the plain linear value.
double LinearFromDate(DATE dt)
{
    if (dt >= 0)
        return dt;
    // Example: -1.25 is 29 December 1899 at 06:00. ceil gives -1, and the result is -1 - (-0.25) =
    // -0.75.
    double whole = std::ceil(dt);
    return whole - (dt - whole);
}

DATE DateFromLinear(double x)
{
    if (x >= 0)
        return x;
    // The inverse: -0.75 floors to -1 and gives -1 + (-0.25) = -1.25.
    double whole = std::floor(x);
    return whole + (whole - x);
}

bool InRange(int v, int lo, int hi)
{
    return v >= lo && v <= hi;
}

}  // namespace

// COleDateTimeSpan -----------------------------------------------------------

void COleDateTimeSpan::SetDateTimeSpan(LONG lDays, int nHours, int nMins, int nSecs)
{
    // Example: 1 day and 6 hours gives 1 + 21600 / 86400 = 1.25.
    m_span = double(lDays) + (double(nHours) * 3600.0 + double(nMins) * 60.0 + double(nSecs)) / 86400.0;
    m_status = valid;
}

double COleDateTimeSpan::GetTotalSeconds() const
{
    // Rounding to whole seconds hides the binary error of the fraction, so 1.25 days gives 108000.
    return double(std::llround(m_span * 86400.0));
}

LONG COleDateTimeSpan::GetDays() const
{
    // Integer division truncates toward zero, so every part of a negative span is negative or
    // zero. Example: -1.25 days gives -1 day and -6 hours.
    return LONG(std::llround(m_span * 86400.0) / 86400);
}

LONG COleDateTimeSpan::GetHours() const
{
    return LONG(std::llround(m_span * 86400.0) / 3600 % 24);
}

LONG COleDateTimeSpan::GetMinutes() const
{
    return LONG(std::llround(m_span * 86400.0) / 60 % 60);
}

LONG COleDateTimeSpan::GetSeconds() const
{
    return LONG(std::llround(m_span * 86400.0) % 60);
}

namespace {

// Null takes precedence over invalid, so null plus invalid is null. Only two valid spans keep the
// computed value.
COleDateTimeSpan CombineSpans(const COleDateTimeSpan& a, const COleDateTimeSpan& b, double value)
{
    COleDateTimeSpan r(value);
    if (a.GetStatus() == COleDateTimeSpan::null || b.GetStatus() == COleDateTimeSpan::null) {
        r = COleDateTimeSpan();
        r.SetStatus(COleDateTimeSpan::null);
    } else if (a.GetStatus() != COleDateTimeSpan::valid || b.GetStatus() != COleDateTimeSpan::valid) {
        r = COleDateTimeSpan();
        r.SetStatus(COleDateTimeSpan::invalid);
    }
    return r;
}

}  // namespace

COleDateTimeSpan COleDateTimeSpan::operator+(const COleDateTimeSpan& other) const
{
    return CombineSpans(*this, other, m_span + other.m_span);
}

COleDateTimeSpan COleDateTimeSpan::operator-(const COleDateTimeSpan& other) const
{
    return CombineSpans(*this, other, m_span - other.m_span);
}

COleDateTimeSpan COleDateTimeSpan::operator-() const
{
    // Negation keeps the status as it was, null and invalid included.
    COleDateTimeSpan r(-m_span);
    r.m_status = m_status;
    return r;
}

// COleDateTime ---------------------------------------------------------------

COleDateTime COleDateTime::GetCurrentTime()
{
    SYSTEMTIME st;
    GetLocalTime(&st);
    return COleDateTime(st);
}

COleDateTime& COleDateTime::operator=(DATE dtSrc)
{
    m_dt = dtSrc;
    m_status = valid;
    return *this;
}

COleDateTime& COleDateTime::operator=(time_t timeSrc)
{
    tm local;
    // A time that localtime_r cannot convert keeps the old value and is marked invalid. Otherwise
    // the local calendar fields build the value.
    if (!localtime_r(&timeSrc, &local)) {
        m_status = invalid;
        return *this;
    }
    return *this = COleDateTime(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min,
                                local.tm_sec);
}

COleDateTime& COleDateTime::operator=(const SYSTEMTIME& systimeSrc)
{
    // A copy is made because SystemTimeToVariantTime takes a non-const pointer. On failure m_dt
    // keeps its earlier value.
    SYSTEMTIME st = systimeSrc;
    DATE dt;
    if (SystemTimeToVariantTime(&st, &dt)) {
        m_dt = dt;
        m_status = valid;
    } else {
        m_status = invalid;
    }
    return *this;
}

COleDateTime& COleDateTime::operator=(const FILETIME& filetimeSrc)
{
    SYSTEMTIME st;
    if (FileTimeToSystemTime(&filetimeSrc, &st))
        return *this = st;
    m_status = invalid;
    return *this;
}

bool COleDateTime::GetAsSystemTime(SYSTEMTIME& sysTime) const
{
    // Every field getter depends on this. Null or invalid values, and values the conversion
    // rejects, all give AFX_OLE_DATETIME_ERROR.
    return m_status == valid && VariantTimeToSystemTime(m_dt, &sysTime);
}

int COleDateTime::GetYear() const
{
    SYSTEMTIME st;
    return GetAsSystemTime(st) ? st.wYear : AFX_OLE_DATETIME_ERROR;
}

int COleDateTime::GetMonth() const
{
    SYSTEMTIME st;
    return GetAsSystemTime(st) ? st.wMonth : AFX_OLE_DATETIME_ERROR;
}

int COleDateTime::GetDay() const
{
    SYSTEMTIME st;
    return GetAsSystemTime(st) ? st.wDay : AFX_OLE_DATETIME_ERROR;
}

int COleDateTime::GetHour() const
{
    SYSTEMTIME st;
    return GetAsSystemTime(st) ? st.wHour : AFX_OLE_DATETIME_ERROR;
}

int COleDateTime::GetMinute() const
{
    SYSTEMTIME st;
    return GetAsSystemTime(st) ? st.wMinute : AFX_OLE_DATETIME_ERROR;
}

int COleDateTime::GetSecond() const
{
    SYSTEMTIME st;
    return GetAsSystemTime(st) ? st.wSecond : AFX_OLE_DATETIME_ERROR;
}

int COleDateTime::GetDayOfWeek() const
{
    SYSTEMTIME st;
    // Sunday is 1 and Saturday is 7.
    return GetAsSystemTime(st) ? st.wDayOfWeek + 1 : AFX_OLE_DATETIME_ERROR;
}

int COleDateTime::GetDayOfYear() const
{
    SYSTEMTIME st;
    if (!GetAsSystemTime(st))
        return AFX_OLE_DATETIME_ERROR;
    // Example: 1 March 2024 is 60 days after 1 January, giving 61.
    return int(pl::DaysFromCivil(st.wYear, st.wMonth, st.wDay) - pl::DaysFromCivil(st.wYear, 1, 1)) + 1;
}

int COleDateTime::SetDateTime(int nYear, int nMonth, int nDay, int nHour, int nMin, int nSec)
{
    // Each field is checked on its own, so day 31 passes here for every month. Years run from 100
    // to 9999.
    if (!InRange(nYear, 100, 9999) || !InRange(nMonth, 1, 12) || !InRange(nDay, 1, 31) || !InRange(nHour, 0, 23) ||
        !InRange(nMin, 0, 59) || !InRange(nSec, 0, 59)) {
        m_status = invalid;
        return m_status;
    }
    // Fields are in SYSTEMTIME order: year, month, day of week left 0, day, hours, minutes,
    // seconds, milliseconds.
    SYSTEMTIME st{WORD(nYear), WORD(nMonth), 0, WORD(nDay), WORD(nHour), WORD(nMin), WORD(nSec), 0};
    *this = st;
    return m_status;
}

bool COleDateTime::operator<(const COleDateTime& o) const
{
    // Status is not consulted. Example: -1.25 (06:00) and -1.5 (12:00) on the same day are -0.75
    // and -0.5 linearly. The first sorts earlier although its raw value is larger.
    return LinearFromDate(m_dt) < LinearFromDate(o.m_dt);
}

namespace {

COleDateTime Shifted(const COleDateTime& d, const COleDateTimeSpan& span, double sign)
{
    COleDateTime r;
    if (d.GetStatus() == COleDateTime::null || span.GetStatus() == COleDateTimeSpan::null) {
        r.SetStatus(COleDateTime::null);
        return r;
    }
    if (d.GetStatus() != COleDateTime::valid || span.GetStatus() != COleDateTimeSpan::valid) {
        r.SetStatus(COleDateTime::invalid);
        return r;
    }
    // The sum is kept even when the conversion check below fails and marks the result invalid.
    r.m_dt = DateFromLinear(LinearFromDate(d.m_dt) + sign * span.m_span);
    SYSTEMTIME st;
    if (!VariantTimeToSystemTime(r.m_dt, &st))
        r.SetStatus(COleDateTime::invalid);
    return r;
}

}  // namespace

COleDateTime COleDateTime::operator+(const COleDateTimeSpan& span) const
{
    return Shifted(*this, span, 1.0);
}

COleDateTime COleDateTime::operator-(const COleDateTimeSpan& span) const
{
    return Shifted(*this, span, -1.0);
}

COleDateTimeSpan COleDateTime::operator-(const COleDateTime& other) const
{
    // The difference is linear, so spans across day 0 come out right. Status then follows the span
    // rule, with null over invalid.
    COleDateTimeSpan r(LinearFromDate(m_dt) - LinearFromDate(other.m_dt));
    if (m_status == null || other.m_status == null) {
        r = COleDateTimeSpan();
        r.SetStatus(COleDateTimeSpan::null);
    } else if (m_status != valid || other.m_status != valid) {
        r = COleDateTimeSpan();
        r.SetStatus(COleDateTimeSpan::invalid);
    }
    return r;
}

CString COleDateTime::Format(DWORD dwFlags, LCID lcid) const
{
    if (m_status == null)
        return CString();
    SYSTEMTIME st;
    if (!GetAsSystemTime(st))
        return CString(L"Invalid DateTime");
    // By default the date is left out on day 0 and the time at midnight. VAR_DATEVALUEONLY or
    // VAR_TIMEVALUEONLY force the part they name and drop the other. Example: 0.5 with no flags
    // prints only the time.
    const bool atMidnight = st.wHour == 0 && st.wMinute == 0 && st.wSecond == 0;
    const bool onDayZero = st.wYear == 1899 && st.wMonth == 12 && st.wDay == 30;
    const bool showDate = !(dwFlags & VAR_TIMEVALUEONLY) && (!onDayZero || (dwFlags & VAR_DATEVALUEONLY));
    const bool showTime = !(dwFlags & VAR_DATEVALUEONLY) && (!atMidnight || (dwFlags & VAR_TIMEVALUEONLY));
    std::wstring out;
    wchar_t buf[128];
    // A part whose locale formatting fails is left out.
    if (showDate && GetDateFormatW(lcid, DATE_SHORTDATE, &st, nullptr, buf, 128))
        out = buf;
    if (showTime && GetTimeFormatW(lcid, 0, &st, nullptr, buf, 128)) {
        if (!out.empty())
            out += L' ';
        out += buf;
    }
    if (!showDate && !showTime && GetTimeFormatW(lcid, 0, &st, nullptr, buf, 128))
        out = buf;  // 30 December 1899, midnight: the time stands for it
    return CString(out);
}

CString COleDateTime::Format(LPCWSTR lpszFormat) const
{
    if (m_status == null)
        return CString();
    SYSTEMTIME st;
    if (!GetAsSystemTime(st))
        return CString(L"Invalid DateTime");
    // A null picture falls back to the default locale formatting.
    if (!lpszFormat)
        return Format(DWORD(0));
    const pl::LocaleData& loc = pl::HostLocale();
    std::wstring out;
    // Pads with zeros to the given width unless # was given. Day 5 prints 05 for %d and 5 for %#d.
    auto number = [&](int value, size_t width, bool noPad) {
        std::wstring digits = std::to_wstring(value);
        if (!noPad && digits.size() < width)
            out.append(width - digits.size(), L'0');
        out += digits;
    };
    for (const wchar_t* p = lpszFormat; *p; ++p) {
        // A % at the very end is copied as is.
        if (*p != L'%' || !p[1]) {
            out += *p;
            continue;
        }
        ++p;
        bool noPad = false;
        // # counts as a flag only when a character follows it.
        if (*p == L'#' && p[1]) {
            noPad = true;
            ++p;
        }
        switch (*p) {
        case L'a': out += loc.abbrevDayNames[st.wDayOfWeek]; break;
        case L'A': out += loc.dayNames[st.wDayOfWeek]; break;
        case L'b': out += loc.abbrevMonthNames[st.wMonth - 1]; break;
        case L'B': out += loc.monthNames[st.wMonth - 1]; break;
        case L'c':
            out += pl::FormatDatePicture(st, loc.shortDate, loc) + L" " + pl::FormatTimePicture(st, loc.timeFormat, 0, loc);
            break;
        case L'd': number(st.wDay, 2, noPad); break;
        case L'H': number(st.wHour, 2, noPad); break;
        // Hours 0 and 12 print as 12, and 13 prints as 1.
        case L'I': number(st.wHour % 12 == 0 ? 12 : st.wHour % 12, 2, noPad); break;
        case L'j': number(GetDayOfYear(), 3, noPad); break;
        case L'm': number(st.wMonth, 2, noPad); break;
        case L'M': number(st.wMinute, 2, noPad); break;
        case L'p': out += st.wHour < 12 ? loc.am : loc.pm; break;
        case L'S': number(st.wSecond, 2, noPad); break;
        case L'w': number(st.wDayOfWeek, 1, true); break;
        case L'x': out += pl::FormatDatePicture(st, loc.shortDate, loc); break;
        case L'X': out += pl::FormatTimePicture(st, loc.timeFormat, 0, loc); break;
        case L'y': number(st.wYear % 100, 2, noPad); break;
        case L'Y': number(st.wYear, 4, noPad); break;
        case L'%': out += L'%'; break;
        default: break;  // zone names, week numbers: not shown
        }
    }
    return CString(out);
}
