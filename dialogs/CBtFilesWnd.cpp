/*
 * Draws and runs a scrollable, owner-drawn list of a torrent's files so that the user can choose
 * priorities. BuildRows turns the download's file entries into rows in the same order, taking each
 * size from the torrent when it is set. Each paint draws a header band with the file count, then
 * the rows from the scroll position. Taps, Shift and Control taps, drags, tap-and-hold menus and
 * the arrow keys move the selection and focus, and the priority commands change every selected
 * row. m_nSelected is adjusted as rows change and recounted on each paint, and only
 * ApplyPriorities writes back to the download.
 */
#include "dialogs/CBtFilesWnd.h"

#include <libtorrent/torrent_info.hpp>

#include <aygshell.h>

#include "framework/qvBase64Coder.h"
#include "framework/qvInterface.h"
#include "framework/qvRegion.h"
#include "framework/qvScreenMetrics.h"
#include "framework/qvUtils.h"
#include "drawing/CMemDC.h"
#include "drawing/qvPNGIcons.h"
#include "drawing/qvxImages.h"

namespace {

int X(int n) { return ScaleX(n); }
int Y(int n) { return ScaleY(n); }

// The rows begin below the header's band (Y(4) down, Y(22) high), so that
// the band's image and line never lie under the first row.
int RowsTop() { return Y(4) + Y(22); }

}  // namespace

// ---------------------------------------------------------------------------
// CBtFilesWnd

IMPLEMENT_DYNAMIC(CBtFilesWnd, CWnd)

BEGIN_MESSAGE_MAP(CBtFilesWnd, CWnd)
    ON_WM_PAINT()
    ON_WM_SIZE()
    ON_WM_VSCROLL()
    ON_COMMAND(32782, &CBtFilesWnd::OnSelectAll)
    ON_COMMAND(32783, &CBtFilesWnd::OnDeselectAll)
    ON_COMMAND(32784, &CBtFilesWnd::OnInvertSelection)
    ON_COMMAND(32785, &CBtFilesWnd::OnHighPriority)
    ON_COMMAND(32792, &CBtFilesWnd::OnNormalPriority)
    ON_COMMAND(32786, &CBtFilesWnd::OnLowPriority)
    ON_COMMAND(32787, &CBtFilesWnd::OnDontDownload)
    ON_WM_LBUTTONDOWN()
    ON_WM_LBUTTONUP()
    ON_WM_MOUSEMOVE()
    ON_WM_KEYUP()
    ON_WM_SETTINGCHANGE()
END_MESSAGE_MAP()

CBtFilesWnd::CBtFilesWnd()
    : m_bDragging(0), m_nFocus(-1), m_nRowCount(0), m_nSelected(0), m_rcPaint{}, m_nRowHeight(2 * Y(22)),
      m_pTorrentInfo(nullptr)
{
}

CBtFilesWnd::~CBtFilesWnd() = default;

// Splits on both backslash and slash and keeps the last non-empty piece: "dir\sub/file.txt" gives
// "file.txt", "a\b\" gives "b", and an empty path gives an empty name.
CString CBtFilesWnd::LastPathComponent(const CString& path)
{
    CString last;
    int start = 0;
    int n = path.GetLength();
    for (int i = 0; i <= n; ++i) {
        if (i == n || path[i] == L'\\' || path[i] == L'/') {
            if (i > start)
                last = path.Mid(start, i - start);
            start = i + 1;
        }
    }
    return last;
}

// Rows follow m_Files one to one, so row j stands for file j; ApplyPriorities depends on this
// order.
void CBtFilesWnd::BuildRows()
{
    m_Rows.clear();
    if (m_pDownload) {
        const auto& files = m_pDownload->m_Files;
        m_Rows.reserve(files.size());
        for (size_t i = 0; i < files.size(); ++i)
            AddFileRow(files[i].m_strPath, static_cast<int>(i), files[i].m_nPriority);
    }
    UpdateScrollInfo();
}

void CBtFilesWnd::AddFileRow(const CString& path, int index, int priority)
{
    FileRow row;
    row.m_strName = LastPathComponent(path);
    // The size comes from the torrent when the index is in its range, else from the download's own
    // entry, else the row keeps FileRow's default.
    if (m_pTorrentInfo && index >= 0 && index < m_pTorrentInfo->num_files())
        row.m_nSize = m_pTorrentInfo->files().file_size(lt::file_index_t(index));
    else if (m_pDownload && index >= 0 && index < static_cast<int>(m_pDownload->m_Files.size()))
        row.m_nSize = m_pDownload->m_Files[static_cast<size_t>(index)].m_nSize;
    row.m_nFileIndex = index;
    row.m_nPriority = priority;
    row.m_bSelected = 0;
    m_Rows.push_back(row);
}

