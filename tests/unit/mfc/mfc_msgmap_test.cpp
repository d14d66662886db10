// Message maps: how each message is unpacked into its handler's arguments,
// maps chained to the base class's, registered messages, Default(), creation
// and destruction of window objects, and handlers that throw.
#include "mfc_support.h"

#include "aygshell.h"

#include <gtest/gtest.h>

#include <stdexcept>

using mfctest::Note;
using mfctest::Take;

namespace {

// Holds 0 until the first test registers the message. The map's ON_REGISTERED_MESSAGE entry names
// this variable.
UINT g_registered = 0;

// Overloads for UINT and int, so that BOOL values and signed coordinates both format as numbers.
std::string S(UINT v)
{
    return std::to_string(v);
}
std::string S(int v)
{
    return std::to_string(v);
}

class CTraceWnd : public CWnd {
public:
    // Compares window handles rather than pointers, because the CWnd* a handler receives can be a
    // temporary wrapper around this window's handle.
    std::string Name(CWnd* w) const { return !w ? "null" : w->m_hWnd == m_hWnd ? "self" : "other"; }

protected:
    afx_msg int OnCreate(LPCREATESTRUCT cs)
    {
        Note("create(" + mfctest::Narrow(cs->lpszName) + ")");
        // Answering -1 for the title "fail" makes CreateEx fail (see
        // CreationFailsWhenOnCreateSaysSo).
        return mfctest::Narrow(cs->lpszName) == "fail" ? -1 : CWnd::OnCreate(cs);
    }
    afx_msg void OnDestroy() { Note("destroy"); }
    afx_msg void OnSize(UINT type, int cx, int cy) { Note("size(" + S(type) + "," + S(cx) + "," + S(cy) + ")"); }
    afx_msg void OnMove(int x, int y) { Note("move(" + S(x) + "," + S(y) + ")"); }
    afx_msg void OnSetFocus(CWnd* old) { Note("setfocus(" + Name(old) + ")"); }
    afx_msg void OnActivate(UINT state, CWnd* other, BOOL minimized)
    {
        Note("activate(" + S(state) + "," + Name(other) + "," + S(minimized) + ")");
    }
    afx_msg void OnTimer(UINT_PTR id) { Note("timer(" + S(static_cast<UINT>(id)) + ")"); }
    afx_msg void OnLButtonDown(UINT flags, CPoint pt) { Note("down(" + S(flags) + "," + S(pt.x) + "," + S(pt.y) + ")"); }
    afx_msg void OnMouseMove(UINT flags, CPoint pt) { Note("move(" + S(flags) + "," + S(pt.x) + "," + S(pt.y) + ")"); }
    afx_msg void OnKeyDown(UINT ch, UINT rep, UINT flags) { Note("key(" + S(ch) + "," + S(rep) + "," + S(flags) + ")"); }
    afx_msg void OnChar(UINT ch, UINT rep, UINT flags) { Note("char(" + S(ch) + "," + S(rep) + "," + S(flags) + ")"); }
    afx_msg void OnVScroll(UINT code, UINT pos, CScrollBar* bar)
    {
        // The bar pointer is null when the message comes from the window's own scroll bar rather
        // than a control.
        Note("vscroll(" + S(code) + "," + S(pos) + "," + (bar ? "bar" : "own") + ")");
    }
    afx_msg void OnInitMenuPopup(CMenu* menu, UINT index, BOOL sys)
    {
        Note("initpopup(" + S(menu->GetMenuItemCount()) + "," + S(index) + "," + S(sys) + ")");
    }
    afx_msg void OnSettingChange(UINT flags, LPCTSTR section)
    {
        Note("setting(" + S(flags) + "," + (section ? mfctest::Narrow(section) : "null") + ")");
    }
    afx_msg BOOL OnCopyData(CWnd* from, COPYDATASTRUCT* cds)
    {
        Note("copydata(" + Name(from) + "," + S(static_cast<UINT>(cds->cbData)) + ")");
        // A value other than TRUE shows that the handler's return comes back unchanged as the
        // message result (the copydata case expects 7).
        return 7;
    }
    afx_msg BOOL OnHelpInfo(HELPINFO* hi)
    {
        Note("help(" + S(hi->iCtrlId) + ")");
        return TRUE;
    }
    afx_msg BOOL OnEraseBkgnd(CDC* dc)
    {
        Note(std::string("erase(") + (dc ? "dc" : "null") + ")");
        return TRUE;
    }
    afx_msg HBRUSH OnCtlColor(CDC*, CWnd*, UINT type)
    {
        Note("ctlcolor(" + S(type) + ")");
        // The brush handle carries the control type, so the result shows which WM_CTLCOLOR*
        // message was unpacked: STATIC gives 0x4006 and BTN gives 0x4003.
        return reinterpret_cast<HBRUSH>(static_cast<uintptr_t>(0x4000 + type));
    }
    afx_msg void OnContextMenu(CWnd* w, CPoint pt) { Note("context(" + Name(w) + "," + S(pt.x) + "," + S(pt.y) + ")"); }
    afx_msg void OnShowWindow(BOOL show, UINT status) { Note("show(" + S(show) + "," + S(status) + ")"); }
    afx_msg LRESULT OnPrivate(WPARAM w, LPARAM l)
    {
        Note("private(" + S(static_cast<UINT>(w)) + "," + S(static_cast<int>(l)) + ")");
        return 42;
    }
    afx_msg LRESULT OnRegistered(WPARAM w, LPARAM)
    {
        Note("registered(" + S(static_cast<UINT>(w)) + ")");
        return 43;
    }
    // The wParam picks the kind of throw: 1 a standard exception, 2 a library user exception,
    // anything else a plain int.
    afx_msg LRESULT OnThrow(WPARAM w, LPARAM)
    {
        Note("throw");
        if (w == 1)
            throw std::runtime_error("boom");
        if (w == 2)
            AfxThrowUserException();
        throw 5;
    }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CTraceWnd, CWnd)
    ON_WM_CREATE()
    ON_WM_DESTROY()
    ON_WM_SIZE()
    ON_WM_MOVE()
    ON_WM_SETFOCUS()
    ON_WM_ACTIVATE()
    ON_WM_TIMER()
    ON_WM_LBUTTONDOWN()
    ON_WM_MOUSEMOVE()
    ON_WM_KEYDOWN()
    ON_WM_CHAR()
    ON_WM_VSCROLL()
    ON_WM_INITMENUPOPUP()
    ON_WM_SETTINGCHANGE()
    ON_WM_COPYDATA()
    ON_WM_HELPINFO()
    ON_WM_ERASEBKGND()
    ON_WM_CTLCOLOR()
    ON_WM_CONTEXTMENU()
    ON_WM_SHOWWINDOW()
    ON_MESSAGE(WM_APP + 1, &CTraceWnd::OnPrivate)
    ON_REGISTERED_MESSAGE(g_registered, &CTraceWnd::OnRegistered)
    ON_MESSAGE(WM_APP + 2, &CTraceWnd::OnThrow)
END_MESSAGE_MAP()

// Overrides one handler of its base and adds one; the rest comes from the
// base's map.
class CDerivedWnd : public CTraceWnd {
protected:
    // Replaces the base's OnSize in this map and logs only cx. The derived test sees
    // "derived-size(100)" during creation.
    afx_msg void OnSize(UINT, int cx, int) { Note("derived-size(" + S(cx) + ")"); }
    // Does not call the base's handler, so WM_CLOSE leaves the window in place.
    afx_msg void OnClose() { Note("close"); }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CDerivedWnd, CTraceWnd)
    ON_WM_SIZE()
    ON_WM_CLOSE()
END_MESSAGE_MAP()

template <class W>
void Make(W& w, LPCWSTR title = L"t")
{
    // A fatal assertion here returns from Make only, not from the calling test.
    ASSERT_TRUE(w.CreateEx(0, nullptr, title, WS_POPUP, 0, 0, 100, 80, nullptr, nullptr));
}

}  // namespace

