// The torrent list's model: rows from the download manager through the filter,
// the sort, the selection and the per-download texts and icons.
#include "torrents/CDownloadsWnd.h"

#include <algorithm>
#include <cmath>
#include <exception>

#include "app/qvxDownloads.h"
#include "app/qvxOptions.h"
#include "framework/qvScreenMetrics.h"
#include "framework/qvUtils.h"
#include "drawing/qvPNGIcons.h"
#include "torrents/CDownloadsWnd_View.h"

namespace {

// The time-left classes of the "Time Left" sort.
enum { TIME_LEFT_ZERO = 0, TIME_LEFT_SECONDS = 1, TIME_LEFT_UNKNOWN = 2 };

// One row's key of the sort column, read once per sort: the keys come from the
// cache the worker refreshes while the sort runs, and a comparison that changes
// its mind half-way would leave the order to chance.
struct SortKey {
    UINT64 u = 0;
    INT64 i = 0;
    float f = 0;
    int nClass = TIME_LEFT_ZERO;
    FILETIME ft{};
    CString text;
};

SortKey ReadKey(qvDownload* d, int column)
{
    SortKey k;
    switch (column) {
    case 0: k.text = d->m_strName; break;
    case 1: k.u = static_cast<UINT64>(d->GetTotalSize()); break;
    case 2: k.u = static_cast<UINT64>(d->GetTotalDownloaded()); break;
    case 3: k.u = static_cast<UINT64>(d->GetTotalUploaded()); break;
    case 4: k.u = static_cast<UINT64>(static_cast<INT64>(d->GetDownloadRate())); break;
    case 5: k.u = static_cast<UINT64>(static_cast<INT64>(d->GetUploadRate())); break;
    case 6:
        k.f = d->GetProgress();
        if (std::isnan(k.f))
            k.f = 0;
        break;
    case 7: {
        INT64 remaining = d->GetTotalSize() - d->GetTotalDone();
        float rate = d->GetDownloadRate();
        if (rate != 0.0f) {
            k.nClass = TIME_LEFT_SECONDS;
            k.i = static_cast<INT64>(static_cast<float>(remaining) / rate);
        } else {
            k.nClass = remaining == 0 ? TIME_LEFT_ZERO : TIME_LEFT_UNKNOWN;
        }
        break;
    }
    case 8: k.i = d->GetPiecesHave(); break;
    case 9: k.i = d->GetNumPeers(); break;
    case 10: k.text = d->m_strComment; break;
    case 11: k.ft = d->m_AddedTime; break;
    default: break;
    }
    return k;
}

// a's key greater than b's, for the columns whose keys are fully ordered.
bool KeyGreater(const SortKey& a, const SortKey& b, int column)
{
    switch (column) {
    case 0:
    case 10:
        return CompareStringW(LOCALE_SYSTEM_DEFAULT, NORM_IGNORECASE | NORM_IGNOREKANATYPE | NORM_IGNOREWIDTH,
                              a.text, -1, b.text, -1) == CSTR_GREATER_THAN;
    case 1:
    case 2:
    case 3:
    case 4:
    case 5: return a.u > b.u;
    case 6: return a.f > b.f;
    case 8:
    case 9: return a.i > b.i;
    case 11: return CompareFileTime(&a.ft, &b.ft) > 0;
    default: return false;
    }
}

// The "Time Left" exchange test for ascending order: the row before (a) goes
// after the row behind it (b). Rows without a rate keep their order among
// themselves, so this is no ordering and needs the exchange sort itself.
bool TimeLeftExchange(const SortKey& a, const SortKey& b)
{
    if (a.nClass == TIME_LEFT_UNKNOWN && b.nClass == TIME_LEFT_SECONDS)
        return true;
    if (a.nClass == TIME_LEFT_SECONDS && b.nClass == TIME_LEFT_ZERO)
        return true;
    return a.nClass == TIME_LEFT_SECONDS && b.nClass == TIME_LEFT_SECONDS && a.i > b.i;
}

}  // namespace

