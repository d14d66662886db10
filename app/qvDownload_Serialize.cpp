// One download's record in the downloads list file (qvxDownloads_List.cpp writes
// the file around it). The field order is the file's, which differs from the
// member order in places: a file entry has its priority and index before the sizes,
// the download limit precedes the upload limit, an event has its marks before its
// time and text.
//
// The tracker password field is always written empty: the password lives in the
// user's credential storage (qvxDownloads::SaveList puts it there). A non-empty
// field, written in the clear by an older program, is still taken on reading.
#include "app/qvDownload.h"

#include <mutex>

namespace {

// Smallest stored sizes of a file entry and of an event: every text at least its
// one length byte. A count that the rest of the data cannot hold is refused before
// anything is allocated for it.
const ULONGLONG MIN_FILE_ENTRY_BYTES = 1 + 4 + 4 + 8 + 8 + 4 + 4 + 4;
const ULONGLONG MIN_EVENT_BYTES = 4 + 4 + 4 + 8 + 1;

void ThrowCutShort(CArchive& ar)
{
    AfxThrowArchiveException(CArchiveException::endOfFile,
                             ar.GetFile() ? static_cast<LPCWSTR>(ar.GetFile()->GetFilePath()) : nullptr);
}

DWORD ReadCount(CArchive& ar, ULONGLONG bytesEach)
{
    DWORD n;
    ar >> n;
    if (n > ar.GetRemaining() / bytesEach)
        ThrowCutShort(ar);
    return n;
}

void WriteFileTime(CArchive& ar, const FILETIME& ft)
{
    ar << ft.dwLowDateTime << ft.dwHighDateTime;
}

void ReadFileTime(CArchive& ar, FILETIME& ft)
{
    ar >> ft.dwLowDateTime >> ft.dwHighDateTime;
}

void WriteSystemTime(CArchive& ar, const SYSTEMTIME& st)
{
    ar << st.wYear << st.wMonth << st.wDayOfWeek << st.wDay << st.wHour << st.wMinute << st.wSecond
       << st.wMilliseconds;
}

void ReadSystemTime(CArchive& ar, SYSTEMTIME& st)
{
    ar >> st.wYear >> st.wMonth >> st.wDayOfWeek >> st.wDay >> st.wHour >> st.wMinute >> st.wSecond >>
        st.wMilliseconds;
}

}  // namespace