TEST(MessageMaps, EachMessageUnpacksIntoItsHandler)
{
    g_registered = RegisterWindowMessageW(L"QvxMfcTestMessage");
    CTraceWnd w;
    Make(w);
    // Clears the notes left by creation, so each case reads only its own message.
    Take();
    HMENU popup = CreatePopupMenu();
    AppendMenuW(popup, MF_STRING, 1, L"a");
    AppendMenuW(popup, MF_STRING, 2, L"b");
    COPYDATASTRUCT cds{0, 12, nullptr};
    HELPINFO hi{sizeof(HELPINFO), HELPINFO_WINDOW, 1042, nullptr, 0, {0, 0}};
    // A memory DC passed as wParam for the erase and control-colour cases, which only check that a
    // DC arrives.
    HDC dc = CreateCompatibleDC(nullptr);
    struct Case {
        UINT msg;
        WPARAM w;
        LPARAM l;
        const char* log;
        LRESULT result;
    } cases[] = {
        {WM_SIZE, SIZE_MAXIMIZED, MAKELPARAM(480, 588), "size(2,480,588)", 0},
        {WM_SIZE, 1961, 0, "size(1961,0,0)", 0},  // the program's own relayout request
        {WM_MOVE, 0, MAKELPARAM(-5, 30), "move(-5,30)", 0},
        {WM_SETFOCUS, 0, 0, "setfocus(null)", 0},
        {WM_SETFOCUS, reinterpret_cast<WPARAM>(w.m_hWnd), 0, "setfocus(self)", 0},
        {WM_ACTIVATE, MAKEWPARAM(WA_CLICKACTIVE, 1), 0, "activate(2,null,1)", 0},
        {WM_TIMER, 77, 0, "timer(77)", 0},
        {WM_LBUTTONDOWN, MK_LBUTTON | MK_SHIFT, MAKELPARAM(-3, 400), "down(5,-3,400)", 0},
        {WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(7, -8), "move(1,7,-8)", 0},
        {WM_KEYDOWN, VK_DOWN, MAKELPARAM(3, 0x4150), "key(40,3,16720)", 0},
        {WM_CHAR, 'x', MAKELPARAM(1, 0), "char(120,1,0)", 0},
        {WM_VSCROLL, MAKEWPARAM(SB_THUMBTRACK, 1234), 0, "vscroll(5,1234,own)", 0},
        {WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(popup), MAKELPARAM(402, 0), "initpopup(2,402,0)", 0},
        {WM_SETTINGCHANGE, SETTINGCHANGE_RESET, 0, "setting(12290,null)", 0},
        {WM_SETTINGCHANGE, 0, reinterpret_cast<LPARAM>(L"intl"), "setting(0,intl)", 0},
        {WM_COPYDATA, reinterpret_cast<WPARAM>(w.m_hWnd), reinterpret_cast<LPARAM>(&cds), "copydata(self,12)", 7},
        {WM_HELP, 0, reinterpret_cast<LPARAM>(&hi), "help(1042)", 1},
        {WM_ERASEBKGND, reinterpret_cast<WPARAM>(dc), 0, "erase(dc)", 1},
        {WM_CTLCOLORSTATIC, reinterpret_cast<WPARAM>(dc), 0, "ctlcolor(6)", 0x4006},
        {WM_CTLCOLORBTN, reinterpret_cast<WPARAM>(dc), 0, "ctlcolor(3)", 0x4003},
        {WM_CONTEXTMENU, reinterpret_cast<WPARAM>(w.m_hWnd), MAKELPARAM(10, 20), "context(self,10,20)", 0},
        {WM_APP + 1, 9, -4, "private(9,-4)", 42},
        {g_registered, 5, 0, "registered(5)", 43},
        {WM_APP + 3, 0, 0, "", 0},  // not in the map: the default procedure
    };
    for (const Case& c : cases) {
        // SendMessage returns only after the handler has run, so its note is already in the log.
        LRESULT r = w.SendMessage(c.msg, c.w, c.l);
        EXPECT_EQ(Take(), c.log) << "message 0x" << std::hex << c.msg;
        EXPECT_EQ(r, c.result) << "message 0x" << std::hex << c.msg;
    }
    DeleteDC(dc);
    DestroyMenu(popup);
    w.DestroyWindow();
}

