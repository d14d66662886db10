// The screens' tests: a screen of a chosen size and resolution, a plain window
// standing in for the main view (its scroll bar and client area), the fonts,
// and a canvas to paint a screen on.
#pragma once

#include <afxwin.h>

#include "../framework/gfx_test_util.h"
#include "app/qvxOptions.h"
#include "framework/qvInterface.h"
#include "framework/qvScreenMetrics.h"
#include "gdi/detail/screen.h"
#include "drawing/qvPNGIcons.h"
#include "shell/qvxSkin.h"

#include <gtest/gtest.h>

#include <memory>

namespace screenstest {

// The device screen for the scope of a test: size and resolution, a view
// window filling it, fonts made for it, settings at their defaults and the
// container on screen nScreen, handed to the Torrents screen as the frame does.
class Device {
public:
    Device(int width, int height, int dpi, int nScreen = SCREEN_HOME) : m_old(pl::gdi::GetScreenMetrics())
    {
        pl::gdi::SetScreenMetrics({width, height, dpi, dpi});
        ResetScreenResolutionForTests();
        g_Options.SetDefaults();
        g_Interface.InitColors();
        g_Interface.CreateFonts(nullptr, 0);
        m_view = std::make_unique<CWnd>();
        EXPECT_TRUE(m_view->CreateEx(0, nullptr, L"view", WS_POPUP | WS_VISIBLE, 0, 0, width, height, nullptr,
                                     nullptr));
        qvxSkin::SetViewForTests(m_view.get());
        SetScreenHost(&g_Skin);
        g_DownloadsWnd.m_bDetail = 0;
        g_DownloadsWnd.m_nDetailTab = 0;
        ResetScreens();
        g_Skin.SetCurrentScreen(nScreen);
        g_Skin.OnSize(RELAYOUT_REQUEST, 0, 0);
    }
    ~Device()
    {
        SetScreenHost(nullptr);
        qvxSkin::SetViewForTests(nullptr);
        m_view->DestroyWindow();
        g_Skin.m_wndLogs.Clear(FALSE);
        pl::gdi::SetScreenMetrics(m_old);
        ResetScreenResolutionForTests();
        g_Options.SetDefaults();
    }
    Device(const Device&) = delete;
    Device& operator=(const Device&) = delete;

    // The screens' own state back to how the program starts.
    static void ResetScreens()
    {
        CHomeWnd& home = g_Skin.m_wndHome;
        home.m_nFocus = 0;
        home.m_nAction = 0;
        home.m_nScreenChoice = 0;
        home.m_nRowHeight = 2 * ScaleY(22);
        COptionsWnd& options = g_Skin.m_wndOptions;
        options.m_nFocus = 0;
        options.m_nRowHeight = 2 * ScaleY(22);
        CLogsWnd& logs = g_Skin.m_wndLogs;
        logs.Clear(FALSE);
        logs.m_nFocus = FOCUS_HOME_ICON;
        logs.m_bRewrap = TRUE;
        g_Options.m_nPendingFocus = 0;
    }

    CWnd& View() { return *m_view; }
    CRect Client()
    {
        CRect rc;
        m_view->GetClientRect(&rc);
        return rc;
    }
    SCROLLINFO Scroll()
    {
        SCROLLINFO si{sizeof si, SIF_ALL, 0, 0, 0, 0, 0};
        m_view->GetScrollInfo(SB_VERT, &si, SIF_ALL);
        return si;
    }
    void SetScrollPos(int pos) { m_view->SetScrollPos(SB_VERT, pos, TRUE); }

    // Paints the container's current screen on a canvas of the client's size.
    std::unique_ptr<gfxtest::Canvas> Paint()
    {
        CRect rc = Client();
        auto canvas = std::make_unique<gfxtest::Canvas>(rc.Width(), rc.Height(), RGB(1, 2, 3));
        CDC dc;
        dc.Attach(canvas->dc());
        g_Skin.OnPaint(rc.left, rc.top, rc.right, rc.bottom, &dc);
        dc.Detach();
        return canvas;
    }

private:
    pl::gdi::ScreenMetrics m_old;
    std::unique_ptr<CWnd> m_view;
};

// Colour channels within a tolerance (gradients round per row).
inline bool Near(COLORREF a, COLORREF b, int tolerance = 3)
{
    return std::abs(int(GetRValue(a)) - int(GetRValue(b))) <= tolerance &&
           std::abs(int(GetGValue(a)) - int(GetGValue(b))) <= tolerance &&
           std::abs(int(GetBValue(a)) - int(GetBValue(b))) <= tolerance;
}

inline std::string Hex(COLORREF c)
{
    char buf[16];
    snprintf(buf, sizeof buf, "#%02x%02x%02x", GetRValue(c), GetGValue(c), GetBValue(c));
    return buf;
}

}  // namespace screenstest
