// Control bars of a frame window: CControlBar, CToolBar and the device's
// CCommandBar.
//
// On this device the soft keys live in the shell's menu bar (SHCreateMenuBar,
// aygshell.h), not in the frame: a CCommandBar is a child window of the frame
// that takes no room in its layout (height 0), kept for the frame's code that
// creates and styles it.
#pragma once

#include "afxwin.h"

// Bar styles (m_dwStyle, SetBarStyle)
#define CBRS_ALIGN_LEFT 0x1000L
#define CBRS_ALIGN_TOP 0x2000L
#define CBRS_ALIGN_RIGHT 0x4000L
#define CBRS_ALIGN_BOTTOM 0x8000L
#define CBRS_ALIGN_ANY 0xF000L
#define CBRS_BORDER_LEFT 0x0100L
#define CBRS_BORDER_TOP 0x0200L
#define CBRS_BORDER_RIGHT 0x0400L
#define CBRS_BORDER_BOTTOM 0x0800L
#define CBRS_BORDER_ANY 0x0F00L
#define CBRS_TOOLTIPS 0x0010L
#define CBRS_FLYBY 0x0020L
#define CBRS_FLOAT_MULTI 0x0040L
#define CBRS_BORDER_3D 0x0080L
#define CBRS_HIDE_INPLACE 0x0008L
#define CBRS_SIZE_DYNAMIC 0x0004L
#define CBRS_SIZE_FIXED 0x0002L
#define CBRS_FLOATING 0x0001L
#define CBRS_GRIPPER 0x00400000L
#define CBRS_NOALIGN 0x00000000L
#define CBRS_LEFT (CBRS_ALIGN_LEFT | CBRS_BORDER_RIGHT)
#define CBRS_TOP (CBRS_ALIGN_TOP | CBRS_BORDER_BOTTOM)
#define CBRS_RIGHT (CBRS_ALIGN_RIGHT | CBRS_BORDER_LEFT)
#define CBRS_BOTTOM (CBRS_ALIGN_BOTTOM | CBRS_BORDER_TOP)
#define CBRS_ALL 0x0040FFFFL

// The bar styles above share the window style's low word; only
// CBRS_ALIGN_* / CBRS_BORDER_* / CBRS_SIZE_* are kept in m_dwStyle.
class CControlBar : public CWnd {
    DECLARE_DYNAMIC(CControlBar)
public:
    CControlBar() = default;

    DWORD GetBarStyle() const { return m_dwStyle; }
    void SetBarStyle(DWORD dwStyle) { m_dwStyle = dwStyle; }
    // The bar's size across its edge (its height for a top or bottom bar).
    virtual CSize CalcFixedLayout(BOOL bStretch, BOOL bHorz);

    DWORD m_dwStyle = 0;

    // Takes the bar's room from the frame's layout (WM_SIZEPARENT).
    afx_msg LRESULT OnSizeParent(WPARAM wParam, LPARAM lParam);

protected:
    DECLARE_MESSAGE_MAP()
};

class CToolBar : public CControlBar {
    DECLARE_DYNAMIC(CToolBar)
public:
    CToolBar() = default;
    using CWnd::Create;
    virtual BOOL Create(CWnd* pParentWnd, DWORD dwStyle = WS_CHILD | WS_VISIBLE | CBRS_TOP,
                        UINT nID = AFX_IDW_TOOLBAR);
    CSize CalcFixedLayout(BOOL bStretch, BOOL bHorz) override;
};

class CCommandBar : public CToolBar {
    DECLARE_DYNAMIC(CCommandBar)
public:
    CCommandBar() = default;
    // The device's adornments (close, OK, help buttons) belong to the shell:
    // nothing to add; TRUE.
    BOOL AddAdornments(DWORD dwFlags = 0);
    // The command bar takes no room: the soft keys are in the shell's bar.
    CSize CalcFixedLayout(BOOL bStretch, BOOL bHorz) override;
};
