// Command routing (view, frame, application), command-UI updates,
// notification reflection, the PreTranslateMessage walk with accelerators,
// the frame's layout, the application's message loop and idle work, and the
// soft-key bar driving a frame - each asserted as one string of tags.
#include "mfc_support.h"

#include "afxext.h"
#include "aygshell.h"
#include "mfc/detail/afx_state.h"
#include "user/detail/queue.h"
#include "user/detail/shell_ui.h"

#include <gtest/gtest.h>

using mfctest::Note;
using mfctest::Take;

namespace {

std::string S(UINT v)
{
    return std::to_string(v);
}

// ---------------------------------------------------------------------------
// The application, a view and a frame

class CTestApp : public CWinApp {
public:
    // Passing a name here makes the application name itself.
    // TheProgramIsNamedByItsStringTableNotItsFileName clears it to see the string-table fallback.
    CTestApp() : CWinApp(L"RoutingTest") {}
    int idleCalls = 0;
    // Runs after the application's own idle work of each call, when set.
    std::function<void(LONG)> afterIdle;
    BOOL OnIdle(LONG lCount) override
    {
        ++idleCalls;
        // The base's idle work runs first, so the hook sees its effects, such as freed temporary
        // objects. The base's "more" answer is returned unchanged.
        const BOOL more = CWinApp::OnIdle(lCount);
        if (afterIdle)
            afterIdle(lCount);
        return more;
    }

protected:
    afx_msg void OnApp() { Note("app:300"); }
    afx_msg void OnAbout() { Note("app:about"); }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CTestApp, CWinApp)
    ON_COMMAND(300, &CTestApp::OnApp)
    ON_COMMAND(ID_APP_ABOUT, &CTestApp::OnAbout)
END_MESSAGE_MAP()

CTestApp theTestApp;

class CTestView : public CWnd {
public:
    BOOL enable500 = FALSE;
    BOOL PreTranslateMessage(MSG* pMsg) override
    {
        if (pMsg->message == WM_KEYDOWN)
            Note("view:pretranslate");
        return CWnd::PreTranslateMessage(pMsg);
    }
    // Public because CTestFrame calls it directly after its own update pass. Only index 402 is
    // rebuilt, by deleting position 0 until the menu is empty and then adding 100 (handled by the
    // view) and 400 (handled by nobody).
    afx_msg void OnInitMenuPopup(CMenu* menu, UINT index, BOOL)
    {
        Note("view:initpopup(" + S(index) + ")");
        if (index != 402)
            return;
        while (menu->GetMenuItemCount() > 0)
            menu->DeleteMenu(0, MF_BYPOSITION);
        menu->AppendMenu(MF_STRING, 100, L"View command");
        menu->AppendMenu(MF_STRING, 400, L"Nobody's");
    }

protected:
    afx_msg void OnView() { Note("view:100"); }
    afx_msg void OnViewRange(UINT id) { Note("view-range:" + S(id)); }
    afx_msg void OnUpdate500(CCmdUI* ui)
    {
        Note("update:" + S(ui->m_nID));
        // enable500 decides whether command 500 runs (UpdateHandlersCanStopAMenuCommand) and how
        // its menu item is shown.
        ui->Enable(enable500);
    }
    afx_msg void On500() { Note("view:500"); }
    afx_msg void OnUpdate200(CCmdUI* ui) { ui->SetCheck(1); }
    afx_msg void OnNew() { Note("view:new"); }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CTestView, CWnd)
    ON_COMMAND(100, &CTestView::OnView)
    ON_COMMAND_RANGE(101, 110, &CTestView::OnViewRange)
    ON_UPDATE_COMMAND_UI(500, &CTestView::OnUpdate500)
    ON_COMMAND(500, &CTestView::On500)
    ON_UPDATE_COMMAND_UI(200, &CTestView::OnUpdate200)
    ON_COMMAND(ID_FILE_NEW, &CTestView::OnNew)
END_MESSAGE_MAP()

// Like the program's main frame: a command bar and the view as its first
// pane; commands go to the view first.
class CTestFrame : public CFrameWnd {
public:
    // alive counts live frames, so TearDown can tell whether the frame has already deleted itself.
    explicit CTestFrame(bool toolbar = false) : m_toolbar(toolbar) { ++alive; }
    ~CTestFrame() override { --alive; }
    static int alive;

    CTestView m_view;
    CCommandBar m_commandBar;
    CToolBar m_toolBar;

