// The platform's kernel library: threads, synchronisation objects and waits,
// the tick counter, interlocked operations, system and local time, and the
// locale texts used to show dates and times.
#pragma once

#include "wintypes.h"

// ---------------------------------------------------------------------------
// Handles
// ---------------------------------------------------------------------------

// Closes any kernel handle (thread, mutex, event, file, find handle, ...). The
// object goes once no handle and no wait refers to it; a thread goes on running
// after its handle is closed. Pseudo-handles (GetCurrentThread) are accepted and
// left alone. FALSE + ERROR_INVALID_HANDLE for an unknown handle.
BOOL CloseHandle(HANDLE hObject);

// ---------------------------------------------------------------------------
// Threads
// ---------------------------------------------------------------------------

typedef DWORD(WINAPI* PTHREAD_START_ROUTINE)(LPVOID lpThreadParameter);
typedef PTHREAD_START_ROUTINE LPTHREAD_START_ROUTINE;

#define CREATE_SUSPENDED 0x00000004
#define STACK_SIZE_PARAM_IS_A_RESERVATION 0x00010000
#define STILL_ACTIVE 259

// Thread priorities, highest first (the device kernel's eight levels; NORMAL is 3).
#define THREAD_PRIORITY_TIME_CRITICAL 0
#define THREAD_PRIORITY_HIGHEST 1
#define THREAD_PRIORITY_ABOVE_NORMAL 2
#define THREAD_PRIORITY_NORMAL 3
#define THREAD_PRIORITY_BELOW_NORMAL 4
#define THREAD_PRIORITY_LOWEST 5
#define THREAD_PRIORITY_ABOVE_IDLE 6
#define THREAD_PRIORITY_IDLE 7
#define THREAD_PRIORITY_ERROR_RETURN 0x7FFFFFFF
// CeSetThreadPriority takes 0 (highest) to 255; 248 + n is THREAD_PRIORITY n.
#define CE_THREAD_PRIO_256_BASE 248

// Starts a thread on lpStartAddress(lpParameter). dwStackSize is a minimum (the
// host's default stack is used when it is larger). CREATE_SUSPENDED holds the
// thread until ResumeThread. The handle is signalled when the thread ends; it
// may be closed at once and the thread runs on. lpThreadId may be null.
HANDLE CreateThread(LPSECURITY_ATTRIBUTES lpThreadAttributes, SIZE_T dwStackSize,
                    LPTHREAD_START_ROUTINE lpStartAddress, LPVOID lpParameter,
                    DWORD dwCreationFlags, LPDWORD lpThreadId);
// Decrements the suspend count; the thread starts when it reaches 0. Returns the
// previous count, or (DWORD)-1 on a bad handle.
DWORD ResumeThread(HANDLE hThread);
// Ends the calling thread (destructors of its stack frames run); any thread,
// also one not made by CreateThread.
[[noreturn]] void ExitThread(DWORD dwExitCode);
BOOL GetExitCodeThread(HANDLE hThread, LPDWORD lpExitCode);  // STILL_ACTIVE while it runs

// Ids are unique for the life of the process and never 0; every thread has one,
// also threads not made by CreateThread.
DWORD GetCurrentThreadId();
// A pseudo-handle meaning "the calling thread"; needs no CloseHandle.
HANDLE GetCurrentThread();

// Priorities are remembered and reported back; the host scheduler is not changed.
BOOL SetThreadPriority(HANDLE hThread, int nPriority);
int GetThreadPriority(HANDLE hThread);  // THREAD_PRIORITY_ERROR_RETURN on a bad handle
BOOL CeSetThreadPriority(HANDLE hThread, int nPriority);
int CeGetThreadPriority(HANDLE hThread);

// ---------------------------------------------------------------------------
// Synchronisation objects and waits
// ---------------------------------------------------------------------------

#define WAIT_OBJECT_0 0x00000000u
#define WAIT_ABANDONED 0x00000080u
#define WAIT_ABANDONED_0 0x00000080u
#define WAIT_TIMEOUT 258u
#define WAIT_FAILED 0xFFFFFFFFu
#define MAXIMUM_WAIT_OBJECTS 64

