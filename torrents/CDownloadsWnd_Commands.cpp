// Commands of the Torrents screen on the selected downloads: stop, pause,
// resume, remove, the selection, the detail view, rate limits, comment, moving
// the data and queue moves. Each walks the visible rows that carry the mark.
#include "torrents/CDownloadsWnd.h"

#include <exception>

#include "app/qvxLogger.h"
#include "app/DownloadEventList.h"
#include "app/qvxDownloads.h"
#include "app/qvxOptions.h"
#include "framework/qvBase64Coder.h"
#include "framework/qvUtils.h"
#include "res/resource.h"
#include "torrents/CDownloadsWnd_View.h"

namespace {

const int LOG_LEVEL_DEBUG = 3;

}  // namespace

void CDownloadsWnd::OnDownloadsCommand(UINT nID)
{
    switch (nID) {
    case 32805: StopSelected(); break;
    case 32806: PauseSelected(); break;
    case 32807: ResumeSelected(); break;
    case 32808: RemoveSelected(); break;
    case 32809:
        SelectAll(TRUE);
        listview::Invalidate();
        break;
    case 32810:
        SelectAll(FALSE);
        listview::Invalidate();
        break;
    case 32811:
        InvertSelection();
        listview::Invalidate();
        break;
    case 32812:
        SetDetail(1);
        listview::Invalidate();
        break;
    default: break;
    }
}

void CDownloadsWnd::StopSelected()
{
    if (m_nSelected <= 0)
        return;
    std::lock_guard<std::recursive_mutex> lock(m_Lock);
    qvDownloadList list;
    for (auto& d : m_Items) {
        if (d->m_bSelected)
            list.push_back(d);
    }
    if (!list.empty())
        g_Downloads.StopDownloads(list);
    theApp.Log(LOG_LEVEL_DEBUG, L"Stop Downloads Command Activated");
}

void CDownloadsWnd::PauseSelected()
{
    if (m_nSelected <= 0)
        return;
    std::lock_guard<std::recursive_mutex> lock(m_Lock);
    qvDownloadList list;
    for (auto& d : m_Items) {
        try {
            // One the engine stopped on a file error, or one kept from starting,
            // is paused too, so that Resume is offered for it and tries again
            // once the cause is gone.
            if (d->m_bSelected && (d->IsActive() || d->IsFinishedOrSeeding() ||
                                   d->GetEngineError() != DOWNLOAD_ERROR_NONE || d->m_bStartRefused))
                list.push_back(d);
        } catch (const std::exception&) {
            // left the engine meanwhile: nothing to pause
        }
    }
    if (!list.empty())
        g_Downloads.PauseDownloads(list);
    theApp.Log(LOG_LEVEL_DEBUG, L"Pause Downloads Command Activated");
}

void CDownloadsWnd::ResumeSelected()
{
    if (m_nSelected <= 0)
        return;
    std::lock_guard<std::recursive_mutex> lock(m_Lock);
    qvDownloadList list;
    for (auto& d : m_Items) {
        if (d->m_bSelected && (d->m_bPaused || d->m_bStopped || d->m_bStartRefused))
            list.push_back(d);
    }
    if (!list.empty())
        g_Downloads.ResumeDownloads(list);
    theApp.Log(LOG_LEVEL_DEBUG, L"Resume Downloads Command Activated");
}

