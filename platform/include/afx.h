// The class library's basics: CObject, exceptions, files and archives.
//
// Exceptions are thrown as heap pointers, the class library's way:
//     try { ... } catch (CException* e) { e->Delete(); }
// Every function that reads damaged or short data throws; none reads out of
// bounds or crashes.
#pragma once

#include "afxstr.h"
#include "wintypes.h"

#include <cstdint>
#include <vector>

class CArchive;
class CObject;

// A place in a sequence the class library walks (collections, the selected
// rows of a list view); NULL ends the walk.
struct QvxPositionTag;
typedef QvxPositionTag* POSITION;

// Run-time class information (window classes, added with the window toolkit):
// DECLARE_DYNAMIC / IMPLEMENT_DYNAMIC give a class its CRuntimeClass,
// DECLARE_DYNCREATE / IMPLEMENT_DYNCREATE also a CreateObject.
struct CRuntimeClass {
    LPCSTR m_lpszClassName;
    int m_nObjectSize;
    UINT m_wSchema;
    CObject* (*m_pfnCreateObject)();
    CRuntimeClass* (*m_pfnGetBaseClass)();

    // NULL when the class has no IMPLEMENT_DYNCREATE.
    CObject* CreateObject() const;
    BOOL IsDerivedFrom(const CRuntimeClass* pBaseClass) const;
};

#define RUNTIME_CLASS(class_name) (class_name::GetThisClass())
#define DECLARE_DYNAMIC(class_name)                \
public:                                            \
    static CRuntimeClass* GetThisClass();          \
    CRuntimeClass* GetRuntimeClass() const override;
#define DECLARE_DYNCREATE(class_name) \
    DECLARE_DYNAMIC(class_name)       \
    static CObject* CreateObject();
#define QVX_IMPLEMENT_RUNTIMECLASS(class_name, base_class_name, pfnNew)                                   \
    CRuntimeClass* class_name::GetThisClass()                                                            \
    {                                                                                                    \
        static CRuntimeClass rc = {#class_name, (int)sizeof(class_name), 0xFFFF, pfnNew,                 \
                                   &base_class_name::GetThisClass};                                      \
        return &rc;                                                                                      \
    }                                                                                                    \
    CRuntimeClass* class_name::GetRuntimeClass() const { return class_name::GetThisClass(); }
#define IMPLEMENT_DYNAMIC(class_name, base_class_name) \
    QVX_IMPLEMENT_RUNTIMECLASS(class_name, base_class_name, nullptr)
#define IMPLEMENT_DYNCREATE(class_name, base_class_name)           \
    CObject* class_name::CreateObject() { return new class_name; } \
    QVX_IMPLEMENT_RUNTIMECLASS(class_name, base_class_name, &class_name::CreateObject)

class CObject {
public:
    virtual ~CObject() = default;
    virtual void Serialize(CArchive& ar);
    static CRuntimeClass* GetThisClass();
    virtual CRuntimeClass* GetRuntimeClass() const;
    BOOL IsKindOf(const CRuntimeClass* pClass) const;

protected:
    CObject() = default;
    CObject(const CObject&) = default;
    CObject& operator=(const CObject&) = default;
};

// ---- Exceptions ---------------------------------------------------------------------

class CException : public CObject {
public:
    explicit CException(BOOL bAutoDelete = TRUE) : m_bAutoDelete(bAutoDelete) {}
    // Frees a heap exception after it was caught; does nothing to one that was
    // created with bAutoDelete FALSE (on the stack or owned elsewhere).
    void Delete();
    // A short English description; FALSE when there is none.
    virtual BOOL GetErrorMessage(LPWSTR lpszError, UINT nMaxError, UINT* pnHelpContext = nullptr) const;

protected:
    BOOL m_bAutoDelete;
};

class CMemoryException : public CException {
public:
    CMemoryException() = default;
    BOOL GetErrorMessage(LPWSTR lpszError, UINT nMaxError, UINT* pnHelpContext = nullptr) const override;
};

class CFileException : public CException {
public:
    enum {
        none,
        genericException,
        fileNotFound,
        badPath,
        tooManyOpenFiles,
        accessDenied,
        invalidFile,
        removeCurrentDir,
        directoryFull,
        badSeek,
        hardIO,
        sharingViolation,
        lockViolation,
        diskFull,
        endOfFile,
    };

    explicit CFileException(int cause = none, LONG lOsError = -1, LPCWSTR lpszArchiveName = nullptr);
    BOOL GetErrorMessage(LPWSTR lpszError, UINT nMaxError, UINT* pnHelpContext = nullptr) const override;

    // The cause that a platform error code stands for.
    static int OsErrorToException(LONG lOsError);
    [[noreturn]] static void ThrowOsError(LONG lOsError, LPCWSTR lpszFileName = nullptr);

    int m_cause;
    LONG m_lOsError;  // the platform error code, -1 when none
    CString m_strFileName;
};