TEST(MessageMaps, DerivedMapsChainToTheBase)
{
    Take();
    CDerivedWnd w;
    Make(w);
    // Creation already goes through the derived map. WM_SIZE reaches the override, while WM_CREATE
    // and WM_MOVE fall through to CTraceWnd's entries.
    EXPECT_EQ(Take(), "create(t) derived-size(100) move(0,0)") << "creation sees the derived map";
    w.SendMessage(WM_TIMER, 3);
    w.SendMessage(WM_CLOSE);
    EXPECT_EQ(Take(), "timer(3) close") << "the base's entries and the derived one";
    EXPECT_TRUE(::IsWindow(w.m_hWnd)) << "OnClose did not call the base, so the window stays";
    w.DestroyWindow();
    EXPECT_EQ(Take(), "destroy");
    // The window object lets go of its handle once the window is destroyed.
    EXPECT_EQ(w.m_hWnd, nullptr) << "detached by WM_NCDESTROY";
}

TEST(MessageMaps, CreationFailsWhenOnCreateSaysSo)
{
    CTraceWnd w;
    EXPECT_FALSE(w.CreateEx(0, nullptr, L"fail", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr));
    EXPECT_EQ(w.m_hWnd, nullptr);
    // Even a creation that OnCreate refuses delivers WM_DESTROY, and the object is left with no
    // handle.
    EXPECT_EQ(Take(), "create(fail) destroy");
    // An unknown class fails before any message.
    EXPECT_FALSE(w.CreateEx(0, L"NoSuchClass", L"x", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr));
    EXPECT_EQ(Take(), "");
}