    // Giving the view the first chance is why command 100 reaches the view even though the frame
    // maps it too. Anything the view leaves goes to CFrameWnd's usual route and then to the
    // application.
    BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) override
    {
        if (m_view.OnCmdMsg(nID, nCode, pExtra, pHandlerInfo))
            return TRUE;
        return CFrameWnd::OnCmdMsg(nID, nCode, pExtra, pHandlerInfo);
    }
    BOOL PreTranslateMessage(MSG* pMsg) override
    {
        if (pMsg->message == WM_KEYDOWN)
            Note("frame:pretranslate");
        return CFrameWnd::PreTranslateMessage(pMsg);
    }

protected:
    afx_msg int OnCreate(LPCREATESTRUCT cs)
    {
        if (CFrameWnd::OnCreate(cs) == -1)
            return -1;
        if (!m_view.Create(nullptr, nullptr, WS_CHILD | WS_VISIBLE | WS_BORDER, CRect(0, 0, 0, 0), this,
                           AFX_IDW_PANE_FIRST))
            return -1;
        // Both bars are members, so the reference can be chosen before either is created.
        CControlBar& bar = m_toolbar ? static_cast<CControlBar&>(m_toolBar) : m_commandBar;
        if (m_toolbar ? !m_toolBar.Create(this) : !m_commandBar.Create(this))
            return -1;
        if (!m_toolbar)
            m_commandBar.AddAdornments(0);
        // CBRS_SIZE_FIXED is added to whichever bar was made.
        // FrameLaysOutTheFirstPaneBesideItsBars then checks how much room each one takes.
        bar.SetBarStyle(bar.GetBarStyle() | CBRS_SIZE_FIXED);
        return 0;
    }
    afx_msg void OnFrame() { Note("frame:200"); }
    afx_msg void OnFrame100() { Note("frame:100"); }
    afx_msg void OnInitMenuPopup(CMenu* menu, UINT index, BOOL sys)
    {
        // The base's update pass runs before the view rebuilds the popup. Items the view adds are
        // then not greyed by that pass, as the soft-key test checks with "enabled".
        CFrameWnd::OnInitMenuPopup(menu, index, sys);
        m_view.OnInitMenuPopup(menu, index, sys);
    }
    DECLARE_MESSAGE_MAP()

private:
    bool m_toolbar;
};

int CTestFrame::alive = 0;

BEGIN_MESSAGE_MAP(CTestFrame, CFrameWnd)
    ON_WM_CREATE()
    ON_WM_INITMENUPOPUP()
    ON_COMMAND(200, &CTestFrame::OnFrame)
    ON_COMMAND(100, &CTestFrame::OnFrame100)
END_MESSAGE_MAP()

class Routing : public ::testing::Test {
protected:
    void SetUp() override
    {
        // LoadFrame(128) takes the frame's title, menu, accelerators and help ID from the
        // resources with that ID, as AcceleratorsAndThePreTranslateWalk checks. m_pMainWnd points
        // commands the frame leaves at the application.
        ASSERT_TRUE(AfxWinInit(nullptr, nullptr, const_cast<LPWSTR>(L""), SW_SHOW));
        frame = new CTestFrame;
        ASSERT_TRUE(frame->LoadFrame(128, WS_OVERLAPPEDWINDOW | FWS_ADDTOTITLE));
        theTestApp.m_pMainWnd = frame;
        Take();
    }
    void TearDown() override
    {
        // A test that ends the message loop has already let the frame delete itself, and then
        // frame must not be touched.
        if (CTestFrame::alive)
            frame->DestroyWindow();
        MSG m;
        // Throws away messages left posted, so that none reaches the next test's windows.
        while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) {
        }
        theTestApp.m_pMainWnd = nullptr;
        Take();
    }
    CTestFrame* frame = nullptr;
};

}  // namespace

TEST_F(Routing, TheProgramIsNamedByItsStringTableNotItsFileName)
{
    // Message boxes take the name as their caption; the file name is lower case here.
    // This application names itself; one that does not takes the string table's title.
    const LPCTSTR given = theTestApp.m_pszAppName;
    // With no name of its own, AfxWinInit takes the title from the string table. The given name is
    // put back afterwards for later tests.
    theTestApp.m_pszAppName = nullptr;
    ASSERT_TRUE(AfxWinInit(nullptr, nullptr, const_cast<LPWSTR>(L""), SW_SHOW));
    EXPECT_STREQ(AfxGetAppName(), L"Test Program");
    theTestApp.m_pszAppName = given;
}

