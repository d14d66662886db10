// CDialog: the modal run, data exchange both ways, routing of control
// notifications and keys (as strings), validation messages, nesting and the
// application's message boxes.
#include "afxdlgs.h"

#include "dialog_support.h"
#include "user/detail/modal_loop.h"
#include "user/detail/screen.h"
#include "user/detail/shell_ui.h"

#include <vector>

using namespace dlgtest;

namespace {

// The application object; its name "Dialog Test" is the caption the validation and AfxMessageBox
// tests expect on message boxes.
CWinApp g_app(L"Dialog Test");

std::vector<std::wstring> g_comboItems;

// Stand-ins for the edit and combo-box controls: enough for data exchange
// and item lists.
LRESULT CALLBACK EditStandIn(HWND h, UINT m, WPARAM w, LPARAM l)
{
    // Reporting character input and selection makes the dialog manager treat this window as a text
    // field. Every other message, including getting and setting text, goes to DefWindowProcW,
    // which keeps the window text that DDX_Text reads and writes.
    if (m == WM_GETDLGCODE)
        return DLGC_WANTCHARS | DLGC_HASSETSEL;
    return DefWindowProcW(h, m, w, l);
}

LRESULT CALLBACK ComboStandIn(HWND h, UINT m, WPARAM w, LPARAM l)
{
    // The item text is copied into g_comboItems before default processing, which does not itself
    // keep a list.
    if (m == 0x0143)  // CB_ADDSTRING
        g_comboItems.emplace_back(reinterpret_cast<LPCWSTR>(l));
    return DefWindowProcW(h, m, w, l);
}

void RegisterStandIns()
{
    // Runs from every SetUp, so it must tolerate repeats; RegisterClassW fails for a class name
    // already registered, and the existing class stays in use.
    for (auto [name, proc] : {std::pair{L"EDIT", &EditStandIn}, std::pair{L"COMBOBOX", &ComboStandIn}}) {
        WNDCLASSW wc{};
        wc.lpfnWndProc = proc;
        wc.lpszClassName = name;
        RegisterClassW(&wc);  // an EDIT of the platform, once there, serves as well
    }
}

// Returns the message box that is open now; the window handle CurrentMessageBox reports is
// dropped, since callers only read and answer the box.
pl::user::OpenMessageBox* OpenBox()
{
    HWND h;
    return pl::user::CurrentMessageBox(&h);
}

// Dialog from template 300 that records each step through Note, so a test can check the order of
// init, ok, cancel and notification handlers with Log().
class CMiscDlg : public CDialog {
public:
    explicit CMiscDlg(CWnd* parent = nullptr) : CDialog(300, parent) {}

    // Bound to check box 1020; written back only by the exchange that OK runs.
    int m_bReserve = 0;
    int m_bTop = 0;
    CString m_strFolder;
    int m_nPort = 0;
    UINT m_nSlots = 0;
    // When set, OnInitDialog throws after the base class has filled the controls.
    bool m_throwInInit = false;

protected:
    // Runs in both directions: toward the controls from OnInitDialog, and back into the members
    // from OnOK. A failing DDX or DDV step on the way back stops the exchange, and the dialog
    // stays open.
    void DoDataExchange(CDataExchange* pDX) override
    {
        DDX_Check(pDX, 1020, m_bReserve);
        DDX_Check(pDX, 1022, m_bTop);
        DDX_Text(pDX, 1007, m_strFolder);
        DDX_Text(pDX, 1005, m_nPort);
        // Placed directly after the exchange for 1005, so a range failure such as 70000 is
        // reported against that control, which then gets the focus.
        DDV_MinMaxInt(pDX, m_nPort, 0, 65535);
        // The member is unsigned, so an entry of -1 is rejected with the positive-integer message.
        DDX_Text(pDX, 1017, m_nSlots);
    }
    BOOL OnInitDialog() override
    {
        Note("init");
        // The base call fills the controls from the members. The throw that may follow therefore
        // comes after the items are in place, and the item-list test expects the log to read only
        // init, then cancel.
        BOOL r = CDialog::OnInitDialog();
        if (m_throwInInit)
            AfxThrowUserException();
        return r;
    }
    void OnOK() override
    {
        // The note comes before the base call, so "ok" is logged even when validation fails; a
        // rejected entry followed by an accepted one therefore logs "init ok ok".
        Note("ok");
        CDialog::OnOK();
    }
    void OnCancel() override
    {
        Note("cancel");
        // The base ends the dialog with IDCANCEL without reading the controls back.
        CDialog::OnCancel();
    }
    afx_msg void OnReserve() { Note("reserve"); }
    // Tapping control 1007 arrives as a static-control click notification.
    afx_msg void OnFolder() { Note("folder"); }
    DECLARE_MESSAGE_MAP()
};

// Only the two control notifications are mapped here; IDOK and IDCANCEL reach OnOK and OnCancel
// through CDialog.
BEGIN_MESSAGE_MAP(CMiscDlg, CDialog)
    ON_BN_CLICKED(1020, &CMiscDlg::OnReserve)
    ON_STN_CLICKED(1007, &CMiscDlg::OnFolder)
END_MESSAGE_MAP()

class CDialogTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        RegisterStandIns();
        g_comboItems.clear();
        // Calls Log() once, so each test's later Log() comparison sees only the notes made during
        // that test.
        Log();
    }
    void TearDown() override
    {
        // Drops any script steps a failed test left behind and drains pending messages, so they
        // cannot run inside the next test's modal loop.
        ClearScript();
        Drain();
    }
    static HWND Active() { return ::GetActiveWindow(); }
};

