// The logger of the application object.
#include "app/qvxLogger.h"

#include <wincrypt.h>

#include <cstdlib>
#include <ctime>
#include <string>

#include "app/qvxOptions.h"
#include "framework/qvUtils.h"

WCHAR g_LogBuffer[LOG_BUFFER_SIZE];

std::atomic<bool> qvxLogger::s_bAlive{false};


namespace {

const WCHAR kLogFileName[] = L"Quorvelix3.log";

}  // namespace

qvxLogger::qvxLogger()
{
    s_bAlive.store(true);
}

qvxLogger::~qvxLogger()
{
    std::lock_guard<std::recursive_mutex> lock(m_LogLock);
    s_bAlive.store(false);
}

bool qvxLogger::PassesLevel(int level)
{
    if (level == LOG_DEBUG && !g_Options.bDebug)
        return false;
    if (level == LOG_TRACE && !g_Options.bDebugLog)
        return false;
    return true;
}

void qvxLogger::Log(int level, LPCWSTR pszFormat, ...)
{
    if (!s_bAlive.load() || !PassesLevel(level))
        return;
    va_list args;
    va_start(args, pszFormat);
    LogFormattedV(level, pszFormat, args);
    va_end(args);
}

void qvxLogger::LogResource(int level, UINT nID, ...)
{
    if (!s_bAlive.load() || !PassesLevel(level))
        return;
    std::lock_guard<std::recursive_mutex> lock(m_LogLock);
    CString format;
    format.LoadString(nID);

    va_list args;
    va_start(args, nID);
    if (format.Find(L"%1") >= 0) {
        // Numbered inserts: the message formatter takes the arguments by number
        // and allocates the text.
        LPWSTR pszText = nullptr;
        FormatMessageW(FORMAT_MESSAGE_FROM_STRING | FORMAT_MESSAGE_ALLOCATE_BUFFER, format.GetString(), 0, 0,
                       reinterpret_cast<LPWSTR>(&pszText), 0, &args);
        if (pszText) {
            DeliverLine(level, pszText);
            LocalFree(pszText);
        }
    } else {
        LogFormattedV(level, format, args);
    }
    va_end(args);
}

void qvxLogger::LogFormattedV(int level, LPCWSTR pszFormat, va_list args)
{
    std::lock_guard<std::recursive_mutex> lock(m_LogLock);
    g_LogBuffer[0] = 0;
    if (pszFormat)
        _vsnwprintf(g_LogBuffer, LOG_BUFFER_SIZE - 1, pszFormat, args);
    // A line that filled the buffer comes back unterminated.
    g_LogBuffer[LOG_BUFFER_SIZE - 1] = 0;
    DeliverLine(level, g_LogBuffer);
}

void qvxLogger::DeliverLine(int level, LPCWSTR pszText)
{
    PostLogLine(level, pszText);
    if (g_Options.bDebugLog)
        WriteLogFile(pszText);
}

void qvxLogger::PostLogLine(int level, LPCWSTR pszText)
{
    const HWND hWnd = GetMainWindowHandle();
    if (!hWnd || !pszText)
        return;
    wchar_t* pszCopy = _wcsdup(pszText);
    if (!pszCopy)
        return;
    // The receiver frees the copy; a post that fails (the window went away after
    // the test above) would leave it to nobody.
    if (!PostMessageW(hWnd, WM_QVX_LOGLINE, static_cast<WPARAM>(level), reinterpret_cast<LPARAM>(pszCopy)))
        free(pszCopy);
}

void qvxLogger::WriteLogFile(LPCWSTR pszText)
{
    if (!pszText)
        return;
    std::lock_guard<std::recursive_mutex> lock(m_LogLock);
    const CString path = GetDataFilePath(kLogFileName);

    CString record;
    if (g_Options.bShowTimeStamp) {
        int hour = -1, minute = -1, second = -1;
        const time_t now = time(nullptr);
        struct tm local;
        if (now != static_cast<time_t>(-1) && localtime_r(&now, &local)) {
            hour = local.tm_hour;
            minute = local.tm_min;
            second = local.tm_sec;
        }
        record.Format(L"[%.2i:%.2i:%.2i] %s\r\n", hour, minute, second, pszText);
    } else {
        record = pszText;
        record += L"\r\n";
    }
    // A record the file could not take for a passing want (too many files open,
    // no memory for a moment) goes in before the next one it takes, with the
    // time it was logged; past kMaxPendingBytes the later ones are dropped. One
    // refused for any other cause (the folder gone, no access) is lost as before.
    const auto keep = [&](DWORD error) {
        if (error != ERROR_TOO_MANY_OPEN_FILES && error != ERROR_NOT_ENOUGH_MEMORY && error != ERROR_OUTOFMEMORY)
            return;
        std::string bytes;
        AppendUtf16LE(bytes, record.GetString(), static_cast<size_t>(record.GetLength()));
        if (m_PendingRecords.size() + bytes.size() <= kMaxPendingBytes)
            m_PendingRecords += bytes;
    };

    bool bNew = false;
    HANDLE hFile = CreateFileW(path, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                               FILE_ATTRIBUTE_NORMAL, nullptr);
    if (hFile == INVALID_HANDLE_VALUE) {
        // Only a missing file is created: one that exists but cannot be opened
        // keeps its contents, and the line waits for the next write. The cause
        // is the open's: the creation of a file that exists only says it exists.
        const DWORD openError = GetLastError();
        if (openError != ERROR_FILE_NOT_FOUND && openError != ERROR_PATH_NOT_FOUND) {
            keep(openError);
            return;
        }
        hFile = CreateFileW(path, GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL,
                            nullptr);
        if (hFile == INVALID_HANDLE_VALUE) {
            keep(GetLastError());
            return;
        }
        bNew = true;
    } else {
        DWORD sizeHigh = 0;
        const DWORD sizeLow = GetFileSize(hFile, &sizeHigh);
        const bool bKnown = !(sizeLow == INVALID_FILE_SIZE && GetLastError() != NO_ERROR);
        const DWORD dwMax = g_Options.dwMaxLogSize;
        if (bKnown && dwMax != 0 && (sizeHigh != 0 || sizeLow > dwMax)) {
            // Too big: start afresh. The test comes before the write, so the file
            // may outgrow the limit by one record.
            CloseHandle(hFile);
            hFile = CreateFileW(path, GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL,
                                nullptr);
            if (hFile == INVALID_HANDLE_VALUE) {
                keep(GetLastError());
                return;
            }
            bNew = true;
        } else {
            LONG high = 0;
            SetFilePointer(hFile, 0, &high, FILE_END);
        }
    }

    std::string bytes;
    bytes.reserve(m_PendingRecords.size() + static_cast<size_t>(record.GetLength()) * 2 + 2);
    if (bNew)
        bytes += "\xFF\xFE";
    bytes += m_PendingRecords;
    m_PendingRecords.clear();
    AppendUtf16LE(bytes, record.GetString(), static_cast<size_t>(record.GetLength()));
    DWORD written = 0;
    WriteFile(hFile, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
    CloseHandle(hFile);
}
