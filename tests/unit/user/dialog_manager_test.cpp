// Dialogs from templates: creation, dialog units, the dialog procedure's
// contract, modal loops, EndDialog and the item helpers.
#include "dialog_support.h"

#include "aygshell.h"
#include "user/detail/dialog.h"
#include "user/detail/modal_loop.h"
#include "user/detail/screen.h"
#include "user/detail/shell_ui.h"
#include "user/detail/window.h"
#include "gdi/detail/screen.h"

#include <thread>

using namespace dlgtest;

namespace {

// Scales v by base/div and rounds to the nearest pixel: v=156, base=6, div=4 gives (936 + 2) / 4 =
// 234.
int Du(int v, int base, int div)
{
    return (v * base + div / 2) / div;
}

class DialogManager : public ::testing::Test {
protected:
    // The handler is cleared first because test lambdas capture locals by reference, and the drain
    // below may still deliver messages. The final Log drops whatever notes are left over.
    void TearDown() override
    {
        OnMessage({});
        Drain();
        Log();
    }
};

TEST_F(DialogManager, ControlsAreMadeFromTheTemplateInDialogUnitsOfItsFont)
{
    HWND owner = MakeOwner();
    // The last argument reaches WM_INITDIALOG as lParam, which TraceProc notes as init(42).
    HWND dlg = CreateDialogParamW(nullptr, MAKEINTRESOURCEW(IDD_ADD), owner, TraceProc, 42);
    ASSERT_NE(dlg, nullptr);
    // The dialog gets WM_SETFONT before WM_INITDIALOG.
    EXPECT_EQ(Log(), "setfont init(42)");
    EXPECT_FALSE(IsWindowVisible(dlg));  // the template has no WS_VISIBLE
    EXPECT_EQ(TextOf(dlg), L"Add Torrent Download");

    // Dialog units follow the template font's base units.
    HFONT font = reinterpret_cast<HFONT>(SendMessageW(dlg, WM_GETFONT, 0, 0));
    ASSERT_NE(font, nullptr);
    SIZE base = pl::user::FontBaseUnits(font);
    EXPECT_GT(base.cx, 4);
    EXPECT_GT(base.cy, 10);
    RECT client;
    GetClientRect(dlg, &client);
    // Widths use the horizontal base over 4 and heights the vertical base over 8, which is the
    // dialog-unit rule.
    EXPECT_EQ(client.right, Du(156, base.cx, 4));
    EXPECT_EQ(client.bottom, Du(129, base.cy, 8));
    // The rectangle holds the control's x, y, cx and cy in dialog units; MapDialogRect maps each
    // field on its own.
    RECT mapped{7, 67, 142, 12};
    ASSERT_TRUE(MapDialogRect(dlg, &mapped));

    HWND c = GetDlgItem(dlg, 1007);
    ASSERT_NE(c, nullptr);
    // Position and size are each mapped, as CreateWindow takes them.
    EXPECT_EQ(RectInParent(c), (RECT{mapped.left, mapped.top, mapped.left + mapped.right, mapped.top + mapped.bottom}));
    wchar_t cls[32];
    GetClassNameW(c, cls, 32);
    EXPECT_STREQ(cls, L"STATIC");
    EXPECT_TRUE(GetWindowLongPtrW(c, GWL_STYLE) & SS_NOTIFY);
    EXPECT_EQ(reinterpret_cast<HFONT>(SendMessageW(c, WM_GETFONT, 0, 0)), font);
    EXPECT_EQ(TextOf(GetDlgItem(dlg, 1004)), L"Torrent  Name");
    // Wider than the screen: kept on it.
    RECT wr;
    GetWindowRect(dlg, &wr);
    // Only a dialog at least as wide as the screen is expected to be clamped to the left edge.
    if (client.right >= GetSystemMetrics(SM_CXSCREEN)) {
        EXPECT_EQ(wr.left, 0);
    }

    // Without a font in the template: the system font's base units. The
    // template's position is in the owner's client coordinates.
    MoveWindow(owner, 5, 7, 300, 300, FALSE);
    HWND sys = CreateDialogParamW(nullptr, MAKEINTRESOURCEW(IDD_SYSFONT), owner, TraceProc, 0);
    ASSERT_NE(sys, nullptr);
    // The low word holds the horizontal base unit and the high word the vertical one.
    LONG units = GetDialogBaseUnits();
    GetClientRect(sys, &client);
    EXPECT_EQ(client.right, Du(40, LOWORD(units), 4));
    EXPECT_EQ(client.bottom, Du(16, HIWORD(units), 8));
    GetWindowRect(sys, &wr);
    // The owner's client origin at (5, 7) is added to the template's mapped position.
    EXPECT_EQ(wr.left, 5 + Du(10, LOWORD(units), 4));
    EXPECT_EQ(wr.top, 7 + Du(20, HIWORD(units), 8));
    DestroyWindow(sys);
    DestroyWindow(dlg);
    DestroyWindow(owner);
}

// The device's dialogs are 156 units wide and must fit its screen: the
// template's "MS Sans Serif" (and the interface's "Tahoma") take a face whose
// base units make 156 units at most the screen's 240 px at 96 DPI and 480 px at
// 192 DPI.
TEST_F(DialogManager, AFullWidthTemplateFitsTheScreenAtBothResolutions)
{
    // The metrics are saved here and restored at the end so that later tests see the original
    // screen.
    const pl::gdi::ScreenMetrics old = pl::gdi::GetScreenMetrics();
    for (int dpi : {96, 192}) {
        SCOPED_TRACE(dpi);
        // The first two values give 240 and 320 at 96 DPI, and 480 and 640 at 192 DPI.
        pl::gdi::SetScreenMetrics({dpi * 5 / 2, dpi * 10 / 3, dpi, dpi});
        for (const wchar_t* face : {L"MS Sans Serif", L"Tahoma"}) {
            LOGFONTW lf{};
            // This is an 8-point character height rounded to the nearest pixel: 96 DPI gives 804 /
            // 72 = 11 and 192 DPI gives 1572 / 72 = 21. The sign selects character height.
            lf.lfHeight = -((8 * dpi + 36) / 72);
            wcscpy(lf.lfFaceName, face);
            HFONT font = CreateFontIndirectW(&lf);
            SIZE base = pl::user::FontBaseUnits(font);
            // Upper bound: the width must not pass the screen width. The lower bound below, dpi *
            // 2, is 192 px at 96 DPI.
            EXPECT_LE(Du(156, base.cx, 4), dpi * 5 / 2) << "face " << (face[0] == L'M' ? "MS Sans Serif" : "Tahoma");
            // Not squeezed past legibility either.
            EXPECT_GE(Du(156, base.cx, 4), dpi * 2);
            DeleteObject(font);
        }
    }
    pl::gdi::SetScreenMetrics(old);
}

TEST_F(DialogManager, AMissingControlClassFailsTheDialogUnlessToldNotTo)
{
    // Clearing the error first ensures the value checked comes from this call.
    SetLastError(0);
    // The class lookup fails before WM_INITDIALOG, so the procedure logs nothing.
    EXPECT_EQ(CreateDialogParamW(nullptr, MAKEINTRESOURCEW(IDD_BADCLASS), nullptr, TraceProc, 0), nullptr);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_CANNOT_FIND_WND_CLASS));
    EXPECT_EQ(Log(), "");  // never initialised
    EXPECT_EQ(CreateDialogParamW(nullptr, MAKEINTRESOURCEW(999), nullptr, TraceProc, 0), nullptr);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_RESOURCE_NAME_NOT_FOUND));

    // In this template, item 2 with its unknown class is skipped while items 1 and 3 are still
    // made.
    HWND dlg = CreateDialogParamW(nullptr, MAKEINTRESOURCEW(IDD_NOFAIL), nullptr, TraceProc, 0);
    ASSERT_NE(dlg, nullptr);
    EXPECT_NE(GetDlgItem(dlg, 1), nullptr);
    EXPECT_EQ(GetDlgItem(dlg, 2), nullptr);
    EXPECT_NE(GetDlgItem(dlg, 3), nullptr);
    DestroyWindow(dlg);
}

