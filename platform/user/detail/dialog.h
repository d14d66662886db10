// The dialog manager's internals: what it keeps per dialog, the predefined
// window classes (dialog, button, static) and the hooks other parts of the
// layer use.
#pragma once
#include "detail_guard.h"
#include "winuser.h"
#include "user/detail/modal_loop.h"
#include "user/detail/window.h"

#include <atomic>
#include <functional>
#include <memory>

namespace pl::user {

// What the dialog manager keeps for a window of the dialog class (or of a
// class whose procedure calls DefDlgProcW). Made on first use, dropped at
// WM_NCDESTROY. Touched on the dialog's thread, except `loop`, which may be
// ended from anywhere.
struct DialogData {
    HFONT font = nullptr;          // WM_GETFONT of the dialog
    HFONT templateFont = nullptr;  // made from the template: deleted with the dialog
    SIZE baseUnits{0, 0};    // pixels per 4 horizontal and 8 vertical dialog units
    HWND savedFocus = nullptr;  // given back when the dialog is activated again
    UINT defId = IDOK;
    std::atomic<bool> modal{false};  // read by EndDialog from other threads
    HWND owner = nullptr;          // the window a modal dialog disabled
    bool ownerDisabled = false;    // ... and still has to enable again
    ModalLoop loop;                // ends a modal dialog; for a modeless one only the flag counts
};

// Runs a dialog made with CreateDialog* modally: disables `owner` (its
// top-level window), shows the dialog, takes messages until EndDialog, then
// enables the owner again, gives it back the activation and destroys the
// dialog. `filter` replaces IsDialogMessageW on the dialog's messages (the
// class library walks its PreTranslateMessage chain there); it returns true
// for a message it consumed. Returns the EndDialog result (0 when the dialog
// went away otherwise or a WM_QUIT ended the loop).
INT_PTR RunModalDialog(HWND hDlg, HWND owner, const std::function<bool(MSG&)>& filter = {});

// Called when the thread takes a fresh press of Enter (not a repeat) from its
// queue: the dialog manager forgets the press it kept, so that a release only
// ever answers the latest press, and only in the dialog that saw it.
void ForgetEnterPress();

// The record of a dialog, made when missing; null for a handle that is not a
// window of this process.
std::shared_ptr<DialogData> DialogOf(HWND hDlg, bool create = true);

// The predefined classes: a class named BUTTON, STATIC or #32770 (case does
// not matter) that nobody registered is registered on first lookup. Called by
// the class lookup with the user lock held; null for any other name.
std::shared_ptr<WindowClass> RegisterSystemClassLocked(LPCWSTR nameOrAtom);

// Procedures of the predefined controls (controls/button.cpp, controls/static.cpp).
LRESULT CALLBACK ButtonWndProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
LRESULT CALLBACK StaticWndProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
// Extra bytes of the controls' classes.
constexpr int kButtonExtra = 3 * static_cast<int>(sizeof(LONG_PTR));
constexpr int kStaticExtra = 3 * static_cast<int>(sizeof(LONG_PTR));

// Moves the focus to a control of a dialog the way the dialog manager does
// when it picks the control itself (Tab, WM_NEXTDLGCTL, the first control):
// an edit control's whole text is selected, so that what the user types next
// replaces the value shown instead of being added to it.
void DlgSetFocus(HWND ctl);
// Only the selection part of DlgSetFocus, for a control that takes the focus later.
void DlgSelectAll(HWND ctl);

// Base units of a font (the average width of the Latin letters, the text
// height), as dialog units are measured.
SIZE FontBaseUnits(HFONT font);

// Colours a control asks its parent for (WM_CTLCOLORBTN / WM_CTLCOLORSTATIC):
// sets up the DC and returns the background brush. Without an answer from the
// parent, the window colour and window text.
HBRUSH ControlColors(HWND ctl, HDC hdc, UINT ctlColorMsg);

}  // namespace pl::user