TEST_F(CDialogTest, DataGoesToTheControlsAndBackOnOk)
{
    CMiscDlg dlg;
    dlg.m_bTop = 1;
    dlg.m_strFolder = L"\\Storage Card\\";
    dlg.m_nPort = 6881;
    dlg.m_nSlots = 4;
    // The step runs inside DoModal's loop after OnInitDialog, so m_hWnd is valid and the controls
    // already hold the member values.
    Script({[&] {
        HWND h = dlg.m_hWnd;
        ASSERT_EQ(Active(), h);
        EXPECT_EQ(IsDlgButtonChecked(h, 1020), UINT(BST_UNCHECKED));
        EXPECT_EQ(IsDlgButtonChecked(h, 1022), UINT(BST_CHECKED));
        EXPECT_EQ(TextOf(GetDlgItem(h, 1007)), L"\\Storage Card\\");
        EXPECT_EQ(TextOf(GetDlgItem(h, 1005)), L"6881");
        EXPECT_EQ(TextOf(GetDlgItem(h, 1017)), L"4");
        // Full screen below the task bar (the test screen has no bands).
        RECT r, screen = pl::user::ScreenRect();
        GetWindowRect(h, &r);
        // Expected: left, right and bottom at the screen edges, with the top moved down by the
        // band height.
        EXPECT_EQ(r, (RECT{screen.left, screen.top + pl::user::Bands().top, screen.right, screen.bottom}));
        CheckDlgButton(h, 1020, BST_CHECKED);
        // The integer exchange accepts spaces around the number and reads 8080.
        SetDlgItemTextW(h, 1005, L" 8080 ");
        SetDlgItemTextW(h, 1017, L"12");
        SetDlgItemTextW(h, 1007, L"\\My Documents");
        // Enter acts as IDOK, so OnOK runs the exchange back and DoModal returns IDOK.
        Press(VK_RETURN);
    }});
    EXPECT_EQ(dlg.DoModal(), IDOK);
    EXPECT_EQ(Log(), "init ok");
    // DoModal destroys the window before returning, which leaves m_hWnd null.
    EXPECT_EQ(dlg.m_hWnd, nullptr);
    EXPECT_EQ(dlg.m_bReserve, 1);
    EXPECT_EQ(dlg.m_bTop, 1);
    EXPECT_EQ(dlg.m_nPort, 8080);
    EXPECT_EQ(dlg.m_nSlots, 12u);
    EXPECT_EQ(dlg.m_strFolder, L"\\My Documents");
}

TEST_F(CDialogTest, NotificationsAndSoftKeyCommandsReachTheMessageMap)
{
    CMiscDlg dlg;
    // Each lambda is a separate step, and the steps run one after another inside the modal loop.
    Script({[&] { TapWindow(GetDlgItem(dlg.m_hWnd, 1020)); },
            [&] { TapWindow(GetDlgItem(dlg.m_hWnd, 1007)); },
            // The soft-key bar posts its commands with a zero high word.
            [&] { PostMessageW(dlg.m_hWnd, WM_COMMAND, IDCANCEL, 0); }});
    EXPECT_EQ(dlg.DoModal(), IDCANCEL);
    EXPECT_EQ(Log(), "init reserve folder cancel");
    EXPECT_EQ(dlg.m_bReserve, 0);  // Cancel reads nothing back
}

// One rejected input: the control id, the text typed into it and the text the message box is
// expected to show.
struct BadEntry {
    int id;
    const wchar_t* text;
    const wchar_t* message;
};