void CBtFilesWnd::UpdateScrollInfo()
{
    if (m_nRowHeight == 0 || !m_hWnd)
        return;
    // m_nRowCount is taken from the rows only while it is 0, so the first call made with a window
    // fixes it and later calls reuse it.
    if (m_nRowCount == 0)
        m_nRowCount = static_cast<int>(m_Rows.size());
    CRect rc;
    GetClientRect(&rc);
    SCROLLINFO si{};
    si.cbSize = sizeof(si);
    si.fMask = SIF_RANGE | SIF_PAGE;
    si.nMin = 0;
    si.nMax = m_nRowCount - 1;
    // The rows that fit below the header band: a client height of 320, with RowsTop at 26 and rows
    // 44 high, gives (320 - 26) / 44 = 6 at a scale of 1.
    int page = (rc.Height() - RowsTop()) / m_nRowHeight;
    si.nPage = static_cast<UINT>(page < 0 ? 0 : page);
    SetScrollInfo(SB_VERT, &si, TRUE);
}

void CBtFilesWnd::SetAllSelected(int bSelected)
{
    for (auto& row : m_Rows)
        row.m_bSelected = bSelected;
    m_nSelected = bSelected ? static_cast<int>(m_Rows.size()) : 0;
}

CRect CBtFilesWnd::ListRect()
{
    // Taps and paging go by the whole page, not by the last paint: a paint
    // of the strip a closed menu uncovered would otherwise make the rows
    // above it deaf to taps.
    CRect rc;
    if (m_hWnd)
        GetClientRect(&rc);
    return rc;
}

int CBtFilesWnd::ScrollPos()
{
    return m_hWnd ? GetScrollPos(SB_VERT) : 0;
}

int CBtFilesWnd::PageRows()
{
    int h = ListRect().Height() - RowsTop();
    return m_nRowHeight > 0 ? h / m_nRowHeight : 0;
}

void CBtFilesWnd::OnPaint()
{
    CPaintDC dc(this);
    CMemDC mem(&dc);
    // The clip box is kept so that DrawRows can stop at the first row below the area being
    // repainted.
    dc.GetClipBox(&m_rcPaint);
    DrawContent(mem);
}

void CBtFilesWnd::DrawContent(CDC& dc)
{
    CRect rc;
    GetClientRect(&rc);
    dc.FillSolidRect(&rc, g_Interface.m_clrWindow);
    DrawHeader(dc, rc);
    DrawRows(dc, rc);
}

void CBtFilesWnd::DrawHeader(CDC& dc, const CRect& rc)
{
    CFont* oldFont = dc.SelectObject(&g_Interface.m_fontBold);
    // Recomputed on each paint, before the rows are laid out, as Y(2) plus twice the height of a
    // bold "T": 16-pixel text at a scale of 1 gives 34. Hit tests and paging use the last paint's
    // value.
    m_nRowHeight = Y(2) + 2 * dc.GetTextExtent(L"T", 1).cy;

    CRect band(rc.left, rc.top + Y(4), rc.right, rc.top + Y(4) + Y(22));
    dc.DrawEdge(&band, BDR_SUNKENOUTER, BF_BOTTOM | BF_FLAT);

    int dpi = GetScreenDpiX();
    // One of three header images is picked by horizontal DPI: up to 96, below 192, or 192 and up.
    UINT image = dpi <= 96 ? 204 : (dpi < 192 ? 150 : 179);
    CRect imageRect(rc.left + X(4), band.top, rc.right, band.bottom);
    g_Images.DrawResource(dc.GetSafeHdc(), image, L"PNG", &imageRect);

    int count = m_pTorrentInfo ? m_pTorrentInfo->num_files() : static_cast<int>(m_Rows.size());
    CString text;
    // The format is a string resource chosen by count: one for fewer than two files, another for
    // two or more.
    text.Format(count < 2 ? 6205u : 6204u, count);
    COLORREF oldColor = dc.SetTextColor(g_Interface.m_clrAccent);
    int oldMode = dc.SetBkMode(TRANSPARENT);
    dc.ExtTextOut(rc.left + X(4) + X(30), band.top + Y(2), ETO_CLIPPED, &rc, text, nullptr);
    dc.SetBkMode(oldMode);
    dc.SetTextColor(oldColor);
    dc.SelectObject(oldFont);
}