// A recursive mutex owned by a thread. An empty or null name makes it private.
// A named mutex exists once per user across all processes: a second creation with
// the same name (here or in another process) opens it and sets ERROR_ALREADY_EXISTS
// (initial ownership is then not granted); the name lives as long as some process
// holds a handle to it, and a crash lets it go. Ownership of a named mutex is shared
// by the handles of one process only; other processes see its existence. Names are
// case-sensitive and may contain any character, '\' and '/' included.
// On success the last error is ERROR_SUCCESS or ERROR_ALREADY_EXISTS.
HANDLE CreateMutexW(LPSECURITY_ATTRIBUTES lpMutexAttributes, BOOL bInitialOwner, LPCWSTR lpName);
// Once per acquisition; FALSE + ERROR_NOT_OWNER when the caller does not own it.
// A mutex whose owner thread ends while holding it is abandoned: the next wait
// returns WAIT_ABANDONED(+index) and owns it.
BOOL ReleaseMutex(HANDLE hMutex);

// Events: manual-reset stays signalled until ResetEvent; auto-reset releases one
// waiter and resets. Only unnamed events are offered (a name fails with
// ERROR_NOT_SUPPORTED).
HANDLE CreateEventW(LPSECURITY_ATTRIBUTES lpEventAttributes, BOOL bManualReset, BOOL bInitialState,
                    LPCWSTR lpName);
BOOL SetEvent(HANDLE hEvent);
BOOL ResetEvent(HANDLE hEvent);
// Releases the threads waiting right now (all for manual-reset, one for auto-reset)
// and leaves the event reset.
BOOL PulseEvent(HANDLE hEvent);

// Waits for a thread (signalled when it ends), mutex or event. Returns
// WAIT_OBJECT_0, WAIT_ABANDONED, WAIT_TIMEOUT, or WAIT_FAILED + last error.
// dwMilliseconds may be INFINITE; 0 only tests.
DWORD WaitForSingleObject(HANDLE hHandle, DWORD dwMilliseconds);
// Wait-any: WAIT_OBJECT_0 + i (or WAIT_ABANDONED_0 + i) for the lowest signalled
// index i. Wait-all: every object at once, atomically; the same object twice is
// ERROR_INVALID_PARAMETER. 1 to MAXIMUM_WAIT_OBJECTS handles.
DWORD WaitForMultipleObjects(DWORD nCount, const HANDLE* lpHandles, BOOL bWaitAll, DWORD dwMilliseconds);

// ---------------------------------------------------------------------------
// Time and counters
// ---------------------------------------------------------------------------

// Suspends the calling thread; Sleep(0) yields.
void Sleep(DWORD dwMilliseconds);
// Milliseconds of a steady clock, 32 bits: wraps after 49.7 days, so compare ticks
// by unsigned difference (now - then), never by order.
DWORD GetTickCount();
BOOL QueryPerformanceCounter(LARGE_INTEGER* lpPerformanceCount);
BOOL QueryPerformanceFrequency(LARGE_INTEGER* lpFrequency);

// Atomic operations with full barriers. Each returns the value after the change,
// except Exchange, CompareExchange and ExchangeAdd, which return the value before.
inline LONG InterlockedIncrement(LONG volatile* lpAddend)
{
    return __atomic_add_fetch(lpAddend, 1, __ATOMIC_SEQ_CST);
}
inline LONG InterlockedDecrement(LONG volatile* lpAddend)
{
    return __atomic_sub_fetch(lpAddend, 1, __ATOMIC_SEQ_CST);
}
inline LONG InterlockedExchange(LONG volatile* Target, LONG Value)
{
    return __atomic_exchange_n(Target, Value, __ATOMIC_SEQ_CST);
}
inline LONG InterlockedCompareExchange(LONG volatile* Destination, LONG Exchange, LONG Comparand)
{
    __atomic_compare_exchange_n(Destination, &Comparand, Exchange, false, __ATOMIC_SEQ_CST, __ATOMIC_SEQ_CST);
    return Comparand;  // the value found, whether or not it was replaced
}
inline LONG InterlockedExchangeAdd(LONG volatile* Addend, LONG Value)
{
    return __atomic_fetch_add(Addend, Value, __ATOMIC_SEQ_CST);
}