TEST_F(Routing, CommandsGoToTheViewThenTheFrameThenTheApplication)
{
    struct Case {
        UINT id;
        const char* log;
    } cases[] = {
        {100, "view:100"},  // the frame has 100 too: the view comes first
        {200, "frame:200"},
        {300, "app:300"},
        {105, "view-range:105"},
        {110, "view-range:110"},
        {111, ""},
        {ID_APP_ABOUT, "app:about"},
    };
    for (const Case& c : cases) {
        frame->SendMessage(WM_COMMAND, MAKEWPARAM(c.id, 0), 0);
        EXPECT_EQ(Take(), c.log) << c.id;
    }
    // A command sent to the view itself stays there (a popup tracked for it).
    frame->m_view.SendMessage(WM_COMMAND, 200);
    frame->m_view.SendMessage(WM_COMMAND, 100);
    EXPECT_EQ(Take(), "view:100");
}

TEST_F(Routing, ActiveViewIsOfferedCommandsFirst)
{
    CFrameWnd* plain = new CFrameWnd;
    ASSERT_TRUE(plain->Create(nullptr, L"plain"));
    CTestView view;
    ASSERT_TRUE(view.Create(nullptr, nullptr, WS_CHILD, CRect(0, 0, 10, 10), plain, AFX_IDW_PANE_FIRST));
    plain->SendMessage(WM_COMMAND, 100);
    // Before SetActiveView, a plain CFrameWnd does not offer the first pane the command.
    EXPECT_EQ(Take(), "");
    plain->SetActiveView(&view);
    plain->SendMessage(WM_COMMAND, 100);
    plain->SendMessage(WM_COMMAND, 300);
    EXPECT_EQ(Take(), "view:100 app:300");
    // The view object outlives this, but its window goes, so m_hWnd is null.
    plain->DestroyWindow();  // deletes the frame; the view's window goes with it
    EXPECT_EQ(view.m_hWnd, nullptr);
}

TEST_F(Routing, UpdateHandlersCanStopAMenuCommand)
{
    frame->m_view.enable500 = FALSE;
    frame->SendMessage(WM_COMMAND, MAKEWPARAM(500, 0), 0);
    // A high word of 0 marks a menu command. While the update handler disables 500, only its note
    // appears.
    EXPECT_EQ(Take(), "update:500") << "disabled: the command is eaten";
    frame->m_view.enable500 = TRUE;
    // The update handler is consulted for the accelerator form (high word 1) too.
    frame->SendMessage(WM_COMMAND, MAKEWPARAM(500, 1), 0);  // an accelerator
    EXPECT_EQ(Take(), "update:500 view:500");
}

TEST_F(Routing, PopupItemsAreUpdatedAndThoseWithoutHandlersGreyed)
{
    CMenu menu;
    ASSERT_TRUE(menu.LoadMenu(128));
    CMenu* popup = menu.GetSubMenu(0);
    ASSERT_NE(popup, nullptr);
    frame->m_view.enable500 = FALSE;
    popup->AppendMenu(MF_STRING, 500, L"Five hundred");
    // Index 0 is not 402, so the view leaves the popup as loaded and only the frame's update pass
    // changes item states.
    frame->SendMessage(WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(popup->m_hMenu), MAKELPARAM(0, 0));
    auto state = [&](UINT id) { return popup->GetMenuState(id, MF_BYCOMMAND); };
    EXPECT_EQ(state(100), static_cast<UINT>(MF_ENABLED));
    EXPECT_EQ(state(200), static_cast<UINT>(MF_CHECKED)) << "checked by its update handler";
    EXPECT_EQ(state(300), static_cast<UINT>(MF_ENABLED)) << "the application handles it";
    EXPECT_EQ(state(400), static_cast<UINT>(MF_GRAYED | MF_DISABLED)) << "nobody handles it";
    EXPECT_EQ(state(500), static_cast<UINT>(MF_GRAYED | MF_DISABLED)) << "its update handler disabled it";
    EXPECT_EQ(popup->GetMenuState(4, MF_BYPOSITION) & (MF_GRAYED | MF_DISABLED), 0u) << "a submenu is never greyed";
    // The update handler runs during the frame's pass, which comes before the view's popup
    // handler.
    EXPECT_EQ(Take(), "update:500 view:initpopup(0)");

    // With automatic enabling off, an item without a handler keeps the state it was given.
    frame->m_bAutoMenuEnable = FALSE;
    popup->EnableMenuItem(400, MF_ENABLED);
    frame->SendMessage(WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(popup->m_hMenu), MAKELPARAM(0, 0));
    EXPECT_EQ(state(400), static_cast<UINT>(MF_ENABLED));
    Take();
}

