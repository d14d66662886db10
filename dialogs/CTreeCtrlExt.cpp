/*
 * Gives the folder picker's tree its pen and key handling. A pen-down goes first to the shell's
 * gesture recognition. When that reports a tap-and-hold, the notification reaches the parent and
 * is reflected back to OnTapAndHold, which selects the held folder, shows a three-item menu and
 * forwards the choice to the parent as WM_COMMAND. Left and Right are taken in PreTranslateMessage
 * before the control sees them, and Enter becomes IDOK to the parent.
 */
#include "dialogs/CTreeCtrlExt.h"

#include <aygshell.h>
#include <commctrl.h>

#include "framework/qvBase64Coder.h"

BOOL RecognizeTapAndHold(CWnd* pWnd, CPoint point)
{
    SHRGINFO shrg{};
    shrg.cbSize = sizeof(shrg);
    shrg.hwndClient = pWnd->m_hWnd;
    shrg.ptDown = point;
    // SHRG_NOTIFYPARENT sends GN_CONTEXTMENU to the parent; the message map's reflection brings it
    // back to this tree.
    shrg.dwFlags = SHRG_NOTIFYPARENT;
    return SHRecognizeGesture(&shrg) == GN_CONTEXTMENU;
}

void SelectHeldItem(CTreeCtrl& tree, POINT ptScreen)
{
    CPoint pt(ptScreen);
    tree.ScreenToClient(&pt);
    UINT nFlags = 0;
    HTREEITEM hItem = tree.HitTest(pt, &nFlags);
    // Only a hit on the label, icon or expand button counts, and the current selection is not
    // selected again.
    if (hItem && (nFlags & (TVHT_ONITEM | TVHT_ONITEMBUTTON)) && hItem != tree.GetSelectedItem())
        tree.SelectItem(hItem);
}

IMPLEMENT_DYNAMIC(CTreeCtrlExt, CTreeCtrl)

BEGIN_MESSAGE_MAP(CTreeCtrlExt, CTreeCtrl)
    ON_WM_LBUTTONDOWN()
    ON_NOTIFY_REFLECT(GN_CONTEXTMENU, &CTreeCtrlExt::OnTapAndHold)
    ON_WM_KEYDOWN()
END_MESSAGE_MAP()

void CTreeCtrlExt::OnLButtonDown(UINT nFlags, CPoint point)
{
    // A recognized hold consumes the pen-down, so the control does not also run its own click or
    // drag.
    if (!RecognizeTapAndHold(this, point))
        CTreeCtrl::OnLButtonDown(nFlags, point);
}

void CTreeCtrlExt::OnTapAndHold(NMHDR* pNMHDR, LRESULT* pResult)
{
    const NMRGINFO* pInfo = reinterpret_cast<const NMRGINFO*>(pNMHDR);
    *pResult = 0;
    SelectHeldItem(*this, pInfo->ptAction);
    CMenu menu;
    if (!menu.CreatePopupMenu())
        return;
    menu.AppendMenu(MF_STRING, ID_NEW_FOLDER, qvBase64Coder::LoadEncodedString(2001));
    menu.AppendMenu(MF_STRING, ID_RENAME_FOLDER, qvBase64Coder::LoadEncodedString(2003));
    menu.AppendMenu(MF_STRING, ID_DELETE_FOLDER, qvBase64Coder::LoadEncodedString(2002));
    // TPM_RETURNCMD returns the chosen id instead of posting it to this tree; 0 means the menu was
    // dismissed without a choice.
    const UINT nCmd = menu.TrackPopupMenu(TPM_LEFTALIGN | TPM_TOPALIGN | TPM_RETURNCMD, pInfo->ptAction.x,
                                          pInfo->ptAction.y, this);
    if (nCmd)
        ::SendMessageW(::GetParent(m_hWnd), WM_COMMAND, nCmd, 0);
}

BOOL CTreeCtrlExt::PreTranslateMessage(MSG* pMsg)
{
    // Keys meant for a label's edit box (a child of the tree) move its caret.
    if (pMsg->hwnd == m_hWnd && (pMsg->message == WM_KEYDOWN || pMsg->message == WM_KEYUP)) {
        HTREEITEM hItem = GetSelectedItem();
        if (pMsg->wParam == VK_LEFT) {
            if (hItem && pMsg->message == WM_KEYDOWN)
                Expand(hItem, TVE_COLLAPSE);
            // Both key-down and key-up are consumed, so the control's own Left/Right handling
            // never runs.
            return TRUE;
        }
        if (pMsg->wParam == VK_RIGHT) {
            if (hItem && pMsg->message == WM_KEYDOWN && ItemHasChildren(hItem))
                Expand(hItem, TVE_EXPAND);
            return TRUE;
        }
    }
    return CTreeCtrl::PreTranslateMessage(pMsg);
}

void CTreeCtrlExt::OnKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags)
{
    if (nChar == VK_RETURN) {
        ::SendMessageW(::GetParent(m_hWnd), WM_COMMAND, IDOK, 0);
        return;
    }
    CTreeCtrl::OnKeyDown(nChar, nRepCnt, nFlags);
}