TEST_F(CDialogTest, ABadEntryIsExplainedAndTheDialogStaysOpen)
{
    // Non-digits and a value too large for int both fail as integers. 70000 parses but fails the 0
    // to 65535 range, and -1 fails the unsigned exchange of 1017.
    const BadEntry cases[] = {
        {1005, L"abc", L"Please enter an integer."},
        {1005, L"99999999999", L"Please enter an integer."},
        {1005, L"70000", L"Please enter an integer between 0 and 65535."},
        {1017, L"-1", L"Please enter a positive integer."},
    };
    for (const BadEntry& c : cases) {
        SCOPED_TRACE(c.message);
        CMiscDlg dlg;
        std::wstring shown, caption;
        int focusAfter = 0;
        // Step one types the bad text and posts IDOK. Step two answers the box that OnOK raised.
        // Step three records the focus, enters a valid 7 and posts IDOK again, which succeeds.
        Script({[&] {
                    SetDlgItemTextW(dlg.m_hWnd, c.id, c.text);
                    PostMessageW(dlg.m_hWnd, WM_COMMAND, IDOK, 0);
                },
                [&] {
                    auto* box = OpenBox();
                    ASSERT_NE(box, nullptr);
                    shown = box->View().text;
                    caption = box->View().caption;
                    box->Answer(IDOK);
                },
                [&] {
                    focusAfter = GetDlgCtrlID(GetFocus());
                    EXPECT_TRUE(IsWindow(dlg.m_hWnd));
                    SetDlgItemTextW(dlg.m_hWnd, c.id, L"7");
                    PostMessageW(dlg.m_hWnd, WM_COMMAND, IDOK, 0);
                }});
        EXPECT_EQ(dlg.DoModal(), IDOK);
        // Clears the steps before the checks, so nothing left over can run inside the next case's
        // DoModal.
        ClearScript();
        EXPECT_EQ(shown, c.message);
        EXPECT_EQ(caption, L"Dialog Test");
        EXPECT_EQ(focusAfter, c.id);  // the control to put right
        EXPECT_EQ(Log(), "init ok ok");
    }
}

TEST_F(CDialogTest, AnOpenDialogOwnsTheDialogItOpens)
{
    CMiscDlg outer;
    INT_PTR inner = 0;
    Script({[&] {
        CDialog page(301);  // no parent: the active dialog owns it
        // A nested script: its step runs inside the inner dialog's modal loop while the outer step
        // is still waiting in page.DoModal.
        Script({[&] {
            // While the inner dialog is modal, its owner is disabled and two modal loops are
            // running.
            EXPECT_FALSE(IsWindowEnabled(outer.m_hWnd));
            EXPECT_EQ(GetWindow(page.m_hWnd, GW_OWNER), outer.m_hWnd);
            EXPECT_EQ(pl::user::ModalLoop::Depth(), 2);
            Press(VK_ESCAPE);
        }});
        inner = page.DoModal();
        // Ending the inner dialog re-enables and reactivates its owner, which can then be ended
        // with IDOK.
        EXPECT_TRUE(IsWindowEnabled(outer.m_hWnd));
        EXPECT_EQ(Active(), outer.m_hWnd);
        PostMessageW(outer.m_hWnd, WM_COMMAND, IDOK, 0);
    }});
    EXPECT_EQ(outer.DoModal(), IDOK);
    EXPECT_EQ(inner, IDCANCEL);
}

// The file selection page's way with Enter: its key-up is taken before the
// dialog keyboard sees it, so Enter never ends the dialog.
class CKeepEnterDlg : public CDialog {
public:
    CKeepEnterDlg() : CDialog(301) {}
    // Returning TRUE for Enter's key-up means the message is neither translated nor dispatched.
    // Every other message goes on to CDialog, whose dialog keyboard handles Escape.
    BOOL PreTranslateMessage(MSG* pMsg) override
    {
        if (pMsg->message == WM_KEYUP && pMsg->wParam == VK_RETURN) {
            Note("dlg:enter");
            return TRUE;
        }
        return CDialog::PreTranslateMessage(pMsg);
    }
};

// A control whose object sees keys before its dialog does.
class CKeyChild : public CWnd {
public:
    // Notes each key-up it sees and returns FALSE, so the message continues up to the dialog's
    // PreTranslateMessage; hence "child:keyup" is logged before "dlg:enter".
    BOOL PreTranslateMessage(MSG* pMsg) override
    {
        if (pMsg->message == WM_KEYUP)
            Note("child:keyup");
        return FALSE;
    }
};

