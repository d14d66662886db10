/*
 * Keeps a file's contents in one memory block, either owned and growable or a caller's buffer.
 * Attach decides which from the grow step. Nonzero means the block came from malloc, Grow may
 * realloc it and Free releases it. Zero means a fixed block that is never freed here and that Grow
 * refuses to enlarge. Read never goes past m_nFileSize, while Seek may set the position beyond it;
 * Close, Abort and the destructor free an owned block and zero every size, and Detach hands the
 * block out instead.
 */
#include "afx.h"

#include <cstdlib>
#include <cstring>
#include <limits>

// A zero grow step would make the file fixed, so 0 here means 1024.
CMemFile::CMemFile(UINT nGrowBytes) : m_nGrowBytes(nGrowBytes ? nGrowBytes : 1024)
{
}

CMemFile::CMemFile(BYTE* lpBuffer, UINT nBufferSize, UINT nGrowBytes) : m_nGrowBytes(nGrowBytes)
{
    Attach(lpBuffer, nBufferSize, nGrowBytes);
}

CMemFile::~CMemFile()
{
    Free();
}

void CMemFile::Free()
{
    // After freeing, the object reverts to owning its block, so memory that Grow allocates next
    // will be freed.
    if (m_bAutoDelete)
        std::free(m_lpBuffer);
    m_lpBuffer = nullptr;
    m_nBufferSize = m_nFileSize = m_nPosition = 0;
    m_bAutoDelete = true;
}

void CMemFile::Attach(BYTE* lpBuffer, UINT nBufferSize, UINT nGrowBytes)
{
    Free();
    m_lpBuffer = lpBuffer;
    // The whole buffer counts as file contents. A null buffer gives size 0 whatever nBufferSize
    // says.
    m_nBufferSize = m_nFileSize = lpBuffer ? nBufferSize : 0;
    m_nGrowBytes = nGrowBytes;
    // A fixed buffer stays the caller's; a growable one came from malloc and is ours.
    m_bAutoDelete = nGrowBytes != 0;
}

BYTE* CMemFile::Detach()
{
    // The caller takes the block and must release it with std::free if it was owned. The file is
    // left empty.
    BYTE* p = m_lpBuffer;
    m_lpBuffer = nullptr;
    m_bAutoDelete = true;
    m_nBufferSize = m_nFileSize = m_nPosition = 0;
    return p;
}

BOOL CMemFile::Open(LPCWSTR, UINT, CFileException* pError)
{
    // A memory file has no name to open.
    if (pError) {
        pError->m_cause = CFileException::genericException;
        pError->m_lOsError = ERROR_NOT_SUPPORTED;
    }
    return FALSE;
}

// Grows in steps of the larger of the current size and m_nGrowBytes. Example: size 0, step 1024,
// 3000 needed goes to 1024, then 2048, then 4096.
void CMemFile::Grow(size_t nNewSize)
{
    if (nNewSize <= m_nBufferSize)
        return;
    if (m_nGrowBytes == 0)
        AfxThrowMemoryException();
    size_t nNew = m_nBufferSize;
    while (nNew < nNewSize) {
        // Doubling keeps a long run of small writes linear; the grow step is the minimum.
        const size_t step = nNew > m_nGrowBytes ? nNew : m_nGrowBytes;
        // A sum that would wrap around size_t throws instead.
        if (nNew > std::numeric_limits<size_t>::max() - step)
            AfxThrowMemoryException();
        nNew += step;
    }
    // realloc on a null block allocates. On failure the old block stays and the exception leaves
    // the file unchanged.
    auto* p = static_cast<BYTE*>(std::realloc(m_lpBuffer, nNew));
    if (!p)
        AfxThrowMemoryException();
    m_lpBuffer = p;
    m_nBufferSize = nNew;
}

UINT CMemFile::Read(void* lpBuf, UINT nCount)
{
    if (nCount == 0 || m_nPosition >= m_nFileSize)
        return 0;
    // Reads are bounded by the file size, not the buffer size, so the spare capacity Grow adds is
    // never read.
    const size_t n = std::min<size_t>(nCount, m_nFileSize - m_nPosition);
    std::memcpy(lpBuf, m_lpBuffer + m_nPosition, n);
    m_nPosition += n;
    return static_cast<UINT>(n);
}

void CMemFile::Write(const void* lpBuf, UINT nCount)
{
    if (nCount == 0)
        return;
    const size_t end = m_nPosition + nCount;
    Grow(end);
    // Writing after a seek past the end leaves zeros in the gap.
    if (m_nPosition > m_nFileSize)
        std::memset(m_lpBuffer + m_nFileSize, 0, m_nPosition - m_nFileSize);
    std::memcpy(m_lpBuffer + m_nPosition, lpBuf, nCount);
    m_nPosition = end;
    if (end > m_nFileSize)
        m_nFileSize = end;
}

ULONGLONG CMemFile::Seek(LONGLONG lOff, UINT nFrom)
{
    long long base;
    switch (nFrom) {
    case begin: base = 0; break;
    case current: base = static_cast<long long>(m_nPosition); break;
    case end: base = static_cast<long long>(m_nFileSize); break;
    default: AfxThrowFileException(CFileException::badSeek, ERROR_INVALID_PARAMETER, m_strFileName);
    }
    long long pos;
    // A result below zero, or one that overflows, throws. A position past the end is allowed, and
    // reads there return 0.
    if (__builtin_add_overflow(base, lOff, &pos) || pos < 0)
        AfxThrowFileException(CFileException::badSeek, 131, m_strFileName);  // ERROR_NEGATIVE_SEEK
    m_nPosition = static_cast<size_t>(pos);
    return m_nPosition;
}

void CMemFile::SetLength(ULONGLONG dwNewLen)
{
    if (dwNewLen > std::numeric_limits<size_t>::max())
        AfxThrowMemoryException();
    const auto n = static_cast<size_t>(dwNewLen);
    // Bytes between the old and new size are zeroed. Shrinking keeps the block and pulls the
    // position back to the new end.
    if (n > m_nBufferSize)
        Grow(n);
    if (n > m_nFileSize)
        std::memset(m_lpBuffer + m_nFileSize, 0, n - m_nFileSize);
    m_nFileSize = n;
    if (m_nPosition > n)
        m_nPosition = n;
}

void CMemFile::Close()
{
    Free();
}

void CMemFile::Abort()
{
    Free();
}
