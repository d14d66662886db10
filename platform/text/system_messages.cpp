// The system's message table. The texts are short and end in CR LF, as a
// caller of FormatMessageW expects of the platform's own.
#include "text/detail/system_messages.h"

#include "urlmon.h"

namespace pl::text {

namespace {

// Pairs an id with its text. The text points at a string literal, so a caller may keep it for the
// program's whole run.
struct Message {
    DWORD id;
    const wchar_t* text;
};

// Win32 error codes; their HRESULT_FROM_WIN32 forms read the same text.
const Message kWin32[] = {
    {ERROR_INVALID_FUNCTION, L"The function is not valid.\r\n"},
    {ERROR_FILE_NOT_FOUND, L"The file cannot be found.\r\n"},
    {ERROR_PATH_NOT_FOUND, L"The path cannot be found.\r\n"},
    {ERROR_TOO_MANY_OPEN_FILES, L"Too many open files.\r\n"},
    {ERROR_ACCESS_DENIED, L"Access is refused.\r\n"},
    {ERROR_INVALID_HANDLE, L"The handle is not valid.\r\n"},
    {ERROR_NOT_ENOUGH_MEMORY, L"There is not enough memory.\r\n"},
    {ERROR_INVALID_DATA, L"The data is not valid.\r\n"},
    {ERROR_OUTOFMEMORY, L"There is not enough memory.\r\n"},
    {ERROR_NO_MORE_FILES, L"There are no more files.\r\n"},
    {ERROR_WRITE_FAULT, L"The device cannot be written to.\r\n"},
    {ERROR_READ_FAULT, L"The device cannot be read from.\r\n"},
    {ERROR_GEN_FAILURE, L"The device does not work.\r\n"},
    {ERROR_SHARING_VIOLATION, L"The file is in use by another process.\r\n"},
    {ERROR_HANDLE_EOF, L"The end of the file was reached.\r\n"},
    {ERROR_NOT_SUPPORTED, L"The request is not supported.\r\n"},
    {ERROR_FILE_EXISTS, L"The file exists.\r\n"},
    {ERROR_INVALID_PARAMETER, L"A parameter is not valid.\r\n"},
    {ERROR_BROKEN_PIPE, L"The pipe has been ended.\r\n"},
    {ERROR_DISK_FULL, L"There is not enough space on the disk.\r\n"},
    {ERROR_INSUFFICIENT_BUFFER, L"The buffer is too small.\r\n"},
    {ERROR_INVALID_NAME, L"The file name, folder name or volume label is not valid.\r\n"},
    {ERROR_DIR_NOT_EMPTY, L"The folder is not empty.\r\n"},
    {ERROR_BAD_PATHNAME, L"The path is not valid.\r\n"},
    {ERROR_ALREADY_EXISTS, L"A file of that name exists.\r\n"},
    {ERROR_FILENAME_EXCED_RANGE, L"The file name or extension is too long.\r\n"},
    {ERROR_DIRECTORY, L"The folder name is not valid.\r\n"},
    {ERROR_TIMEOUT, L"The operation timed out.\r\n"},
};

// Other HRESULTs: the general ones and the URL download's.
const Message kOther[] = {
    {static_cast<DWORD>(E_NOTIMPL), L"Not implemented.\r\n"},
    {static_cast<DWORD>(E_ABORT), L"The operation was aborted.\r\n"},
    {static_cast<DWORD>(E_FAIL), L"Unspecified failure.\r\n"},
    {static_cast<DWORD>(INET_E_INVALID_URL), L"The address is not valid.\r\n"},
    {static_cast<DWORD>(INET_E_CANNOT_CONNECT), L"The server cannot be reached.\r\n"},
    {static_cast<DWORD>(INET_E_RESOURCE_NOT_FOUND), L"The server was not found.\r\n"},
    {static_cast<DWORD>(INET_E_DATA_NOT_AVAILABLE), L"No data is available.\r\n"},
    {static_cast<DWORD>(INET_E_DOWNLOAD_FAILURE), L"The download failed.\r\n"},
    {static_cast<DWORD>(INET_E_CONNECTION_TIMEOUT), L"The connection timed out.\r\n"},
    {static_cast<DWORD>(INET_E_UNKNOWN_PROTOCOL), L"The address's scheme is not supported.\r\n"},
    {static_cast<DWORD>(INET_E_SECURITY_PROBLEM), L"A secure connection could not be made.\r\n"},
    {static_cast<DWORD>(INET_E_REDIRECT_FAILED), L"A redirection could not be followed.\r\n"},
};

// A linear search that returns the first entry with the id, or nullptr. With duplicate ids, the
// first entry wins.
const wchar_t* Find(const Message* table, size_t count, DWORD id)
{
    for (size_t i = 0; i < count; ++i)
        if (table[i].id == id)
            return table[i].text;
    return nullptr;
}

}  // namespace

const wchar_t* SystemMessage(DWORD id)
{
    // kOther is searched with the id unchanged, so an HRESULT listed there is found before any
    // unwrapping of the facility-7 form.
    if (const wchar_t* text = Find(kOther, sizeof kOther / sizeof kOther[0], id))
        return text;
    // HRESULT_FROM_WIN32: failure, facility 7, the code in the low word.
    if ((id & 0xFFFF0000u) == 0x80070000u)
        id &= 0xFFFFu;
    else if (id > 0xFFFFu)
        return nullptr;
    // An id not in kWin32 also yields nullptr.
    return Find(kWin32, sizeof kWin32 / sizeof kWin32[0], id);
}

}  // namespace pl::text