TEST_F(CDialogTest, PreTranslateMessageRunsFromTheControlUpToTheDialog)
{
    CKeepEnterDlg dlg;
    CKeyChild child;
    Script({[&] {
                // A plain button with id 9 is the focus target; subclassing attaches child to it,
                // so pre-translation starts at this object.
                HWND c = CreateWindowExW(0, L"BUTTON", L"b", WS_CHILD | WS_VISIBLE | WS_TABSTOP, 0, 0, 10, 10,
                                         dlg.m_hWnd, reinterpret_cast<HMENU>(9), nullptr, nullptr);
                ASSERT_TRUE(child.SubclassWindow(c));
                ::SetFocus(c);
                Press(VK_RETURN);
            },
            [&] {
                EXPECT_TRUE(IsWindowVisible(dlg.m_hWnd));
                Press(VK_ESCAPE);
            }});
    EXPECT_EQ(dlg.DoModal(), IDCANCEL);
    EXPECT_EQ(Log(), "child:keyup dlg:enter");  // Escape ends it on its key-down
}

TEST_F(CDialogTest, ItemListsFillTheirControlsAndBrokenInitStillRuns)
{
    CMiscDlg dlg;
    dlg.m_throwInInit = true;
    Script({[&] {
        // The platform's combo box, once there, holds the items instead of the stand-in.
        if (g_comboItems.empty())
            for (int i = 0; i < int(SendDlgItemMessageW(dlg.m_hWnd, 1036, CB_GETCOUNT, 0, 0)); ++i) {
                wchar_t text[64] = {};
                SendDlgItemMessageW(dlg.m_hWnd, 1036, CB_GETLBTEXT, i, reinterpret_cast<LPARAM>(text));
                g_comboItems.emplace_back(text);
            }
        PostMessageW(dlg.m_hWnd, WM_COMMAND, IDCANCEL, 0);
    }});
    EXPECT_EQ(dlg.DoModal(), IDCANCEL);
    // The expected items, in the order they were added.
    EXPECT_EQ(g_comboItems, (std::vector<std::wstring>{L"None", L"Sock4", L"HTTP"}));
    EXPECT_EQ(Log(), "init cancel");

    // A template id with no resource: DoModal returns -1, and no window is ever created.
    CDialog missing(4711);
    EXPECT_EQ(missing.DoModal(), -1);
    EXPECT_EQ(missing.m_hWnd, nullptr);
}

TEST_F(CDialogTest, ModelessDialogLivesUntilDestroyed)
{
    CMiscDlg dlg;
    dlg.m_nPort = 1;
    // Create builds a modeless dialog from template 300. It runs OnInitDialog and the exchange to
    // the controls at once, with no modal loop.
    ASSERT_TRUE(dlg.Create(300));
    EXPECT_EQ(Log(), "init");
    EXPECT_EQ(TextOf(GetDlgItem(dlg.m_hWnd, 1005)), L"1");
    // The object is attached permanently to its handle.
    EXPECT_EQ(CWnd::FromHandlePermanent(dlg.m_hWnd), &dlg);
    HWND h = dlg.m_hWnd;
    // DestroyWindow detaches the object, which sets m_hWnd back to null.
    dlg.DestroyWindow();
    EXPECT_FALSE(IsWindow(h));
    EXPECT_EQ(dlg.m_hWnd, nullptr);
    // A failed Create with a missing template leaves m_hWnd null.
    EXPECT_FALSE(dlg.Create(4711));
    EXPECT_EQ(dlg.m_hWnd, nullptr);
}

TEST_F(CDialogTest, AfxMessageBoxUsesTheApplicationsNameAndTheActiveWindow)
{
    CMiscDlg dlg;
    pl::user::MessageBoxView seen;
    int answer = 0;
    Script({[&] {
        // The inner step answers the box from inside the loop that AfxMessageBox runs.
        Script({[&] {
            HWND box;
            auto* open = pl::user::CurrentMessageBox(&box);
            ASSERT_NE(open, nullptr);
            seen = open->View();
            EXPECT_EQ(GetWindow(box, GW_OWNER), dlg.m_hWnd);
            open->Answer(IDYES);
        }});
        // No owner is passed; the test expects the box to be owned by the active dialog and
        // captioned with the application name.
        answer = AfxMessageBox(6209, MB_YESNO | MB_ICONHAND);
        PostMessageW(dlg.m_hWnd, WM_COMMAND, IDCANCEL, 0);
    }});
    dlg.DoModal();
    EXPECT_EQ(answer, IDYES);
    EXPECT_EQ(seen.caption, L"Dialog Test");
    EXPECT_EQ(seen.text, L"Are you sure?");
    EXPECT_EQ(seen.buttons, (std::vector<int>{IDYES, IDNO}));
}

