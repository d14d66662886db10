/*
 * The Files tab of the detail view lists the shown download's files, one row each below a fixed
 * header, with a priority icon, the last part of the path and a line of size, bytes done,
 * percentage and piece count. The marks live in the download's file entries, and m_nChecked counts
 * them. TakeDownload and CountMarks refresh the download, the row count and that count at paint,
 * scroll update, menu build and tap-and-hold. Taps, shift and ctrl taps, drags and Return set
 * marks, and menu commands act on the marked files. Locks are taken pane first, then download
 * through LockFiles.
 */
#include "torrents/CDownloadsWnd_Files.h"

#include <algorithm>
#include <vector>

#include "framework/qvBase64Coder.h"
#include "framework/qvInterface.h"
#include "framework/qvScreenMetrics.h"
#include "framework/qvUtils.h"
#include "drawing/qvPNGIcons.h"
#include "res/resource.h"
#include "torrents/CDownloadsWnd_Text.h"

// Focus -1 is the header band; there are no rows until a download is taken.
CDownloadsWnd_Files::CDownloadsWnd_Files()
    // The tab bar's height is scaled at the first paint, like the row height.
    : m_nTabBarHeight(24), m_bDragging(0), m_nChecked(0)
{
    m_nFocus = -1;
    m_nRows = 0;
}

CDownloadsWnd_Files::~CDownloadsWnd_Files() = default;

// Returns a lock owning the shown download's mutex, or an empty lock owning nothing when no
// download is shown; the mutex is recursive, so the nested calls below may lock it again.
std::unique_lock<std::recursive_mutex> CDownloadsWnd_Files::LockFiles()
{
    qvDownload* dl = m_pDownload.m_pObject;
    return dl ? std::unique_lock<std::recursive_mutex>(dl->m_Lock) : std::unique_lock<std::recursive_mutex>();
}

// Null without a download or for a row outside m_Files; the pointer is meant to be used only while
// the download's lock is held.
DownloadFileEntry* CDownloadsWnd_Files::GetFile(int nRow)
{
    qvDownload* dl = m_pDownload.m_pObject;
    if (!dl || nRow < 0 || nRow >= static_cast<int>(dl->m_Files.size()))
        return nullptr;
    return &dl->m_Files[static_cast<size_t>(nRow)];
}

// Truncates toward zero, so 333 of 1000 bytes gives 33; an empty file counts as complete.
int CDownloadsWnd_Files::GetFilePercent(INT64 nDone, INT64 nSize)
{
    if (nSize == 0)
        return 100;
    return static_cast<int>(static_cast<double>(nDone) * 100.0 / static_cast<double>(nSize));
}

// Priority 0 shows the piece-cell icon, 1 low, 7 high, and any other value (3 from the menu)
// normal.
int CDownloadsWnd_Files::GetPriorityIconType(int nPriority)
{
    switch (nPriority) {
    case 0: return ICON_PIECE_CELL;
    case 1: return ICON_PRIORITY_LOW;
    case 7: return ICON_PRIORITY_HIGH;
    default: return ICON_PRIORITY_NORMAL;
    }
}

// The text after the last backslash, the whole path when there is none, or empty when the path
// ends in one.
CString CDownloadsWnd_Files::GetFileNameTail(const CString& path)
{
    int slash = path.ReverseFind(L'\\');
    return slash < 0 ? path : path.Mid(slash + 1);
}

void CDownloadsWnd_Files::TakeDownload()
{
    m_pDownload = SelectedDownload();
    CountMarks();
}

void CDownloadsWnd_Files::CountMarks()
{
    // The marks live in the download's entries, so the count is taken from the
    // download shown: a count kept from another download would offer
    // priorities for files nobody marked, or none for marks on screen.
    qvDownload* dl = m_pDownload.m_pObject;
    auto files = LockFiles();
    // Rows always equal the file count, zero without a download, so hit testing and the scroll
    // range follow the download shown.
    m_nRows = dl ? static_cast<int>(dl->m_Files.size()) : 0;
    m_nChecked = 0;
    if (!dl)
        return;
    for (const DownloadFileEntry& file : dl->m_Files)
        m_nChecked += file.m_bChecked ? 1 : 0;
}

