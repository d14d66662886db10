// The folder picker's tree: a tap-and-hold offers New, Rename and Delete and
// sends the chosen command to the parent; Left collapses and Right expands the
// selected folder; Enter chooses it (IDOK to the parent).
#pragma once

#include <afxcmn.h>

class CTreeCtrlExt : public CTreeCtrl {
    DECLARE_DYNAMIC(CTreeCtrlExt)
public:
    CTreeCtrlExt() = default;

    enum { ID_NEW_FOLDER = 10000, ID_RENAME_FOLDER = 10001, ID_DELETE_FOLDER = 10002 };

    BOOL PreTranslateMessage(MSG* pMsg) override;

protected:
    afx_msg void OnLButtonDown(UINT nFlags, CPoint point);
    afx_msg void OnTapAndHold(NMHDR* pNMHDR, LRESULT* pResult);
    afx_msg void OnKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags);
    DECLARE_MESSAGE_MAP()
};

// Offers a pen-down on the window to the tap-and-hold recognition; TRUE when a
// gesture took it (the caller then skips its normal handling).
BOOL RecognizeTapAndHold(CWnd* pWnd, CPoint point);
// Makes the item under the held point (screen coordinates) the selection, so
// that the menu the hold opens acts on the folder the user held; a hold beside
// every item keeps the selection.
void SelectHeldItem(CTreeCtrl& tree, POINT ptScreen);