void CDownloadsWnd::RemoveSelected()
{
    // The command removes the downloads selected when it was chosen. The
    // questions are modal to the view, so the rows cannot change while one is
    // open; the snapshot keeps the command to its choice all the same, whatever
    // the waits below let happen to the rows.
    qvDownloadList chosen;
    {
        std::lock_guard<std::recursive_mutex> lock(m_Lock);
        for (auto& d : m_Items) {
            if (d->m_bSelected)
                chosen.push_back(d);
        }
    }
    if (listview::Ask(IDS_ASK_DELETE_SELECTED, MB_YESNO | MB_ICONHAND) != IDYES)
        return;
    if (chosen.empty())
        return;
    std::lock_guard<std::recursive_mutex> lock(m_Lock);
    // The manager refuses a removal while its delete worker is busy, from its
    // start to its end; wait for it first, so that no keep-files mark is set on
    // downloads that then stay. Only paints and sent messages are served
    // meanwhile: a tap or a command taken now would act on the list under this one.
    while (g_Downloads.IsDeleteBusy()) {
        MSG msg;
        for (int i = 0; i < 64 && PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE | PM_QS_PAINT); ++i)
            DispatchMessageW(&msg);
        Sleep(50);
    }
    qvDownloadList list;
    BOOL bAsk = TRUE;
    for (auto& d : chosen) {
        list.push_back(d);
        if (d->m_bCompleted)
            continue;  // a completed download always keeps its files
        BOOL bDeleteFiles = FALSE;
        if (bAsk) {
            bDeleteFiles = listview::Ask(IDS_ASK_DELETE_FILES_TOO, MB_YESNO | MB_ICONHAND) == IDYES;
            if (!bDeleteFiles)
                bAsk = FALSE;
        }
        // The delete worker keeps the files of completed downloads.
        if (!bDeleteFiles)
            d->m_bCompleted = TRUE;
    }
    if (!list.empty())
        g_Downloads.DeleteDownloads(list);
    m_nSelected = 0;
    Rebuild();
    listview::Invalidate();
    m_nFocus = -6;
    theApp.Log(LOG_LEVEL_DEBUG, L"Remove Downloads Command Activated");
}

void CDownloadsWnd::ShowDetailTab(UINT nID)
{
    // The tab first: opening the view then shows it at once.
    SetDetailTab(static_cast<int>(nID) - 32813);
    SetDetail(1);
    listview::Invalidate();
    listview::Relayout();
}

void CDownloadsWnd::SetRateLimit(int nWhich)
{
    if (m_nSelected > 1)
        return;
    std::lock_guard<std::recursive_mutex> lock(m_Lock);
    const bool upload = nWhich == 1;
    CString title = qvBase64Coder::LoadEncodedString(upload ? 3035 : 3036);
    int overall = static_cast<int>(upload ? g_Options.dwUploadRateLimit : g_Options.dwDownloadRateLimit);
    int k = BytesToKilobytes(overall);
    CString description;
    if (k != 0)
        description.Format(qvBase64Coder::LoadEncodedString(3037),
                           (LPCWSTR)FormatByteSize(static_cast<INT64>(k) * 1024));
    else
        description = qvBase64Coder::LoadEncodedString(3039);
    for (auto& d : m_Items) {
        if (!d->m_bSelected)
            continue;
        // The row keeps the download alive while the dialog runs.
        vqvObjectSPtr<qvDownload> download = d;
        int value = BytesToKilobytes(upload ? download->m_nUploadLimit : download->m_nDownloadLimit);
        if (listview::RunRateDialog(title, description, &value) == IDCANCEL)
            return;
        int limit = KilobytesToBytesLimit(value);
        {
            // The worker reads the limits under the download's lock when it hands
            // the download to the engine, and when it saves the list.
            std::lock_guard<std::recursive_mutex> downloadLock(download->m_Lock);
            (upload ? download->m_nUploadLimit : download->m_nDownloadLimit) = limit;
        }
        if (upload) {
            g_Options.dwTorrentUploadRateLimit = static_cast<DWORD>(limit);
            download->ApplyUploadLimit();
        } else {
            g_Options.dwTorrentDownloadRateLimit = static_cast<DWORD>(limit);
            download->ApplyDownloadLimit();
        }
        return;
    }
}

void CDownloadsWnd::EditComment()
{
    if (m_nSelected > 1)
        return;
    std::lock_guard<std::recursive_mutex> lock(m_Lock);
    for (auto& d : m_Items) {
        if (!d->m_bSelected)
            continue;
        vqvObjectSPtr<qvDownload> download = d;
        CString text = download->m_strComment;
        if (listview::RunCommentDialog(&text) != IDCANCEL) {
            std::lock_guard<std::recursive_mutex> downloadLock(download->m_Lock);  // the list's save reads it
            download->m_strComment = text;
            return;
        }
    }
}

