/*
 * Sets up a fixture stage where the detail panes can be painted and checked. SetUp saves the
 * screen metrics, forces a 480x640 screen at 96 DPI, loads the program's colours and fonts, and
 * registers a popup window with a vertical scroll bar as the panes' view. It also makes a
 * three-file, 40-piece download the panes' selection. TearDown undoes these steps in reverse and
 * restores the saved metrics. CountOther and CountColor count pixels in a rectangle.
 */
#include "detail_test_util.h"

#include "framework/qvInterface.h"
#include "framework/qvScreenMetrics.h"

namespace detailtest {

void Stage::SetUp()
{
    // Saved before the override, so TearDown can put the real metrics back.
    m_oldScreen = pl::gdi::GetScreenMetrics();
    pl::gdi::SetScreenMetrics({480, 640, 96, 96});
    // Called after every metrics change, here and in TearDown.
    ResetScreenResolutionForTests();
    g_Interface.InitColors();
    g_Interface.CreateFonts(nullptr, 0);
    // The window matches the forced 480x640 screen.
    m_hView = ::CreateWindowExW(0, AfxRegisterWndClass(0), L"view", WS_POPUP | WS_VSCROLL, 0, 0, 480, 640, nullptr,
                                nullptr, nullptr, nullptr);
    ASSERT_NE(m_hView, nullptr);
    m_view.Attach(m_hView);
    ::GetClientRect(m_hView, &m_rcClient);
    CDownloadsWnd_Base::SetViewForTests(&m_view);
    m_pDownload = MakeDownload(L"Example torrent", 3, 40);
    CDownloadsWnd_Base::SetDownloadForTests(m_pDownload.m_pObject, TRUE);
}

void Stage::TearDown()
{
    // Cleared before the view is detached, so no pane is left holding a download or view.
    CDownloadsWnd_Base::SetDownloadForTests(nullptr, FALSE);
    CDownloadsWnd_Base::SetViewForTests(nullptr);
    m_view.Detach();
    if (m_hView)
        ::DestroyWindow(m_hView);
    pl::gdi::SetScreenMetrics(m_oldScreen);
    ResetScreenResolutionForTests();
}

qvDownload* Stage::MakeDownload(const wchar_t* name, int files, int pieces)
{
    qvDownload* dl = new qvDownload();
    dl->m_strName = name;
    dl->m_strSavePath = L"\\My Documents\\Downloads\\";
    dl->m_strInfoHash = L"0123456789abcdef0123456789abcdef01234567";
    for (int i = 0; i < files; ++i) {
        DownloadFileEntry entry;
        entry.m_strPath.Format(L"folder\\file%d.bin", i);
        // File i is 1000*(i+1) bytes with 500*i done: file 1 is 2000 bytes with 500 done, file 2
        // is 3000 bytes with 1000 done.
        entry.m_nSize = 1000 * (i + 1);
        entry.m_nDone = 500 * i;
        entry.m_nPieces = 2;
        entry.m_nIndex = i;
        entry.m_nPriority = 3;
        dl->m_Files.push_back(entry);
    }
    // All pieces start at 0.
    dl->m_PieceMap.assign(static_cast<size_t>(pieces), 0);
    dl->m_nNumPieces = pieces;
    dl->m_nPieceLength = 16384;
    return dl;
}

SCROLLINFO Stage::Scroll() const
{
    SCROLLINFO si = {};
    si.cbSize = sizeof(si);
    si.fMask = SIF_ALL;
    ::GetScrollInfo(m_hView, SB_VERT, &si);
    return si;
}

// Over the same rectangle, CountOther and CountColor add up to its width times height.
int CountOther(const gfxtest::Canvas& canvas, const RECT& rc, COLORREF clr)
{
    int n = 0;
    for (int y = rc.top; y < rc.bottom; ++y)
        for (int x = rc.left; x < rc.right; ++x)
            n += canvas.At(x, y) != clr;
    return n;
}

int CountColor(const gfxtest::Canvas& canvas, const RECT& rc, COLORREF clr)
{
    int n = 0;
    for (int y = rc.top; y < rc.bottom; ++y)
        for (int x = rc.left; x < rc.right; ++x)
            n += canvas.At(x, y) == clr;
    return n;
}

}  // namespace detailtest