void CBtFilesWnd::DrawRows(CDC& dc, const CRect& rc)
{
    CRect row(rc.left, rc.top + RowsTop(), rc.right, rc.top + RowsTop() + m_nRowHeight);
    int p = ScrollPos();
    int n = static_cast<int>(m_Rows.size());
    for (int j = p; j < n; ++j) {
        if (row.top > m_rcPaint.bottom)
            break;
        // The last row loses its separator when its bottom lies within one row height of the paint
        // bottom. With the bottom at 300 and rows 40 high, a last row ending at 280 has 280 > 260
        // and gets none.
        BOOL separator = !(j == n - 1 && row.bottom > m_rcPaint.bottom - m_nRowHeight);
        DrawRow(dc, row, m_Rows[static_cast<size_t>(j)], j, separator);
        row.OffsetRect(0, m_nRowHeight);
    }
    // The menus offer the selection commands by this count, so rows out of
    // sight count too.
    m_nSelected = 0;
    for (const auto& r : m_Rows)
        m_nSelected += r.m_bSelected ? 1 : 0;
}

// Each step cuts six characters and adds three dots until the text fits, so a 20-character name
// that is too wide is tried at 17, then at 14 characters. Text that shrinks to six or fewer
// characters and still does not fit becomes "..." alone.
CString CBtFilesWnd::FitName(CDC& dc, const CString& name, int width)
{
    CString text = name;
    while (text.GetLength() > 0 && dc.GetTextExtent(text, text.GetLength()).cx > width) {
        int keep = text.GetLength() - 6;
        if (keep <= 0)
            return L"...";
        text = text.Left(keep) + L"...";
    }
    return text;
}

void CBtFilesWnd::DrawRow(CDC& dc, const CRect& rc, const FileRow& row, int index, BOOL bSeparator)
{
    BOOL focus = index == m_nFocus;
    if (row.m_bSelected || focus) {
        // The highlight is a rounded region one pixel inside the row. It clips the fill and is
        // also the shape of the outline.
        HRGN rgn = RoundRectRegion(rc.left + 1, rc.top + 1, rc.right - 1, rc.bottom - 1, X(10), Y(4));
        if (row.m_bSelected) {
            ::SelectClipRgn(dc.GetSafeHdc(), rgn);
            TRIVERTEX v[2] = {};
            v[0].x = rc.left;
            v[0].y = rc.top;
            // COLOR16 channels are 16-bit, so each 8-bit component goes in the high byte; the fill
            // runs from the face colour at the top to the window colour at the bottom.
            v[0].Red = static_cast<COLOR16>(GetRValue(g_Interface.m_clrFace) << 8);
            v[0].Green = static_cast<COLOR16>(GetGValue(g_Interface.m_clrFace) << 8);
            v[0].Blue = static_cast<COLOR16>(GetBValue(g_Interface.m_clrFace) << 8);
            v[1].x = rc.right;
            v[1].y = rc.bottom;
            v[1].Red = static_cast<COLOR16>(GetRValue(g_Interface.m_clrWindow) << 8);
            v[1].Green = static_cast<COLOR16>(GetGValue(g_Interface.m_clrWindow) << 8);
            v[1].Blue = static_cast<COLOR16>(GetBValue(g_Interface.m_clrWindow) << 8);
            GRADIENT_RECT gr = {0, 1};
            ::GradientFill(dc.GetSafeHdc(), v, 2, &gr, 1, GRADIENT_FILL_RECT_V);
            ::SelectClipRgn(dc.GetSafeHdc(), nullptr);
        }
        // Selected and focused rows both get the accent outline, and the brush and region are
        // deleted once it is drawn.
        HBRUSH brush = ::CreateSolidBrush(g_Interface.m_clrAccent);
        FillRegionFrame(dc.GetSafeHdc(), rgn, brush, 1, 1);
        ::DeleteObject(brush);
        ::DeleteObject(rgn);
    }

    CFont* oldFont = dc.SelectObject(row.m_bSelected ? &g_Interface.m_fontBold : &g_Interface.m_fontNormal);
    COLORREF oldColor = dc.SetTextColor(RGB(0, 0, 0));
    int oldMode = dc.SetBkMode(TRANSPARENT);

    // Priority 0 gets ICON_PIECE_CELL, 1 the low icon and 7 the high one; any other value, such as
    // 3, gets the normal icon.
    int type = row.m_nPriority == 0 ? ICON_PIECE_CELL
             : row.m_nPriority == 1 ? ICON_PRIORITY_LOW
             : row.m_nPriority == 7 ? ICON_PRIORITY_HIGH
                                    : ICON_PRIORITY_NORMAL;
    int s = 16;
    // s is passed by address, and from here on it serves as the icon's width in the icon rectangle
    // and in the text layout.
    UINT icon = g_PNGIcons.GetIconId(type, 16, &s);
    int mid = (rc.top + rc.bottom) / 2;
    // With no icon id nothing is drawn, but the space for the icon is still left before the name.
    if (icon) {
        CRect ir(rc.left + X(4), mid - Y(8), rc.left + X(4) + s, mid - Y(8) + s);
        g_Images.DrawResource(dc.GetSafeHdc(), icon, L"PNG", &ir);
    }

    int sizeWidth = dc.GetTextExtent(L"999.99 MB", 9).cx + X(4);
    // u is the width left for the name after the margins, the icon and a size column as wide as
    // "999.99 MB"; the size is drawn just past it.
    int u = rc.Width() - X(16) - s - sizeWidth;
    CString name = FitName(dc, row.m_strName, u);
    int textHeight = dc.GetTextExtent(L"T", 1).cy;
    int y = mid - textHeight / 2;
    CRect clip(rc.left, rc.top, rc.right, rc.bottom);
    dc.ExtTextOut(rc.left + X(4) + s + X(4), y, ETO_CLIPPED, &clip, name, nullptr);
    CString size = FormatByteSize(row.m_nSize);
    dc.ExtTextOut(rc.left + X(8) + X(20) + u, y, ETO_CLIPPED, &clip, size, nullptr);

    dc.SetBkMode(oldMode);
    dc.SetTextColor(oldColor);
    dc.SelectObject(oldFont);
    if (bSeparator && !row.m_bSelected && !focus) {
        CRect line = rc;
        dc.DrawEdge(&line, BDR_SUNKENOUTER, BF_BOTTOM | BF_FLAT | BF_SOFT);
    }
}