CDownloadsWnd::CDownloadsWnd()
    : m_bDetail(0),
      m_nDetailTab(0),
      m_bDragging(0),
      m_nSelected(0),
      m_dwCycleTick(GetTickCount()),
      m_rcClient(0, 0, 0, 0),
      m_nRows(0),
      // The list is built before the screen exists; the sizes come with the
      // first rebuild or paint (UpdateMetrics).
      m_nRowHeight(0),
      m_nTopMargin(0),
      m_nBottomMargin(0),
      m_nFocus(-1),
      m_nSortColumn(0),
      m_nSortDirection(0),
      m_nFilter(0),
      m_clrRowTop(0),
      m_clrRowBottom(0),
      m_nDragRow(-1)
{
    for (CRect& r : m_rcFilterTab)
        r.SetRectEmpty();
    for (CRect& r : m_rcScreenIcon)
        r.SetRectEmpty();
    m_rcSortButton.SetRectEmpty();
    m_rcTitle.SetRectEmpty();
    m_rcPrevTab.SetRectEmpty();
    m_rcNextTab.SetRectEmpty();
}

CDownloadsWnd::~CDownloadsWnd()
{
    std::lock_guard<std::recursive_mutex> lock(m_Lock);
    m_Items.clear();
}

void CDownloadsWnd::UpdateMetrics()
{
    m_nRowHeight = 2 * ScaleY(22);
    m_nBottomMargin = ScaleY(24);
    if (m_nTopMargin == 0)
        m_nTopMargin = ScaleY(24);
}

void CDownloadsWnd::Rebuild()
{
    // The focus is a row number: a download added or taken above the focused
    // row would move it onto a neighbour, which the next Enter then marks. It
    // stays with its download where that is still a row.
    vqvObjectSPtr<qvDownload> focused;
    {
        std::lock_guard<std::recursive_mutex> lock(m_Lock);
        if (m_nFocus >= 0 && m_nFocus < static_cast<int>(m_Items.size()))
            focused = m_Items[static_cast<size_t>(m_nFocus)];
    }
    // The detail panes show the one selected row's download.
    const vqvObjectSPtr<qvDownload> shown = m_bDetail ? GetSelectedDownload() : vqvObjectSPtr<qvDownload>();
    Clear();
    std::lock_guard<std::recursive_mutex> lock(m_Lock);
    int count;
    {
        std::lock_guard<std::recursive_mutex> managerLock(g_Downloads.m_Lock);
        count = static_cast<int>(g_Downloads.m_Downloads.size());
    }
    m_Items.reserve(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) {
        vqvObjectSPtr<qvDownload> d = g_Downloads.GetDownload(i);
        if (!d)
            continue;
        if (MatchesFilter(d)) {
            m_Items.push_back(d);
            if (d->m_bSelected)
                ++m_nSelected;
            if (focused && d.m_pObject == focused.m_pObject)
                m_nFocus = static_cast<int>(m_Items.size()) - 1;
        }
    }
    Relayout();
    // One that is no longer that row (it left the filter, or another marked
    // download came back into it) closes them, rather than leaving them empty
    // under the open view.
    if (shown && GetSelectedDownload().m_pObject != shown.m_pObject)
        SetDetail(0);
    // A running delete worker is waited for with the window alive, once the
    // rows are taken: the downloads it works on left the manager's list when
    // they were handed to it, and shown as rows while it deletes their files
    // they could be tapped and chosen for a command again.
    if (g_Downloads.m_bDeleting)
        listview::Invalidate();
    while (g_Downloads.m_bDeleting) {
        MSG msg;
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE))
            DispatchMessageW(&msg);
        Sleep(50);
    }
}

void CDownloadsWnd::Clear()
{
    UpdateMetrics();
    m_nRows = 0;
    m_nSortColumn = 0;
    m_nSelected = 0;
    std::lock_guard<std::recursive_mutex> lock(m_Lock);
    m_Items.clear();
}

BOOL CDownloadsWnd::MatchesFilter(vqvObjectSPtr<qvDownload> download)
{
    qvDownload* d = download.m_pObject;
    if (!d)
        return FALSE;
    // A torrent that leaves the engine between the handle's check and the call
    // makes the engine throw; it is then not shown under this filter.
    try {
        switch (m_nFilter) {
        case 1: return d->IsRunnable() && !d->IsCompleted() && !d->IsFinishedOrSeeding();
        case 2: return d->IsFinishedOrSeeding() || d->IsCompleted();
        case 3: return d->IsActive();
        case 4: return d->IsInactive();
        default: return TRUE;
        }
    } catch (const std::exception&) {
        return FALSE;
    }
}

void CDownloadsWnd::Relayout()
{
    UpdateScroll(listview::ClientRect());
    m_nSortColumn = static_cast<int>(g_Options.dwSortBy);
}