// SYSTEMTIME: calendar fields; wDayOfWeek 0 = Sunday. FILETIME: 100 ns intervals
// since 1 January 1601, UTC for system time (a FILETIME made from local time holds
// local time; nothing in it says which).
void GetSystemTime(LPSYSTEMTIME lpSystemTime);  // UTC
void GetLocalTime(LPSYSTEMTIME lpSystemTime);   // the host's time zone
void GetSystemTimeAsFileTime(LPFILETIME lpSystemTimeAsFileTime);
// wDayOfWeek is ignored; FALSE + ERROR_INVALID_PARAMETER for an impossible date
// or time (month 13, 30 February, 24:00, ...) or a year outside 1601 to 30827.
BOOL SystemTimeToFileTime(const SYSTEMTIME* lpSystemTime, LPFILETIME lpFileTime);
// Fills every field, the day of the week included; values from 2^63 fail.
BOOL FileTimeToSystemTime(const FILETIME* lpFileTime, LPSYSTEMTIME lpSystemTime);
// Between UTC and local time with the host zone's offset at that instant (daylight
// saving time as it was or will be then, not as it is now).
BOOL FileTimeToLocalFileTime(const FILETIME* lpFileTime, LPFILETIME lpLocalFileTime);
BOOL LocalFileTimeToFileTime(const FILETIME* lpLocalFileTime, LPFILETIME lpFileTime);
LONG CompareFileTime(const FILETIME* lpFileTime1, const FILETIME* lpFileTime2);  // -1, 0, 1

#define TIME_ZONE_ID_INVALID 0xFFFFFFFFu
#define TIME_ZONE_ID_UNKNOWN 0
#define TIME_ZONE_ID_STANDARD 1
#define TIME_ZONE_ID_DAYLIGHT 2

// Biases in minutes: UTC = local time + Bias (+ StandardBias or DaylightBias).
// StandardDate/DaylightDate give the yearly switch as wMonth, wDayOfWeek, wDay =
// the n-th such weekday (5 = the last) and the local time of the switch; wMonth 0
// when the zone has no daylight saving time.
struct TIME_ZONE_INFORMATION {
    LONG Bias;
    WCHAR StandardName[32];
    SYSTEMTIME StandardDate;
    LONG StandardBias;
    WCHAR DaylightName[32];
    SYSTEMTIME DaylightDate;
    LONG DaylightBias;
};
typedef TIME_ZONE_INFORMATION* LPTIME_ZONE_INFORMATION;
// From the host zone (TZ or the system's). Returns TIME_ZONE_ID_UNKNOWN when the
// zone has no daylight saving time, else whether it is in force now.
DWORD GetTimeZoneInformation(LPTIME_ZONE_INFORMATION lpTimeZoneInformation);

// OLE automation dates: DATE = days since 30 December 1899 00:00, the fraction
// being the time of day; before that day the whole part counts back and the
// fraction still counts forward (-1.25 is 29 December 1899, 06:00). Years 100 to
// 9999. SystemTimeToVariantTime ignores milliseconds; VariantTimeToSystemTime
// rounds to the nearest second. Both return FALSE for values out of range.
INT SystemTimeToVariantTime(LPSYSTEMTIME lpSystemTime, DOUBLE* pvtime);
INT VariantTimeToSystemTime(DOUBLE vtime, LPSYSTEMTIME lpSystemTime);

// ---------------------------------------------------------------------------
// Locale texts
// ---------------------------------------------------------------------------
// The user and system default locales are the host's (LC_TIME and LC_NUMERIC from
// the environment); the C/POSIX locale, or one that is not installed, reads as
// en-US. LOCALE_INVARIANT, and 0x0409 unless it is the host locale's own id, give
// the en-US texts; other ids fail with ERROR_INVALID_PARAMETER.
// Text results follow one rule: with a buffer size of 0 the result is the size
// needed, in characters including the terminating zero, and nothing is written;
// a buffer too small gives 0 + ERROR_INSUFFICIENT_BUFFER.

typedef DWORD LCTYPE;

#define LOCALE_NOUSEROVERRIDE 0x80000000
#define LOCALE_RETURN_NUMBER 0x20000000  // the I* items as a DWORD in the buffer

