// CWnd's life: the window-object map, creation with the attach hook,
// subclassing, destruction, and the one window procedure every object's
// messages go through.
#include "mfc/detail/afx_state.h"

#include "user/detail/window.h"

#include <cstdio>
#include <exception>
#include <mutex>
#include <set>
#include <string>

// Keeps a process-wide map from window handles to the objects that own them, and a per-thread map
// of temporary wrapper objects made on demand for handles no object owns. CreateEx runs
// PreCreateWindow and arms a per-thread creation hook with the object. The platform calls
// CreateHook on the new window before its first message; it attaches the object and points the
// window procedure at AfxWndProc. From then on every message goes AfxWndProc, then AfxCallWndProc,
// then the object's WindowProc, with the message recorded per thread for Default and reflection.
// SubclassWindow does the same attach and procedure swap for an existing window, and Detach,
// UnsubclassWindow and the destructor undo it.
IMPLEMENT_DYNCREATE(CWnd, CCmdTarget)
IMPLEMENT_DYNAMIC(CScrollBar, CWnd)

namespace pl::mfc {
namespace {

// Shared by every thread, so each lookup, add and erase takes the mutex; a handle maps to at most
// one object, and a later add overwrites the earlier one.
struct WndMap {
    std::mutex lock;
    std::unordered_map<HWND, CWnd*> objects;
};

WndMap& Permanent()
{
    static auto* m = new WndMap;  // windows may still go after static destructors ran
    return *m;
}

TempMap<CWnd>& Temporary()
{
    // Wrappers live per thread; the callback nulls a wrapper's handle, and with m_hWnd null ~CWnd
    // leaves the real window alone.
    thread_local TempMap<CWnd> map([](CWnd* w) { w->m_hWnd = nullptr; });
    return map;
}

// The message being dispatched on this thread; Default and SendChildNotifyLastMsg replay it.
thread_local MSG t_currentMessage{};
// A window whose control notifications OnCommand and OnNotify swallow.
thread_local HWND t_lockoutNotify = nullptr;
// The object waiting for the next window this thread creates; CreateHook resets it to null when it
// takes it.
thread_local CWnd* t_hookTarget = nullptr;

// The platform's creation hook: attaches the waiting object to the new
// window before its first message and routes the window through AfxWndProc.
void CreateHook(HWND hwnd, const CREATESTRUCTW&, void*)
{
    // Taking the target and disarming the hook before anything else makes the hook serve exactly
    // one window, even if attaching triggers further window creation.
    CWnd* w = t_hookTarget;
    t_hookTarget = nullptr;
    pl::user::SetThreadCreateHook(nullptr, nullptr);
    if (!w)
        return;
    w->Attach(hwnd);
    w->PreSubclassWindow();
    // When the class procedure is already AfxWndProc, m_pfnSuper is left untouched, so
    // DefWindowProc never calls AfxWndProc back into itself.
    auto old = reinterpret_cast<WNDPROC>(::GetWindowLongPtrW(hwnd, GWL_WNDPROC));
    if (old != AfxWndProc) {
        ::SetWindowLongPtrW(hwnd, GWL_WNDPROC, reinterpret_cast<LONG_PTR>(&AfxWndProc));
        w->m_pfnSuper = old;
    }
}

}  // namespace

CWnd* LookupPermanentWnd(HWND h)
{
    std::lock_guard l(Permanent().lock);
    auto it = Permanent().objects.find(h);
    return it == Permanent().objects.end() ? nullptr : it->second;
}

void AddPermanentWnd(HWND h, CWnd* w)
{
    std::lock_guard l(Permanent().lock);
    Permanent().objects[h] = w;
}

void RemovePermanentWnd(HWND h)
{
    std::lock_guard l(Permanent().lock);
    Permanent().objects.erase(h);
}

MSG& CurrentMessage()
{
    return t_currentMessage;
}

HWND& LockoutNotifyWindow()
{
    return t_lockoutNotify;
}

size_t WndTempCount()
{
    return Temporary().Size();
}

}  // namespace pl::mfc

using namespace pl::mfc;

// Passing null disarms the hook instead of arming it.
void AfxHookWindowCreate(CWnd* pWnd)
{
    t_hookTarget = pWnd;
    pl::user::SetThreadCreateHook(pWnd ? &CreateHook : nullptr, nullptr);
}

// TRUE means CreateHook took the target, so a window was made and attached; FALSE means no window
// reached the hook.
BOOL AfxUnhookWindowCreate()
{
    BOOL consumed = t_hookTarget == nullptr;
    t_hookTarget = nullptr;
    pl::user::SetThreadCreateHook(nullptr, nullptr);
    return consumed;
}

