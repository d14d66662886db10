// Window classes and registered window messages.
#include "user/detail/dialog.h"
#include "user/detail/user_state.h"

#include <algorithm>
#include <cstring>
#include <cwchar>

using namespace pl::user;

namespace pl::user {

std::shared_ptr<WindowClass> FindClassLocked(LPCWSTR nameOrAtom)
{
    if (!nameOrAtom)
        return nullptr;
    for (auto& c : State().classes) {
        // An integer resource is matched by atom and a string by case-insensitive name. With no
        // match, the lookup is handed to RegisterSystemClassLocked and its result is returned.
        if (IS_INTRESOURCE(nameOrAtom) ? c->atom == static_cast<ATOM>(reinterpret_cast<ULONG_PTR>(nameOrAtom))
                                       : EqualNoCase(c->name, nameOrAtom))
            return c;
    }
    return RegisterSystemClassLocked(nameOrAtom);  // BUTTON, STATIC, the dialog class
}

}  // namespace pl::user

namespace {

ATOM Register(const WNDCLASSEXW& wc)
{
    // A class name must be a non-empty string of at most 255 characters, not an atom. A window
    // procedure is required, and each extra-byte count must lie between 0 and 40000.
    if (!wc.lpszClassName || IS_INTRESOURCE(wc.lpszClassName) || !*wc.lpszClassName || !wc.lpfnWndProc ||
        wc.cbWndExtra < 0 || wc.cbClsExtra < 0 || wc.cbWndExtra > 40000 || wc.cbClsExtra > 40000 ||
        std::wcslen(wc.lpszClassName) > 255) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    auto lock = LockUser();
    // The name is checked under the same lock that adds the class, so two threads cannot both
    // register one name. The check ignores case.
    if (FindClassLocked(wc.lpszClassName)) {
        SetLastError(ERROR_CLASS_ALREADY_EXISTS);
        return 0;
    }
    auto c = std::make_shared<WindowClass>();
    c->name = wc.lpszClassName;
    // Class atoms come from the same table as RegisterWindowMessageW, so a message registered with
    // a class's name gets that class's atom. If the atom fails, AddAtomName's error is left set.
    c->atom = AddAtomName(c->name);
    if (!c->atom)
        return 0;
    c->style = wc.style;
    c->proc = wc.lpfnWndProc;
    c->cbClsExtra = wc.cbClsExtra;
    c->cbWndExtra = wc.cbWndExtra;
    c->instance = wc.hInstance;
    c->icon = wc.hIcon;
    c->iconSmall = wc.hIconSm;
    c->cursor = wc.hCursor;
    c->background = wc.hbrBackground;
    // A string menu name is copied into the class, and menuName points at that copy. An integer
    // resource is stored as it stands.
    if (wc.lpszMenuName && !IS_INTRESOURCE(wc.lpszMenuName)) {
        c->menuNameText = wc.lpszMenuName;
        c->menuName = c->menuNameText.c_str();
    } else {
        c->menuName = wc.lpszMenuName;
    }
    c->extra.assign(static_cast<size_t>(wc.cbClsExtra), 0);
    State().classes.push_back(c);
    return c->atom;
}

void Describe(const WindowClass& c, WNDCLASSEXW& out)
{
    // Fills every field except cbSize, which the caller sets.
    out.style = c.style;
    out.lpfnWndProc = c.proc;
    out.cbClsExtra = c.cbClsExtra;
    out.cbWndExtra = c.cbWndExtra;
    out.hInstance = c.instance;
    out.hIcon = c.icon;
    out.hIconSm = c.iconSmall;
    out.hCursor = c.cursor;
    out.hbrBackground = c.background;
    out.lpszMenuName = c.menuName;
    out.lpszClassName = c.name.c_str();  // valid while the class stays registered
}

}  // namespace

