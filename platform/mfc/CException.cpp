/*
 * Turns exception causes into readable text and throws the class library's exceptions. Exceptions
 * are thrown as heap pointers, and a catcher frees one with Delete, which deletes it only when
 * m_bAutoDelete is set. File and archive exceptions keep a cause and a file name. Their
 * GetErrorMessage formats a fixed sentence for the cause with the name put in, then copies it into
 * the caller's buffer through CopyMessage. OsErrorToException folds system error codes into the
 * file causes.
 */
#include "afx.h"

#include <cwchar>

namespace {

BOOL CopyMessage(const wchar_t* text, LPWSTR lpszError, UINT nMaxError, UINT* pnHelpContext)
{
    // Any help context is reported as 0, even when nothing can be copied.
    if (pnHelpContext)
        *pnHelpContext = 0;
    if (!lpszError || nMaxError == 0)
        return FALSE;
    // lstrcpynW takes an int count, so larger sizes are capped. A long message is cut to nMaxError
    // - 1 characters plus the terminator.
    lstrcpynW(lpszError, text, static_cast<int>(nMaxError > 0x7FFFFFFF ? 0x7FFFFFFF : nMaxError));
    return TRUE;
}

}  // namespace

void CObject::Serialize(CArchive&) {}

void CException::Delete()
{
    if (m_bAutoDelete)
        delete this;
}

BOOL CException::GetErrorMessage(LPWSTR lpszError, UINT nMaxError, UINT* pnHelpContext) const
{
    if (pnHelpContext)
        *pnHelpContext = 0;
    // The base class has no text: it leaves an empty string and returns FALSE.
    if (lpszError && nMaxError)
        lpszError[0] = L'\0';
    return FALSE;
}

BOOL CMemoryException::GetErrorMessage(LPWSTR lpszError, UINT nMaxError, UINT* pnHelpContext) const
{
    return CopyMessage(L"Out of memory.", lpszError, nMaxError, pnHelpContext);
}

CFileException::CFileException(int cause, LONG lOsError, LPCWSTR lpszArchiveName)
    : m_cause(cause), m_lOsError(lOsError), m_strFileName(lpszArchiveName)
{
}

BOOL CFileException::GetErrorMessage(LPWSTR lpszError, UINT nMaxError, UINT* pnHelpContext) const
{
    // The table is indexed by cause, so its order must follow the cause values from none through
    // endOfFile.
    static const wchar_t* const kText[] = {
        L"No error occurred.",
        L"An unspecified error occurred while accessing %s.",
        L"%s was not found.",
        L"%s contains an incorrect path.",
        L"%s could not be opened because there are too many open files.",
        L"Access to %s was denied.",
        L"An incorrect file handle was associated with %s.",
        L"%s could not be removed because it is the current directory.",
        L"%s could not be created because the directory is full.",
        L"Seek failed on %s",
        L"A hardware I/O error was reported while accessing %s.",
        L"A sharing violation occurred while accessing %s.",
        L"A locking violation occurred while accessing %s.",
        L"Disk full while accessing %s.",
        L"An attempt was made to access %s past its end.",
    };
    // Unknown causes fall back to the generic sentence, and an empty name reads as "an unnamed
    // file". If the cause selects "Access to %s was denied." and the name is a.txt, the text is
    // "Access to a.txt was denied."
    const int cause = m_cause >= 0 && m_cause <= endOfFile ? m_cause : genericException;
    CString text;
    text.Format(kText[cause], m_strFileName.IsEmpty() ? L"an unnamed file" : static_cast<LPCWSTR>(m_strFileName));
    return CopyMessage(text, lpszError, nMaxError, pnHelpContext);
}

int CFileException::OsErrorToException(LONG lOsError)
{
    // Several codes share a cause: a missing file, an invalid handle and no more files all read as
    // fileNotFound. Any code not listed becomes genericException.
    switch (lOsError) {
    case NO_ERROR: return none;
    case ERROR_FILE_NOT_FOUND: return fileNotFound;
    case ERROR_PATH_NOT_FOUND: return badPath;
    case ERROR_TOO_MANY_OPEN_FILES: return tooManyOpenFiles;
    case ERROR_ACCESS_DENIED: return accessDenied;
    case ERROR_INVALID_HANDLE: return fileNotFound;
    case ERROR_NO_MORE_FILES: return fileNotFound;
    case 19: return accessDenied;  // ERROR_WRITE_PROTECT
    case 21: return hardIO;        // ERROR_NOT_READY
    case 23: return hardIO;        // ERROR_CRC
    case 25: return badSeek;       // ERROR_SEEK
    case ERROR_WRITE_FAULT: return accessDenied;
    case ERROR_READ_FAULT: return badSeek;
    case ERROR_SHARING_VIOLATION: return sharingViolation;
    case 33: return lockViolation;  // ERROR_LOCK_VIOLATION
    case ERROR_HANDLE_EOF: return endOfFile;
    case 39: return diskFull;  // ERROR_HANDLE_DISK_FULL
    case ERROR_FILE_EXISTS: return accessDenied;
    case ERROR_DISK_FULL: return diskFull;
    case ERROR_INVALID_NAME: return badPath;
    case 131: return badSeek;  // ERROR_NEGATIVE_SEEK
    case ERROR_DIR_NOT_EMPTY: return removeCurrentDir;
    case ERROR_BAD_PATHNAME: return badPath;
    case ERROR_ALREADY_EXISTS: return accessDenied;
    case 206: return badPath;  // ERROR_FILENAME_EXCED_RANGE
    case ERROR_DIRECTORY: return badPath;
    default: return genericException;
    }
}

void CFileException::ThrowOsError(LONG lOsError, LPCWSTR lpszFileName)
{
    // Thrown by pointer with the raw system code kept in m_lOsError; the catcher must call Delete.
    throw new CFileException(OsErrorToException(lOsError), lOsError, lpszFileName);
}

CArchiveException::CArchiveException(int cause, LPCWSTR lpszArchiveName)
    : m_cause(cause), m_strFileName(lpszArchiveName)
{
}

BOOL CArchiveException::GetErrorMessage(LPWSTR lpszError, UINT nMaxError, UINT* pnHelpContext) const
{
    static const wchar_t* const kText[] = {
        L"No error occurred.",
        L"An unexpected error occurred while reading %s.",
        L"An attempt was made to write to %s while it was open for reading.",
        L"An unexpected end of file was found while reading %s.",
        L"An attempt was made to read from %s while it was open for writing.",
        L"%s has an incorrect format.",
        L"%s contained an unexpected object.",
        L"%s contains an incorrect schema.",
    };
    // Uses the same bounding rule as the file causes, with badSchema as the upper bound.
    const int cause = m_cause >= 0 && m_cause <= badSchema ? m_cause : genericException;
    CString text;
    text.Format(kText[cause], m_strFileName.IsEmpty() ? L"an unnamed file" : static_cast<LPCWSTR>(m_strFileName));
    return CopyMessage(text, lpszError, nMaxError, pnHelpContext);
}

void AfxThrowMemoryException()
{
    // Each of these throw helpers throws a new object by pointer and never returns.
    throw new CMemoryException;
}

void AfxThrowFileException(int cause, LONG lOsError, LPCWSTR lpszFileName)
{
    throw new CFileException(cause, lOsError, lpszFileName);
}

void AfxThrowArchiveException(int cause, LPCWSTR lpszArchiveName)
{
    throw new CArchiveException(cause, lpszArchiveName);
}
