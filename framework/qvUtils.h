// Free helpers of the foundation library: text conversions for the engine, display
// forms of sizes, durations and dates, rate-limit units, registry default values and
// the places of the program's files.
#pragma once

#include <afxdisp.h>
#include <afxstr.h>
#include <windows.h>

#include <ctime>
#include <string>

// --- text conversions (the caller owns every returned string) ---
std::string WideToUtf8(LPCWSTR text);
std::string WideToMultiByte(const CString& text, UINT codePage);
std::wstring Utf8ToWString(const char* text);
// Appends text as UTF-16LE, the byte form of the log file and of a second start's
// hand-over: a character beyond the BMP takes a surrogate pair, and a WCHAR that is
// no Unicode scalar value becomes U+FFFD.
void AppendUtf16LE(std::string& out, const WCHAR* text, size_t length);
// The path cut after its last '\' or '/' (the separator stays); empty for a bare name.
CString StripFileName(LPCWSTR path);

// --- numbers and times ---
CString FormatByteSize(INT64 bytes, BOOL scaled = TRUE);
float ScaleByteCount(INT64 bytes, LPCWSTR* unit);
CString FormatByteCountExact(UINT64 bytes);
CString FormatDuration(DWORD seconds);
int KilobytesToBytesLimit(int kilobytes);
int BytesToKilobytes(int bytes);
void TmToSystemTime(SYSTEMTIME& st, const struct tm& t);
// Each buffer, when given, holds 100 characters.
const int FORMAT_TIME_BUFFER = 100;
void FormatSystemTime(const SYSTEMTIME& st, LPWSTR date, LPWSTR time, BOOL withSeconds);
int ReadGmtOffset();
COleDateTime ApplyGmtOffset(const COleDateTime& value);

// --- registry default values ---
void RegSetDefaultString(HKEY root, LPCWSTR subKey, LPCWSTR text);
BOOL RegGetDefaultString(HKEY root, LPCWSTR subKey, LPWSTR buffer, DWORD bufferBytes);

// --- files and folders ---
// The application's settings object binds its data-folder setting here at start-up,
// so the foundation library can read and fill it without knowing the settings class.
void SetDataFolderSetting(CString* setting);
CString GetDataFolder();
CString GetAppDataFolder();
CString GetTorrentsFolder();
CString GetDataFilePath(LPCWSTR bareName);
BOOL CreateDirectoryChain(LPCWSTR path);

// Forgets the cached data folder and clock offset (tests start each case afresh).
void ResetFolderCachesForTests();