TEST_F(Routing, AcceleratorsAndThePreTranslateWalk)
{
    EXPECT_EQ(frame->m_strTitle, L"Frame Title");
    EXPECT_EQ(frame->m_nIDHelp, 128u);
    ASSERT_NE(frame->m_hAccelTable, nullptr);

    // Simulated key state. It is set back to up straight after the call, so later tests do not see
    // Ctrl held.
    pl::user::SetKeyDown(VK_CONTROL, true);
    MSG msg{frame->m_view.m_hWnd, WM_KEYDOWN, 'N', 0, 0, {0, 0}};
    BOOL eaten = theTestApp.PreTranslateMessage(&msg);
    pl::user::SetKeyDown(VK_CONTROL, false);
    EXPECT_TRUE(eaten);
    // The walk offers the message to the view, then to the frame. The frame's accelerator table
    // turns Ctrl+N into ID_FILE_NEW, which the view handles.
    EXPECT_EQ(Take(), "view:pretranslate frame:pretranslate view:new");

    MSG other{frame->m_view.m_hWnd, WM_KEYDOWN, 'N', 0, 0, {0, 0}};
    EXPECT_FALSE(theTestApp.PreTranslateMessage(&other)) << "no Ctrl: passed on";
    EXPECT_EQ(Take(), "view:pretranslate frame:pretranslate");
}

TEST_F(Routing, FrameLaysOutTheFirstPaneBesideItsBars)
{
    // The command bar takes no room: the view fills the frame.
    CRect client, view, viewClient;
    frame->GetClientRect(&client);
    frame->m_view.GetWindowRect(&view);
    frame->ScreenToClient(&view);
    frame->m_view.GetClientRect(&viewClient);
    EXPECT_EQ(viewClient.Size(), client.Size()) << "the border lies outside the frame's client area";
    // The view has WS_BORDER, and it is placed one pixel outside the client area on each side, so
    // its client area matches the frame's exactly.
    EXPECT_EQ(view, CRect(-1, -1, client.right + 1, client.bottom + 1));
    CRect bar;
    frame->m_commandBar.GetWindowRect(&bar);
    EXPECT_EQ(bar.Height(), 0);
    EXPECT_EQ(frame->m_commandBar.GetDlgCtrlID(), AFX_IDW_TOOLBAR);

    // A tool bar takes its height from the top, and a resize lays out again.
    auto* withBar = new CTestFrame(true);
    ASSERT_TRUE(withBar->Create(nullptr, L"bar", WS_OVERLAPPED, CRect(0, 0, 200, 300)));
    withBar->MoveWindow(0, 0, 240, 320);
    CRect v;
    withBar->m_view.GetWindowRect(&v);
    withBar->ScreenToClient(&v);
    int h = GetSystemMetrics(SM_CYMENU);
    // With a tool bar, the view starts at SM_CYMENU minus one for its border. The right and bottom
    // of 241 and 321 follow the new 240 by 320 size plus one pixel of border.
    EXPECT_EQ(v, CRect(-1, h - 1, 241, 321));
    // The frame was made with new and deletes itself once its window goes.
    withBar->DestroyWindow();
}

TEST_F(Routing, TheMainWindowGoingEndsTheLoopAndTheFrameDeletesItself)
{
    EXPECT_EQ(CTestFrame::alive, 1);
    frame->PostMessage(WM_CLOSE);
    // Closing the main window destroys the frame and ends the loop with exit code 0.
    int code = theTestApp.Run();
    EXPECT_EQ(code, 0);
    EXPECT_EQ(CTestFrame::alive, 0);
    EXPECT_EQ(theTestApp.m_pMainWnd, nullptr);
}

namespace {

// Makes a temporary object when it gets WM_APP, so the idle work has
// something to free.
class CTempMaker : public CWnd {
protected:
    afx_msg LRESULT OnApp(WPARAM, LPARAM)
    {
        // Both calls wrap handles that have no permanent object, so each adds one temporary object
        // and the note reads temp:2.
        CWnd::FromHandle(::GetDesktopWindow());
        CMenu::FromHandle(menu);
        Note("temp:" + std::to_string(pl::mfc::TempObjectCount()));
        ++made;
        return 0;
    }
    DECLARE_MESSAGE_MAP()

public:
    int made = 0;
    // A menu handle for CMenu::FromHandle to wrap, destroyed with the object.
    HMENU menu = CreatePopupMenu();
    ~CTempMaker() override { DestroyMenu(menu); }
};

BEGIN_MESSAGE_MAP(CTempMaker, CWnd)
    ON_MESSAGE(WM_APP, &CTempMaker::OnApp)
END_MESSAGE_MAP()

}  // namespace