TEST_F(DialogManager, ExtendedTemplateMakesIconButtonAndIdsAbove16Bits)
{
    // Its SIPPREF control exists once the shell's controls are registered.
    EXPECT_EQ(CreateDialogParamW(nullptr, MAKEINTRESOURCEW(IDD_EX), nullptr, TraceProc, 0), nullptr);
    ASSERT_TRUE(SHInitExtraControls());
    // Registering a second time also succeeds.
    ASSERT_TRUE(SHInitExtraControls());
    // Discards whatever the failed first attempt logged.
    Log();
    HWND dlg = CreateDialogParamW(nullptr, MAKEINTRESOURCEW(IDD_EX), nullptr, TraceProc, 0);
    ASSERT_NE(dlg, nullptr);
    EXPECT_TRUE(IsWindowVisible(dlg));  // WS_VISIBLE in the template
    EXPECT_TRUE(GetWindowLongPtrW(dlg, GWL_EXSTYLE) & WS_EX_TOPMOST);
    HWND icon = GetDlgItem(dlg, 201);
    ASSERT_NE(icon, nullptr);
    EXPECT_NE(SendMessageW(icon, STM_GETICON, 0, 0), 0);
    RECT r;
    GetClientRect(icon, &r);
    EXPECT_EQ(r.right, GetSystemMetrics(SM_CXICON));  // an icon control takes the icon's size
    EXPECT_EQ(r.bottom, GetSystemMetrics(SM_CYICON));
    EXPECT_EQ(TextOf(icon), L"");
    // An id of 70000 fits only in the extended template's 32-bit item id.
    EXPECT_NE(GetDlgItem(dlg, 70000), nullptr);
    // DM_GETDEFID returns only the low 16 bits of the id, 70000 & 0xFFFF = 4464, with DC_HASDEFID
    // in the high word.
    EXPECT_EQ(SendMessageW(dlg, DM_GETDEFID, 0, 0), MAKELRESULT(70000 & 0xFFFF, DC_HASDEFID));
    // The template's bold italic font.
    LOGFONTW lf{};
    GetObjectW(reinterpret_cast<HGDIOBJ>(SendMessageW(dlg, WM_GETFONT, 0, 0)), sizeof lf, &lf);
    EXPECT_EQ(lf.lfWeight, 700);
    EXPECT_TRUE(lf.lfItalic);
    // The SIPPREF control's id is -1, and the control stays hidden.
    HWND sip = GetDlgItem(dlg, -1);
    ASSERT_NE(sip, nullptr);
    EXPECT_FALSE(IsWindowVisible(sip));
    DestroyWindow(dlg);
}