// The base paint comes first, as it takes the selected download and draws the frame; the header
// then fills the top row and the files follow below it.
void CDownloadsWnd_Files::Paint(CDC* pDC, const CRect& rect)
{
    CDownloadsWnd_Base::Paint(pDC, rect);
    m_nTabBarHeight = GetTabBarHeight();
    CountMarks();
    CRect header(rect.left, rect.top, rect.right, rect.top + m_nRowHeight);
    DrawHeader(pDC, header, TRUE, TRUE);
    DrawFileList(pDC, rect);
}

void CDownloadsWnd_Files::UpdateScroll(int left, int top, int right, int bottom)
{
    // The download is taken before the base computes the range, so the range uses this download's
    // file count.
    TakeDownload();
    m_nTabBarHeight = GetTabBarHeight();
    CDownloadsWnd_Base::UpdateScroll(left, top, right, bottom);
}

void CDownloadsWnd_Files::DrawFileList(CDC* pDC, const CRect& rect)
{
    std::lock_guard<std::recursive_mutex> lock(m_Lock);
    // Rows start one row below the top, under the header, and a row is drawn only if its bottom
    // stays at or above the tab bar.
    const int barTop = rect.bottom - GetTabBarHeight();
    const int first = GetScrollPosition();
    // The rows that fit, copied under the download's lock: the worker writes
    // their progress meanwhile, and drawing text is too slow to hold it for.
    std::vector<DownloadFileEntry> shown;
    {
        auto files = LockFiles();
        // With rows of 40 from top 0, bottom 400 and a bar of 24, barTop is 376: bottoms 80 to 360
        // give eight rows from the scroll position, and 400 stops the loop.
        for (int f = first, bottom = rect.top + 2 * m_nRowHeight; bottom <= barTop; ++f, bottom += m_nRowHeight) {
            const DownloadFileEntry* file = GetFile(f);
            if (!file)
                break;
            shown.push_back(*file);
        }
    }
    CRect row(rect.left, rect.top + m_nRowHeight, rect.right, rect.top + 2 * m_nRowHeight);
    for (size_t i = 0; i < shown.size(); ++i) {
        const int f = first + static_cast<int>(i);
        DrawFileEntry(pDC, row, shown[i].m_bChecked, f == m_nFocus, shown[i]);
        row.OffsetRect(0, m_nRowHeight);
    }
}

// Copies one entry under the download's lock, then draws it; a row out of range draws nothing.
void CDownloadsWnd_Files::DrawFileRow(CDC* pDC, const CRect& rect, BOOL bMarked, BOOL bFocused, int nFile)
{
    DownloadFileEntry entry;
    {
        auto files = LockFiles();
        const DownloadFileEntry* file = GetFile(nFile);
        if (!file)
            return;
        entry = *file;
    }
    DrawFileEntry(pDC, rect, bMarked, bFocused, entry);
}

