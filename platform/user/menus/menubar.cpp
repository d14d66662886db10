// SHCreateMenuBar: the soft-key bar of a top-level window. The bar is a hidden
// window of the caller's thread (so the program can send it messages and it
// goes with its parent) and an object registered with the shell registry,
// which the screen draws at the bottom of the screen and presses.
#include "aygshell.h"
#include "winres.h"

#include "user/detail/menu.h"
#include "user/detail/shell_ui.h"
#include "user/detail/window.h"

#include <cstring>
#include <map>
#include <mutex>

namespace {

using namespace pl::user;

constexpr const wchar_t* kBarClass = L"menu_worker";
// The only cbSize accepted besides sizeof(SHMENUBARINFO); SHCreateMenuBar rejects every other
// size.
constexpr DWORD kDeviceRecordSize = 36;
// A key record's popup word with this value means the key posts its command instead of opening a
// popup.
constexpr WORD kNoMenu = 0xFFFF;
constexpr WORD kStateEnabled = 0x04;
constexpr WORD kStateHidden = 0x08;
constexpr WORD kStyleSeparator = 0x01;

// One soft key. Its effective popup is popupOverride when set, else the bar menu's submenu at
// popup, else none; Press, SubMenuOf and SetSubMenu all resolve it that way.
struct Button {
    UINT id = 0;
    WORD state = kStateEnabled;
    std::wstring text;
    int popup = -1;  // position of the popup in the bar's menu
    HMENU popupOverride = nullptr;  // SHCMBM_SETSUBMENU
};

// The shell registry calls Key and Press for the soft keys, while BarProc calls SubMenuOf,
// SetSubMenu and Menu for messages sent to the bar window; m_lock guards m_buttons between them.
class MenuBar final : public SoftKeyBar {
public:
    MenuBar(HWND parent, HMENU menu, std::vector<Button> buttons)
        : m_parent(parent), m_menu(menu), m_buttons(std::move(buttons))
    {
    }

    SoftKeyInfo Key(int index) const override
    {
        std::lock_guard l(m_lock);
        SoftKeyInfo k;
        // An index outside the buttons, such as 1 on a one-key bar, yields a default SoftKeyInfo.
        if (index < 0 || static_cast<size_t>(index) >= m_buttons.size())
            return k;
        const Button& b = m_buttons[static_cast<size_t>(index)];
        k.present = !(b.state & kStateHidden);
        k.text = b.text;
        k.enabled = (b.state & kStateEnabled) != 0;
        return k;
    }

    void Press(int index) override
    {
        // A key tapped while a menu is open closes it, as a tap elsewhere does.
        if (menu::IsTrackingOnThisThread()) {
            EndMenu();
            return;
        }
        // The button and popup are copied under the lock, which is released before posting or
        // tracking: the menu loop dispatches messages to the parent, and a handler sending
        // SHCMBM_SETSUBMENU would otherwise lock the non-recursive m_lock twice on this thread.
        Button b;
        HMENU popup = nullptr;
        {
            std::lock_guard l(m_lock);
            if (index < 0 || static_cast<size_t>(index) >= m_buttons.size())
                return;
            b = m_buttons[static_cast<size_t>(index)];
            popup = b.popupOverride ? b.popupOverride : b.popup >= 0 ? GetSubMenu(m_menu, b.popup) : nullptr;
        }
        if ((b.state & kStateHidden) || !(b.state & kStateEnabled) || !IsWindow(m_parent))
            return;
        if (!popup) {
            PostMessageW(m_parent, WM_COMMAND, MAKEWPARAM(b.id, 0), 0);
            return;
        }
        // The popup opens above its key, on the key's side of the screen.
        RECT key = SoftKeyRect(index);
        POINT at;
        UINT flags = TPM_BOTTOMALIGN;
        // With TPM_BOTTOMALIGN the point is the popup's bottom corner: key 0 puts its left edge at
        // the key's top-left, key 1 its right edge at the key's top-right. An empty key rectangle
        // falls back to the work area's bottom corners.
        if (key.bottom > key.top) {
            at = index == 0 ? POINT{key.left, key.top} : POINT{key.right, key.top};
            flags |= index == 0 ? TPM_LEFTALIGN : TPM_RIGHTALIGN;
        } else {
            RECT wa = WorkArea();
            at = index == 0 ? POINT{wa.left, wa.bottom} : POINT{wa.right, wa.bottom};
            flags |= index == 0 ? TPM_LEFTALIGN : TPM_RIGHTALIGN;
        }
        // WM_INITMENUPOPUP tells the key's command as the popup's index.
        menu::Track(popup, flags, at.x, at.y, m_parent, nullptr, b.id);
    }

    HMENU Menu() const { return m_menu; }
    HWND Parent() const { return m_parent; }

    HMENU SubMenuOf(UINT id) const
    {
        std::lock_guard l(m_lock);
        for (const Button& b : m_buttons)
            if (b.id == id)
                return b.popupOverride ? b.popupOverride : b.popup >= 0 ? GetSubMenu(m_menu, b.popup) : nullptr;
        return nullptr;
    }

