// Command routing through message maps, and CCmdUI.
#include "mfc/detail/afx_state.h"

IMPLEMENT_DYNAMIC(CCmdTarget, CObject)

const AFX_MSGMAP* CCmdTarget::GetMessageMap() const
{
    return GetThisMessageMap();
}

// A map with no base and only an end entry, which ends the base-map walk in OnCmdMsg.
const AFX_MSGMAP* CCmdTarget::GetThisMessageMap()
{
    static const AFX_MSGMAP_ENTRY entries[] = {{0, 0, 0, 0, AfxSig_end, nullptr, nullptr}};
    static const AFX_MSGMAP map = {nullptr, &entries[0]};
    return &map;
}

namespace {

// Scans up to the AfxSig_end entry; the first entry whose message and code match and whose
// inclusive ID range holds nID wins.
const AFX_MSGMAP_ENTRY* FindCommandEntry(const AFX_MSGMAP_ENTRY* e, UINT nMsg, UINT nCode, UINT nID)
{
    for (; e->nSig != AfxSig_end; ++e)
        if (e->nMessage == nMsg && e->nCode == nCode && nID >= e->nID && nID <= e->nLastID)
            return e;
    return nullptr;
}

// Recasts a stored handler to the signature named by the entry's nSig; a mismatched nSig would
// call it with the wrong arguments.
template <class F>
F As(AFX_PMSG p)
{
    return reinterpret_cast<F>(p);
}

// Returns whether the command counts as handled, so routing stops.
BOOL Dispatch(CCmdTarget* t, UINT nID, int nCode, const AFX_MSGMAP_ENTRY* e, void* pExtra)
{
    switch (e->nSig) {
    case AfxSigCmd_v:
        As<void (*)(CCmdTarget*)>(e->pfn)(t);
        return TRUE;
    case AfxSigCmd_EX:
        return As<BOOL (*)(CCmdTarget*, UINT)>(e->pfn)(t, nID);
    case AfxSigCmd_RANGE:
        As<void (*)(CCmdTarget*, UINT)>(e->pfn)(t, nID);
        return TRUE;
    case AfxSigCmdUI: {
        auto* ui = static_cast<CCmdUI*>(pExtra);
        if (!ui)
            return FALSE;
        As<void (*)(CCmdTarget*, CCmdUI*)>(e->pfn)(t, ui);
        // An update handler can set m_bContinueRouting to let routing go on; it is reset so the
        // next target starts from FALSE.
        BOOL handled = !ui->m_bContinueRouting;
        ui->m_bContinueRouting = FALSE;
        return handled;
    }
    case AfxSigNotify_v:
    case AfxSigNotify_b:
    case AfxSigNotify_RANGE: {
        auto* n = static_cast<AFX_NOTIFY*>(pExtra);
        if (!n)
            return FALSE;
        if (e->nSig == AfxSigNotify_v) {
            As<void (*)(CCmdTarget*, NMHDR*, LRESULT*)>(e->pfn)(t, n->pNMHDR, n->pResult);
            return TRUE;
        }
        // Only a _b handler decides on its own whether the notification counts as handled.
        if (e->nSig == AfxSigNotify_b)
            return As<BOOL (*)(CCmdTarget*, NMHDR*, LRESULT*)>(e->pfn)(t, n->pNMHDR, n->pResult);
        As<void (*)(CCmdTarget*, UINT, NMHDR*, LRESULT*)>(e->pfn)(t, nID, n->pNMHDR, n->pResult);
        return TRUE;
    }
    default:
        (void)nCode;
        return FALSE;
    }
}

}  // namespace

BOOL CCmdTarget::OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo)
{
    UINT nMsg = 0;
    // Except for CN_UPDATE_COMMAND_UI, nCode carries the message in its high word and the
    // notification code in its low word; a high word of 0 means WM_COMMAND.
    UINT code = static_cast<UINT>(nCode);
    if (code != CN_UPDATE_COMMAND_UI) {
        nMsg = HIWORD(code);
        code = LOWORD(code);
    }
    if (nMsg == 0)
        nMsg = WM_COMMAND;
    // Walks from the most derived map to its bases; the first map with a matching entry decides,
    // and a FALSE from Dispatch is returned without trying base maps.
    for (const AFX_MSGMAP* map = GetMessageMap(); map; map = map->pfnGetBaseMap ? map->pfnGetBaseMap() : nullptr) {
        const AFX_MSGMAP_ENTRY* e = FindCommandEntry(map->lpEntries, nMsg, code, nID);
        if (!e)
            continue;
        // With pHandlerInfo, only reports the handler it found and calls nothing; DoUpdate uses
        // this to probe for a command handler.
        if (pHandlerInfo) {
            pHandlerInfo->pTarget = this;
            pHandlerInfo->pmf = e->pfn;
            return TRUE;
        }
        return Dispatch(this, nID, nCode, e, pExtra);
    }
    return FALSE;
}