LRESULT CALLBACK AfxWndProc(HWND hWnd, UINT nMsg, WPARAM wParam, LPARAM lParam)
{
    // A handle with no permanent object, for example one detached while its procedure still points
    // here, gets only default processing.
    CWnd* pWnd = CWnd::FromHandlePermanent(hWnd);
    if (!pWnd)
        return ::DefWindowProcW(hWnd, nMsg, wParam, lParam);
    return AfxCallWndProc(pWnd, hWnd, nMsg, wParam, lParam);
}

LRESULT AfxCallWndProc(CWnd* pWnd, HWND hWnd, UINT nMsg, WPARAM wParam, LPARAM lParam)
{
    // Saved and restored so a handler that sends another message still finds its own message for
    // Default afterwards; the time and point fields are zeroed.
    MSG saved = t_currentMessage;
    t_currentMessage = MSG{hWnd, nMsg, wParam, lParam, 0, {0, 0}};
    LRESULT result = 0;
    // Nothing a handler throws unwinds through the platform's dispatch.
    try {
        // On any exception the result stays 0; CException objects are deleted after their text is
        // logged.
        result = pWnd->WindowProc(nMsg, wParam, lParam);
    } catch (CException* e) {
        WCHAR text[256] = L"";
        e->GetErrorMessage(text, 256);
        std::fprintf(stderr, "quorvelix: message 0x%04X: %ls\n", nMsg, text);
        e->Delete();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "quorvelix: message 0x%04X: %s\n", nMsg, e.what());
    } catch (...) {
        std::fprintf(stderr, "quorvelix: message 0x%04X: a handler failed\n", nMsg);
    }
    t_currentMessage = saved;
    return result;
}

LPCTSTR AfxRegisterWndClass(UINT nClassStyle, HCURSOR hCursor, HBRUSH hbrBackground, HICON hIcon)
{
    static std::mutex lock;
    static auto* names = new std::set<std::wstring>;
    auto hex = [](uintptr_t v) {
        std::wstring s;
        do {
            s.insert(s.begin(), L"0123456789abcdef"[v & 15]);
            v >>= 4;
        } while (v);
        return s;
    };
    // With style CS_DBLCLKS | CS_HREDRAW | CS_VREDRAW (0xb) and no handles the name is "Afx:b"; if
    // any handle is non-null, all three are appended in hex.
    std::wstring name = L"Afx:" + hex(nClassStyle);
    if (hCursor || hbrBackground || hIcon)
        name += L":" + hex(reinterpret_cast<uintptr_t>(hCursor)) + L":" +
                hex(reinterpret_cast<uintptr_t>(hbrBackground)) + L":" + hex(reinterpret_cast<uintptr_t>(hIcon));
    std::lock_guard l(lock);
    // The set owns the names, so the returned pointer stays valid for the life of the process.
    auto [it, fresh] = names->insert(name);
    WNDCLASSW wc{};
    // Registered when first seen or when the class is no longer found; the class procedure is
    // DefWindowProcW, and objects get AfxWndProc through the hook instead.
    if (fresh || !::GetClassInfoW(nullptr, name.c_str(), &wc)) {
        wc = WNDCLASSW{};
        wc.style = nClassStyle;
        wc.lpfnWndProc = ::DefWindowProcW;
        wc.hInstance = AfxGetInstanceHandle();
        wc.hIcon = hIcon;
        wc.hCursor = hCursor;
        wc.hbrBackground = hbrBackground;
        wc.lpszClassName = it->c_str();
        ::RegisterClassW(&wc);
    }
    return it->c_str();
}

// ---------------------------------------------------------------------------

CWnd::~CWnd()
{
    // Only the permanent owner has anything to undo; temporary wrappers and detached objects skip
    // this.
    if (m_hWnd && FromHandlePermanent(m_hWnd) == this) {
        HWND h = m_hWnd;
        std::fprintf(stderr, "quorvelix: a window object went before its window\n");
        RemovePermanentWnd(h);
        m_hWnd = nullptr;
        // The window must not call back into a destroyed object.
        if (::IsWindow(h)) {
            // Restoring the previous procedure first hands the destruction messages to it.
            if (m_pfnSuper)
                ::SetWindowLongPtrW(h, GWL_WNDPROC, reinterpret_cast<LONG_PTR>(m_pfnSuper));
            ::DestroyWindow(h);
        }
    }
}