TEST(MessageMaps, HandlersThatThrowAnswerZeroAndTheLoopGoesOn)
{
    CTraceWnd w;
    Make(w);
    Take();
    // All three kinds (standard exception, user exception, int) are swallowed in dispatch, and
    // each send answers 0.
    for (WPARAM kind : {1, 2, 3}) {
        EXPECT_EQ(w.SendMessage(WM_APP + 2, kind), 0);
        EXPECT_EQ(Take(), "throw");
    }
    EXPECT_EQ(w.SendMessage(WM_APP + 1, 1, 2), 42) << "the window still works";
    Take();
    w.DestroyWindow();
}

namespace {

// Logs only WM_TIMER and WM_APP+5, so the test sees just the messages that reach the class
// procedure.
LRESULT CALLBACK RecordProc(HWND h, UINT msg, WPARAM w, LPARAM l)
{
    if (msg == WM_TIMER || msg == WM_APP + 5)
        Note("proc(" + S(msg) + "," + S(static_cast<UINT>(w)) + ")");
    return DefWindowProcW(h, msg, w, l);
}

// Its WM_TIMER handler sends another message first, then passes the timer on.
class CNestWnd : public CWnd {
protected:
    afx_msg void OnTimer(UINT_PTR id)
    {
        Note("ontimer");
        // A nested send happens in the middle of the handler. The Default call that follows must
        // still pass on WM_TIMER with wParam 6, not the nested message.
        SendMessage(WM_APP + 5, 1);
        CWnd::OnTimer(id);
    }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CNestWnd, CWnd)
    ON_WM_TIMER()
END_MESSAGE_MAP()

}  // namespace

TEST(MessageMaps, DefaultPassesTheCurrentMessageToTheClassProcedure)
{
    WNDCLASSW wc{};
    wc.lpfnWndProc = RecordProc;
    wc.lpszClassName = L"MfcRecord";
    // The class procedure here is RecordProc. Creating a CWnd on this class makes it the procedure
    // the object falls back to.
    RegisterClassW(&wc);
    CNestWnd w;
    ASSERT_TRUE(w.CreateEx(0, L"MfcRecord", L"", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr));
    EXPECT_EQ(w.m_pfnSuper, &RecordProc) << "the class procedure became the default";
    Take();
    w.SendMessage(WM_TIMER, 6);
    // The expected order is the handler's note, then the nested message reaching RecordProc, then
    // the original WM_TIMER passed on by CWnd::OnTimer.
    EXPECT_EQ(Take(), "ontimer proc(" + S(WM_APP + 5) + ",1) proc(" + S(WM_TIMER) + ",6)");
    w.DestroyWindow();
}

TEST(WindowObjects, FromHandleGivesTheAttachedObjectOrATemporaryOne)
{
    CTraceWnd w;
    Make(w);
    Take();
    EXPECT_EQ(CWnd::FromHandle(w.m_hWnd), &w);
    EXPECT_EQ(CWnd::FromHandlePermanent(w.m_hWnd), &w);
    EXPECT_EQ(CWnd::FromHandle(nullptr), nullptr);

    HWND plain = CreateWindowExW(0, AfxRegisterWndClass(0), L"plain", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr,
                                 nullptr, nullptr);
    CWnd* temp = CWnd::FromHandle(plain);
    ASSERT_NE(temp, nullptr);
    EXPECT_EQ(temp->m_hWnd, plain);
    // The temporary wrapper stays the same until DeleteTempMap frees it.
    EXPECT_EQ(CWnd::FromHandle(plain), temp) << "the same temporary object within a message";
    EXPECT_EQ(CWnd::FromHandlePermanent(plain), nullptr);
    CWnd::DeleteTempMap();
    EXPECT_TRUE(::IsWindow(plain)) << "dropping the temporary object leaves the window";

    // Subclassing attaches an object to an existing window.
    CTraceWnd sub;
    // Attaching the object routes the window's messages through CTraceWnd's map, which the timer
    // note then shows.
    ASSERT_TRUE(sub.SubclassWindow(plain));
    EXPECT_EQ(CWnd::FromHandlePermanent(plain), &sub);
    ::SendMessageW(plain, WM_TIMER, 8, 0);
    EXPECT_EQ(Take(), "timer(8)");
    // Detaching hands back the handle and restores the window's previous procedure.
    EXPECT_EQ(sub.UnsubclassWindow(), plain);
    ::SendMessageW(plain, WM_TIMER, 9, 0);
    EXPECT_EQ(Take(), "") << "its own procedure again";
    ::DestroyWindow(plain);
    w.DestroyWindow();
}