TEST_F(Routing, IdleWorkFreesTemporaryObjectsAndTheExitCodeComesFromTheQuit)
{
    CTempMaker maker;
    ASSERT_TRUE(maker.CreateEx(0, nullptr, L"", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr));
    // Frees temporary objects left by earlier tests, so the count starts from zero.
    AfxWinTerm();  // no temporary objects left from before
    maker.PostMessage(WM_APP);
    theTestApp.idleCalls = 0;
    // The end comes from the loop's own idle call that follows the temporary
    // objects' making (the second of a dry queue, the one that frees them),
    // however long the loop takes to get there.
    theTestApp.afterIdle = [&](LONG lCount) {
        // Waits for an idle pass after the message has been handled. With lCount 1, the base's
        // OnIdle has freed the temporaries before this runs, so the note reads temp:0.
        if (lCount < 1 || maker.made == 0)
            return;
        // Cleared first so the quit is posted once. The loop then returns the 5 given to
        // PostQuitMessage.
        theTestApp.afterIdle = nullptr;
        Note("temp:" + std::to_string(pl::mfc::TempObjectCount()));
        ::PostQuitMessage(5);
    };
    EXPECT_EQ(theTestApp.Run(), 5);
    // Cleared again in case Run returned without the callback firing, so later tests keep the
    // plain OnIdle.
    theTestApp.afterIdle = nullptr;
    EXPECT_EQ(Take(), "temp:2 temp:0");
    EXPECT_GE(theTestApp.idleCalls, 2) << "idle calls 0 and 1 each time the queue runs dry";
    maker.DestroyWindow();
}

TEST_F(Routing, SoftKeyBarDrivesTheFrame)
{
    SHMENUBARINFO mbi{};
    mbi.cbSize = 36;
    mbi.hwndParent = frame->m_hWnd;
    mbi.nToolBarId = 128;
    mbi.hInstRes = AfxGetInstanceHandle();
    ASSERT_TRUE(SHCreateMenuBar(&mbi));
    auto bar = pl::user::SoftKeyBarOf(frame->m_hWnd);
    ASSERT_NE(bar, nullptr);

    // Existing comment aside, Drain dispatches what the press posted before the log is read.
    bar->Press(0);  // "New": 57600 to the frame, handled by the view
    mfctest::Drain();
    EXPECT_EQ(Take(), "view:new");

    // "Menu": the frame updates the popup, the view rebuilds it (index 402),
    // the pick arrives as a command routed to the view. A thread timer picks
    // the first item once the popup is open (it runs inside the menu loop).
    static std::string s_nobody;
    s_nobody.clear();
    ::SetTimer(nullptr, 0, 20, [](HWND, UINT, UINT_PTR id, DWORD) {
        ::KillTimer(nullptr, id);
        if (pl::user::OpenMenu* m = pl::user::CurrentOpenMenu(nullptr)) {
            auto items = m->Items();
            s_nobody = items.size() == 2 && items[1].enabled ? "enabled" : "other";
            m->Pick(0);
        }
    });
    bar->Press(1);
    mfctest::Drain();
    // Fetches the popup with index 402 from the menu bar, to check that it kept the two items the
    // view built.
    HMENU popup = reinterpret_cast<HMENU>(::SendMessageW(mbi.hwndMB, SHCMBM_GETSUBMENU, 0, 402));
    EXPECT_EQ(Take(), "view:initpopup(402) view:100");
    EXPECT_EQ(s_nobody, "enabled") << "built after the frame's update pass, so not greyed";
    EXPECT_EQ(::GetMenuItemCount(popup), 2);
}

// ---------------------------------------------------------------------------
// Reflection

