#include "dialog_script.h"

#include "user/detail/input.h"
#include "user/detail/shell_ui.h"

#include <deque>
#include <map>

namespace dlgscript {
namespace {

std::deque<std::function<void()>> g_steps;
UINT_PTR g_timer = 0;

void CALLBACK StepTimer(HWND, UINT, UINT_PTR, DWORD)
{
    // With nothing queued, the timer stops and g_timer returns to 0, so Script knows to set a new
    // one.
    if (g_steps.empty()) {
        KillTimer(nullptr, g_timer);
        g_timer = 0;
        return;
    }
    // The step is taken off the queue before it runs, so a step may call Script or ClearScript, or
    // open a nested modal loop in which later ticks run further steps.
    auto step = std::move(g_steps.front());
    g_steps.pop_front();
    step();
}

LRESULT CALLBACK EditStandIn(HWND h, UINT m, WPARAM w, LPARAM l)
{
    switch (m) {
    case WM_GETDLGCODE:
        return DLGC_WANTCHARS | DLGC_HASSETSEL;
    case EM_SETSEL:
        return 0;
    case WM_CHAR: {
        // With ES_NUMBER only digits are appended; anything else is dropped.
        if ((GetWindowLongW(h, GWL_STYLE) & ES_NUMBER) && (w < L'0' || w > L'9'))
            return 0;
        std::wstring t = TextOf(h);
        t.push_back(static_cast<wchar_t>(w));
        SetWindowTextW(h, t.c_str());
        return 0;
    }
    default:
        return DefWindowProcW(h, m, w, l);
    }
}

struct Combo {
    std::vector<std::wstring> items;
    int sel = -1;
};
std::map<HWND, Combo> g_combos;

LRESULT CALLBACK ComboStandIn(HWND h, UINT m, WPARAM w, LPARAM l)
{
    Combo& c = g_combos[h];
    switch (m) {
    case CB_ADDSTRING:
        c.items.emplace_back(reinterpret_cast<LPCWSTR>(l));
        return LRESULT(c.items.size() - 1);
    case CB_GETCOUNT:
        return LRESULT(c.items.size());
    case CB_SETCURSEL:
        // An index out of range, including -1, clears the selection: with 3 items, w = 5 gives -1.
        c.sel = int(w) < int(c.items.size()) && int(w) >= 0 ? int(w) : -1;
        return c.sel;
    case CB_GETCURSEL:
        return c.sel;
    case WM_NCDESTROY:
        // Dropping the entry keeps a reused handle from inheriting old items.
        g_combos.erase(h);
        return DefWindowProcW(h, m, w, l);
    default:
        return DefWindowProcW(h, m, w, l);
    }
}

}  // namespace

void Script(std::vector<std::function<void()>> steps)
{
    for (auto& s : steps)
        g_steps.push_back(std::move(s));
    if (!g_timer)
        g_timer = SetTimer(nullptr, 0, 10, StepTimer);
}

void ClearScript()
{
    g_steps.clear();
}

bool ScriptDone()
{
    return g_steps.empty();
}

void TapAt(HWND h, POINT pt)
{
    // The input layer takes screen points.
    ClientToScreen(h, &pt);
    pl::user::input::PenDown(pt);
    pl::user::input::PenUp(pt);
}

void TapWindow(HWND h)
{
    RECT r;
    GetClientRect(h, &r);
    TapAt(h, POINT{(r.right - r.left) / 2, (r.bottom - r.top) / 2});
}

void Press(UINT vk)
{
    pl::user::input::Key(vk, true);
    pl::user::input::Key(vk, false);
}

void Type(HWND h, const std::wstring& text)
{
    SetFocus(h);
    SetWindowTextW(h, L"");
    for (wchar_t c : text)
        SendMessageW(h, WM_CHAR, c, 1);
}

bool SoftKey(int index)
{
    return pl::user::input::PressSoftKey(index);
}

void Drain()
{
    MSG m;
    // The cap of 10000 stops a message that keeps reposting itself from looping forever.
    for (int i = 0; i < 10000 && PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE); ++i) {
        TranslateMessage(&m);
        DispatchMessageW(&m);
    }
}

std::wstring TextOf(HWND h)
{
    int n = GetWindowTextLengthW(h);
    std::wstring s(size_t(n) + 1, L'\0');
    // Resized to the count actually copied, which may be shorter than the length first reported.
    s.resize(size_t(GetWindowTextW(h, s.data(), n + 1)));
    return s;
}

void RegisterStandIns()
{
    // The platform's own controls, once there, win: registering a taken name fails.
    for (auto [name, proc] : {std::pair{L"EDIT", &EditStandIn}, std::pair{L"COMBOBOX", &ComboStandIn}}) {
        WNDCLASSW wc{};
        wc.lpfnWndProc = proc;
        wc.lpszClassName = name;
        RegisterClassW(&wc);
    }
}

std::wstring AnswerMessageBox(int nResult)
{
    HWND h;
    auto* box = pl::user::CurrentMessageBox(&h);
    if (!box)
        return L"";
    // The text is copied before Answer is called.
    std::wstring text = box->View().text;
    box->Answer(nResult);
    return text;
}

}  // namespace dlgscript