void CDownloadsWnd::OnSortCommand(UINT nID)
{
    m_nSortColumn = static_cast<int>(nID) - 32793;
    g_Options.dwSortBy = static_cast<DWORD>(m_nSortColumn);
    m_nSortDirection = m_nSortDirection == 2 ? 1 : 2;
    SortItems();
    listview::Invalidate();
}

void CDownloadsWnd::OnFilterCommand(UINT nID)
{
    m_nFilter = static_cast<int>(nID) - 32841;
    Rebuild();
    listview::Invalidate();
}

void CDownloadsWnd::SortItems()
{
    std::vector<vqvObjectSPtr<qvDownload>> oldOrder;
    {
        std::lock_guard<std::recursive_mutex> lock(m_Lock);
        oldOrder = m_Items;
    }
    const size_t n = oldOrder.size();
    if (n < 2)
        return;
    const int column = m_nSortColumn;
    const bool descending = m_nSortDirection == 2;

    std::vector<SortKey> keys;
    keys.reserve(n);
    for (const auto& d : oldOrder)
        keys.push_back(ReadKey(d.m_pObject, column));
    std::vector<size_t> order(n);
    for (size_t i = 0; i < n; ++i)
        order[i] = i;

    if (column == 7) {
        // The exchange sort with its early stop, as the rows would be swapped.
        bool exchanged = true;
        for (size_t p = 0; p + 1 < n && exchanged; ++p) {
            exchanged = false;
            for (size_t j = 0; j + 1 < n - p; ++j) {
                const SortKey& a = keys[order[j]];
                const SortKey& b = keys[order[j + 1]];
                if (descending ? TimeLeftExchange(b, a) : TimeLeftExchange(a, b)) {
                    std::swap(order[j], order[j + 1]);
                    exchanged = true;
                }
            }
        }
    } else {
        // A stable sort gives what the stable exchange sort gives, without its
        // quadratic time.
        std::stable_sort(order.begin(), order.end(), [&](size_t x, size_t y) {
            return descending ? KeyGreater(keys[x], keys[y], column) : KeyGreater(keys[y], keys[x], column);
        });
    }

    std::vector<vqvObjectSPtr<qvDownload>> newOrder;
    newOrder.reserve(n);
    for (size_t i : order)
        newOrder.push_back(oldOrder[i]);
    {
        std::lock_guard<std::recursive_mutex> lock(m_Lock);
        // Rows can only have changed under the sort by a message handled inside
        // it; then the sort no longer applies.
        if (m_Items == oldOrder)
            m_Items = newOrder;
        else
            return;
    }
    g_Downloads.ApplyOrder(oldOrder, newOrder, TRUE);
}

BOOL CDownloadsWnd::SwapItems(vqvObjectSPtr<qvDownload> a, vqvObjectSPtr<qvDownload> b)
{
    std::lock_guard<std::recursive_mutex> lock(m_Lock);
    auto ia = std::find(m_Items.begin(), m_Items.end(), a);
    auto ib = std::find(m_Items.begin(), m_Items.end(), b);
    if (ia == m_Items.end() || ib == m_Items.end())
        return FALSE;
    std::iter_swap(ia, ib);
    return TRUE;
}

void CDownloadsWnd::SetItemSelected(int nRow, BOOL bSelected)
{
    if (nRow < 0 || nRow >= static_cast<int>(m_Items.size()))
        return;
    qvDownload* d = m_Items[static_cast<size_t>(nRow)].m_pObject;
    if (!!d->m_bSelected == !!bSelected)
        return;
    d->m_bSelected = bSelected ? TRUE : FALSE;
    m_nSelected += bSelected ? 1 : -1;
}

void CDownloadsWnd::SelectAll(BOOL bSelected)
{
    std::lock_guard<std::recursive_mutex> lock(m_Lock);
    for (auto& d : m_Items)
        d->m_bSelected = bSelected ? TRUE : FALSE;
    m_nSelected = bSelected ? static_cast<int>(m_Items.size()) : 0;
    // The footer offers the detail navigation only with one row selected.
    if (!bSelected && m_nFocus >= -11 && m_nFocus <= -9)
        m_nFocus = -12;
}

void CDownloadsWnd::InvertSelection()
{
    std::lock_guard<std::recursive_mutex> lock(m_Lock);
    for (auto& d : m_Items) {
        d->m_bSelected = d->m_bSelected ? FALSE : TRUE;
        m_nSelected += d->m_bSelected ? 1 : -1;
    }
}