void CCmdTarget::BeginWaitCursor()
{
    // DoWaitCursor gets 1 to begin, -1 to end and 0 to restore; with no application object these
    // do nothing.
    if (CWinApp* app = AfxGetApp())
        app->DoWaitCursor(1);
}

void CCmdTarget::EndWaitCursor()
{
    if (CWinApp* app = AfxGetApp())
        app->DoWaitCursor(-1);
}

void CCmdTarget::RestoreWaitCursor()
{
    if (CWinApp* app = AfxGetApp())
        app->DoWaitCursor(0);
}

// ---------------------------------------------------------------------------

void CCmdUI::Enable(BOOL bOn)
{
    if (m_pMenu) {
        // A popup submenu has no item state to change here.
        if (!m_pSubMenu)
            m_pMenu->EnableMenuItem(m_nIndex, MF_BYPOSITION | (bOn ? MF_ENABLED : (MF_DISABLED | MF_GRAYED)));
    } else if (m_pOther) {
        // A control losing its ability to take the focus hands it on.
        if (!bOn && ::GetFocus() == m_pOther->m_hWnd)
            if (CWnd* parent = m_pOther->GetParent())
                ::SetFocus(parent->m_hWnd);
        m_pOther->EnableWindow(bOn);
    }
    // Set even when neither a menu nor a control is attached, so DoUpdate treats the item as
    // handled.
    m_bEnableChanged = TRUE;
}

void CCmdUI::SetCheck(int nCheck)
{
    if (m_pMenu) {
        if (!m_pSubMenu)
            m_pMenu->CheckMenuItem(m_nIndex, MF_BYPOSITION | (nCheck ? MF_CHECKED : MF_UNCHECKED));
    } else if (m_pOther) {
        // nCheck is passed unchanged, so 2 sets a button's indeterminate state.
        m_pOther->SendMessage(BM_SETCHECK, static_cast<WPARAM>(nCheck));
    }
}

void CCmdUI::SetRadio(BOOL bOn)
{
    if (m_pMenu && !m_pSubMenu) {
        if (bOn)
            m_pMenu->CheckMenuRadioItem(m_nIndex, m_nIndex, m_nIndex, MF_BYPOSITION);
        else
            m_pMenu->CheckMenuItem(m_nIndex, MF_BYPOSITION | MF_UNCHECKED);
        return;
    }
    SetCheck(bOn ? 1 : 0);
}

void CCmdUI::SetText(LPCTSTR lpszText)
{
    if (m_pMenu) {
        if (m_pSubMenu)
            return;
        UINT state = m_pMenu->GetMenuState(m_nIndex, MF_BYPOSITION);
        // GetMenuState returns -1 when no item exists at that position.
        if (state == static_cast<UINT>(-1))
            return;
        // Keeps the check and enable state, which would otherwise be lost when ModifyMenu replaces
        // the item.
        state &= MF_CHECKED | MF_GRAYED | MF_DISABLED | MFT_RADIOCHECK;
        m_pMenu->ModifyMenu(m_nIndex, MF_BYPOSITION | MF_STRING | state, m_nID, lpszText);
    } else if (m_pOther) {
        m_pOther->SetWindowText(lpszText);
    }
}

BOOL CCmdUI::DoUpdate(CCmdTarget* pTarget, BOOL bDisableIfNoHndler)
{
    if (m_nID == 0 || LOWORD(m_nID) == 0xF000)
        return TRUE;  // separators and system commands are not updated
    m_bEnableChanged = FALSE;
    BOOL bResult = pTarget->OnCmdMsg(m_nID, static_cast<int>(CN_UPDATE_COMMAND_UI), this, nullptr);
    // If no update handler enabled or disabled the item, the second query only looks for a command
    // handler and enables the item exactly when one exists.
    if (bDisableIfNoHndler && !m_bEnableChanged) {
        AFX_CMDHANDLERINFO info{nullptr, nullptr};
        BOOL bHandler = pTarget->OnCmdMsg(m_nID, CN_COMMAND, this, &info);
        Enable(bHandler);
    }
    return bResult;
}