class CArchiveException : public CException {
public:
    enum {
        none,
        genericException,
        readOnly,  // a write to an archive that loads
        endOfFile,  // the data ended before the value did
        writeOnly,  // a read from an archive that stores
        badIndex,
        badClass,
        badSchema,  // the data cannot be what the format allows
    };

    explicit CArchiveException(int cause = none, LPCWSTR lpszArchiveName = nullptr);
    BOOL GetErrorMessage(LPWSTR lpszError, UINT nMaxError, UINT* pnHelpContext = nullptr) const override;

    int m_cause;
    CString m_strFileName;
};

[[noreturn]] void AfxThrowMemoryException();
[[noreturn]] void AfxThrowFileException(int cause, LONG lOsError = -1, LPCWSTR lpszFileName = nullptr);
[[noreturn]] void AfxThrowArchiveException(int cause, LPCWSTR lpszArchiveName = nullptr);

// ---- Files ------------------------------------------------------------------------------

// A file of the device over CreateFileW. Failures throw CFileException, except
// Open, which reports them through its result and pError.
class CFile : public CObject {
public:
    enum OpenFlags : UINT {
        modeRead = 0x0000,
        modeWrite = 0x0001,
        modeReadWrite = 0x0002,
        shareCompat = 0x0000,  // as shareExclusive
        shareExclusive = 0x0010,
        shareDenyWrite = 0x0020,
        shareDenyRead = 0x0030,
        shareDenyNone = 0x0040,
        modeNoInherit = 0x0080,
        modeCreate = 0x1000,  // create, or truncate an existing file...
        modeNoTruncate = 0x2000,  // ...unless this is given too: then open it as it is
        typeText = 0x4000,
        typeBinary = 0x8000,
        osNoBuffer = 0x10000,
        osWriteThrough = 0x20000,
        osRandomAccess = 0x40000,
        osSequentialScan = 0x80000,
    };
    enum SeekPosition : UINT { begin = 0x0, current = 0x1, end = 0x2 };

    static const HANDLE hFileNull;

    CFile();
    explicit CFile(HANDLE hFile);  // attaches; the handle is not closed by the destructor
    CFile(LPCWSTR lpszFileName, UINT nOpenFlags);  // throws when the file cannot be opened
    CFile(const CFile&) = delete;
    CFile& operator=(const CFile&) = delete;
    ~CFile() override;  // closes an open file, ignoring errors

    virtual BOOL Open(LPCWSTR lpszFileName, UINT nOpenFlags, CFileException* pError = nullptr);
    // Returns the number of bytes read: less than asked at the end of the file.
    virtual UINT Read(void* lpBuf, UINT nCount);
    virtual void Write(const void* lpBuf, UINT nCount);
    // Returns the new position; a position before the start throws badSeek.
    virtual ULONGLONG Seek(LONGLONG lOff, UINT nFrom);
    void SeekToBegin() { Seek(0, begin); }
    ULONGLONG SeekToEnd() { return Seek(0, end); }
    virtual ULONGLONG GetLength() const;
    virtual void SetLength(ULONGLONG dwNewLen);
    virtual ULONGLONG GetPosition() const;
    virtual void Flush();
    virtual void Close();
    // Closes without reporting errors; safe on a closed file.
    virtual void Abort();

    virtual CString GetFilePath() const { return m_strFileName; }
    virtual CString GetFileName() const;
    virtual void SetFilePath(LPCWSTR lpszNewName) { m_strFileName = lpszNewName; }
    operator HANDLE() const { return m_hFile; }

    HANDLE m_hFile;

protected:
    BOOL m_bCloseOnDelete;
    CString m_strFileName;
};

// A file in memory that grows as it is written.
class CMemFile : public CFile {
public:
    explicit CMemFile(UINT nGrowBytes = 1024);
    // Works on the caller's buffer of nBufferSize bytes, all of which count as
    // file contents. nGrowBytes 0: the buffer cannot grow (a write past its end
    // throws CMemoryException) and stays the caller's; otherwise it must come from
    // malloc and the file may reallocate it.
    CMemFile(BYTE* lpBuffer, UINT nBufferSize, UINT nGrowBytes = 0);
    ~CMemFile() override;

    void Attach(BYTE* lpBuffer, UINT nBufferSize, UINT nGrowBytes = 0);
    // Hands the contents (malloc'ed; free() them) to the caller and empties the
    // file. GetLength() beforehand tells their size.
    BYTE* Detach();

    BOOL Open(LPCWSTR lpszFileName, UINT nOpenFlags, CFileException* pError = nullptr) override;
    UINT Read(void* lpBuf, UINT nCount) override;
    void Write(const void* lpBuf, UINT nCount) override;
    ULONGLONG Seek(LONGLONG lOff, UINT nFrom) override;
    ULONGLONG GetLength() const override { return m_nFileSize; }
    void SetLength(ULONGLONG dwNewLen) override;
    ULONGLONG GetPosition() const override { return m_nPosition; }
    void Flush() override {}
    void Close() override;
    void Abort() override;

private:
    void Grow(size_t nNewSize);
    void Free();