// Looks in the permanent map, then this thread's temporary map, else makes a wrapper owned by the
// temporary map, which is valid only until DeleteTempMap runs.
CWnd* CWnd::FromHandle(HWND hWnd)
{
    if (!hWnd)
        return nullptr;
    if (CWnd* p = LookupPermanentWnd(hWnd))
        return p;
    if (CWnd* t = Temporary().Find(hWnd))
        return t;
    auto w = std::make_unique<CWnd>();
    w->m_hWnd = hWnd;
    return Temporary().Add(hWnd, std::move(w));
}

CWnd* CWnd::FromHandlePermanent(HWND hWnd)
{
    return hWnd ? LookupPermanentWnd(hWnd) : nullptr;
}

void CWnd::DeleteTempMap()
{
    Temporary().Clear();
}

BOOL CWnd::Attach(HWND hWndNew)
{
    if (!hWndNew || m_hWnd)
        return FALSE;
    // The handle keeps a single object: any wrapper made for it earlier is dropped.
    Temporary().Remove(hWndNew);
    m_hWnd = hWndNew;
    AddPermanentWnd(hWndNew, this);
    return TRUE;
}

HWND CWnd::Detach()
{
    HWND h = m_hWnd;
    // The entry is erased only if it names this object, so detaching a copy never removes another
    // owner's entry.
    if (h && LookupPermanentWnd(h) == this)
        RemovePermanentWnd(h);
    m_hWnd = nullptr;
    return h;
}

BOOL CWnd::SubclassWindow(HWND hWnd)
{
    if (!::IsWindow(hWnd) || !Attach(hWnd))
        return FALSE;
    PreSubclassWindow();
    auto old = reinterpret_cast<WNDPROC>(::GetWindowLongPtrW(hWnd, GWL_WNDPROC));
    if (old != AfxWndProc) {
        ::SetWindowLongPtrW(hWnd, GWL_WNDPROC, reinterpret_cast<LONG_PTR>(&AfxWndProc));
        m_pfnSuper = old;
    }
    return TRUE;
}

BOOL CWnd::SubclassDlgItem(UINT nID, CWnd* pParent)
{
    HWND h = ::GetDlgItem(AfxHwndOf(pParent), static_cast<int>(nID));
    return h ? SubclassWindow(h) : FALSE;
}

HWND CWnd::UnsubclassWindow()
{
    if (!m_hWnd)
        return nullptr;
    if (m_pfnSuper)
        ::SetWindowLongPtrW(m_hWnd, GWL_WNDPROC, reinterpret_cast<LONG_PTR>(m_pfnSuper));
    m_pfnSuper = nullptr;
    return Detach();
}

BOOL CWnd::PreCreateWindow(CREATESTRUCT& cs)
{
    if (!cs.lpszClass) {
        // The library's default class for windows that name none.
        static LPCTSTR defaultClass = AfxRegisterWndClass(CS_DBLCLKS | CS_HREDRAW | CS_VREDRAW);
        cs.lpszClass = defaultClass;
    }
    return TRUE;
}

BOOL CWnd::CreateEx(DWORD dwExStyle, LPCTSTR lpszClassName, LPCTSTR lpszWindowName, DWORD dwStyle, int x, int y,
                    int nWidth, int nHeight, HWND hWndParent, HMENU nIDorHMenu, LPVOID lpParam)
{
    if (m_hWnd)
        return FALSE;  // already has a window
    CREATESTRUCT cs{};
    cs.dwExStyle = dwExStyle;
    cs.lpszClass = lpszClassName;
    cs.lpszName = lpszWindowName;
    cs.style = static_cast<LONG>(dwStyle);
    cs.x = x;
    cs.y = y;
    cs.cx = nWidth;
    cs.cy = nHeight;
    cs.hwndParent = hWndParent;
    cs.hMenu = nIDorHMenu;
    cs.hInstance = AfxGetInstanceHandle();
    cs.lpCreateParams = lpParam;
    // A refusal still runs PostNcDestroy, the same end as a destroyed window, so objects that
    // delete themselves there are freed.
    if (!PreCreateWindow(cs)) {
        PostNcDestroy();
        return FALSE;
    }
    AfxHookWindowCreate(this);
    HWND hWnd = ::CreateWindowExW(cs.dwExStyle, cs.lpszClass, cs.lpszName, static_cast<DWORD>(cs.style), cs.x, cs.y,
                                  cs.cx, cs.cy, cs.hwndParent, cs.hMenu, cs.hInstance, cs.lpCreateParams);
    if (!AfxUnhookWindowCreate())
        PostNcDestroy();  // the window was never made: nothing will call it
    // A window whose creation failed after it was made (WM_CREATE returned
    // -1) has been detached and cleaned up by OnNcDestroy already.
    return hWnd ? TRUE : FALSE;
}