namespace {

// The codes are shared by the child's reflect entries and the parent's notify entries, so the same
// notification can match either side.
constexpr UINT kCode = 123, kCodeEx = 124;

class CChildCtl : public CWnd {
public:
    BOOL exAnswer = FALSE;

protected:
    afx_msg void OnReflect(NMHDR* hdr, LRESULT* result)
    {
        Note("child:reflect" + S(hdr->code));
        *result = 77;
    }
    afx_msg BOOL OnReflectEx(NMHDR* hdr, LRESULT*)
    {
        Note("child:ex" + S(hdr->code));
        // FALSE lets the parent's entry run after this one, while TRUE stops the routing here.
        return exAnswer;
    }
    afx_msg void OnCtl5() { Note("child:ctl5"); }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CChildCtl, CWnd)
    ON_NOTIFY_REFLECT(kCode, &CChildCtl::OnReflect)
    ON_NOTIFY_REFLECT_EX(kCodeEx, &CChildCtl::OnReflectEx)
    ON_CONTROL_REFLECT(5, &CChildCtl::OnCtl5)
END_MESSAGE_MAP()

class CParentWnd : public CWnd {
protected:
    afx_msg void OnNotify123(NMHDR*, LRESULT*) { Note("parent:123"); }
    afx_msg void OnNotify124(NMHDR*, LRESULT* r)
    {
        Note("parent:124");
        *r = 5;
    }
    // Receives notifications from child IDs 8..9. The plain child with ID 8 has no object to
    // reflect to, so its kCode lands here.
    afx_msg void OnNotifyRange(UINT id, NMHDR* hdr, LRESULT*) { Note("parent:range" + S(id) + "/" + S(hdr->code)); }
    afx_msg void OnCtl(UINT id) { Note("parent:ctl" + S(id)); }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CParentWnd, CWnd)
    ON_NOTIFY(kCode, 7, &CParentWnd::OnNotify123)
    ON_NOTIFY(kCodeEx, 7, &CParentWnd::OnNotify124)
    ON_NOTIFY_RANGE(kCode, 8, 9, &CParentWnd::OnNotifyRange)
    ON_CONTROL_RANGE(6, 7, 9, &CParentWnd::OnCtl)
END_MESSAGE_MAP()

}  // namespace

TEST(Reflection, ControlsAnswerTheirOwnNotificationsFirst)
{
    CParentWnd parent;
    ASSERT_TRUE(parent.CreateEx(0, nullptr, L"", WS_POPUP, 0, 0, 100, 100, nullptr, nullptr));
    CChildCtl child;
    ASSERT_TRUE(child.Create(nullptr, nullptr, WS_CHILD, CRect(0, 0, 10, 10), &parent, 7));
    HWND plain = ::CreateWindowExW(0, AfxRegisterWndClass(0), L"", WS_CHILD, 0, 0, 5, 5, parent.m_hWnd,
                                   reinterpret_cast<HMENU>(8), nullptr, nullptr);
    auto notify = [&](HWND from, UINT id, UINT code) {
        NMHDR hdr{from, id, code};
        return parent.SendMessage(WM_NOTIFY, id, reinterpret_cast<LPARAM>(&hdr));
    };
    struct Case {
        const char* name;
        std::function<LRESULT()> send;
        const char* log;
        LRESULT result;
    } cases[] = {
        {"reflected", [&] { return notify(child.m_hWnd, 7, kCode); }, "child:reflect123", 77},
        {"reflected, EX lets the parent see it", [&] { return notify(child.m_hWnd, 7, kCodeEx); },
         "child:ex124 parent:124", 5},
        {"a plain child: the parent's range", [&] { return notify(plain, 8, kCode); }, "parent:range8/123", 0},
        {"command reflected", [&] { return parent.SendMessage(WM_COMMAND, MAKEWPARAM(7, 5), (LPARAM)child.m_hWnd); },
         "child:ctl5", 1},
        {"command not reflected", [&] { return parent.SendMessage(WM_COMMAND, MAKEWPARAM(7, 6), (LPARAM)child.m_hWnd); },
         "parent:ctl7", 1},
    };
    for (auto& c : cases) {
        EXPECT_EQ(c.send(), c.result) << c.name;
        EXPECT_EQ(Take(), c.log) << c.name;
    }
    child.exAnswer = TRUE;
    notify(child.m_hWnd, 7, kCodeEx);
    EXPECT_EQ(Take(), "child:ex124") << "EX answering TRUE ends the routing";
    parent.DestroyWindow();
}

TEST(Reflection, NotificationsAreDroppedWhileUpdateDataRuns)
{
    struct CExchanging : CParentWnd {
        HWND child = nullptr;
        void DoDataExchange(CDataExchange* pDX) override
        {
            // The command sent next stands in for a control echoing the exchange back to its
            // parent while UpdateData runs.
            Note(pDX->m_bSaveAndValidate ? "save" : "load");
            ::SendMessageW(m_hWnd, WM_COMMAND, MAKEWPARAM(7, 6), reinterpret_cast<LPARAM>(child));
        }
    } w;
    ASSERT_TRUE(w.CreateEx(0, nullptr, L"", WS_POPUP, 0, 0, 100, 100, nullptr, nullptr));
    w.child = ::CreateWindowExW(0, AfxRegisterWndClass(0), L"", WS_CHILD, 0, 0, 5, 5, w.m_hWnd,
                                reinterpret_cast<HMENU>(7), nullptr, nullptr);
    EXPECT_TRUE(w.UpdateData(FALSE));
    EXPECT_EQ(Take(), "load") << "the control's echo of the exchange is not routed";
    w.SendMessage(WM_COMMAND, MAKEWPARAM(7, 6), reinterpret_cast<LPARAM>(w.child));
    // Outside UpdateData, the same command reaches the parent's range handler again.
    EXPECT_EQ(Take(), "parent:ctl7");
    w.DestroyWindow();
}

