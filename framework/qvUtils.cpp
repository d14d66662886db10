/*
 * Helpers for text conversion, size and duration strings, time conversion, registry default values
 * and the program's data folders. Wide text goes to code pages through ConvertWide, or is packed
 * by hand as little-endian UTF-16 bytes. Times pass between C tm, SYSTEMTIME and COleDateTime, the
 * last shifted by a clock offset read from the registry and then kept. The data folder is worked
 * out on first use, from a setting passed in through SetDataFolderSetting or from the
 * application-data folder, and kept in a fixed buffer that the other path helpers build on.
 */
#include "framework/qvUtils.h"

#include <winfile.h>
#include <winreg.h>
#include <winshell.h>

#include <vector>

namespace {

const size_t kDataFolderCapacity = 5000;  // characters, terminator included
const size_t kUtf8TextCapacity = 4998;    // characters Utf8ToWString keeps

// Empty until GetDataFolder first fills it; ResetFolderCachesForTests empties it again.
WCHAR g_DataFolder[kDataFolderCapacity] = {};
// Zero means not read yet, so a real offset of zero is read from the registry again on every call.
int g_GmtOffsetMinutes = 0;
CString* g_pDataFolderSetting = nullptr;

const wchar_t* const kUnits[] = {L"B", L"KB", L"MB", L"GB"};

// Passing an explicit length means the output holds no terminating zero; an empty or unconvertible
// text gives an empty string.
std::string ConvertWide(LPCWSTR text, int length, UINT codePage)
{
    if (!text || length == 0)
        return {};
    int bytes = WideCharToMultiByte(codePage, 0, text, length, nullptr, 0, nullptr, nullptr);
    if (bytes <= 0)
        return {};
    std::string out(static_cast<size_t>(bytes), '\0');
    WideCharToMultiByte(codePage, 0, text, length, out.data(), bytes, nullptr, nullptr);
    return out;
}

bool FileExists(LPCWSTR path)
{
    DWORD attributes = GetFileAttributesW(path);
    return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

}  // namespace

// Each 16-bit unit is written low byte first; surrogate values are written as U+FFFD instead.
void AppendUtf16LE(std::string& out, const WCHAR* text, size_t length)
{
    auto unit = [&out](unsigned u) {
        out += static_cast<char>(u & 0xFF);
        out += static_cast<char>((u >> 8) & 0xFF);
    };
    for (size_t i = 0; i < length; ++i) {
        unsigned c = static_cast<unsigned>(text[i]);
        if ((c >= 0xD800 && c <= 0xDFFF) || c > 0x10FFFF)
            c = 0xFFFD;
        if (c < 0x10000) {
            unit(c);
        } else {
            c -= 0x10000;
            unit(0xD800 + (c >> 10));
            unit(0xDC00 + (c & 0x3FF));
        }
    }
}

std::string WideToUtf8(LPCWSTR text)
{
    return ConvertWide(text, text ? lstrlenW(text) : 0, CP_UTF8);
}

std::string WideToMultiByte(const CString& text, UINT codePage)
{
    return ConvertWide(text, text.GetLength(), codePage);
}

std::wstring Utf8ToWString(const char* text)
{
    if (!text || !*text)
        return {};
    // A length of -1 counts the terminator too, which the resize below removes.
    int chars = MultiByteToWideChar(CP_UTF8, 0, text, -1, nullptr, 0);
    if (chars <= 0)
        return {};
    std::wstring out(static_cast<size_t>(chars), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, text, -1, out.data(), chars);
    out.resize(static_cast<size_t>(chars - 1));
    if (out.size() > kUtf8TextCapacity)
        out.resize(kUtf8TextCapacity);
    return out;
}

// Keeps the path up to and including its last backslash or slash, so "a\b.txt" gives "a\"; a path
// with no separator gives an empty string.
CString StripFileName(LPCWSTR path)
{
    CString text(path ? path : L"");
    int cut = std::max(text.ReverseFind(L'\\'), text.ReverseFind(L'/'));
    return cut < 0 ? CString() : text.Left(cut + 1);
}

float ScaleByteCount(INT64 bytes, LPCWSTR* unit)
{
    double value = static_cast<double>(bytes);
    size_t step = 0;
    while (value > 1024.0) {
        value *= 1.0 / 1024.0;
        ++step;
    }
    if (unit)
        *unit = step < std::size(kUnits) ? kUnits[step] : L"?";
    return static_cast<float>(value);
}

CString FormatByteSize(INT64 bytes, BOOL scaled)
{
    if (!scaled)
        return FormatByteCountExact(static_cast<UINT64>(bytes));
    LPCWSTR unit = L"";
    float value = ScaleByteCount(bytes, &unit);
    CString text;
    // Four significant digits above 999, so 1000 bytes print as "1000 B" rather than "1e+03 B".
    text.Format(L"%.*g %s", value > 999.0f ? 4 : 3, static_cast<double>(value), unit);
    return text;
}

// Groups digits in threes from the right: 1234567 becomes "1,234,567 B".
CString FormatByteCountExact(UINT64 bytes)
{
    std::wstring digits = std::to_wstring(bytes);
    std::wstring grouped;
    for (size_t i = 0; i < digits.size(); ++i) {
        if (i && (digits.size() - i) % 3 == 0)
            grouped += L',';
        grouped += digits[i];
    }
    return CString(grouped.c_str()) + L" B";
}

CString FormatDuration(DWORD seconds)
{
    CString text;
    DWORD hours = seconds / 3600;
    // Up to 24 hours inclusive prints as hours:minutes:seconds; beyond that, 90061 seconds (25 h)
    // prints as "1 d 01:01:01".
    if (hours <= 24) {
        text.Format(L"%02d:%02d:%02d", hours, (seconds % 3600) / 60, seconds % 60);
    } else {
        DWORD days = hours / 24;
        DWORD rest = seconds - days * 86400;
        text.Format(L"%i d %02d:%02d:%02d", days, rest / 3600, (rest % 3600) / 60, rest % 60);
    }
    return text;
}

int KilobytesToBytesLimit(int kilobytes)
{
    // Zero and values above 1000 map to -1, which BytesToKilobytes turns back into 0.
    if (kilobytes == 0 || kilobytes > 1000)
        return -1;
    return kilobytes * 1024;
}

int BytesToKilobytes(int bytes)
{
    return bytes == -1 ? 0 : bytes / 1024;
}

// tm counts years from 1900 and months from 0; SYSTEMTIME counts from year 0 and month 1.
// Milliseconds are left as they were.
void TmToSystemTime(SYSTEMTIME& st, const struct tm& t)
{
    st.wYear = static_cast<WORD>(t.tm_year + 1900);
    st.wMonth = static_cast<WORD>(t.tm_mon + 1);
    st.wDayOfWeek = static_cast<WORD>(t.tm_wday);
    st.wDay = static_cast<WORD>(t.tm_mday);
    st.wHour = static_cast<WORD>(t.tm_hour);
    st.wMinute = static_cast<WORD>(t.tm_min);
    st.wSecond = static_cast<WORD>(t.tm_sec);
}

// Each non-null buffer must hold FORMAT_TIME_BUFFER characters, the count both calls are given.
void FormatSystemTime(const SYSTEMTIME& st, LPWSTR date, LPWSTR time, BOOL withSeconds)
{
    if (date)
        GetDateFormatW(LOCALE_USER_DEFAULT, DATE_SHORTDATE, &st, nullptr, date, FORMAT_TIME_BUFFER);
    if (time)
        GetTimeFormatW(LOCALE_USER_DEFAULT, withSeconds ? 0 : TIME_NOSECONDS, &st, nullptr, time,
                       FORMAT_TIME_BUFFER);
}

// Returns 0 when the key or value is missing or is not a 4-byte DWORD; the DWORD is read as a
// signed minute count.
int ReadGmtOffset()
{
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, L"Software\\Microsoft\\Clock", 0, KEY_READ, &key) != ERROR_SUCCESS)
        return 0;
    DWORD type = 0;
    DWORD value = 0;
    DWORD size = sizeof(value);
    LONG rc = RegQueryValueExW(key, L"GMT_OFFSET", nullptr, &type, reinterpret_cast<LPBYTE>(&value), &size);
    RegCloseKey(key);
    if (rc != ERROR_SUCCESS || type != REG_DWORD || size != 4)
        return 0;
    return static_cast<int>(value);
}