TEST(WindowObjects, AnObjectThatGoesFirstTakesItsWindowAlong)
{
    HWND h;
    {
        CTraceWnd w;
        Make(w);
        h = w.m_hWnd;
    }
    // The object's destructor destroyed its still-live window.
    EXPECT_FALSE(::IsWindow(h));
    // Discards the create and destroy notes, which this test does not check.
    Take();
}

TEST(WindowObjects, ClassNamesOfTheLibrary)
{
    LPCTSTR a = AfxRegisterWndClass(CS_VREDRAW | CS_HREDRAW | CS_DBLCLKS, nullptr,
                                    reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1));
    LPCTSTR b = AfxRegisterWndClass(CS_VREDRAW | CS_HREDRAW | CS_DBLCLKS, nullptr,
                                    reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1));
    LPCTSTR c = AfxRegisterWndClass(0);
    EXPECT_EQ(std::wstring(a), std::wstring(b)) << "the same attributes name the same class";
    EXPECT_NE(std::wstring(a), std::wstring(c));
    WNDCLASSW wc{};
    ASSERT_TRUE(GetClassInfoW(nullptr, a, &wc));
    EXPECT_EQ(wc.style, static_cast<UINT>(CS_VREDRAW | CS_HREDRAW | CS_DBLCLKS));
    // A system colour index plus one stands in for a brush, by the Win32 class convention.
    EXPECT_EQ(wc.hbrBackground, reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1));
}

TEST(WindowObjects, RuntimeClasses)
{
    CFrameWnd* f = new CFrameWnd;
    EXPECT_TRUE(f->IsKindOf(RUNTIME_CLASS(CWnd)));
    EXPECT_TRUE(f->IsKindOf(RUNTIME_CLASS(CCmdTarget)));
    EXPECT_FALSE(f->IsKindOf(RUNTIME_CLASS(CWinApp)));
    EXPECT_STREQ(f->GetRuntimeClass()->m_lpszClassName, "CFrameWnd");
    delete f;
    CObject* made = RUNTIME_CLASS(CWnd)->CreateObject();
    ASSERT_NE(made, nullptr);
    EXPECT_TRUE(made->IsKindOf(RUNTIME_CLASS(CWnd)));
    delete made;
    // CCmdTarget cannot be created through its runtime class, so CreateObject gives null.
    EXPECT_EQ(RUNTIME_CLASS(CCmdTarget)->CreateObject(), nullptr);
}

TEST(WindowObjects, ZOrderPlaceholders)
{
    CWnd a, b;
    ASSERT_TRUE(a.CreateEx(0, nullptr, L"a", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr));
    ASSERT_TRUE(b.CreateEx(0, nullptr, L"b", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr));
    // The z-order checks run as follows. wndTop puts a first, with b next below it. wndBottom puts
    // a last, just after b. Placing a after b keeps that same order.
    ASSERT_TRUE(a.SetWindowPos(&CWnd::wndTop, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE));
    EXPECT_EQ(::GetWindow(a.m_hWnd, GW_HWNDNEXT), b.m_hWnd);
    ASSERT_TRUE(a.SetWindowPos(&CWnd::wndBottom, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE));
    EXPECT_EQ(::GetWindow(b.m_hWnd, GW_HWNDNEXT), a.m_hWnd);
    ASSERT_TRUE(a.SetWindowPos(&b, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE));
    EXPECT_EQ(::GetWindow(b.m_hWnd, GW_HWNDNEXT), a.m_hWnd) << "after b";
    a.DestroyWindow();
    b.DestroyWindow();
}
