/*
 * Gives the controls' tests a top-level parent whose procedure writes each WM_COMMAND as
 * cmd(id,code) and each WM_NOTIFY as nm(id,name) through Note, so a test reads from Log what its
 * control told the parent. OnNotify sets the value the parent returns for a WM_NOTIFY, and it
 * lasts until TearDown clears it. SetUp creates the parent, and Make creates each control as its
 * child, so destroying the parent in TearDown ends every control. PaintInto has a control draw its
 * client area into a test canvas.
 */
#include "controls_support.h"

#include "aygshell.h"

using namespace dlgtest;

namespace ctltest {
namespace {

// Answer for WM_NOTIFY; while empty, every notification gets 0. It is shared by all tests and is
// cleared in TearDown.
std::function<LRESULT(NMHDR*)> g_answer;

LRESULT CALLBACK ParentProc(HWND h, UINT m, WPARAM w, LPARAM l)
{
    switch (m) {
    case WM_COMMAND:
        // For example, code 1 from control 1036 is logged as "cmd(1036,1)".
        Note("cmd(" + std::to_string(LOWORD(w)) + "," + std::to_string(HIWORD(w)) + ")");
        return 0;
    case WM_NOTIFY: {
        auto* nm = reinterpret_cast<NMHDR*>(l);
        // The answer runs before the note is written, so any note it makes itself comes first in
        // the log.
        LRESULT r = g_answer ? g_answer(nm) : 0;
        Note("nm(" + std::to_string(nm->idFrom) + "," + CodeName(nm->code) + ")");
        return r;
    }
    default:
        break;
    }
    return DefWindowProcW(h, m, w, l);
}

}  // namespace

void OnNotify(std::function<LRESULT(NMHDR*)> answer)
{
    g_answer = std::move(answer);
}

std::string CodeName(UINT code)
{
    switch (code) {
    case NM_CLICK: return "NM_CLICK";
    case NM_DBLCLK: return "NM_DBLCLK";
    case NM_RETURN: return "NM_RETURN";
    case NM_SETFOCUS: return "NM_SETFOCUS";
    case NM_KILLFOCUS: return "NM_KILLFOCUS";
    case LVN_ITEMCHANGED: return "LVN_ITEMCHANGED";
    case LVN_ITEMCHANGING: return "LVN_ITEMCHANGING";
    case LVN_DELETEITEM: return "LVN_DELETEITEM";
    case LVN_DELETEALLITEMS: return "LVN_DELETEALLITEMS";
    case LVN_INSERTITEM: return "LVN_INSERTITEM";
    case LVN_COLUMNCLICK: return "LVN_COLUMNCLICK";
    case LVN_BEGINDRAG: return "LVN_BEGINDRAG";
    case LVN_BEGINRDRAG: return "LVN_BEGINRDRAG";
    case LVN_BEGINLABELEDIT: return "LVN_BEGINLABELEDIT";
    case LVN_ENDLABELEDIT: return "LVN_ENDLABELEDIT";
    case LVN_KEYDOWN: return "LVN_KEYDOWN";
    case LVN_ITEMACTIVATE: return "LVN_ITEMACTIVATE";
    case HDN_ITEMCLICK: return "HDN_ITEMCLICK";
    case TVN_SELCHANGING: return "TVN_SELCHANGING";
    case TVN_SELCHANGED: return "TVN_SELCHANGED";
    case TVN_GETDISPINFO: return "TVN_GETDISPINFO";
    case TVN_ITEMEXPANDING: return "TVN_ITEMEXPANDING";
    case TVN_ITEMEXPANDED: return "TVN_ITEMEXPANDED";
    case TVN_DELETEITEM: return "TVN_DELETEITEM";
    case TVN_BEGINLABELEDIT: return "TVN_BEGINLABELEDIT";
    case TVN_ENDLABELEDIT: return "TVN_ENDLABELEDIT";
    case TVN_KEYDOWN: return "TVN_KEYDOWN";
    case GN_CONTEXTMENU: return "GN_CONTEXTMENU";
    // Codes without a name are logged as their decimal value.
    default: return std::to_string(int(code));
    }
}

void ControlsTest::SetUp()
{
    WNDCLASSW wc{};
    wc.lpfnWndProc = ParentProc;
    wc.lpszClassName = L"CommonCtlParent";
    wc.hbrBackground = GetSysColorBrush(COLOR_WINDOW);
    // In later tests the class already exists, so registration fails; its result is not checked,
    // and creation uses the class registered first.
    RegisterClassW(&wc);
    parent = CreateWindowExW(0, L"CommonCtlParent", L"P", WS_VISIBLE, 0, 0, 480, 600, nullptr, nullptr, nullptr,
                             nullptr);
    ASSERT_NE(parent, nullptr);
    Drain();
    // Notes made while the parent was created are discarded, so each test's log starts empty.
    Log();
}

void ControlsTest::TearDown()
{
    DestroyWindow(parent);
    Drain();
    g_answer = nullptr;
    Log();
}

HWND ControlsTest::Make(const wchar_t* cls, const wchar_t* text, DWORD style, RECT r, int id)
{
    // WS_CHILD and WS_VISIBLE are always added, and the rectangle's corners become a size: {10,
    // 10, 200, 160} gives 190x150 at (10, 10). The id goes in as the menu handle, so notifications
    // carry it.
    HWND h = CreateWindowExW(0, cls, text, WS_CHILD | WS_VISIBLE | style, r.left, r.top, r.right - r.left,
                             r.bottom - r.top, parent, reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), nullptr,
                             nullptr);
    EXPECT_NE(h, nullptr);
    return h;
}

void ControlsTest::PaintInto(HWND h, Canvas& c)
{
    // lParam is 0, so no PRF_ flags are passed along with the canvas's DC.
    SendMessageW(h, WM_PRINTCLIENT, reinterpret_cast<WPARAM>(c.dc()), 0);
}

}  // namespace ctltest