// Walks the rows shown from the scroll position over the whole client area, using the row height
// of the last paint. Returns -1 for the header band or the space below the last row.
int CBtFilesWnd::HitTestRow(int x, int y)
{
    CRect rc = ListRect();
    CRect row(rc.left, rc.top + RowsTop(), rc.right, rc.top + RowsTop() + m_nRowHeight);
    int n = static_cast<int>(m_Rows.size());
    for (int j = ScrollPos(); j < n; ++j) {
        if (row.top > rc.bottom)
            break;
        if (row.PtInRect(CPoint(x, y)))
            return j;
        row.OffsetRect(0, m_nRowHeight);
    }
    return -1;
}

void CBtFilesWnd::SelectRow(int row)
{
    if (row < 0 || row >= static_cast<int>(m_Rows.size()))
        return;
    BOOL shift = (::GetKeyState(VK_SHIFT) & 0x8000) != 0;
    BOOL ctrl = (::GetKeyState(VK_CONTROL) & 0x8000) != 0;
    // Shift marks the rows from the one after the focus up to the tapped row, in either direction:
    // focus 2 and a tap on 5 marks 3, 4 and 5. The count rises by one for each marked row, and the
    // next paint recounts it.
    if (shift) {
        int from = m_nFocus < 0 ? row : m_nFocus;
        if (row > from) {
            for (int j = from + 1; j <= row; ++j) {
                m_Rows[static_cast<size_t>(j)].m_bSelected = 1;
                ++m_nSelected;
            }
        } else {
            for (int j = from - 1; j >= row; --j) {
                m_Rows[static_cast<size_t>(j)].m_bSelected = 1;
                ++m_nSelected;
            }
        }
        // Without a focus the loops mark nothing, so the tapped row is marked here.
        if (m_nFocus < 0) {
            m_Rows[static_cast<size_t>(row)].m_bSelected = 1;
            ++m_nSelected;
        }
        m_nFocus = row;
    } else if (ctrl) {
        m_nFocus = row;
        FileRow& r = m_Rows[static_cast<size_t>(row)];
        r.m_bSelected ^= 1;
        m_nSelected += r.m_bSelected ? 1 : -1;
    } else {
        SetAllSelected(0);
        m_nSelected = 0;
        m_nFocus = row;
        m_Rows[static_cast<size_t>(row)].m_bSelected = 1;
        ++m_nSelected;
    }
    Invalidate(FALSE);
}

