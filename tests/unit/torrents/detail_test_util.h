// The stage the detail panes are tested on: a 96-DPI screen, the program's
// fonts and colours, a plain window with a vertical scroll bar standing in for
// the view, and a download the panes take as the list's selection.
#pragma once

#include <afxwin.h>
#include <windows.h>

#include <gtest/gtest.h>

#include "app/qvDownload.h"
#include "framework/qvScreenMetrics.h"
#include "gdi/detail/screen.h"
#include "gfx_test_util.h"
#include "torrents/CDownloadsWnd_Base.h"

namespace detailtest {

class Stage : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // A download with n files of the given sizes and a piece map of p pieces.
    static qvDownload* MakeDownload(const wchar_t* name, int files, int pieces);
    // Which rows the view shows: its scroll position.
    int ScrollPos() const { return ::GetScrollPos(m_hView, SB_VERT); }
    SCROLLINFO Scroll() const;

    pl::gdi::ScreenMetrics m_oldScreen;
    HWND m_hView = nullptr;
    CWnd m_view;
    vqvObjectSPtr<qvDownload> m_pDownload;
    CRect m_rcClient;
};

// Pixels of a canvas that differ from a colour inside a rectangle.
int CountOther(const gfxtest::Canvas& canvas, const RECT& rc, COLORREF clr);
int CountColor(const gfxtest::Canvas& canvas, const RECT& rc, COLORREF clr);

}  // namespace detailtest