void CDownloadsWnd_Files::DrawFileEntry(CDC* pDC, const CRect& rect, BOOL bMarked, BOOL bFocused,
                                        const DownloadFileEntry& entry)
{
    const DownloadFileEntry* file = &entry;
    // A marked row gets the filled box and the bold font; a row that is only focused gets the box
    // without fill.
    if (bMarked || bFocused)
        DrawRowBox(pDC, rect, bMarked);
    const int l = rect.left, t = rect.top, r = rect.right, b = rect.bottom;
    CString name = GetFileNameTail(file->m_strPath);
    CFont* pOld = pDC->SelectObject(bMarked ? &g_Interface.m_fontBold : &g_Interface.m_fontNormal);
    COLORREF oldColor = pDC->SetTextColor(RGB(255, 255, 255));
    int oldMode = pDC->SetBkMode(TRANSPARENT);
    int s = 0;
    UINT icon = g_PNGIcons.GetIconId(GetPriorityIconType(file->m_nPriority), 16, &s);
    DrawIcon(pDC, icon, l + ScaleX(4), t + (b - t) / 2 - s / 2, s);
    int x = l + ScaleX(4) + s + ScaleX(2);
    // The name starts after the icon, so its room ends X(6) before the pane's
    // right edge counted from there: a shortened name keeps its "..." in view.
    const int space = std::max(0, r - ScaleX(6) - x);
    // Each pass drops six characters (the three of the last "..." and three more) and appends
    // "...". For example, "abcdefghij" becomes "abcd...", then "a...", then "...", and the loop
    // stops there however narrow the room.
    while (name.GetLength() > 0 && name != L"..." && pDC->GetTextExtent(name).cx > space) {
        int keep = name.GetLength() - 6;
        name = name.Left(keep > 0 ? keep : 0) + L"...";
    }
    CRect clip(x, t, x + space, b);
    int h = pDC->GetTextExtent(name).cy;
    // The name is centred on the upper quarter line of the row and the detail line on the lower
    // one.
    pDC->ExtTextOut(x, t + (b - t) / 4 - h / 2, ETO_CLIPPED, &clip, name, nullptr);

    pDC->SelectObject(&g_Interface.m_fontSmall);
    CString done;
    done.LoadString(IDS_FILE_DONE);
    CString detail;
    detail.Format(L"%s %s (%s %s %d %%)", (LPCWSTR)qvBase64Coder::LoadEncodedString(3006),
                  (LPCWSTR)FormatByteSize(file->m_nSize), (LPCWSTR)FormatByteSize(file->m_nDone), (LPCWSTR)done,
                  GetFilePercent(file->m_nDone, file->m_nSize));
    CString line;
    line.Format(L"%s %d %s", (LPCWSTR)detail, file->m_nPieces, (LPCWSTR)qvBase64Coder::LoadEncodedString(3013));
    // Sizes of gigabytes and thousands of pieces outgrow a narrow pane: the
    // line ends in "..." within the name's room rather than at the edge.
    line = FitRowName(pDC, line, space);
    CRect clip2(x, t, x + space, b);
    int h2 = pDC->GetTextExtent(line).cy;
    pDC->ExtTextOut(x, b - (b - t) / 4 - h2 / 2, ETO_CLIPPED, &clip2, line, nullptr);
    pDC->SetBkMode(oldMode);
    pDC->SetTextColor(oldColor);
    pDC->SelectObject(pOld);
}

// Does nothing for a missing row or an unchanged mark, so m_nChecked stays in step with the
// entries; marks compare as booleans.
void CDownloadsWnd_Files::SetFileChecked(int nRow, BOOL bChecked)
{
    auto files = LockFiles();
    DownloadFileEntry* file = GetFile(nRow);
    if (!file || (file->m_bChecked != FALSE) == (bChecked != FALSE))
        return;
    file->m_bChecked = bChecked ? TRUE : FALSE;
    m_nChecked += bChecked ? 1 : -1;
}

// Only the first m_nRows entries are touched, and the count is set outright. Clearing moves a
// focus on previous tab, title or next tab to Torrents.
void CDownloadsWnd_Files::CheckAll(BOOL bChecked)
{
    std::lock_guard<std::recursive_mutex> lock(m_Lock);
    auto files = LockFiles();
    for (int f = 0; f < m_nRows; ++f) {
        DownloadFileEntry* file = GetFile(f);
        if (file)
            file->m_bChecked = bChecked ? TRUE : FALSE;
    }
    m_nChecked = bChecked ? m_nRows : 0;
    if (!bChecked && m_nFocus >= -11 && m_nFocus <= -9)
        m_nFocus = -12;
}

// Flips every entry and adjusts the count per entry, so it stays exact.
void CDownloadsWnd_Files::InvertChecks()
{
    std::lock_guard<std::recursive_mutex> lock(m_Lock);
    auto files = LockFiles();
    for (int f = 0; f < m_nRows; ++f) {
        DownloadFileEntry* file = GetFile(f);
        if (!file)
            continue;
        file->m_bChecked = file->m_bChecked ? FALSE : TRUE;
        m_nChecked += file->m_bChecked ? 1 : -1;
    }
}