void CBtFilesWnd::OnLButtonDown(UINT nFlags, CPoint point)
{
    if (!ListRect().PtInRect(point) || point.y <= RowsTop())
        return;
    int row = HitTestRow(point.x, point.y);
    if (row >= 0) {
        SHRGINFO rg{};
        rg.cbSize = 20;
        rg.hwndClient = m_hWnd;
        rg.ptDown = point;
        rg.dwFlags = SHRG_RETURNCMD;
        // Tap-and-hold opens the context menu instead of changing the selection. With nothing
        // selected, the held row is selected first, so the menu's commands have rows to act on.
        if (SHRecognizeGesture(&rg) == GN_CONTEXTMENU) {
            if (m_nSelected == 0)
                SelectRow(row);
            ShowContextMenu(point.x, point.y);
            return;
        }
        SelectRow(row);
    } else {
        SetAllSelected(0);
        Invalidate(FALSE);
    }
    if ((nFlags & MK_LBUTTON) && m_nSelected > 0)
        m_bDragging = 1;
}

void CBtFilesWnd::OnLButtonUp(UINT, CPoint)
{
    if (m_bDragging) {
        // Once a drag ends, the list scrolls so that the focused row is in view.
        EnsureFocusVisible();
        m_bDragging = 0;
    }
}

void CBtFilesWnd::OnMouseMove(UINT nFlags, CPoint point)
{
    if (!(nFlags & MK_LBUTTON))
        return;
    int row = HitTestRow(point.x, point.y);
    if (row >= 0) {
        if (!m_Rows[static_cast<size_t>(row)].m_bSelected) {
            m_Rows[static_cast<size_t>(row)].m_bSelected = 1;
            ++m_nSelected;
        }
        m_bDragging = 1;
    }
    // Within half a row of the top or bottom edge, the drag scrolls by one line. The scroll is
    // posted, so it runs after this move has been handled.
    if (point.y < RowsTop() + m_nRowHeight / 2)
        PostMessage(WM_VSCROLL, SB_LINEUP, 0);
    else if (point.y >= ListRect().bottom - m_nRowHeight / 2)
        PostMessage(WM_VSCROLL, SB_LINEDOWN, 0);
    else if (m_bDragging)
        Invalidate(FALSE);
}

void CBtFilesWnd::EnsureFocusVisible()
{
    if (m_nFocus == -1)
        return;
    // With 6 rows to a page, position 0 and focus 8, the position becomes 8 - 6 + 1 = 3 and rows 3
    // to 8 show. A focus above the page becomes the first row shown.
    int page = PageRows();
    int pos = ScrollPos();
    if (m_nFocus < pos)
        pos = m_nFocus;
    else if (m_nFocus > pos + page - 1)
        pos = std::max(0, m_nFocus - page + 1);
    SetScrollPos(SB_VERT, pos, TRUE);
    Invalidate(FALSE);
}

void CBtFilesWnd::OnVScroll(UINT nSBCode, UINT nPos, CScrollBar*)
{
    int pos = ScrollPos();
    int page = PageRows();
    int maximum = m_nRowCount - 1;
    int next = pos;
    switch (nSBCode) {
    case SB_LINEUP: next = pos - 1; break;
    case SB_LINEDOWN: next = pos + 1; break;
    case SB_PAGEUP: next = pos - page; break;
    case SB_PAGEDOWN: next = pos + page; break;
    case SB_THUMBPOSITION:
    case SB_THUMBTRACK: next = static_cast<int>(nPos); break;
    case SB_TOP: next = 0; break;
    case SB_BOTTOM: next = maximum - page; break;
    default: break;
    }
    // The upper bound is applied first, so when all rows fit in one page the result is 0. With 20
    // rows and 6 to a page, the last position is 14.
    next = std::min(next, maximum - page + 1);
    next = std::max(next, 0);
    if (next != pos) {
        SCROLLINFO si{};
        si.cbSize = sizeof(si);
        si.fMask = SIF_POS;
        si.nPos = next;
        SetScrollInfo(SB_VERT, &si, TRUE);
        Invalidate(FALSE);
    }
}