#define LOCALE_SDECIMAL 0x0000000E
#define LOCALE_STHOUSAND 0x0000000F
#define LOCALE_SDATE 0x0000001D
#define LOCALE_STIME 0x0000001E
#define LOCALE_SSHORTDATE 0x0000001F
#define LOCALE_SLONGDATE 0x00000020
#define LOCALE_IDATE 0x00000021  // short-date order: "0" M-D-Y, "1" D-M-Y, "2" Y-M-D
#define LOCALE_ITIME 0x00000023  // "0" 12-hour, "1" 24-hour
#define LOCALE_S1159 0x00000028  // AM designator
#define LOCALE_S2359 0x00000029  // PM designator
#define LOCALE_SDAYNAME1 0x0000002A  // Monday; SDAYNAME7 is Sunday
#define LOCALE_SDAYNAME2 0x0000002B
#define LOCALE_SDAYNAME3 0x0000002C
#define LOCALE_SDAYNAME4 0x0000002D
#define LOCALE_SDAYNAME5 0x0000002E
#define LOCALE_SDAYNAME6 0x0000002F
#define LOCALE_SDAYNAME7 0x00000030
#define LOCALE_SABBREVDAYNAME1 0x00000031
#define LOCALE_SABBREVDAYNAME2 0x00000032
#define LOCALE_SABBREVDAYNAME3 0x00000033
#define LOCALE_SABBREVDAYNAME4 0x00000034
#define LOCALE_SABBREVDAYNAME5 0x00000035
#define LOCALE_SABBREVDAYNAME6 0x00000036
#define LOCALE_SABBREVDAYNAME7 0x00000037
#define LOCALE_SMONTHNAME1 0x00000038
#define LOCALE_SMONTHNAME2 0x00000039
#define LOCALE_SMONTHNAME3 0x0000003A
#define LOCALE_SMONTHNAME4 0x0000003B
#define LOCALE_SMONTHNAME5 0x0000003C
#define LOCALE_SMONTHNAME6 0x0000003D
#define LOCALE_SMONTHNAME7 0x0000003E
#define LOCALE_SMONTHNAME8 0x0000003F
#define LOCALE_SMONTHNAME9 0x00000040
#define LOCALE_SMONTHNAME10 0x00000041
#define LOCALE_SMONTHNAME11 0x00000042
#define LOCALE_SMONTHNAME12 0x00000043
#define LOCALE_SABBREVMONTHNAME1 0x00000044
#define LOCALE_SABBREVMONTHNAME2 0x00000045
#define LOCALE_SABBREVMONTHNAME3 0x00000046
#define LOCALE_SABBREVMONTHNAME4 0x00000047
#define LOCALE_SABBREVMONTHNAME5 0x00000048
#define LOCALE_SABBREVMONTHNAME6 0x00000049
#define LOCALE_SABBREVMONTHNAME7 0x0000004A
#define LOCALE_SABBREVMONTHNAME8 0x0000004B
#define LOCALE_SABBREVMONTHNAME9 0x0000004C
#define LOCALE_SABBREVMONTHNAME10 0x0000004D
#define LOCALE_SABBREVMONTHNAME11 0x0000004E
#define LOCALE_SABBREVMONTHNAME12 0x0000004F
#define LOCALE_STIMEFORMAT 0x00001003

LCID GetUserDefaultLCID();
LCID GetSystemDefaultLCID();
int GetLocaleInfoW(LCID Locale, LCTYPE LCType, LPWSTR lpLCData, int cchData);

#define DATE_SHORTDATE 0x00000001
#define DATE_LONGDATE 0x00000002
#define DATE_LTRREADING 0x00000010
#define DATE_RTLREADING 0x00000020

#define TIME_NOMINUTESORSECONDS 0x00000001
#define TIME_NOSECONDS 0x00000002
#define TIME_NOTIMEMARKER 0x00000004
#define TIME_FORCE24HOURFORMAT 0x00000008

// lpDate null = now (local). With lpFormat null, DATE_SHORTDATE (the default) or
// DATE_LONGDATE picks the locale's picture; a picture is given only with neither
// flag. Picture: d dd (day), ddd dddd (day name), M MM (month), MMM MMMM (month
// name), y yy (year in century), yyyy (year), g gg (era); text in single quotes is
// copied ('' is one quote); anything else is copied as it stands. The day of the
// week comes from the date, never from wDayOfWeek.
int GetDateFormatW(LCID Locale, DWORD dwFlags, const SYSTEMTIME* lpDate, LPCWSTR lpFormat,
                   LPWSTR lpDateStr, int cchDate);
// lpTime null = now (local). Picture: h hh (12-hour), H HH (24-hour), m mm, s ss,
// t (first letter of AM/PM) tt; quotes as above. TIME_NOSECONDS drops the seconds
// and the separator before them; TIME_NOMINUTESORSECONDS drops minutes and
// seconds; TIME_NOTIMEMARKER drops the marker and the blank beside it;
// TIME_FORCE24HOURFORMAT shows 24-hour time without a marker.
int GetTimeFormatW(LCID Locale, DWORD dwFlags, const SYSTEMTIME* lpTime, LPCWSTR lpFormat,
                   LPWSTR lpTimeStr, int cchTime);