// Shift marks from the row after the focus through nRow in either direction and never clears. For
// example, focus 2 and a tap on 5 marks 3, 4 and 5; from the header (-1), a tap on 3 marks 0 to 3.
// Ctrl toggles one row, and a plain tap leaves only nRow marked.
void CDownloadsWnd_Files::SelectRow(int nRow)
{
    const bool shift = (GetKeyState(VK_SHIFT) & 0x8000) != 0;
    const bool ctrl = (GetKeyState(VK_CONTROL) & 0x8000) != 0;
    // The pane's lock before the download's, as the paint takes them.
    std::lock_guard<std::recursive_mutex> lock(m_Lock);
    auto files = LockFiles();
    if (shift) {
        if (nRow > m_nFocus) {
            for (int f = m_nFocus + 1; f <= nRow; ++f) {
                if (f >= 0)
                    SetFileChecked(f, TRUE);
            }
        } else {
            for (int f = m_nFocus - 1; f >= nRow; --f) {
                if (f >= 0)
                    SetFileChecked(f, TRUE);
            }
        }
        m_nFocus = nRow;
    } else if (ctrl) {
        m_nFocus = nRow;
        DownloadFileEntry* file = GetFile(nRow);
        if (file)
            SetFileChecked(nRow, file->m_bChecked ? FALSE : TRUE);
    } else {
        CheckAll(FALSE);
        m_nFocus = nRow;
        SetFileChecked(nRow, TRUE);
    }
}

// Priorities are written under the download's lock; ApplyFilePriorities is called after that lock
// is released.
void CDownloadsWnd_Files::SetCheckedPriority(int nPriority)
{
    qvDownload* dl = m_pDownload.m_pObject;
    if (!dl)
        return;
    {
        // The worker reads the priorities when it hands the download to the engine.
        auto files = LockFiles();
        for (DownloadFileEntry& file : dl->m_Files) {
            if (file.m_bChecked)
                file.m_nPriority = nPriority;
        }
    }
    dl->ApplyFilePriorities();
}

BOOL CDownloadsWnd_Files::OnLButtonDown(UINT nFlags, int x, int y)
{
    // The base handles header and tab bar taps first. A tap on no row clears all marks, and a row
    // tap returns 0.
    if (CDownloadsWnd_Base::OnLButtonDown(nFlags, x, y))
        return 1;
    int row = 0;
    if (HitTestRow(x, y, &row))
        SelectRow(row);
    else
        CheckAll(FALSE);
    return 0;
}

// Dragging only adds marks. Within half a row of the top, or of the tab bar, a line scroll is
// posted; elsewhere the view repaints while a drag is on.
BOOL CDownloadsWnd_Files::OnMouseMove(UINT nFlags, int x, int y)
{
    (void)nFlags;
    int row = 0;
    if (HitTestRow(x, y, &row)) {
        m_bDragging = 1;
        SetFileChecked(row, TRUE);
    }
    CWnd* pView = GetView();
    if (y < m_nRowHeight / 2) {
        if (pView && pView->GetSafeHwnd())
            pView->PostMessage(WM_VSCROLL, SB_LINEUP, 0);
    } else if (y >= m_rcClient.bottom - m_nRowHeight / 2 - m_nTabBarHeight) {
        if (pView && pView->GetSafeHwnd())
            pView->PostMessage(WM_VSCROLL, SB_LINEDOWN, 0);
    } else if (m_bDragging) {
        InvalidateView();
    }
    return 1;
}

BOOL CDownloadsWnd_Files::OnLButtonUp(UINT nFlags, int x, int y)
{
    (void)nFlags;
    (void)x;
    (void)y;
    // A drag changes no focus, so the focused row is brought into view only when the drag ends.
    if (m_bDragging) {
        EnsureFocusVisible();
        m_bDragging = 0;
    }
    return 1;
}