    // Returns the popup in effect before, possibly the resource's own submenu. Passing null clears
    // the override so the resource popup shows again; an unknown id returns null and changes
    // nothing. Only m_menu is destroyed with the bar, not overrides.
    HMENU SetSubMenu(UINT id, HMENU m)
    {
        std::lock_guard l(m_lock);
        for (Button& b : m_buttons)
            if (b.id == id) {
                HMENU old = b.popupOverride ? b.popupOverride : b.popup >= 0 ? GetSubMenu(m_menu, b.popup) : nullptr;
                b.popupOverride = m;
                return old;
            }
        return nullptr;
    }

private:
    mutable std::mutex m_lock;
    HWND m_parent;
    HMENU m_menu;
    std::vector<Button> m_buttons;
};

struct Bars {
    std::mutex lock;
    std::map<HWND, std::shared_ptr<MenuBar>> byWindow;
};

Bars& B()
{
    static auto* b = new Bars;
    return *b;
}

std::shared_ptr<MenuBar> BarOf(HWND bar)
{
    std::lock_guard l(B().lock);
    auto it = B().byWindow.find(bar);
    return it == B().byWindow.end() ? nullptr : it->second;
}

HWND RootOf(HWND h)
{
    HWND root = GetAncestor(h, GA_ROOT);
    return root ? root : h;
}

LRESULT CALLBACK BarProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    switch (msg) {
    // GETSUBMENU takes the key's command in lParam, SETSUBMENU takes it in wParam with the new
    // menu in lParam; a window not in the map answers 0.
    case SHCMBM_GETSUBMENU:
        if (auto bar = BarOf(hwnd))
            return reinterpret_cast<LRESULT>(bar->SubMenuOf(static_cast<UINT>(lParam)));
        return 0;
    case SHCMBM_SETSUBMENU:
        if (auto bar = BarOf(hwnd))
            return reinterpret_cast<LRESULT>(bar->SetSubMenu(static_cast<UINT>(wParam), reinterpret_cast<HMENU>(lParam)));
        return 0;
    case SHCMBM_GETMENU:
        if (auto bar = BarOf(hwnd))
            return reinterpret_cast<LRESULT>(bar->Menu());
        return 0;
    case WM_DESTROY: {
        std::shared_ptr<MenuBar> bar;
        {
            std::lock_guard l(B().lock);
            auto it = B().byWindow.find(hwnd);
            if (it != B().byWindow.end()) {
                bar = it->second;
                B().byWindow.erase(it);
            }
        }
        if (bar) {
            HWND owner = RootOf(bar->Parent());
            // Cleared only if the owner's bar is still this object, so destroying an older bar
            // cannot detach a newer one created for the same top-level window.
            if (SoftKeyBarOf(owner) == bar)
                SetSoftKeyBar(owner, nullptr);
            // DestroyMenu also frees the submenus, so the resource popups go with the bar.
            if (bar->Menu())
                DestroyMenu(bar->Menu());
        }
        return 0;
    }
    default:
        return DefWindowProcW(hwnd, msg, wParam, lParam);
    }
}

bool EnsureBarClass()
{
    WNDCLASSW wc{};
    if (GetClassInfoW(nullptr, kBarClass, &wc))
        return true;
    wc.lpfnWndProc = BarProc;
    wc.lpszClassName = kBarClass;
    // If another thread registered the class after the check, RegisterClassW fails but the second
    // GetClassInfoW still reports success.
    return RegisterClassW(&wc) != 0 || GetClassInfoW(nullptr, kBarClass, &wc);
}

std::wstring StringOf(HINSTANCE inst, UINT id)
{
    const WCHAR* p = nullptr;
    // With buffer size 0, LoadStringW stores a pointer to the resource's own text and returns its
    // length; that text is not null-terminated, so exactly n characters are copied.
    int n = LoadStringW(inst, id, reinterpret_cast<LPWSTR>(&p), 0);
    return n > 0 && p ? std::wstring(p, static_cast<size_t>(n)) : std::wstring();
}

bool Fail(DWORD error)
{
    SetLastError(error);
    return false;
}