// ---------------------------------------------------------------------------
// Socket start-up

#include "afxsock.h"
#include "services/detail/winsock.h"

TEST(AfxSockets, StartReportsTheVersionAndAFailure)
{
    WSADATA data{};
    ASSERT_TRUE(AfxSocketInit(&data));
    EXPECT_EQ(data.wVersion, MAKEWORD(1, 1));
    // Each call to ForceStartupFailureForTests sets what the next start-up reports. The reset to 0
    // keeps the failure from reaching later tests.
    EXPECT_TRUE(AfxSocketInit(nullptr)) << "a second start is fine";
    pl::winsock::ForceStartupFailureForTests(WSASYSNOTREADY);
    EXPECT_FALSE(AfxSocketInit(nullptr));
    pl::winsock::ForceStartupFailureForTests(0);
}

// ---------------------------------------------------------------------------
// The wait cursor

TEST(WaitCursor, ShownWhileAnyIsAliveAndThePreviousOneComesBack)
{
    HCURSOR arrow = LoadCursorW(nullptr, IDC_ARROW), wait = LoadCursorW(nullptr, IDC_WAIT);
    ASSERT_NE(wait, nullptr);
    SetCursor(arrow);
    {
        CWaitCursor outer;
        EXPECT_EQ(GetCursor(), wait);
        {
            CWaitCursor inner;
            // Restore puts the wait cursor back even after something else replaced it.
            SetCursor(arrow);  // something changed it meanwhile
            inner.Restore();
            EXPECT_EQ(GetCursor(), wait);
        }
        EXPECT_EQ(GetCursor(), wait) << "the outer one still counts";
    }
    EXPECT_EQ(GetCursor(), arrow);
    // Each CWaitCursor adds one to the count while it lives and takes one away when it goes, so
    // the count is back at 0 when both are gone.
    EXPECT_EQ(theTestApp.m_nWaitCursorCount, 0);
    theTestApp.DoWaitCursor(-1);  // one end too many is harmless
    // An extra end leaves the count at 0 rather than below it.
    EXPECT_EQ(theTestApp.m_nWaitCursorCount, 0);
    EXPECT_EQ(GetCursor(), arrow);
}

// ---------------------------------------------------------------------------
// The program's frame pattern: its own window class, a bordered view as the
// first pane, a command bar, the frame stretched to the desktop and then the
// soft-key bar, which keeps the frame above it.

#include "user/detail/screen.h"

namespace {

// Stays 0 until the pattern test registers the message. WindowProc checks for 0, so WM_NULL is not
// caught before then.
UINT g_uiMetricChange = 0;

class CPatternView : public CWnd {
public:
    BOOL PreCreateWindow(CREATESTRUCT& cs) override
    {
        if (!CWnd::PreCreateWindow(cs))
            return FALSE;
        cs.style &= ~WS_BORDER;
        cs.lpszClass = AfxRegisterWndClass(CS_VREDRAW | CS_HREDRAW | CS_DBLCLKS, ::LoadCursorW(nullptr, IDC_ARROW),
                                           reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1), nullptr);
        return TRUE;
    }
};

class CPatternFrame : public CFrameWnd {
public:
    CPatternView m_wndView;
    CCommandBar m_wndCommandBar;
    HWND m_hMenuBar = nullptr;

    BOOL PreCreateWindow(CREATESTRUCT& cs) override
    {
        if (!CFrameWnd::PreCreateWindow(cs))
            return FALSE;
        WNDCLASSW wc{};
        // AfxWndProc keeps the frame's messages going through its object and map even with its own
        // class.
        wc.lpfnWndProc = AfxWndProc;
        wc.hInstance = AfxGetInstanceHandle();
        wc.lpszClassName = L"AfxPatternFrame";
        RegisterClassW(&wc);  // a second registration fails harmlessly
        cs.lpszClass = L"AfxPatternFrame";
        return TRUE;
    }
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        // The registered message is caught before the map and answered with 1.
        if (message == g_uiMetricChange && message != 0) {
            Note("uimetric");
            return 1;
        }
        return CFrameWnd::WindowProc(message, wParam, lParam);
    }

