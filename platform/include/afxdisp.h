// The class library's OLE date and time classes: COleDateTime, a point in time
// held as an OLE automation DATE (days since 30 December 1899, see winkernel.h),
// and COleDateTimeSpan, a length of time in days. Both carry a status; an
// operation on an invalid or null value gives an invalid or null result.
// Calendar values run from 1 January 100 to 31 December 9999, to the second.
#pragma once

#include "afxstr.h"
#include "winkernel.h"
#include "wintypes.h"

#include <ctime>

#define AFX_OLE_DATETIME_ERROR (-1)

// Flags of COleDateTime::Format(DWORD, LCID).
#define VAR_TIMEVALUEONLY ((DWORD)0x00000001)
#define VAR_DATEVALUEONLY ((DWORD)0x00000002)

class COleDateTimeSpan {
public:
    enum DateTimeSpanStatus { valid = 0, invalid = 1, null = 2 };

    COleDateTimeSpan() : m_span(0), m_status(valid) {}
    COleDateTimeSpan(double dblSpanSrc) : m_span(dblSpanSrc), m_status(valid) {}
    COleDateTimeSpan(LONG lDays, int nHours, int nMins, int nSecs) { SetDateTimeSpan(lDays, nHours, nMins, nSecs); }

    DateTimeSpanStatus GetStatus() const { return m_status; }
    void SetStatus(DateTimeSpanStatus status) { m_status = status; }
    void SetDateTimeSpan(LONG lDays, int nHours, int nMins, int nSecs);

    // Totals are fractional; the parts count whole units of the span rounded to
    // the second, and carry its sign (-1.5 days: GetDays -1, GetHours -12).
    double GetTotalDays() const { return m_span; }
    double GetTotalHours() const { return m_span * 24.0; }
    double GetTotalMinutes() const { return m_span * 24.0 * 60.0; }
    double GetTotalSeconds() const;  // rounded to the second
    LONG GetDays() const;
    LONG GetHours() const;
    LONG GetMinutes() const;
    LONG GetSeconds() const;

    operator double() const { return m_span; }
    COleDateTimeSpan& operator=(double dblSpanSrc)
    {
        m_span = dblSpanSrc;
        m_status = valid;
        return *this;
    }

    COleDateTimeSpan operator+(const COleDateTimeSpan& other) const;
    COleDateTimeSpan operator-(const COleDateTimeSpan& other) const;
    COleDateTimeSpan& operator+=(const COleDateTimeSpan& other) { return *this = *this + other; }
    COleDateTimeSpan& operator-=(const COleDateTimeSpan& other) { return *this = *this - other; }
    COleDateTimeSpan operator-() const;

    bool operator==(const COleDateTimeSpan& o) const { return m_status == o.m_status && m_span == o.m_span; }
    bool operator!=(const COleDateTimeSpan& o) const { return !(*this == o); }
    bool operator<(const COleDateTimeSpan& o) const { return m_span < o.m_span; }
    bool operator>(const COleDateTimeSpan& o) const { return m_span > o.m_span; }
    bool operator<=(const COleDateTimeSpan& o) const { return m_span <= o.m_span; }
    bool operator>=(const COleDateTimeSpan& o) const { return m_span >= o.m_span; }

    double m_span;
    DateTimeSpanStatus m_status;
};

class COleDateTime {
public:
    enum DateTimeStatus { error = -1, valid = 0, invalid = 1, null = 2 };

    // Now, in local time.
    static COleDateTime GetCurrentTime();

    COleDateTime() : m_dt(0), m_status(valid) {}  // 30 December 1899, 00:00
    COleDateTime(DATE dtSrc) : m_dt(dtSrc), m_status(valid) {}
    // A time_t is a UTC instant; it becomes local time.
    COleDateTime(time_t timeSrc) { *this = timeSrc; }
    COleDateTime(const SYSTEMTIME& systimeSrc) { *this = systimeSrc; }
    // The FILETIME's fields are taken as they stand, without a time zone shift:
    // FILETIMEs in this system often hold local time already (convert a UTC one
    // with FileTimeToLocalFileTime first).
    COleDateTime(const FILETIME& filetimeSrc) { *this = filetimeSrc; }
    COleDateTime(int nYear, int nMonth, int nDay, int nHour, int nMin, int nSec)
    {
        m_dt = 0;
        SetDateTime(nYear, nMonth, nDay, nHour, nMin, nSec);
    }

    COleDateTime& operator=(DATE dtSrc);
    COleDateTime& operator=(time_t timeSrc);
    COleDateTime& operator=(const SYSTEMTIME& systimeSrc);
    COleDateTime& operator=(const FILETIME& filetimeSrc);

    DateTimeStatus GetStatus() const { return m_status; }
    void SetStatus(DateTimeStatus status) { m_status = status; }

    // False when the value is not valid.
    bool GetAsSystemTime(SYSTEMTIME& sysTime) const;

    // AFX_OLE_DATETIME_ERROR when the value is not valid.
    int GetYear() const;
    int GetMonth() const;      // 1-12
    int GetDay() const;        // 1-31
    int GetHour() const;       // 0-23
    int GetMinute() const;     // 0-59
    int GetSecond() const;     // 0-59
    int GetDayOfWeek() const;  // 1 = Sunday
    int GetDayOfYear() const;  // 1 = 1 January

    // Return the new status: 0 (valid) or 1 (invalid: an impossible date such
    // as 30 February, a field out of range, or a year outside 100-9999).
    int SetDateTime(int nYear, int nMonth, int nDay, int nHour, int nMin, int nSec);
    int SetDate(int nYear, int nMonth, int nDay) { return SetDateTime(nYear, nMonth, nDay, 0, 0, 0); }
    int SetTime(int nHour, int nMin, int nSec) { return SetDateTime(1899, 12, 30, nHour, nMin, nSec); }

    operator DATE() const { return m_dt; }

    // Comparisons follow time (the DATE encoding is not monotonic before 1900).
    bool operator==(const COleDateTime& o) const { return m_status == o.m_status && m_dt == o.m_dt; }
    bool operator!=(const COleDateTime& o) const { return !(*this == o); }
    bool operator<(const COleDateTime& o) const;
    bool operator>(const COleDateTime& o) const { return o < *this; }
    bool operator<=(const COleDateTime& o) const { return !(o < *this); }
    bool operator>=(const COleDateTime& o) const { return !(*this < o); }

    COleDateTime operator+(const COleDateTimeSpan& span) const;
    COleDateTime operator-(const COleDateTimeSpan& span) const;
    COleDateTime& operator+=(const COleDateTimeSpan& span) { return *this = *this + span; }
    COleDateTime& operator-=(const COleDateTimeSpan& span) { return *this = *this - span; }
    COleDateTimeSpan operator-(const COleDateTime& other) const;

    // The locale's short date and time: the time is left out at midnight (or with
    // VAR_DATEVALUEONLY), the date on 30 December 1899 (or with VAR_TIMEVALUEONLY).
    // "Invalid DateTime" for an invalid value, "" for a null one.
    CString Format(DWORD dwFlags = 0, LCID lcid = LOCALE_USER_DEFAULT) const;
    // strftime-like: %a %A %b %B %c %d %H %I %j %m %M %p %S %w %x %X %y %Y %%, with
    // '#' after '%' dropping leading zeros; names from the user's locale.
    CString Format(LPCWSTR lpszFormat) const;

    DATE m_dt;
    DateTimeStatus m_status;
};