// The keys of a menu-bar resource, and the menu it names (loaded; the caller
// owns it).
bool ReadBarResource(HINSTANCE inst, UINT id, std::vector<Button>* buttons, HMENU* menu)
{
    HRSRC res = FindResourceW(inst, MAKEINTRESOURCEW(id), RT_RCDATA);
    if (!res)
        return false;
    HGLOBAL mem = LoadResource(inst, res);
    const BYTE* p = mem ? static_cast<const BYTE*>(LockResource(mem)) : nullptr;
    DWORD size = SizeofResource(inst, res);
    auto word = [&](size_t i) {
        WORD w;
        std::memcpy(&w, p + 2 * i, 2);
        return w;
    };
    if (!p || size < 4)
        return Fail(ERROR_INVALID_DATA);
    // Layout in 16-bit words: menu id, key count, then one 7-word record per key with command at
    // +1, state at +2, style at +3, string id at +4 and popup position at +6. For count 2 the size
    // must be at least 4 + 28 = 32 bytes, and the last word read, the second popup at word 15,
    // ends exactly there.
    WORD menuId = word(0), count = word(1);
    if (size < 4u + 14u * count)
        return Fail(ERROR_INVALID_DATA);
    HMENU m = nullptr;
    bool needMenu = false;
    // A first pass checks for any popup, so a bar of command keys alone needs no MENU resource and
    // m stays null.
    for (WORD i = 0; i < count; ++i)
        needMenu |= word(2 + 7 * i + 6) != kNoMenu;
    if (needMenu) {
        m = LoadMenuW(inst, MAKEINTRESOURCEW(menuId));
        if (!m)
            return false;
    }
    for (WORD i = 0; i < count; ++i) {
        size_t at = 2 + 7 * size_t(i);
        WORD command = word(at + 1), state = word(at + 2), style = word(at + 3), text = word(at + 4),
             popup = word(at + 6);
        // Separator records make no button, so key indices count only the other records.
        if (style & kStyleSeparator)
            continue;
        Button b;
        b.id = command;
        b.state = state;
        b.text = StringOf(inst, text);
        if (popup != kNoMenu) {
            // m is non-null here, since this popup value set needMenu; a position with no submenu
            // fails the whole read and frees the loaded menu.
            if (!GetSubMenu(m, popup)) {
                DestroyMenu(m);
                return Fail(ERROR_INVALID_DATA);
            }
            b.popup = popup;
        }
        buttons->push_back(std::move(b));
    }
    *menu = m;
    return true;
}

// SHCMBF_HMENU: the first two top-level items of a MENU are the keys.
bool ReadMenuKeys(HINSTANCE inst, UINT id, std::vector<Button>* buttons, HMENU* menu)
{
    HMENU m = LoadMenuW(inst, MAKEINTRESOURCEW(id));
    if (!m)
        return false;
    std::vector<menu::Item> items = menu::Snapshot(m);
    // Takes at most two buttons, skipping separators. For top-level items [separator, popup,
    // command 100], the keys are the popup (id 1, popup 1) and command 100.
    for (size_t i = 0; i < items.size() && buttons->size() < 2; ++i) {
        if (items[i].Separator())
            continue;
        Button b;
        // A popup item has no command, so its key's id is its position, which SubMenuOf then
        // matches for SHCMBM_GETSUBMENU.
        b.id = items[i].submenu ? static_cast<UINT>(i) : items[i].id;
        b.state = items[i].Enabled() ? kStateEnabled : 0;
        b.text = menu::DisplayText(items[i].text);
        if (items[i].submenu)
            b.popup = static_cast<int>(i);
        buttons->push_back(std::move(b));
    }
    *menu = m;
    return true;
}

}  // namespace

BOOL SHCreateMenuBar(SHMENUBARINFO* pmbi)
{
    if (!pmbi || (pmbi->cbSize != kDeviceRecordSize && pmbi->cbSize != sizeof(SHMENUBARINFO))) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    pmbi->hwndMB = nullptr;
    HWND parent = pmbi->hwndParent;
    // The parent must belong to the calling thread, since the bar window is created on this thread
    // and owned by the parent.
    if (!IsWindow(parent) || GetWindowThreadProcessId(parent, nullptr) != GetCurrentThreadId()) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    std::vector<Button> buttons;
    HMENU menu = nullptr;
    if (!(pmbi->dwFlags & SHCMBF_EMPTYBAR)) {
        bool ok = (pmbi->dwFlags & SHCMBF_HMENU) ? ReadMenuKeys(pmbi->hInstRes, pmbi->nToolBarId, &buttons, &menu)
                                                  : ReadBarResource(pmbi->hInstRes, pmbi->nToolBarId, &buttons, &menu);
        if (!ok)
            return FALSE;
    }
    if (!EnsureBarClass()) {
        if (menu)
            DestroyMenu(menu);
        return FALSE;
    }
    RECT r = SoftKeyBarRect();
    // Created without WS_VISIBLE, so it is never shown; as a popup owned by the parent it is
    // destroyed with it, and its WM_DESTROY releases the bar.
    HWND bar = CreateWindowExW(0, kBarClass, L"", WS_POPUP, r.left, r.top, r.right - r.left, r.bottom - r.top,
                               parent, nullptr, pmbi->hInstRes, nullptr);
    if (!bar) {
        if (menu)
            DestroyMenu(menu);
        return FALSE;
    }
    // From here the MenuBar owns menu; each earlier failure destroyed it.
    auto object = std::make_shared<MenuBar>(parent, menu, std::move(buttons));
    {
        std::lock_guard l(B().lock);
        B().byWindow[bar] = object;
    }
    SetSoftKeyBar(RootOf(parent), object);
    pmbi->hwndMB = bar;
    return TRUE;
}