    UINT m_nGrowBytes;
    size_t m_nPosition = 0;
    size_t m_nBufferSize = 0;
    size_t m_nFileSize = 0;
    BYTE* m_lpBuffer = nullptr;
    bool m_bAutoDelete = true;
};

// ---- Archives ------------------------------------------------------------------------

// A buffered binary stream over a CFile, in one direction. Numbers are stored
// little-endian; CString in the platform's archive string form. Reading past the
// end of the data throws CArchiveException(endOfFile), impossible data
// CArchiveException(badSchema); the file's own failures throw CFileException.
class CArchive {
public:
    enum Mode { store = 0, load = 1, bNoFlushOnDelete = 2, bNoByteSwap = 4 };

    // lpBuf is accepted for compatibility; the archive always uses its own buffer.
    CArchive(CFile* pFile, UINT nMode, int nBufSize = 4096, void* lpBuf = nullptr);
    CArchive(const CArchive&) = delete;
    CArchive& operator=(const CArchive&) = delete;
    // Flushes a storing archive that was not closed (errors ignored) unless
    // bNoFlushOnDelete was given.
    ~CArchive();

    BOOL IsLoading() const { return (m_nMode & load) != 0; }
    BOOL IsStoring() const { return (m_nMode & load) == 0; }
    CFile* GetFile() const { return m_pFile; }

    // Reads up to nMax bytes; fewer only at the end of the data.
    UINT Read(void* lpBuf, UINT nMax);
    void Write(const void* lpBuf, UINT nMax);
    // Storing: writes the buffer to the file. Loading: gives back to the file what
    // was read ahead.
    void Flush();
    // Flush, then detach from the file (which stays open).
    void Close();
    // Detach without writing what is buffered.
    void Abort();

    // Bytes left to read: the buffer and the rest of the file.
    ULONGLONG GetRemaining() const;

    // The archive string length form and the Unicode tag (see operator<<(CString)).
    void WriteStringLength(ULONGLONG nLength, bool bUnicode);
    // Returns the length; bUnicode tells whether the characters are UTF-16 units.
    ULONGLONG ReadStringLength(bool& bUnicode);

    CArchive& operator<<(BYTE by);
    CArchive& operator<<(WORD w);
    CArchive& operator<<(int i);       // also LONG: 4 bytes
    CArchive& operator<<(unsigned u);  // also DWORD and UINT: 4 bytes
    CArchive& operator<<(short w);
    CArchive& operator<<(char ch);
    CArchive& operator<<(wchar_t ch);  // one UTF-16 unit; a character above U+FFFF is stored as U+FFFD
    CArchive& operator<<(bool b);      // one byte
    CArchive& operator<<(float f);
    CArchive& operator<<(double d);
    CArchive& operator<<(long l);  // LONGLONG: 8 bytes
    CArchive& operator<<(unsigned long ul);  // ULONGLONG: 8 bytes
    CArchive& operator<<(long long l);
    CArchive& operator<<(unsigned long long ul);

    CArchive& operator>>(BYTE& by);
    CArchive& operator>>(WORD& w);
    CArchive& operator>>(int& i);
    CArchive& operator>>(unsigned& u);
    CArchive& operator>>(short& w);
    CArchive& operator>>(char& ch);
    CArchive& operator>>(wchar_t& ch);
    CArchive& operator>>(bool& b);
    CArchive& operator>>(float& f);
    CArchive& operator>>(double& d);
    CArchive& operator>>(long& l);
    CArchive& operator>>(unsigned long& ul);
    CArchive& operator>>(long long& l);
    CArchive& operator>>(unsigned long long& ul);

private:
    void PutLE(uint64_t value, unsigned nBytes);
    uint64_t GetLE(unsigned nBytes);
    void ReadExact(void* lpBuf, size_t nCount);  // throws endOfFile when short
    void FillBuffer(size_t nNeeded);
    void ThrowArchive(int cause) const;

    CFile* m_pFile;
    UINT m_nMode;
    std::vector<BYTE> m_buf;
    size_t m_nCur = 0;  // next byte to read, or next free byte when storing
    size_t m_nMax = 0;  // loading: end of the bytes read ahead
};

// A wide string: the byte 0xFF and the WORD 0xFFFE (the Unicode tag), then the
// length in UTF-16 units (below 0xFF: one byte; else 0xFF and a WORD below
// 0xFFFE; else 0xFF, 0xFFFF and a DWORD below 0xFFFFFFFF; else 0xFF, 0xFFFF,
// 0xFFFFFFFF and a QWORD), then the UTF-16LE units. Loading also takes the
// narrow form (no tag; the length counts bytes of the system code page).
CArchive& operator<<(CArchive& ar, const CString& str);
CArchive& operator>>(CArchive& ar, CString& str);