// A dialog that lays one control out on every size change, as the program's
// dialogs do, and notes where it found it.
class CTallDlg : public CDialog {
public:
    CTallDlg() : CDialog(302) {}
    std::vector<int> m_farTops;  // the top of control 2001 each layout saw

protected:
    // Reads control 2001's position in client coordinates and stretches it to cx minus twice its
    // left margin; for example, a left of 4 and a cx of 240 give a width of 232. If the scroll
    // offset showed up in r.top, every resize would shift the control by that offset again.
    afx_msg void OnSize(UINT nType, int cx, int cy)
    {
        CDialog::OnSize(nType, cx, cy);
        if (CWnd* far = GetDlgItem(2001)) {
            CRect r;
            far->GetWindowRect(&r);
            ScreenToClient(&r);
            m_farTops.push_back(r.top);
            far->SetWindowPos(nullptr, r.left, r.top, cx - 2 * r.left, r.Height(), SWP_NOZORDER | SWP_NOACTIVATE);
        }
    }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CTallDlg, CDialog)
    ON_WM_SIZE()
END_MESSAGE_MAP()

RECT ClientRectOf(HWND dlg, int id)
{
    RECT r;
    GetWindowRect(GetDlgItem(dlg, id), &r);
    // Passing two points converts both corners of the RECT from screen to client coordinates.
    MapWindowPoints(nullptr, dlg, reinterpret_cast<POINT*>(&r), 2);
    return r;
}

TEST_F(CDialogTest, ADialogTallerThanTheScreenScrollsAndItsLayoutSeesTheControlsUnscrolled)
{
    CTallDlg dlg;
    RECT farAt{}, client{};
    Script({[&] {
                HWND h = dlg.m_hWnd;
                // A template taller than the screen gets a vertical scroll bar, and control 2002
                // starts below the client bottom.
                EXPECT_TRUE(GetWindowLongPtrW(h, GWL_STYLE) & WS_VSCROLL);
                GetClientRect(h, &client);
                farAt = ClientRectOf(h, 2001);
                EXPECT_GT(ClientRectOf(h, 2002).bottom, client.bottom);
                // The pen's way to the end: the bar's SB_BOTTOM.
                SendMessageW(h, WM_VSCROLL, SB_BOTTOM, 0);
                const RECT last = ClientRectOf(h, 2002);
                EXPECT_LE(last.bottom, client.bottom);
                EXPECT_GE(last.top, client.top);
                // Scrolling moves the controls up, so 2001 is now above where it began.
                EXPECT_LT(ClientRectOf(h, 2001).top, farAt.top);
            },
            [&] {
                // A new size: the layout finds the control where the template put
                // it, and the dialog stays scrolled to its end.
                HWND h = dlg.m_hWnd;
                dlg.m_farTops.clear();
                RECT w;
                GetWindowRect(h, &w);
                // Shrinks the dialog by 10 pixels, which sends WM_SIZE and runs OnSize.
                SetWindowPos(h, nullptr, 0, 0, w.right - w.left, w.bottom - w.top - 10, SWP_NOMOVE | SWP_NOZORDER);
                ASSERT_FALSE(dlg.m_farTops.empty());
                EXPECT_EQ(dlg.m_farTops.front(), farAt.top);
                GetClientRect(h, &client);
                EXPECT_LE(ClientRectOf(h, 2002).bottom, client.bottom);
                EXPECT_GE(ClientRectOf(h, 2002).top, client.top);
                // Back to the top, then Tab to the far field: it comes into view.
                SendMessageW(h, WM_VSCROLL, SB_TOP, 0);
                EXPECT_EQ(ClientRectOf(h, 2001).top, farAt.top);
                // The test expects one Tab from 2003 to land on 2002.
                SetFocus(GetDlgItem(h, 2003));
            },
            [&] { Press(VK_TAB); },
            [&] {
                HWND h = dlg.m_hWnd;
                EXPECT_EQ(GetFocus(), GetDlgItem(h, 2002));
                // Moving the focus to the hidden control scrolls it into the client area.
                EXPECT_LE(ClientRectOf(h, 2002).bottom, client.bottom);
                // EndDialog from inside the loop makes DoModal return IDOK.
                dlg.EndDialog(IDOK);
            }});
    EXPECT_EQ(dlg.DoModal(), IDOK);
    // ScriptDone confirms that all four steps ran.
    EXPECT_TRUE(ScriptDone());
}

}  // namespace