COleDateTime ApplyGmtOffset(const COleDateTime& value)
{
    if (g_GmtOffsetMinutes == 0)
        g_GmtOffsetMinutes = ReadGmtOffset();
    COleDateTime result = value;
    // Minutes become a fraction of a day: 60 minutes subtracts 60 / 1440 of a day. The status is
    // set to valid whatever the input's was.
    result.m_dt = value.m_dt - static_cast<double>(g_GmtOffsetMinutes) / (24.0 * 60.0);
    result.m_status = COleDateTime::valid;
    return result;
}

void RegSetDefaultString(HKEY root, LPCWSTR subKey, LPCWSTR text)
{
    HKEY key = nullptr;
    DWORD disposition = 0;
    if (RegCreateKeyExW(root, subKey, 0, nullptr, 0, KEY_WRITE, nullptr, &key, &disposition) != ERROR_SUCCESS)
        return;
    if (text)
        RegSetValueExW(key, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(text),
                       static_cast<DWORD>((lstrlenW(text) + 1) * sizeof(WCHAR)));
    RegCloseKey(key);
}

// FALSE for a missing key, a failed read, or an empty text.
BOOL RegGetDefaultString(HKEY root, LPCWSTR subKey, LPWSTR buffer, DWORD bufferBytes)
{
    if (!buffer || bufferBytes < sizeof(WCHAR))
        return FALSE;
    buffer[0] = 0;
    HKEY key = nullptr;
    if (RegOpenKeyExW(root, subKey, 0, KEY_QUERY_VALUE, &key) != ERROR_SUCCESS)
        return FALSE;
    DWORD type = 0;
    // A text whose terminating zero takes the buffer's last character fits.
    const DWORD chars = bufferBytes / sizeof(WCHAR);
    DWORD size = chars * sizeof(WCHAR);
    LONG rc = RegQueryValueExW(key, nullptr, nullptr, &type, reinterpret_cast<LPBYTE>(buffer), &size);
    RegCloseKey(key);
    buffer[chars - 1] = 0;  // data stored without a terminator still ends here
    return rc == ERROR_SUCCESS && buffer[0] != 0;
}