TEST_F(DialogManager, DialogProcedureResultsFollowTheContract)
{
    HWND dlg = CreateDialogParamW(nullptr, MAKEINTRESOURCEW(IDD_BARE), nullptr, TraceProc, 0);
    ASSERT_NE(dlg, nullptr);
    // A handled message makes TraceProc return TRUE, and the caller then gets the value stored in
    // DWLP_MSGRESULT.
    OnMessage([&](HWND h, UINT msg, WPARAM, LPARAM) {
        if (msg == WM_APP) {  // handled: the result is DWLP_MSGRESULT
            SetWindowLongPtrW(h, DWLP_MSGRESULT, 1234);
            return true;
        }
        return false;
    });
    EXPECT_EQ(SendMessageW(dlg, WM_APP, 0, 0), 1234);
    EXPECT_EQ(SendMessageW(dlg, WM_APP + 1, 0, 0), 0);  // not handled: the default procedure
    // WM_CTLCOLOR*: the brush the procedure returns.
    OnMessage({});
    // The lambda captures nothing, so unary plus turns it into a plain function pointer that
    // DWLP_DLGPROC can hold. The brush is made on the first call only.
    auto proc = [](HWND, UINT msg, WPARAM, LPARAM) -> INT_PTR {
        static HBRUSH b = CreateSolidBrush(RGB(1, 2, 3));
        return msg == WM_CTLCOLORSTATIC ? reinterpret_cast<INT_PTR>(b) : FALSE;
    };
    SetWindowLongPtrW(dlg, DWLP_DLGPROC, reinterpret_cast<LONG_PTR>(+proc));
    Canvas canvas(4, 4);
    // For WM_CTLCOLOR* the procedure's return value itself is the result, not DWLP_MSGRESULT.
    HBRUSH got = reinterpret_cast<HBRUSH>(SendMessageW(dlg, WM_CTLCOLORSTATIC,
                                                       reinterpret_cast<WPARAM>(canvas.dc()), 0));
    // The brush is identified by filling the canvas with it and reading back a pixel's colour.
    FillRect(canvas.dc(), std::data({RECT{0, 0, 4, 4}}), got);
    EXPECT_EQ(canvas.At(1, 1), RGB(1, 2, 3));
    // Unanswered WM_CTLCOLORDLG: the white dialog background.
    got = reinterpret_cast<HBRUSH>(SendMessageW(dlg, WM_CTLCOLORDLG, reinterpret_cast<WPARAM>(canvas.dc()), 0));
    FillRect(canvas.dc(), std::data({RECT{0, 0, 4, 4}}), got);
    EXPECT_EQ(canvas.At(1, 1), GetSysColor(COLOR_WINDOW));
    DestroyWindow(dlg);
}

