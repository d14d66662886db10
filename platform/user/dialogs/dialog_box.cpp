// Modal dialogs: DialogBox*, EndDialog and the loop they share with the class
// library.
#include "user/detail/dialog.h"
#include "user/detail/queue.h"

#include "kernel/detail/threads.h"
#include "wingdi.h"

#include "winres.h"

namespace pl::user {

INT_PTR RunModalDialog(HWND hDlg, HWND owner, const std::function<bool(MSG&)>& filter)
{
    auto d = DialogOf(hDlg);
    if (!d)
        return -1;
    owner = owner ? GetAncestor(owner, GA_ROOT) : nullptr;
    if (owner == hDlg)
        owner = nullptr;
    d->modal = true;
    d->owner = owner;
    if (owner && IsWindowEnabled(owner)) {
        EnableWindow(owner, FALSE);
        d->ownerDisabled = true;
    }
    // EndDialog may have come during WM_INITDIALOG: then the dialog never shows.
    if (!d->loop.Ended()) {
        ShowWindow(hDlg, SW_SHOWNORMAL);
        d->loop.SetOwner(owner);
        const bool idleMessages = owner && !(GetWindowLongPtrW(hDlg, GWL_STYLE) & DS_NOIDLEMSG);
        d->loop.Run(
            [&](MSG& m) {
                if (m.hwnd != hDlg && !IsChild(hDlg, m.hwnd))
                    return false;
                return filter ? filter(m) : IsDialogMessageW(hDlg, &m) != FALSE;
            },
            [&] {
                if (idleMessages && IsWindow(owner))
                    SendMessageW(owner, WM_ENTERIDLE, MSGF_DIALOGBOX, reinterpret_cast<LPARAM>(hDlg));
            });
    }
    INT_PTR result = d->loop.Result();
    if (d->ownerDisabled) {
        d->ownerDisabled = false;
        if (IsWindow(owner))
            EnableWindow(owner, TRUE);
    }
    // The owner takes the activation back before the dialog goes, so that it
    // does not pass to some other window on the way.
    if (IsWindow(hDlg)) {
        if (owner && IsWindow(owner) && GetActiveWindow() == hDlg)
            SetActiveWindow(owner);
        DestroyWindow(hDlg);
    }
    return result;
}

}  // namespace pl::user

using namespace pl::user;

INT_PTR DialogBoxIndirectParamW(HINSTANCE hInstance, LPCDLGTEMPLATE hDialogTemplate, HWND hWndParent,
                                DLGPROC lpDialogFunc, LPARAM dwInitParam)
{
    HWND h = CreateDialogIndirectParamW(hInstance, hDialogTemplate, hWndParent, lpDialogFunc, dwInitParam);
    return h ? RunModalDialog(h, hWndParent) : -1;
}

INT_PTR DialogBoxParamW(HINSTANCE hInstance, LPCWSTR lpTemplateName, HWND hWndParent, DLGPROC lpDialogFunc,
                        LPARAM dwInitParam)
{
    HWND h = CreateDialogParamW(hInstance, lpTemplateName, hWndParent, lpDialogFunc, dwInitParam);
    return h ? RunModalDialog(h, hWndParent) : -1;
}

BOOL EndDialog(HWND hDlg, INT_PTR nResult)
{
    if (!IsWindow(hDlg))
        return FALSE;
    auto d = DialogOf(hDlg);
    if (!d)
        return FALSE;
    d->loop.End(nResult);
    if (GetWindowThreadProcessId(hDlg, nullptr) != pl::CurrentThreadId()) {
        // From another thread nothing waits for the dialog's thread, which
        // may be leaving its loop this moment: a modal dialog's own loop
        // gives the owner back and destroys it; a modeless one hides when its
        // thread next takes messages.
        if (!d->modal)
            PostTaskToWindowThread(hDlg, [hDlg] { return static_cast<LRESULT>(ShowWindow(hDlg, SW_HIDE)); });
        return TRUE;
    }
    if (d->modal && d->ownerDisabled) {
        // The owner is usable again before the dialog hides, so activation
        // can move back to it.
        d->ownerDisabled = false;
        if (IsWindow(d->owner))
            EnableWindow(d->owner, TRUE);
        if (GetActiveWindow() == hDlg && IsWindow(d->owner))
            SetActiveWindow(d->owner);
    }
    ShowWindow(hDlg, SW_HIDE);
    return TRUE;
}