vqvObjectSPtr<qvDownload> CDownloadsWnd::GetSelectedDownload()
{
    if (m_nSelected != 1)
        return vqvObjectSPtr<qvDownload>();
    std::lock_guard<std::recursive_mutex> lock(m_Lock);
    for (auto& d : m_Items) {
        if (d->m_bSelected)
            return d;
    }
    return vqvObjectSPtr<qvDownload>();
}

BOOL CDownloadsWnd::IsAnySelectedQueued()
{
    std::lock_guard<std::recursive_mutex> lock(m_Lock);
    for (auto& d : m_Items) {
        try {
            if (d->m_bSelected && d->IsQueued())
                return TRUE;
        } catch (const std::exception&) {
        }
    }
    return FALSE;
}

BOOL CDownloadsWnd::IsAnySelectedStoppedOrPaused()
{
    std::lock_guard<std::recursive_mutex> lock(m_Lock);
    for (auto& d : m_Items) {
        if (d->m_bSelected && (d->m_bPaused || d->m_bStopped || d->m_bStartRefused))
            return TRUE;
    }
    return FALSE;
}

INT64 CDownloadsWnd::GetSelectedDownloadRate()
{
    vqvObjectSPtr<qvDownload> d = GetSelectedDownload();
    return d ? static_cast<INT64>(d->GetDownloadRate()) : 0;
}

INT64 CDownloadsWnd::GetSelectedUploadRate()
{
    vqvObjectSPtr<qvDownload> d = GetSelectedDownload();
    return d ? static_cast<INT64>(d->GetUploadRate()) : 0;
}

CString CDownloadsWnd::GetStatusText(vqvObjectSPtr<qvDownload> download)
{
    CString text;
    if (!download)
        return text;
    UINT id = 0;
    if (download->m_bStopped) {
        id = 3100;
    } else if (download->m_bPaused) {
        id = 3101;
    } else if (const int error = download->GetEngineError()) {
        // The engine stopped the torrent; its last state would read as if it
        // were still at work.
        id = error == DOWNLOAD_ERROR_DISK_FULL ? 3111 : 3109;
    } else if (download->m_bStartRefused) {
        // Kept from starting (a link where its files go, a torrent that cannot
        // be read): not waiting in a queue, whatever its last state says.
        id = 3109;
    } else {
        switch (download->GetState()) {
        case DOWNLOAD_STATE_QUEUED_FOR_CHECKING: id = 3103; break;
        case DOWNLOAD_STATE_CHECKING_FILES: id = 3108; break;
        case DOWNLOAD_STATE_DOWNLOADING_METADATA: id = 3104; break;
        case DOWNLOAD_STATE_DOWNLOADING: id = 3105; break;
        case DOWNLOAD_STATE_FINISHED: id = 3102; break;
        case DOWNLOAD_STATE_SEEDING: id = 3106; break;
        case DOWNLOAD_STATE_ALLOCATING: id = 3107; break;
        default: break;
        }
    }
    if (id)
        text.LoadString(id);
    return text;
}

UINT CDownloadsWnd::GetStatusIconId(vqvObjectSPtr<qvDownload> download, int* pnSize)
{
    int k = 0;
    if (download) {
        // The last test that holds decides.
        try {
            if (download->IsRunnable())
                k = 1;
            if (download->IsCompleted() || download->IsFinishedOrSeeding())
                k = 2;
            if (download->IsActive())
                k = 3;
            if (download->IsInactive())
                k = 4;
        } catch (const std::exception&) {
        }
    }
    return g_PNGIcons.GetIconId(ICON_STATE_IDLE + k, 16, pnSize);
}

CString CDownloadsWnd::GetTimeLeftText(vqvObjectSPtr<qvDownload> download)
{
    try {
        if (!download || !download->IsActive())
            return CString();
    } catch (const std::exception&) {
        return CString();
    }
    INT64 remaining = download->GetTotalSize() - download->GetTotalDone();
    float rate = download->GetDownloadRate();
    if (remaining <= 0 || rate == 0.0f)
        return CString();
    float seconds = static_cast<float>(remaining) / rate;
    if (!(seconds >= 0.0f) || seconds > 4294967295.0f)
        return CString();
    return FormatDuration(static_cast<DWORD>(seconds));
}
