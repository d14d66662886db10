// A small program on the platform for the end-to-end test: a frame with a
// soft-key bar ("Dialog", and "Menu" with a popup), a dialog with a check box
// and a message box. Its window title tells the test what happened.
#include "aygshell.h"
#include "qvxhost.h"
#include "sample.h"
#include "windows.h"

namespace {

// Flipped by ID_TOGGLE and shown as a check mark each time a popup opens; it starts false, so the
// first toggle sets the title to "Toggled".
bool g_toggled = false;

// Ends the dialog with 2 for OK with the check box ticked, 1 for OK without it, and 0 for Cancel.
// FrameProc turns these values into window titles.
INT_PTR CALLBACK ChoiceProc(HWND dlg, UINT msg, WPARAM wp, LPARAM)
{
    switch (msg) {
    case WM_INITDIALOG: return TRUE;
    case WM_COMMAND:
        if (LOWORD(wp) == IDOK || LOWORD(wp) == IDCANCEL) {
            INT_PTR r = LOWORD(wp) == IDOK ? (IsDlgButtonChecked(dlg, IDC_ENABLE) == BST_CHECKED ? 2 : 1) : 0;
            EndDialog(dlg, r);
            return TRUE;
        }
        // Other commands, such as clicks on the check box, return FALSE so the dialog manager's
        // default handling applies.
        return FALSE;
    default: return FALSE;
    }
}

LRESULT CALLBACK FrameProc(HWND h, UINT msg, WPARAM wp, LPARAM lp)
{
    switch (msg) {
    // Fills the client area green with a red 50-pixel square at (10,10). Both brushes are deleted
    // before EndPaint so no GDI objects are left behind.
    case WM_PAINT: {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(h, &ps);
        RECT rc;
        GetClientRect(h, &rc);
        HBRUSH green = CreateSolidBrush(RGB(0, 128, 0)), red = CreateSolidBrush(RGB(255, 0, 0));
        FillRect(dc, &rc, green);
        RECT mark{10, 10, 60, 60};
        FillRect(dc, &mark, red);
        DeleteObject(green);
        DeleteObject(red);
        EndPaint(h, &ps);
        return 0;
    }
    case WM_LBUTTONDOWN: {  // tap-and-hold opens a context menu at the pen
        POINT pt{GET_X_LPARAM(lp), GET_Y_LPARAM(lp)};
        // With SHRG_RETURNCMD, a hold returns GN_CONTEXTMENU instead of notifying the window; a
        // quick tap falls to the else branch and sets the title to "Tapped".
        SHRGINFO rg{sizeof(SHRGINFO), h, pt, SHRG_RETURNCMD};
        if (SHRecognizeGesture(&rg) == GN_CONTEXTMENU) {
            HMENU menu = CreatePopupMenu();
            AppendMenuW(menu, MF_STRING, ID_CONTEXT, L"Context item");
            // TrackPopupMenu needs screen coordinates, while the pen point is in client
            // coordinates. The chosen item arrives as WM_COMMAND ID_CONTEXT.
            ClientToScreen(h, &pt);
            TrackPopupMenu(menu, TPM_LEFTALIGN | TPM_TOPALIGN, pt.x, pt.y, 0, h, nullptr);
            DestroyMenu(menu);
        } else {
            SetWindowTextW(h, L"Tapped");
        }
        return 0;
    }
    case WM_INITMENUPOPUP:
        // wp is the popup about to open. MF_BYCOMMAND finds ID_TOGGLE wherever it is in that
        // popup.
        CheckMenuItem(reinterpret_cast<HMENU>(wp), ID_TOGGLE, MF_BYCOMMAND | (g_toggled ? MF_CHECKED : MF_UNCHECKED));
        return 0;
    case WM_COMMAND:
        switch (LOWORD(wp)) {
        case ID_OPEN_DIALOG: {
            INT_PTR r = DialogBoxParamW(nullptr, MAKEINTRESOURCEW(IDD_CHOICE), h, ChoiceProc, 0);
            // A failed DialogBoxParamW returns -1, which matches neither 2 nor 1 and so also shows
            // "Cancelled".
            SetWindowTextW(h, r == 2 ? L"Checked" : r == 1 ? L"Unchecked" : L"Cancelled");
            return 0;
        }
        case ID_TOGGLE:
            g_toggled = !g_toggled;
            SetWindowTextW(h, g_toggled ? L"Toggled" : L"Untoggled");
            return 0;
        case ID_ASK:
            SetWindowTextW(h, MessageBoxW(h, L"Really?", L"Sample", MB_YESNO | MB_ICONQUESTION) == IDYES ? L"Yes"
                                                                                                   : L"No");
            return 0;
        case ID_CONTEXT: SetWindowTextW(h, L"Context"); return 0;
        case ID_QUIT: DestroyWindow(h); return 0;
        }
        break;
    case WM_DESTROY: PostQuitMessage(0); return 0;
    }
    return DefWindowProcW(h, msg, wp, lp);
}

}  // namespace

int main(int argc, char** argv)
{
    // Exit codes 2, 3 and 4 tell which startup step failed: host start, frame creation or menu
    // bar.
    if (!QvxHostStart(&argc, argv))
        return 2;
    WNDCLASSW wc{};
    wc.lpfnWndProc = FrameProc;
    wc.lpszClassName = L"QvxSample";
    RegisterClassW(&wc);
    HWND frame = CreateWindowExW(0, L"QvxSample", L"Sample", WS_VISIBLE, CW_USEDEFAULT, CW_USEDEFAULT,
                                 CW_USEDEFAULT, CW_USEDEFAULT, nullptr, nullptr, nullptr, nullptr);
    if (!frame)
        return 3;
    SHMENUBARINFO mb{};
    mb.cbSize = sizeof mb;
    mb.hwndParent = frame;
    // With SHCMBF_HMENU, nToolBarId names the IDM_BAR menu resource, which becomes the soft-key
    // bar.
    mb.dwFlags = SHCMBF_HMENU;
    mb.nToolBarId = IDM_BAR;
    if (!SHCreateMenuBar(&mb))
        return 4;
    MSG m;
    // The "> 0" test ends the loop on WM_QUIT and also on GetMessageW's -1 error.
    while (GetMessageW(&m, nullptr, 0, 0) > 0) {
        TranslateMessage(&m);
        DispatchMessageW(&m);
    }
    return static_cast<int>(m.wParam);
}