BOOL CWnd::CreateEx(DWORD dwExStyle, LPCTSTR lpszClassName, LPCTSTR lpszWindowName, DWORD dwStyle, const RECT& rect,
                    CWnd* pParentWnd, UINT nID, LPVOID lpParam)
{
    // Unsigned arithmetic: CW_USEDEFAULT corners give CW_USEDEFAULT sizes.
    int w = static_cast<int>(static_cast<unsigned>(rect.right) - static_cast<unsigned>(rect.left));
    // For example left = CW_USEDEFAULT (0x80000000) and right = 0 give 0 - 0x80000000 = 0x80000000
    // modulo 2^32, CW_USEDEFAULT again, with no signed overflow.
    int h = static_cast<int>(static_cast<unsigned>(rect.bottom) - static_cast<unsigned>(rect.top));
    return CreateEx(dwExStyle, lpszClassName, lpszWindowName, dwStyle, rect.left, rect.top, w, h,
                    AfxHwndOf(pParentWnd), reinterpret_cast<HMENU>(static_cast<UINT_PTR>(nID)), lpParam);
}

BOOL CWnd::Create(LPCTSTR lpszClassName, LPCTSTR lpszWindowName, DWORD dwStyle, const RECT& rect, CWnd* pParentWnd,
                  UINT nID, CCreateContext* pContext)
{
    // Create always adds WS_CHILD to the style.
    return CreateEx(0, lpszClassName, lpszWindowName, dwStyle | WS_CHILD, rect, pParentWnd, nID, pContext);
}

BOOL CWnd::DestroyWindow()
{
    HWND h = m_hWnd;
    if (!h)
        return FALSE;
    // Ownership is read before destroying, since the object may no longer exist afterwards.
    const bool permanent = FromHandlePermanent(h) == this;
    BOOL ok = ::DestroyWindow(h);
    // `this` may be gone now (PostNcDestroy deleting the object).
    if (!permanent && ok)
        Detach();
    return ok;
}

LRESULT CWnd::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    LRESULT lResult = 0;
    if (!OnWndMsg(message, wParam, lParam, &lResult))
        lResult = DefWindowProc(message, wParam, lParam);
    return lResult;
}

LRESULT CWnd::DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    // A subclassed window's previous procedure handles whatever the object's map did not.
    if (m_pfnSuper)
        return ::CallWindowProcW(m_pfnSuper, m_hWnd, message, wParam, lParam);
    return ::DefWindowProcW(m_hWnd, message, wParam, lParam);
}

LRESULT CWnd::Default()
{
    // Meaningful only inside a dispatch through AfxCallWndProc; anywhere else it replays whatever
    // message this thread last recorded.
    const MSG& m = t_currentMessage;
    return DefWindowProc(m.message, m.wParam, m.lParam);
}

BOOL CWnd::PreTranslateMessage(MSG*)
{
    return FALSE;
}

BOOL CWnd::WalkPreTranslateTree(HWND hWndStop, MSG* pMsg)
{
    // Offers the message to each permanent object from the target window up through its parents,
    // stopping after hWndStop; with hWndStop null it walks to the top.
    for (HWND h = pMsg->hwnd; h; h = ::GetParent(h)) {
        if (CWnd* w = FromHandlePermanent(h))
            if (w->PreTranslateMessage(pMsg))
                return TRUE;
        if (h == hWndStop)
            break;
    }
    return FALSE;
}

void CWnd::SendMessageToDescendants(UINT message, WPARAM wParam, LPARAM lParam, BOOL bDeep, BOOL bOnlyPerm)
{
    for (HWND child = ::GetTopWindow(m_hWnd); child; child = ::GetWindow(child, GW_HWNDNEXT)) {
        // bOnlyPerm calls the handlers directly and skips children with no permanent object;
        // otherwise every child receives a real SendMessageW.
        if (bOnlyPerm) {
            if (CWnd* w = FromHandlePermanent(child))
                AfxCallWndProc(w, child, message, wParam, lParam);
        } else {
            ::SendMessageW(child, message, wParam, lParam);
        }
        // The recursion goes through FromHandle, so children without objects get temporary
        // wrappers.
        if (bDeep && ::GetTopWindow(child))
            if (CWnd* w = FromHandle(child))
                w->SendMessageToDescendants(message, wParam, lParam, bDeep, bOnlyPerm);
    }
}