BOOL CDownloadsWnd_Files::OnKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags)
{
    (void)nRepCnt;
    (void)nFlags;
    // Return toggles the focused row's mark; negative focus codes go to the shared key handling.
    if (nChar == VK_RETURN && m_nFocus >= 0) {
        {
            auto files = LockFiles();
            DownloadFileEntry* file = GetFile(m_nFocus);
            if (file)
                SetFileChecked(m_nFocus, file->m_bChecked ? FALSE : TRUE);
        }
        EnsureFocusVisible();
        InvalidateView();
        return 1;
    }
    return KeyA(nChar);
}

void CDownloadsWnd_Files::OnCommand(UINT nId)
{
    switch (nId) {
    case 32834: CheckAll(TRUE); break;
    case 32835: CheckAll(FALSE); break;
    case 32836: InvertChecks(); break;
    case 32837: SetCheckedPriority(7); break;
    case 32838: SetCheckedPriority(3); break;
    case 32839: SetCheckedPriority(1); break;
    case 32840: SetCheckedPriority(0); break;
    // Unknown IDs return without a repaint.
    default: return;
    }
    InvalidateView();
}

namespace {

// Select all needs rows. The other items need at least one mark, and invert also needs an unmarked
// row. The four priorities sit between separators with encoded texts.
void AppendFileItems(CMenu* pMenu, int nRows, int nChecked)
{
    if (nRows > 0)
        CDownloadsWnd_Base::AppendPaneItem(pMenu, 32834, 2005);
    if (nChecked > 0) {
        CDownloadsWnd_Base::AppendPaneItem(pMenu, 32835, 2004);
        if (nChecked < nRows)
            CDownloadsWnd_Base::AppendPaneItem(pMenu, 32836, 2006);
        CDownloadsWnd_Base::AppendPaneItem(pMenu, 0, 0);
        CDownloadsWnd_Base::AppendPaneItem(pMenu, 32837, 2007);
        CDownloadsWnd_Base::AppendPaneItem(pMenu, 32838, 2010);
        CDownloadsWnd_Base::AppendPaneItem(pMenu, 32839, 2008);
        CDownloadsWnd_Base::AppendPaneItem(pMenu, 32840, 2009);
        CDownloadsWnd_Base::AppendPaneItem(pMenu, 0, 0);
    }
}

}  // namespace

void CDownloadsWnd_Files::OnInitMenuPopup(CMenu* pPopupMenu, UINT nIndex, BOOL bSysMenu)
{
    (void)bSysMenu;
    if (!BeginPaneMenu(pPopupMenu, nIndex))
        return;
    // The menu may open before the pane has painted the download now selected.
    TakeDownload();
    AppendFileItems(pPopupMenu, m_nRows, m_nChecked);
    // Tab 2 is this pane's own, so Details lists only the other tabs.
    EndPaneMenu(pPopupMenu, 2);
}

// With no files there is no menu. A hold on a row with fewer than two marks leaves only that row
// marked; two or more marks stay as they are. Without a view the menu is built but not shown, and
// 1 is still returned.
BOOL CDownloadsWnd_Files::OnTapAndHold(int x, int y)
{
    TakeDownload();
    if (m_nRows <= 0)
        return 0;
    int row = 0;
    if (HitTestRow(x, y, &row) && m_nChecked < 2) {
        if (m_nChecked > 0)
            CheckAll(FALSE);
        SelectRow(row);
    }
    CMenu menu;
    if (!menu.CreatePopupMenu())
        return 0;
    AppendPaneItem(&menu, 32821, 2023);
    AppendPaneItem(&menu, 0, 0);
    AppendFileItems(&menu, m_nRows, m_nChecked);
    CWnd* pView = GetView();
    if (!pView || !pView->GetSafeHwnd())
        return 1;
    POINT pt = {x, y};
    pView->ClientToScreen(&pt);
    menu.TrackPopupMenu(0, pt.x, pt.y, pView);
    return 1;
}
