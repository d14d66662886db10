/*
 * Runs an in-place text editor. OpenLabelEditor creates a hidden EDIT child, subclasses it with
 * EditorProc and records its Editor in a per-thread map keyed by the window. The edit ends on
 * Escape (cancelled), or on Enter's release or a loss of focus (saved); each path goes through
 * Finish, which calls the done callback once and then destroys the window. WM_NCDESTROY removes
 * the map entry after the edit control's own handling. The ending flag stops the focus loss caused
 * by that destruction from finishing a second time.
 */
#include "user/controls/label_edit.h"

#include <map>
#include <memory>

namespace pl::user {
namespace {

struct Editor {
    // next is the edit control's own procedure; it gets every message EditorProc does not swallow.
    WNDPROC next = nullptr;
    std::function<void(const std::wstring*)> done;
    bool ending = false;
};

std::map<HWND, std::shared_ptr<Editor>>& Editors()
{
    // Each thread has its own map, so an editor is found only on the thread that opened it.
    thread_local std::map<HWND, std::shared_ptr<Editor>> m;
    return m;
}

std::shared_ptr<Editor> Find(HWND h)
{
    auto it = Editors().find(h);
    return it == Editors().end() ? nullptr : it->second;
}

void Finish(HWND h, bool cancel)
{
    auto e = Find(h);
    if (!e || e->ending)
        return;
    e->ending = true;
    std::wstring text;
    if (!cancel) {
        int n = GetWindowTextLengthW(h);
        text.resize(size_t(n) + 1);
        // Reads the text with room for the terminator, then shrinks the string to the count
        // actually copied.
        text.resize(size_t(GetWindowTextW(h, text.data(), n + 1)));
    }
    // The callback is moved out before it runs, so it runs at most once. The Editor stays alive
    // through e even if the callback's work erases the map entry.
    auto done = std::move(e->done);
    if (done)
        done(cancel ? nullptr : &text);
    if (IsWindow(h))
        DestroyWindow(h);
}

LRESULT CALLBACK EditorProc(HWND h, UINT msg, WPARAM wParam, LPARAM lParam)
{
    auto e = Find(h);
    if (!e)
        return DefWindowProcW(h, msg, wParam, lParam);
    switch (msg) {
    case WM_GETDLGCODE:  // Enter and Escape belong to the editor, not to the dialog
        return CallWindowProcW(e->next, h, msg, wParam, lParam) | DLGC_WANTALLKEYS;
    case WM_KEYDOWN:
        if (wParam == VK_ESCAPE) {
            Finish(h, true);
            return 0;
        }
        if (wParam == VK_RETURN)
            return 0;
        break;
    case WM_KEYUP:  // the dialog manager acts on Enter's release, so the editor does too
        if (wParam == VK_RETURN) {
            Finish(h, false);
            return 0;
        }
        break;
    case WM_CHAR:
        // The characters produced by Enter and Escape are dropped, so the edit control never sees
        // them.
        if (wParam == L'\r' || wParam == 0x1B)
            return 0;
        break;
    case WM_KILLFOCUS: {
        LRESULT r = CallWindowProcW(e->next, h, msg, wParam, lParam);
        Finish(h, false);
        return r;
    }
    case WM_NCDESTROY: {
        LRESULT r = CallWindowProcW(e->next, h, msg, wParam, lParam);
        // The local e keeps next valid after the entry is erased.
        Editors().erase(h);
        return r;
    }
    default:
        break;
    }
    return CallWindowProcW(e->next, h, msg, wParam, lParam);
}

}  // namespace

HWND OpenLabelEditor(HWND owner, RECT r, const std::wstring& text, HFONT font,
                     std::function<void(const std::wstring*)> done)
{
    HWND h = CreateWindowExW(0, L"EDIT", text.c_str(), WS_CHILD | WS_BORDER | ES_AUTOHSCROLL, r.left, r.top,
                             r.right - r.left, r.bottom - r.top, owner, nullptr, nullptr, nullptr);
    if (!h)
        return nullptr;
    auto e = std::make_shared<Editor>();
    e->done = std::move(done);
    // The Editor is recorded before subclassing, so EditorProc finds it from its first message.
    Editors()[h] = e;
    e->next = reinterpret_cast<WNDPROC>(SetWindowLongPtrW(h, GWL_WNDPROC, reinterpret_cast<LONG_PTR>(EditorProc)));
    if (font)
        SendMessageW(h, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
    SendMessageW(h, EM_SETSEL, 0, -1);
    ShowWindow(h, SW_SHOW);
    SetFocus(h);
    return h;
}

void EndLabelEditor(HWND editor, bool cancel)
{
    if (editor && Find(editor))
        Finish(editor, cancel);
}

}  // namespace pl::user