void qvDownload::Serialize(CArchive& ar)
{
    if (ar.IsStoring()) {
        // The name and the current tracker change under the lock on other threads.
        std::lock_guard<std::recursive_mutex> lock(m_Lock);
        ar << static_cast<DWORD>(m_ResumeData.size());
        if (!m_ResumeData.empty())
            ar.Write(m_ResumeData.data(), static_cast<UINT>(m_ResumeData.size()));
        ar << static_cast<DWORD>(m_bHold);
        ar << m_strComment;
        ar << static_cast<DWORD>(m_nId);
        ar << m_strName << m_strInfoHash << m_strSavePath << m_strTrackerUser;
        ar << CString();  // the tracker password: kept in credential storage
        ar << static_cast<DWORD>(m_dwStorageMode);
        ar << static_cast<DWORD>(m_Files.size());
        for (const DownloadFileEntry& f : m_Files) {
            ar << f.m_strPath;
            ar << static_cast<DWORD>(f.m_nPriority) << static_cast<DWORD>(f.m_nIndex);
            ar << static_cast<INT64>(f.m_nSize) << static_cast<INT64>(f.m_nDone);
            ar << static_cast<DWORD>(f.m_bChecked) << static_cast<DWORD>(f.m_nPieces)
               << static_cast<DWORD>(f.m_nPiecesDone);
        }
        WriteFileTime(ar, m_AddedTime);
        ar << static_cast<INT64>(m_nTotalSize);
        ar << static_cast<DWORD>(m_bStopped) << static_cast<DWORD>(m_bCompleted) << static_cast<DWORD>(m_bPaused);
        ar << static_cast<INT64>(m_nTotalDone);
        ar << static_cast<DWORD>(m_nNumPieces) << static_cast<DWORD>(m_nPieceLength)
           << static_cast<DWORD>(m_nPiecesHave);
        ar << m_strCreatedBy;
        WriteSystemTime(ar, m_CreationDate);
        ar << static_cast<int>(m_nDownloadLimit) << static_cast<int>(m_nUploadLimit);
        ar << static_cast<DWORD>(m_bSequential);
        ar << static_cast<DWORD>(m_PieceMap.size());
        for (int value : m_PieceMap)
            ar << static_cast<DWORD>(value);
        {
            // The count and the events written must agree, so the user-interface
            // thread's clear-events command waits for the whole walk.
            qvMutexLock events(m_Events.GetLock());
            ar << static_cast<DWORD>(m_Events.GetCount());
            for (auto* node = m_Events.m_pFirst; node; node = node->m_pNext) {
                const DownloadEvent& e = node->m_Data;
                ar << static_cast<DWORD>(e.m_bFinished) << static_cast<DWORD>(e.m_bResumeData)
                   << static_cast<DWORD>(e.m_bSpare);
                WriteFileTime(ar, e.m_Time);
                ar << e.m_strText;
            }
        }
        ar << m_strCurrentTracker;
        return;
    }

    DWORD value;
    ar >> value;
    if (value > ar.GetRemaining())
        ThrowCutShort(ar);
    if (value) {
        const size_t at = m_ResumeData.size();
        m_ResumeData.resize(at + value);
        if (ar.Read(m_ResumeData.data() + at, value) != value)
            ThrowCutShort(ar);
    }
    ar >> value;
    m_bHold = static_cast<BOOL>(value);
    ar >> m_strComment;
    ar >> value;
    m_nId = value;
    ar >> m_strName >> m_strInfoHash >> m_strSavePath >> m_strTrackerUser;
    // Empty unless an older program wrote the password in the clear; the manager
    // then looks in credential storage.
    ar >> m_strTrackerPassword;
    ar >> value;
    m_dwStorageMode = value;

    const DWORD files = ReadCount(ar, MIN_FILE_ENTRY_BYTES);
    m_Files.reserve(m_Files.size() + files);
    for (DWORD i = 0; i < files; ++i) {
        DownloadFileEntry f;
        DWORD priority, index, checked, pieces, piecesDone;
        ar >> f.m_strPath;
        ar >> priority >> index;
        ar >> f.m_nSize >> f.m_nDone;
        ar >> checked >> pieces >> piecesDone;
        f.m_nPriority = static_cast<int>(priority);
        f.m_nIndex = static_cast<int>(index);
        f.m_nPieces = static_cast<int>(pieces);
        f.m_nPiecesDone = static_cast<int>(piecesDone);
        f.m_bChecked = FALSE;  // the Files pane's marks do not outlive the program
        m_Files.push_back(f);
    }

    ReadFileTime(ar, m_AddedTime);
    ar >> m_nTotalSize;
    DWORD stopped, completed, paused;
    ar >> stopped >> completed >> paused;
    m_bStopped = static_cast<BOOL>(stopped);
    m_bCompleted = static_cast<BOOL>(completed);
    m_bPaused = static_cast<BOOL>(paused);
    ar >> m_nTotalDone;
    DWORD numPieces, pieceLength, piecesHave;
    ar >> numPieces >> pieceLength >> piecesHave;
    m_nNumPieces = static_cast<int>(numPieces);
    m_nPieceLength = static_cast<int>(pieceLength);
    m_nPiecesHave = static_cast<int>(piecesHave);
    ar >> m_strCreatedBy;
    ReadSystemTime(ar, m_CreationDate);
    ar >> m_nDownloadLimit >> m_nUploadLimit;
    ar >> value;
    m_bSequential = static_cast<BOOL>(value);

    const DWORD pieceMap = ReadCount(ar, 4);
    m_PieceMap.reserve(m_PieceMap.size() + pieceMap);
    for (DWORD i = 0; i < pieceMap; ++i) {
        ar >> value;
        m_PieceMap.push_back(static_cast<int>(value));
    }

    const DWORD events = ReadCount(ar, MIN_EVENT_BYTES);
    for (DWORD i = 0; i < events; ++i) {
        DownloadEvent e;
        DWORD finished, resumeData, spare;
        ar >> finished >> resumeData >> spare;
        e.m_bFinished = static_cast<BOOL>(finished);
        e.m_bResumeData = static_cast<BOOL>(resumeData);
        e.m_bSpare = static_cast<BOOL>(spare);
        ReadFileTime(ar, e.m_Time);
        ar >> e.m_strText;
        m_Events.Add(e);
    }

    ar >> m_strCurrentTracker;
}