void CBtFilesWnd::OnKeyUp(UINT nChar, UINT, UINT)
{
    if (m_nRowCount == 0)
        return;
    // Return and the left and right keys toggle the focused row, up and down move the focus, and
    // any other key does nothing.
    switch (nChar) {
    case VK_RETURN:
    case VK_LEFT:
    case VK_RIGHT:
        if (m_nFocus >= 0 && m_nFocus < static_cast<int>(m_Rows.size())) {
            FileRow& r = m_Rows[static_cast<size_t>(m_nFocus)];
            m_nSelected += r.m_bSelected ? -1 : 1;
            r.m_bSelected ^= 1;
        }
        break;
    case VK_UP: --m_nFocus; break;
    case VK_DOWN: ++m_nFocus; break;
    default: return;
    }
    // The focus wraps: with 5 rows, Up from row 0 goes to row 4 and Down from row 4 goes to row 0.
    if (m_nFocus < 0)
        m_nFocus = m_nRowCount - 1;
    else if (m_nFocus > m_nRowCount - 1)
        m_nFocus = 0;
    EnsureFocusVisible();
    Invalidate(FALSE);
}

BOOL CBtFilesWnd::PreTranslateMessage(MSG* pMsg)
{
    if (pMsg->message == WM_KEYUP && pMsg->wParam == VK_RETURN) {
        OnKeyUp(VK_RETURN, 1, 0);
        return TRUE;
    }
    return CWnd::PreTranslateMessage(pMsg);
}

void CBtFilesWnd::OnSize(UINT nType, int cx, int cy)
{
    UpdateScrollInfo();
    CWnd::OnSize(nType, cx, cy);
}

void CBtFilesWnd::OnSettingChange(UINT uFlags, LPCTSTR lpszSection)
{
    CWnd::OnSettingChange(uFlags, lpszSection);
    UpdateScrollInfo();
    Invalidate(FALSE);
}

void CBtFilesWnd::SetSelectedPriority(int priority)
{
    // Only the rows change; the download gets the new priorities when ApplyPriorities runs.
    for (auto& row : m_Rows)
        if (row.m_bSelected)
            row.m_nPriority = priority;
    Invalidate(FALSE);
}

void CBtFilesWnd::ApplyPriorities()
{
    if (!m_pDownload)
        return;
    std::vector<int> values;
    values.reserve(m_Rows.size());
    for (const auto& row : m_Rows)
        values.push_back(row.m_nPriority);
    // Priorities are passed in row order, which is the order of the download's file entries.
    m_pDownload->SetFilePriorities(values.data(), static_cast<int>(values.size()));
}

void CBtFilesWnd::ShowContextMenu(int x, int y)
{
    CMenu menu;
    menu.CreatePopupMenu();
    menu.AppendMenu(MF_STRING, 32782, qvBase64Coder::LoadEncodedString(2005));
    if (m_nSelected > 0) {
        menu.AppendMenu(MF_STRING, 32783, qvBase64Coder::LoadEncodedString(2004));
        if (m_nSelected < m_nRowCount)
            menu.AppendMenu(MF_STRING, 32784, qvBase64Coder::LoadEncodedString(2006));
        menu.AppendMenu(MF_SEPARATOR, 0, static_cast<LPCWSTR>(nullptr));
        menu.AppendMenu(MF_STRING, 32785, qvBase64Coder::LoadEncodedString(2007));
        menu.AppendMenu(MF_STRING, 32792, qvBase64Coder::LoadEncodedString(2010));
        menu.AppendMenu(MF_STRING, 32786, qvBase64Coder::LoadEncodedString(2008));
        menu.AppendMenu(MF_STRING, 32787, qvBase64Coder::LoadEncodedString(2009));
    }
    CPoint pt(x, y);
    ClientToScreen(&pt);
    menu.TrackPopupMenu(0, pt.x, pt.y, this);
}

void CBtFilesWnd::OnSelectAll()
{
    SetAllSelected(1);
    Invalidate(FALSE);
}

void CBtFilesWnd::OnDeselectAll()
{
    SetAllSelected(0);
    Invalidate(FALSE);
}

void CBtFilesWnd::OnInvertSelection()
{
    for (auto& row : m_Rows)
        row.m_bSelected ^= 1;
    // Toggling every row turns the count into its complement: 3 of 10 selected becomes 7.
    m_nSelected = static_cast<int>(m_Rows.size()) - m_nSelected;
    Invalidate(FALSE);
}

void CBtFilesWnd::OnHighPriority() { SetSelectedPriority(7); }
void CBtFilesWnd::OnNormalPriority() { SetSelectedPriority(3); }
void CBtFilesWnd::OnLowPriority() { SetSelectedPriority(1); }
void CBtFilesWnd::OnDontDownload() { SetSelectedPriority(0); }