ATOM RegisterClassExW(const WNDCLASSEXW* lpWndClass)
{
    if (!lpWndClass || lpWndClass->cbSize != sizeof(WNDCLASSEXW)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    return Register(*lpWndClass);
}

ATOM RegisterClassW(const WNDCLASSW* lpWndClass)
{
    if (!lpWndClass) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    // Widened to the extended form, with no small icon.
    WNDCLASSEXW ex{sizeof(WNDCLASSEXW), lpWndClass->style, lpWndClass->lpfnWndProc, lpWndClass->cbClsExtra,
                   lpWndClass->cbWndExtra, lpWndClass->hInstance, lpWndClass->hIcon, lpWndClass->hCursor,
                   lpWndClass->hbrBackground, lpWndClass->lpszMenuName, lpWndClass->lpszClassName, nullptr};
    return Register(ex);
}

BOOL UnregisterClassW(LPCWSTR lpClassName, HINSTANCE)
{
    auto lock = LockUser();
    auto c = FindClassLocked(lpClassName);
    if (!c) {
        SetLastError(ERROR_CLASS_DOES_NOT_EXIST);
        return FALSE;
    }
    // RemoveWindowLocked lowers this count, so a class cannot be removed while any of its windows
    // remains in the table.
    if (c->windows > 0) {
        SetLastError(ERROR_CLASS_HAS_WINDOWS);
        return FALSE;
    }
    std::erase(State().classes, c);
    return TRUE;
}

BOOL GetClassInfoExW(HINSTANCE, LPCWSTR lpClassName, LPWNDCLASSEXW lpWndClass)
{
    if (!lpWndClass) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    auto lock = LockUser();
    auto c = FindClassLocked(lpClassName);
    if (!c) {
        SetLastError(ERROR_CLASS_DOES_NOT_EXIST);
        return FALSE;
    }
    Describe(*c, *lpWndClass);
    return TRUE;
}

BOOL GetClassInfoW(HINSTANCE hInstance, LPCWSTR lpClassName, LPWNDCLASSW lpWndClass)
{
    if (!lpWndClass) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    // Goes through the extended query and drops the small icon. lpszClassName points into the
    // class's own string.
    WNDCLASSEXW ex{};
    ex.cbSize = sizeof ex;
    if (!GetClassInfoExW(hInstance, lpClassName, &ex))
        return FALSE;
    *lpWndClass = {ex.style,   ex.lpfnWndProc,   ex.cbClsExtra,    ex.cbWndExtra,    ex.hInstance,
                   ex.hIcon,   ex.hCursor,       ex.hbrBackground, ex.lpszMenuName,  ex.lpszClassName};
    return TRUE;
}

int GetClassNameW(HWND hWnd, LPWSTR lpClassName, int nMaxCount)
{
    auto lock = LockUser();
    // Uses FindLocked rather than FindLocalLocked, so remote and not-Alive windows still in the
    // table also answer.
    Window* w = FindLocked(hWnd);
    if (!w)
        return 0;
    if (!lpClassName || nMaxCount <= 0) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return 0;
    }
    const std::wstring& name = w->cls->name;
    // Truncates to leave room for the terminator: the name "Edit" with nMaxCount 3 copies "Ed" and
    // returns 2.
    size_t n = std::min(name.size(), static_cast<size_t>(nMaxCount - 1));
    std::wmemcpy(lpClassName, name.data(), n);
    lpClassName[n] = L'\0';
    return static_cast<int>(n);
}

ULONG_PTR GetClassLongPtrW(HWND hWnd, int nIndex)
{
    auto lock = LockUser();
    Window* w = FindLocked(hWnd);
    if (!w)
        return 0;
    const WindowClass& c = *w->cls;
    // The error is cleared first, so a stored value of 0 can be told apart from a failed call.
    SetLastError(ERROR_SUCCESS);
    switch (nIndex) {
    case GCLP_MENUNAME: return reinterpret_cast<ULONG_PTR>(c.menuName);
    case GCLP_HBRBACKGROUND: return reinterpret_cast<ULONG_PTR>(c.background);
    case GCLP_HCURSOR: return reinterpret_cast<ULONG_PTR>(c.cursor);
    case GCLP_HICON: return reinterpret_cast<ULONG_PTR>(c.icon);
    case GCLP_HICONSM: return reinterpret_cast<ULONG_PTR>(c.iconSmall);
    case GCLP_HMODULE: return reinterpret_cast<ULONG_PTR>(c.instance);
    case GCL_CBWNDEXTRA: return static_cast<ULONG_PTR>(c.cbWndExtra);
    case GCL_CBCLSEXTRA: return static_cast<ULONG_PTR>(c.cbClsExtra);
    case GCLP_WNDPROC: return reinterpret_cast<ULONG_PTR>(c.proc);
    case GCL_STYLE: return c.style;
    case GCW_ATOM: return c.atom;
    default:
        // Any non-negative byte offset can be read if a whole ULONG_PTR fits. With 8 extra bytes
        // and an 8-byte ULONG_PTR, only offset 0 works.
        if (nIndex >= 0 && static_cast<size_t>(nIndex) + sizeof(ULONG_PTR) <= c.extra.size()) {
            ULONG_PTR v;
            std::memcpy(&v, c.extra.data() + nIndex, sizeof v);
            return v;
        }
        SetLastError(ERROR_INVALID_INDEX);
        return 0;
    }
}

UINT RegisterWindowMessageW(LPCWSTR lpString)
{
    if (!lpString || !*lpString || std::wcslen(lpString) > 255) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    // Message ids are atoms: the same string in any case gives the same id, and a non-zero id is
    // never below 0xC000.
    return AddAtomName(lpString);
}