void CDownloadsWnd::MoveStorage()
{
    if (m_nSelected > 1)
        return;
    vqvObjectSPtr<qvDownload> download = GetSelectedDownload();
    if (!download)
        return;
    CString path = download->m_strSavePath;
    if (listview::RunSelectFolderDialog(&path) != IDOK)
        return;
    g_Options.strLastSavePath = path;
    // Two downloads in one place would write into each other's files.
    const CString target = download->DataPathIn(path);
    BOOL bRemoving = FALSE;
    if (vqvObjectSPtr<qvDownload> user = g_Downloads.DataPathUser(target, download.m_pObject, &bRemoving)) {
        CString format, text;
        format.LoadString(bRemoving ? IDS_MOVE_DATA_PATH_REMOVING : IDS_MOVE_DATA_PATH_USED);
        text.Format(format, static_cast<LPCWSTR>(download->m_strName), static_cast<LPCWSTR>(target),
                    static_cast<LPCWSTR>(user->m_strName));
        theApp.Log(LOG_ERROR, L"%s", static_cast<LPCWSTR>(text));
        listview::Tell(text, MB_OK | MB_ICONEXCLAMATION);
        return;
    }
    CString failure;
    if (!download->MoveStorage(path, &failure) && !failure.IsEmpty())
        listview::Tell(failure, MB_OK | MB_ICONEXCLAMATION);
}

void CDownloadsWnd::OnQueueCommand(UINT nID)
{
    MoveSelectedInQueue(static_cast<int>(nID) - 32885);
}

void CDownloadsWnd::MoveSelectedInQueue(int how)
{
    if (how < 0 || how > 3)
        return;
    const int n = static_cast<int>(m_Items.size());
    qvDownloadList moved;
    IndexList indexes;
    int anchor = -1;
    for (int i = 0; i < n; ++i) {
        vqvObjectSPtr<qvDownload> d = m_Items[static_cast<size_t>(i)];
        if (!d->m_bSelected)
            continue;
        if (how == 0 && i == 0) {
            anchor = 0;
        } else if (how == 2 && i == n - 1) {
            anchor = n - 1;
        } else {
            // The engine's queue is not moved row by row: the rows land as one
            // block, and the manager gives the engine the list's order after the
            // move (MoveDownloads).
            moved.push_back(d);
            indexes.AddTail(i);
        }
        if (anchor < 0) {
            switch (how) {
            case 1: anchor = 0; break;
            case 3: anchor = n - 1; break;
            case 0: anchor = i - 1; break;
            case 2:
                if (static_cast<int>(moved.size()) == m_nSelected)
                    anchor = i + 1;
                break;
            }
        }
    }
    if (moved.empty())
        return;
    // A row mark counted wrong cannot leave the anchor unset.
    if (anchor < 0 || anchor >= n)
        anchor = how == 0 || how == 1 ? 0 : n - 1;

    vqvObjectSPtr<qvDownload> anchorDownload;
    BOOL bBefore = how == 0 || how == 1;
    if (how == 1)
        anchorDownload = g_Downloads.GetDownload(0);
    else if (how == 3) {
        std::lock_guard<std::recursive_mutex> managerLock(g_Downloads.m_Lock);
        anchorDownload = g_Downloads.GetDownload(static_cast<int>(g_Downloads.m_Downloads.size()) - 1);
    }
    else
        anchorDownload = m_Items[static_cast<size_t>(anchor)];
    g_Downloads.MoveDownloads(moved, anchorDownload, bBefore);

    for (int k = indexes.GetCount() - 1; k >= 0; --k)
        m_Items.erase(m_Items.begin() + indexes.GetNodeAt(k)->m_Data);
    const int nMoved = static_cast<int>(moved.size());
    if (how == 2 || how == 3)
        anchor = anchor + 1 - nMoved;
    if (anchor < 0)
        anchor = 0;
    if (anchor > static_cast<int>(m_Items.size()))
        anchor = static_cast<int>(m_Items.size());
    m_Items.insert(m_Items.begin() + anchor, moved.begin(), moved.end());

    SelectAll(FALSE);
    for (int k = 0; k < nMoved; ++k)
        SetItemSelected(anchor + k, TRUE);
    m_nFocus = (how == 0 || how == 1) ? anchor : anchor + nMoved - 1;
    EnsureFocusVisible();
}