void SetDataFolderSetting(CString* setting)
{
    g_pDataFolderSetting = setting;
}

// The result always ends in a backslash; when the shell folder cannot be had, a folder at the
// file-system root is used and created if missing.
CString GetAppDataFolder()
{
    WCHAR path[MAX_PATH + 1] = {};
    CString folder;
    if (SHGetSpecialFolderPath(nullptr, path, CSIDL_APPDATA, FALSE)) {
        folder = path;
    } else {
        folder = L"\\Application Data";
        if (GetFileAttributesW(folder) == INVALID_FILE_ATTRIBUTES)
            CreateDirectoryW(folder, nullptr);
    }
    if (folder.IsEmpty() || folder.Right(1) != L"\\")
        folder += L"\\";
    return folder;
}

// A non-empty setting is used as given, with a trailing backslash added; otherwise a folder below
// the application-data folder is created and written back into the setting. The result is cut to
// the buffer's 4999 characters.
CString GetDataFolder()
{
    if (g_DataFolder[0])
        return g_DataFolder;
    CString folder = g_pDataFolderSetting ? *g_pDataFolderSetting : CString();
    if (!folder.IsEmpty()) {
        if (folder.Right(1) != L"\\")
            folder += L"\\";
    } else {
        folder = GetAppDataFolder() + L"Quorvelx";
        if (GetFileAttributesW(folder) == INVALID_FILE_ATTRIBUTES)
            CreateDirectoryW(folder, nullptr);
        folder += L"\\";
        if (g_pDataFolderSetting)
            *g_pDataFolderSetting = folder;
    }
    lstrcpynW(g_DataFolder, folder, static_cast<int>(kDataFolderCapacity));
    return g_DataFolder;
}

CString GetTorrentsFolder()
{
    CString folder = GetDataFolder() + L"Torrents";
    if (GetFileAttributesW(folder) == INVALID_FILE_ATTRIBUTES)
        CreateDirectoryW(folder, nullptr);
    return folder + L"\\";
}

CString GetDataFilePath(LPCWSTR bareName)
{
    CString path = GetDataFolder() + bareName;
    // Creates every parent folder of the file, not the file's own name.
    CreateDirectoryChain(path);
    // A data file left at the root of the file system (by an older install, or put
    // there by hand) is taken over once.
    if (path != bareName && FileExists(bareName) && !FileExists(path))
        CopyFileW(bareName, path, TRUE);
    return path;
}

// Creates each prefix that ends before a backslash, so "\Data\Sub\f.dat" creates "\Data" and
// "\Data\Sub". A backslash at index 0 or 2 (as in "C:\") starts no folder. Failures of
// CreateDirectoryW are ignored, so the result is always TRUE.
BOOL CreateDirectoryChain(LPCWSTR path)
{
    CString text(path ? path : L"");
    for (int i = 1; i < text.GetLength(); ++i) {
        if (text[i] != L'\\')
            continue;
        if (i == 2)
            continue;
        CString part = text.Left(i);
        if (part.GetLength() < static_cast<int>(kDataFolderCapacity))
            CreateDirectoryW(part, nullptr);
    }
    return TRUE;
}

// Clears the kept data folder and clock offset so that the next calls read them again; the folder
// setting pointer stays as it was.
void ResetFolderCachesForTests()
{
    g_DataFolder[0] = 0;
    g_GmtOffsetMinutes = 0;
}
