// The screen container as the view sees it. Until the container itself is part
// of the build, a small stand-in keeps the view complete: it paints the
// background, remembers the current screen and ignores everything else.
#pragma once

#if __has_include("shell/qvxSkin.h")
#include "shell/qvxSkin.h"
#else
#include <afxwin.h>

#include "app/qvxOptions.h"
#include "framework/qvInterface.h"

#define QVX_SKIN_STAND_IN 1

class qvxSkin {
public:
    virtual ~qvxSkin() = default;
    int m_nScreen = 0;

    void SetCurrentScreen(int nScreen)
    {
        m_nScreen = nScreen;
        g_Options.dwCurrSelect = static_cast<DWORD>(nScreen);
    }
    void OnPaint(int left, int top, int right, int bottom, CDC* pDC)
    {
        TRIVERTEX v[2] = {};
        const COLORREF bottomColor = BlendColors(g_Interface.m_clrFace, g_Interface.m_clrAccent, 128);
        v[0].x = right;
        v[0].y = bottom;
        v[0].Red = static_cast<COLOR16>(GetRValue(bottomColor) << 8);
        v[0].Green = static_cast<COLOR16>(GetGValue(bottomColor) << 8);
        v[0].Blue = static_cast<COLOR16>(GetBValue(bottomColor) << 8);
        v[1].x = left;
        v[1].y = top;
        v[1].Red = static_cast<COLOR16>(GetRValue(g_Interface.m_clrAccent) << 8);
        v[1].Green = static_cast<COLOR16>(GetGValue(g_Interface.m_clrAccent) << 8);
        v[1].Blue = static_cast<COLOR16>(GetBValue(g_Interface.m_clrAccent) << 8);
        GRADIENT_RECT r = {0, 1};
        GradientFill(pDC->GetSafeHdc(), v, 2, &r, 1, GRADIENT_FILL_RECT_V);
    }
    void OnSize(UINT, int, int) {}
    void OnSettingChange(UINT, LPCTSTR) {}
    int OnLButtonDown(UINT, int, int) { return 0; }
    int OnLButtonUp(UINT, int, int) { return 0; }
    int OnMouseMove(UINT, int, int) { return 0; }
    int OnTapAndHold(int, int) { return 0; }
    int OnKeyDown(UINT, UINT, UINT) { return 0; }
    int OnVScroll(UINT, UINT, CScrollBar*) { return 0; }
    void OnInitMenuPopup(CMenu*, UINT, BOOL) {}
    void AddLogLine(int, LPCWSTR) {}
    void RefreshDownloads() {}
    void CloseDetail() {}
    void LaunchHomeAction() {}
    void OnSortCommand(UINT) {}
    void OnDownloadsCommand(UINT) {}
    void OnDetailsCommand(UINT) {}
    void OnFilterCommand(UINT) {}
    void OnQueueCommand(UINT) {}
    void OnSetDownloadLimit() {}
    void OnSetUploadLimit() {}
    void OnMoveStorage() {}
    void OnComment() {}
    void OnFilesCommand(UINT) {}
    void OnPeersSortCommand(UINT) {}
    void OnLogsCommand(UINT) {}
    void ToggleVerbose() {}
    void ClearLogs() {}
    void OnForceReannounce() {}
    void OnTrackerLogin() {}
};

extern qvxSkin g_Skin;
#endif