TEST_F(DialogManager, ModalDialogDisablesItsOwnerAndKeepsOtherWindowsPainting)
{
    HWND owner = MakeOwner();
    // Draining and reading the log drop the owner's creation traffic, so the log check below
    // starts clean.
    Drain();
    Log();
    int ownerPaintsWhileModal = 0;
    // DialogBoxParamW blocks, so these steps run from the step timer inside the dialog's own loop.
    Script({
        [&] {
            EXPECT_FALSE(IsWindowEnabled(owner));
            EXPECT_EQ(pl::user::ModalLoop::Depth(), 1);
            // Invalidating the owner lets the next step see whether the loop painted it.
            InvalidateRect(owner, nullptr, TRUE);
        },
        [&] {
            // The owner's paint came through the dialog's loop.
            RECT r;
            // GetUpdateRect returns false once nothing is left to paint, which means the owner was
            // painted.
            ownerPaintsWhileModal = GetUpdateRect(owner, &r, FALSE) ? 0 : 1;
            HWND dlg = GetActiveWindow();
            // The posted IDOK reaches TraceProc, which calls EndDialog(IDOK).
            PostMessageW(dlg, WM_COMMAND, IDOK, 0);
        },
    });
    INT_PTR r = DialogBoxParamW(nullptr, MAKEINTRESOURCEW(IDD_BARE), owner, TraceProc, 7);
    EXPECT_EQ(r, IDOK);
    EXPECT_EQ(ownerPaintsWhileModal, 1);
    EXPECT_TRUE(IsWindowEnabled(owner));
    EXPECT_EQ(GetActiveWindow(), owner);
    // The owner hears of idle moments only when the queue runs dry, which
    // the steps' timer may never let happen on a busy machine.
    std::string log = Log();
    // Removes every " owner:enteridle", whose length is 16 characters.
    for (size_t at; (at = log.find(" owner:enteridle")) != std::string::npos;)
        log.erase(at, 16);
    EXPECT_EQ(log, "setfont init(7) owner:disabled cmd(1,0) owner:enabled");
    EXPECT_EQ(pl::user::ModalLoop::Depth(), 0);
    DestroyWindow(owner);
}

// True when top-level window `a` lies above `b` in the z-order.
bool Above(HWND a, HWND b)
{
    // Walks the windows below a in z-order and reports whether b is among them.
    for (HWND h = GetWindow(a, GW_HWNDNEXT); h; h = GetWindow(h, GW_HWNDNEXT))
        if (h == b)
            return true;
    return false;
}