protected:
    afx_msg int OnCreate(LPCREATESTRUCT cs)
    {
        if (CFrameWnd::OnCreate(cs) == -1)
            return -1;
        if (!m_wndView.Create(nullptr, nullptr, WS_CHILD | WS_VISIBLE | WS_BORDER, CRect(0, 0, 0, 0), this,
                              AFX_IDW_PANE_FIRST))
            return -1;
        if (!m_wndCommandBar.Create(this) || !m_wndCommandBar.AddAdornments(0))
            return -1;
        m_wndCommandBar.SetBarStyle(m_wndCommandBar.GetBarStyle() | CBRS_SIZE_FIXED);
        CRect desktop, bar;
        CWnd::GetDesktopWindow()->GetWindowRect(&desktop);
        m_wndCommandBar.GetWindowRect(&bar);
        // Sizes the frame to the desktop less the command bar's height while keeping its position.
        // The soft-key bar created next is what moves it into the work area the test expects.
        SetWindowPos(nullptr, 0, 0, desktop.Width(), desktop.Height() - bar.Height(),
                     SWP_NOMOVE | SWP_NOZORDER);
        SetForegroundWindow();
        SHMENUBARINFO mbi{};
        mbi.cbSize = 36;
        mbi.hwndParent = m_hWnd;
        mbi.nToolBarId = 128;
        mbi.hInstRes = AfxGetResourceHandle();
        if (!SHCreateMenuBar(&mbi)) {
            m_hMenuBar = nullptr;
            // Failing to create the soft-key bar fails the frame's creation.
            return -1;
        }
        m_hMenuBar = mbi.hwndMB;
        return 0;
    }
    afx_msg BOOL OnCopyData(CWnd* pWnd, COPYDATASTRUCT* cds)
    {
        Note("copydata(" + std::to_string(cds->cbData) + ")");
        return CFrameWnd::OnCopyData(pWnd, cds);
    }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CPatternFrame, CFrameWnd)
    ON_WM_CREATE()
    ON_WM_COPYDATA()
END_MESSAGE_MAP()

}  // namespace

TEST(FramePattern, FrameFillsTheScreenAboveTheSoftKeysAndTheViewFillsTheFrame)
{
    const int taskBar = 26, softKeys = 26;
    {
        // Only the band heights change under the lock. The braces release it before any window is
        // created.
        auto lock = pl::user::LockUser();
        pl::user::SetBandsLocked({taskBar, softKeys});
    }
    // Registering the same string again gives the same number, so it matches whatever the system
    // sends under that name.
    g_uiMetricChange = RegisterWindowMessageW(L"SH_UIMETRIC_CHANGE");
    auto* frame = new CPatternFrame;
    ASSERT_TRUE(frame->LoadFrame(128, WS_OVERLAPPEDWINDOW | FWS_ADDTOTITLE));
    ASSERT_NE(frame->m_hMenuBar, nullptr);
    CRect screen, wa, fr, client, view;
    CWnd::GetDesktopWindow()->GetWindowRect(&screen);
    ::SystemParametersInfoW(SPI_GETWORKAREA, 0, &wa, 0);
    frame->GetWindowRect(&fr);
    // With the bands set to 26 and 26, the frame spans the screen's width and sits between them,
    // the same rectangle as the work area.
    EXPECT_EQ(fr, CRect(screen.left, screen.top + taskBar, screen.right, screen.bottom - softKeys));
    EXPECT_EQ(fr, wa);
    frame->GetClientRect(&client);
    frame->m_wndView.GetWindowRect(&view);
    frame->ScreenToClient(&view);
    EXPECT_EQ(view, client) << "the view lost its border and fills the frame";
    EXPECT_EQ(::GetForegroundWindow(), frame->m_hWnd);
    EXPECT_EQ(pl::user::SoftKeyBarOwnerShown(), frame->m_hWnd);
    WCHAR cls[32];
    ::GetClassNameW(frame->m_hWnd, cls, 32);
    EXPECT_STREQ(cls, L"AfxPatternFrame");

    Take();
    EXPECT_EQ(frame->SendMessage(g_uiMetricChange), 1);
    // cbData 4 covers "x" and its terminator as two wide characters.
    COPYDATASTRUCT cds{0, 4, const_cast<wchar_t*>(L"x")};
    frame->SendMessage(WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&cds));
    EXPECT_EQ(Take(), "uimetric copydata(4)");
    // The frame deletes itself. Draining dispatches what its destruction posted before the bands
    // go back to zero.
    frame->DestroyWindow();
    mfctest::Drain();
    {
        auto lock = pl::user::LockUser();
        pl::user::SetBandsLocked({0, 0});
    }
}