TEST_F(DialogManager, BringingTheOwnerForwardBringsItsModalDialogInstead)
{
    HWND owner = MakeOwner();
    Drain();
    // Asked from another thread (as a second start's request is carried out)
    // before the dialog exists: the activation reaches the owner's thread
    // only once the dialog is up, and must not take it from the dialog.
    std::thread([owner] { SetForegroundWindow(owner); }).join();
    // The dialog as it is made, so that the script ends it whatever has the
    // activation: a dialog that lost it shows at the check below, not as a
    // modal loop that never ends.
    HWND dialog = nullptr;
    OnMessage([&](HWND h, UINT msg, WPARAM, LPARAM) {
        if (msg == WM_INITDIALOG)
            dialog = h;
        return false;
    });
    std::vector<std::string> seen;
    // Reports "dialog" only when the active window is not the owner and is enabled; the owner is
    // disabled while the dialog runs.
    auto look = [&](const std::string& what) {
        HWND dlg = GetActiveWindow();
        seen.push_back(what + ": active=" + (dlg != owner && IsWindowEnabled(dlg) ? "dialog" : "owner") +
                       " foreground=" + (GetForegroundWindow() == dlg ? "dialog" : "other") +
                       " above=" + (Above(dlg, owner) ? "1" : "0"));
    };
    Script({
        [&] { look("late request"); },
        [&] {
            // Asked again now, with and without the low bit, and by a tap on
            // the owner outside the dialog.
            SetForegroundWindow(owner);
            look("owner");
            // The owner's handle with its low bit set is tried as well.
            SetForegroundWindow(reinterpret_cast<HWND>(reinterpret_cast<uintptr_t>(owner) | 1));
            look("low bit");
            // The owner is raised without activating it, then tapped at (240, 400), inside its 480
            // by 640 area.
            SetWindowPos(owner, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
            Tap(POINT{240, 400});
        },
        [&] {
            look("tap");
            EndDialog(dialog, IDOK);
        },
    });
    EXPECT_EQ(DialogBoxParamW(nullptr, MAKEINTRESOURCEW(IDD_BARE), owner, TraceProc, 0), IDOK);
    EXPECT_EQ(seen, (std::vector<std::string>{
                        "late request: active=dialog foreground=dialog above=1",
                        "owner: active=dialog foreground=dialog above=1",
                        "low bit: active=dialog foreground=dialog above=1",
                        "tap: active=dialog foreground=dialog above=1",
                    }));
    // Once the dialog ends, activation and foreground go back to the owner.
    EXPECT_EQ(GetActiveWindow(), owner);
    EXPECT_EQ(GetForegroundWindow(), owner);
    DestroyWindow(owner);
}

TEST_F(DialogManager, AHiddenDialogShownAfterItsOwnerCameForwardComesOnTop)
{
    HWND owner = MakeOwner();
    HWND dlg = CreateDialogParamW(nullptr, MAKEINTRESOURCEW(IDD_BARE), owner, TraceProc, 0);
    ASSERT_NE(dlg, nullptr);
    // The dialog is still hidden here, so the owner can rise above it.
    SetForegroundWindow(owner);  // the owner goes above the dialog not shown yet
    EXPECT_TRUE(Above(owner, dlg));
    ShowWindow(dlg, SW_SHOW);
    EXPECT_EQ(GetActiveWindow(), dlg);
    EXPECT_TRUE(Above(dlg, owner));
    DestroyWindow(dlg);
    DestroyWindow(owner);
}

TEST_F(DialogManager, TheOwnerHearsWhenTheModalDialogWaits)
{
    HWND owner = MakeOwner();
    HWND seen = nullptr;
    WPARAM kind = 99;
    // WM_ENTERIDLE carries the loop kind in wParam and the dialog in lParam. Ending the dialog
    // from here makes the loop return 5.
    OnOwnerIdle([&](WPARAM w, LPARAM l) {
        kind = w;
        seen = reinterpret_cast<HWND>(l);
        EndDialog(seen, 5);
    });
    EXPECT_EQ(DialogBoxParamW(nullptr, MAKEINTRESOURCEW(IDD_BARE), owner, TraceProc, 0), 5);
    // The hook is cleared so that later idle messages cannot call EndDialog on a destroyed window.
    OnOwnerIdle({});
    EXPECT_EQ(kind, WPARAM(MSGF_DIALOGBOX));
    EXPECT_NE(seen, nullptr);
    EXPECT_FALSE(IsWindow(seen));
    DestroyWindow(owner);
}

TEST_F(DialogManager, EndDialogDuringInitReturnsAtOnceWithoutShowing)
{
    bool shown = false;
    OnMessage([&](HWND h, UINT msg, WPARAM wParam, LPARAM) {
        if (msg == WM_INITDIALOG) {
            // Returning true makes TraceProc return TRUE; the loop then returns 55 without showing
            // the dialog.
            EndDialog(h, 55);
            return true;
        }
        if (msg == WM_SHOWWINDOW && wParam)
            shown = true;
        return false;
    });
    EXPECT_EQ(DialogBoxParamW(nullptr, MAKEINTRESOURCEW(IDD_BARE), nullptr, TraceProc, 0), 55);
    EXPECT_FALSE(shown);
    // A template that cannot be found makes DialogBoxParamW return -1.
    EXPECT_EQ(DialogBoxParamW(nullptr, MAKEINTRESOURCEW(999), nullptr, TraceProc, 0), -1);
}

TEST_F(DialogManager, NestedModalDialogsEndInnermostFirst)
{
    std::vector<HWND> dialogs;
    // lParam 1 marks the outer dialog and 2 the inner one, and each queues its own step.
    OnMessage([&](HWND h, UINT msg, WPARAM, LPARAM lParam) {
        if (msg != WM_INITDIALOG)
            return false;
        dialogs.push_back(h);
        Note("init(" + std::to_string(lParam) + ")");
        if (lParam == 1) {
            // The outer dialog's step opens the inner dialog and blocks until it ends. The outer
            // dialog is then enabled again and is ended with 11.
            Script({[h] {
                INT_PTR inner = DialogBoxParamW(nullptr, MAKEINTRESOURCEW(IDD_BARE), h, TraceProc, 2);
                Note("inner=" + std::to_string(inner));
                EXPECT_TRUE(IsWindowEnabled(h));
                EndDialog(h, 11);
            }});
        } else {
            Script({[h] {
                // This runs inside the nested loop, so the depth is 2 and the outer dialog is
                // disabled.
                EXPECT_EQ(pl::user::ModalLoop::Depth(), 2);
                EXPECT_FALSE(IsWindowEnabled(GetWindow(h, GW_OWNER)));
                EndDialog(h, 22);
            }});
        }
        return true;
    });
    EXPECT_EQ(DialogBoxParamW(nullptr, MAKEINTRESOURCEW(IDD_BARE), nullptr, TraceProc, 1), 11);
    // No cmd entries appear, because both dialogs are ended by EndDialog rather than by commands.
    EXPECT_EQ(Log(), "setfont init(1) setfont init(2) inner=22");
    ASSERT_EQ(dialogs.size(), 2u);
    EXPECT_FALSE(IsWindow(dialogs[0]));
    EXPECT_FALSE(IsWindow(dialogs[1]));
}

TEST_F(DialogManager, QuitDuringAModalDialogEndsItAndReachesTheOuterLoop)
{
    // WM_QUIT ends the dialog with 0 and is posted again with exit code 3 for the outer loop.
    Script({[] { PostQuitMessage(3); }});
    EXPECT_EQ(DialogBoxParamW(nullptr, MAKEINTRESOURCEW(IDD_BARE), nullptr, TraceProc, 0), 0);
    MSG m;
    ASSERT_TRUE(PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(m.message, UINT(WM_QUIT));
    EXPECT_EQ(m.wParam, 3u);
}

TEST_F(DialogManager, EndDialogFromAnotherThreadWakesTheLoop)
{
    HWND dlgSeen = nullptr;
    std::thread t;
    OnMessage([&](HWND h, UINT msg, WPARAM, LPARAM) {
        if (msg == WM_INITDIALOG) {
            dlgSeen = h;
            // EndDialog comes from another thread 50 ms later, and the loop has to wake for it.
            t = std::thread([h] {
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
                EndDialog(h, 9);
            });
        }
        return false;
    });
    EXPECT_EQ(DialogBoxParamW(nullptr, MAKEINTRESOURCEW(IDD_BARE), nullptr, TraceProc, 0), 9);
    // The thread is not waited for by the loop, nor does it wait for us.
    t.join();
    EXPECT_FALSE(IsWindow(dlgSeen));

    // A modeless dialog ended from another thread hides when its thread
    // takes its messages.
    OnMessage({});
    HWND modeless = CreateDialogParamW(nullptr, MAKEINTRESOURCEW(IDD_BARE), nullptr, TraceProc, 0);
    ASSERT_NE(modeless, nullptr);
    ShowWindow(modeless, SW_SHOW);
    // After the join the dialog is still visible; it hides only once Drain pumps this thread's
    // messages.
    std::thread([modeless] { EndDialog(modeless, 1); }).join();
    EXPECT_TRUE(IsWindowVisible(modeless));
    Drain();
    EXPECT_FALSE(IsWindowVisible(modeless));
    DestroyWindow(modeless);
}

TEST_F(DialogManager, ModelessEndDialogHidesAndWmCloseCancels)
{
    HWND dlg = CreateDialogParamW(nullptr, MAKEINTRESOURCEW(IDD_KEYS), nullptr, TraceProc, 0);
    ASSERT_NE(dlg, nullptr);
    ShowWindow(dlg, SW_SHOW);
    Log();
    // WM_CLOSE becomes an IDCANCEL command. A modeless dialog ended this way is hidden, not
    // destroyed.
    SendMessageW(dlg, WM_CLOSE, 0, 0);  // IDCANCEL, whose handler ends the dialog
    EXPECT_EQ(Log(), "cmd(2,0)");
    EXPECT_TRUE(IsWindow(dlg));
    EXPECT_FALSE(IsWindowVisible(dlg));
    // A disabled Cancel button keeps WM_CLOSE from cancelling.
    ShowWindow(dlg, SW_SHOW);
    EnableWindow(GetDlgItem(dlg, IDCANCEL), FALSE);
    // With Cancel disabled, no command is sent and nothing is logged.
    SendMessageW(dlg, WM_CLOSE, 0, 0);
    EXPECT_EQ(Log(), "");
    // EndDialog fails for a handle that is not a dialog.
    EXPECT_FALSE(EndDialog(reinterpret_cast<HWND>(0x1234), 0));
    DestroyWindow(dlg);
}

TEST_F(DialogManager, ModalLoopRefusesToBeEnteredFromInsideItself)
{
    pl::user::ModalLoop loop;
    INT_PTR inner = 0;
    Script({[&] {
        // Entering Run again from inside Run fails a debug assertion, and in release builds it
        // returns -1.
        EXPECT_DEBUG_DEATH(inner = loop.Run(), "entered again");
        loop.End(4);
    }});
    EXPECT_EQ(loop.Run(), 4);
#ifdef NDEBUG
    EXPECT_EQ(inner, -1);
#endif
    // Ended before it runs: returns at once.
    pl::user::ModalLoop early;
    // A result stored before Run starts is returned at once.
    early.End(8);
    EXPECT_EQ(early.Run(), 8);
}

// Holds the text to parse, the signed flag to pass, and the success flag and value expected back.
struct IntCase {
    const wchar_t* text;
    BOOL isSigned;
    BOOL ok;
    UINT value;
};

TEST_F(DialogManager, ItemNumbersReadAndWriteAsThePlatformDoes)
{
    HWND dlg = CreateDialogParamW(nullptr, MAKEINTRESOURCEW(IDD_BARE), nullptr, TraceProc, 0);
    ASSERT_NE(dlg, nullptr);
    // Surrounding spaces are accepted, while inner spaces, trailing letters, empty text and a lone
    // sign fail. Unsigned parsing rejects a minus sign and passes 4294967295; signed parsing keeps
    // to -2147483648..2147483647 and returns negatives as their 32-bit pattern.
    const IntCase cases[] = {
        {L"42", FALSE, TRUE, 42},
        {L"  -7 ", TRUE, TRUE, UINT(-7)},
        {L"-7", FALSE, FALSE, 0},
        {L"+5", TRUE, TRUE, 5},
        {L"4294967295", FALSE, TRUE, 4294967295u},
        {L"4294967296", FALSE, FALSE, 0},
        {L"2147483647", TRUE, TRUE, 2147483647u},
        {L"2147483648", TRUE, FALSE, 0},
        {L"-2147483648", TRUE, TRUE, 0x80000000u},
        {L"", TRUE, FALSE, 0},
        {L"12a", TRUE, FALSE, 0},
        {L"1 2", TRUE, FALSE, 0},
        {L"-", TRUE, FALSE, 0},
    };
    for (const IntCase& c : cases) {
        SetDlgItemTextW(dlg, 1002, c.text);
        // Starting at 2 makes a call that never writes the flag fail either expectation.
        BOOL ok = 2;
        UINT v = GetDlgItemInt(dlg, 1002, &ok, c.isSigned);
        // The text's address is printed to tell which case failed.
        EXPECT_EQ(ok, c.ok) << static_cast<const void*>(c.text);
        EXPECT_EQ(v, c.value);
    }
    // -15 is written as signed text, and written unsigned it becomes 2^32 - 15 = 4294967281.
    ASSERT_TRUE(SetDlgItemInt(dlg, 1002, UINT(-15), TRUE));
    EXPECT_EQ(TextOf(GetDlgItem(dlg, 1002)), L"-15");
    ASSERT_TRUE(SetDlgItemInt(dlg, 1002, UINT(-15), FALSE));
    EXPECT_EQ(TextOf(GetDlgItem(dlg, 1002)), L"4294967281");
    BOOL ok = TRUE;
    // A missing item reads as 0 with the flag cleared.
    EXPECT_EQ(GetDlgItemInt(dlg, 4711, &ok, TRUE), 0u);
    EXPECT_FALSE(ok);
    EXPECT_FALSE(SetDlgItemTextW(dlg, 4711, L"x"));
    // The junk in the buffer shows that a failed read still empties it.
    wchar_t buf[8] = L"junk";
    EXPECT_EQ(GetDlgItemTextW(dlg, 4711, buf, 8), 0u);
    EXPECT_STREQ(buf, L"");
    SetDlgItemTextW(dlg, 1002, L"a longer text");
    // A buffer of 8 holds 7 characters plus the terminator, and the call returns the 7 it copied.
    EXPECT_EQ(GetDlgItemTextW(dlg, 1002, buf, 8), 7u);
    EXPECT_STREQ(buf, L"a longe");
    DestroyWindow(dlg);
}

TEST_F(DialogManager, CheckHelpersDriveButtonsById)
{
    HWND dlg = CreateDialogParamW(nullptr, MAKEINTRESOURCEW(IDD_KEYS), nullptr, TraceProc, 0);
    ASSERT_NE(dlg, nullptr);
    EXPECT_EQ(IsDlgButtonChecked(dlg, 1001), UINT(BST_UNCHECKED));
    EXPECT_TRUE(CheckDlgButton(dlg, 1001, BST_CHECKED));
    EXPECT_EQ(IsDlgButtonChecked(dlg, 1001), UINT(BST_CHECKED));
    EXPECT_FALSE(CheckDlgButton(dlg, 4711, BST_CHECKED));
    EXPECT_EQ(IsDlgButtonChecked(dlg, 4711), 0u);
    // Checks 1011 and clears 1010 and 1012.
    EXPECT_TRUE(CheckRadioButton(dlg, 1010, 1012, 1011));
    EXPECT_EQ((std::vector<UINT>{IsDlgButtonChecked(dlg, 1010), IsDlgButtonChecked(dlg, 1011),
                                 IsDlgButtonChecked(dlg, 1012)}),
              (std::vector<UINT>{0, 1, 0}));
    EXPECT_EQ(SendDlgItemMessageW(dlg, 1012, BM_GETCHECK, 0, 0), BST_UNCHECKED);
    // A push button has no check.
    EXPECT_TRUE(CheckDlgButton(dlg, 1020, BST_CHECKED));
    EXPECT_EQ(IsDlgButtonChecked(dlg, 1020), 0u);
    DestroyWindow(dlg);
}

TEST_F(DialogManager, FullScreenDialogsCoverTheScreenBelowTheTaskBar)
{
    HWND dlg = CreateDialogParamW(nullptr, MAKEINTRESOURCEW(IDD_BARE), nullptr, TraceProc, 0);
    ASSERT_NE(dlg, nullptr);
    Log();
    RECT screen = pl::user::ScreenRect(), work = pl::user::WorkArea();
    // Full-screen sizing spans the screen's width from the work area's top down to the screen's
    // bottom.
    SHINITDLGINFO info{SHIDIM_FLAGS, dlg, SHIDIF_DONEBUTTON | SHIDIF_SIZEDLGFULLSCREEN};
    ASSERT_TRUE(SHInitDialog(&info));
    RECT r;
    GetWindowRect(dlg, &r);
    EXPECT_EQ(r, (RECT{screen.left, work.top, screen.right, screen.bottom}));
    // The resize arrives as a single WM_SIZE carrying the new width and height.
    EXPECT_EQ(Log(), "size(" + std::to_string(screen.right - screen.left) + "," +
                         std::to_string(screen.bottom - work.top) + ")");
    // SHIDIF_SIZEDLG sizes the dialog to the work area alone.
    info.dwFlags = SHIDIF_SIZEDLG;
    ASSERT_TRUE(SHInitDialog(&info));
    GetWindowRect(dlg, &r);
    EXPECT_EQ(r, work);
    // A zero mask, a null pointer and a destroyed dialog each fail.
    info.dwMask = 0;
    EXPECT_FALSE(SHInitDialog(&info));
    EXPECT_FALSE(SHInitDialog(nullptr));
    DestroyWindow(dlg);
    info = {SHIDIM_FLAGS, dlg, SHIDIF_SIZEDLG};
    EXPECT_FALSE(SHInitDialog(&info));
}

// A soft key bar with no keys; the tests below only need one to be attached.
class NoKeys final : public pl::user::SoftKeyBar {
public:
    pl::user::SoftKeyInfo Key(int) const override { return {}; }
    void Press(int) override {}
};

TEST_F(DialogManager, AnOwnedFullScreenDialogEndsAboveItsSoftKeyBar)
{
    {
        // The lock is held only for the call and released before any window is made.
        auto lock = pl::user::LockUser();
        pl::user::SetBandsLocked({52, 52});  // as the screen host has them at 192 DPI
    }
    HWND owner = MakeOwner();
    HWND dlg = CreateDialogParamW(nullptr, MAKEINTRESOURCEW(IDD_BARE), owner, TraceProc, 0);
    ASSERT_NE(dlg, nullptr);
    SHINITDLGINFO info{SHIDIM_FLAGS, dlg, SHIDIF_SIZEDLGFULLSCREEN};
    ASSERT_TRUE(SHInitDialog(&info));
    RECT r, screen = pl::user::ScreenRect();
    GetWindowRect(dlg, &r);
    // The top follows the bands' first value; the bottom is not yet reduced.
    EXPECT_EQ(r, (RECT{screen.left, 52, screen.right, screen.bottom}));
    // Attaching a soft key bar lifts the dialog's bottom by 52.
    pl::user::SetSoftKeyBar(dlg, std::make_shared<NoKeys>());
    GetWindowRect(dlg, &r);
    EXPECT_EQ(r, (RECT{screen.left, 52, screen.right, screen.bottom - 52}));
    pl::user::SetSoftKeyBar(dlg, nullptr);
    DestroyWindow(dlg);
    DestroyWindow(owner);
    auto lock = pl::user::LockUser();
    // The bands are reset to zero so that later tests see none.
    pl::user::SetBandsLocked({0, 0});
}

TEST_F(DialogManager, DestroyingTheDialogsFontsWithTheDialog)
{
    HWND dlg = CreateDialogParamW(nullptr, MAKEINTRESOURCEW(IDD_ADD), nullptr, TraceProc, 0);
    ASSERT_NE(dlg, nullptr);
    HGDIOBJ font = reinterpret_cast<HGDIOBJ>(SendMessageW(dlg, WM_GETFONT, 0, 0));
    LOGFONTW lf{};
    ASSERT_NE(GetObjectW(font, sizeof lf, &lf), 0);
    // Another font sent to the dialog does not free the template's: its
    // controls still use it.
    HFONT other = CreateFontW(-10, 0, 0, 0, FW_NORMAL, 0, 0, 0, 0, 0, 0, 0, 0, L"Tahoma");
    // Changing the font with WM_SETFONT leaves the template font alive, since the controls still
    // use it.
    SendMessageW(dlg, WM_SETFONT, reinterpret_cast<WPARAM>(other), FALSE);
    EXPECT_NE(GetObjectW(font, sizeof lf, &lf), 0);
    DestroyWindow(dlg);
    // GetObjectW returns 0 once the font has been deleted.
    EXPECT_EQ(GetObjectW(font, sizeof lf, &lf), 0);  // gone with the dialog
    EXPECT_NE(GetObjectW(other, sizeof lf, &lf), 0);  // the caller's stays
    DeleteObject(other);
}

}  // namespace
