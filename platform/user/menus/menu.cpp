// Menu objects: creating, filling, reading and changing menus.
#include "user/detail/menu.h"

#include <algorithm>
#include <cstring>
#include <unordered_map>

namespace pl::user::menu {
namespace {

// The registry of every menu in the process, keyed by handle value. Each access to `menus` or
// `next` happens through a function ending in Locked, with `lock` held via LockMenus. The map owns
// each Menu, so erasing an entry frees it.
struct Table {
    std::mutex lock;
    std::unordered_map<uintptr_t, std::unique_ptr<Menu>> menus;
    // Handles are never reused, so a stale one cannot reach a new menu. They
    // sit in a range of their own, apart from window and GDI handles.
    uintptr_t next = 0x7E000000;
};

// Created on first use and never deleted, so the table stays alive until the process ends.
Table& T()
{
    static auto* t = new Table;  // outlives every static destructor that might free a menu
    return *t;
}

// Depth-first search for a command item with id `id` in `m` and its submenus. The first match in
// item order wins, so a duplicate id inside an earlier submenu beats a later top-level one.
// Separators and submenu entries never match by id. Nesting deeper than 32 levels ends the search
// with false.
bool SearchLocked(Menu* m, UINT id, ItemRef* out, int depth)
{
    if (!m || depth > 32)
        return false;
    for (size_t i = 0; i < m->items.size(); ++i) {
        Item& it = m->items[i];
        if (!it.submenu && !it.Separator() && it.id == id) {
            *out = {m, i};
            return true;
        }
        // A submenu handle that names no live menu makes FindLocked return null and set
        // ERROR_INVALID_MENU_HANDLE. The null check at the top turns that into false, and the loop
        // goes on with the next item.
        if (it.submenu && SearchLocked(FindLocked(it.submenu), id, out, depth + 1))
            return true;
    }
    return false;
}

// The item an MF_* flag word describes.
bool ItemFromFlags(UINT uFlags, UINT_PTR uIDNewItem, LPCWSTR lpNewItem, Item* item)
{
    // This runs before the separator test, so a bitmap or owner-drawn flag fails even when
    // MF_SEPARATOR is set too.
    if (uFlags & (MF_BITMAP | MF_OWNERDRAW)) {
        SetLastError(ERROR_NOT_SUPPORTED);
        return false;
    }
    // A separator keeps the default id, state, submenu and text of `item`; the id and string
    // arguments are ignored.
    if (uFlags & MF_SEPARATOR) {
        item->type = MFT_SEPARATOR;
        return true;
    }
    // Only the listed bits survive. For example, MF_CHECKED | MF_GRAYED | MF_BYPOSITION gives
    // state MF_CHECKED | MF_GRAYED. MF_BYPOSITION only says how the item is addressed, so it is
    // dropped.
    item->type = MFT_STRING | (uFlags & (MFT_RADIOCHECK | MF_MENUBREAK | MF_MENUBARBREAK));
    item->state = uFlags & (MF_GRAYED | MF_DISABLED | MF_CHECKED | MF_HILITE | MF_DEFAULT);
    // With MF_POPUP, uIDNewItem carries a submenu handle that must already name a live menu.
    // Callers must hold the lock, since FindLocked is used. Cycle checking is left to
    // CheckSubmenuLocked.
    if (uFlags & MF_POPUP) {
        HMENU sub = reinterpret_cast<HMENU>(uIDNewItem);
        if (!FindLocked(sub))
            return false;
        item->submenu = sub;
    } else {
        item->id = static_cast<UINT>(uIDNewItem);
    }
    // A null string gives empty text rather than a failure.
    item->text = lpNewItem ? lpNewItem : L"";
    return true;
}

// Refuses to put `sub` under `parent` when that would close a loop: either they are the same menu,
// or `parent` already sits somewhere below `sub`. For example, with A holding B, putting A under B
// pops A, finds B among A's items, and fails.
bool CheckSubmenuLocked(HMENU parent, HMENU sub)
{
    // A menu must not end up inside itself.
    if (sub == parent) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return false;
    }
    std::vector<HMENU> stack{sub};
    // At most 4096 menus are popped; after that the walk stops and the function returns true.
    for (int guard = 0; !stack.empty() && guard < 4096; ++guard) {
        HMENU h = stack.back();
        stack.pop_back();
        // Handles that name no menu are passed over, and the walk continues with the rest of the
        // stack.
        if (Menu* m = FindLocked(h))
            for (auto& it : m->items) {
                if (it.submenu == parent) {
                    SetLastError(ERROR_INVALID_PARAMETER);
                    return false;
                }
                if (it.submenu)
                    stack.push_back(it.submenu);
            }
    }
    return true;
}

// Builds the MF_* word GetMenuState reports. The separator, radio-check and break bits come from
// `type`; the grayed, disabled, checked, hilite and default bits come from `state`.
UINT StateBits(const Item& it)
{
    UINT bits = it.state & (MF_GRAYED | MF_DISABLED | MF_CHECKED | MF_HILITE | MF_DEFAULT);
    bits |= it.type & (MF_SEPARATOR | MFT_RADIOCHECK | MF_MENUBREAK | MF_MENUBARBREAK);
    return bits;
}

}  // namespace

// The one lock guarding every menu. It must be held across each *Locked call and for as long as
// any pointer or ItemRef they returned is used.
std::unique_lock<std::mutex> LockMenus()
{
    return std::unique_lock(T().lock);
}

// The lock must be held. On a miss it sets ERROR_INVALID_MENU_HANDLE and returns null, so callers
// can simply return failure.
Menu* FindLocked(HMENU h)
{
    auto it = T().menus.find(reinterpret_cast<uintptr_t>(h));
    if (it == T().menus.end()) {
        SetLastError(ERROR_INVALID_MENU_HANDLE);
        return nullptr;
    }
    return it->second.get();
}

// The lock must be held. `next` is advanced by 4 before use, so the first menu gets 0x7E000004 and
// the second 0x7E000008, and no handle value is issued twice.
HMENU NewMenuLocked(bool popup)
{
    auto m = std::make_unique<Menu>();
    T().next += 4;
    m->handle = reinterpret_cast<HMENU>(T().next);
    m->popup = popup;
    HMENU h = m->handle;
    T().menus.emplace(T().next, std::move(m));
    return h;
}

// Destroys a menu and, recursively, every submenu its items hold. The owning pointer is moved out
// and the entry erased before recursing. That keeps the items readable while the children go, and
// a handle reached again is no longer found, which stops the recursion. Unknown handles are
// ignored.
void DestroyLocked(HMENU h)
{
    auto it = T().menus.find(reinterpret_cast<uintptr_t>(h));
    if (it == T().menus.end())
        return;
    std::unique_ptr<Menu> m = std::move(it->second);
    T().menus.erase(it);
    for (auto& item : m->items)
        if (item.submenu)
            DestroyLocked(item.submenu);
}

// By position, the index counts only this menu's own items. By command, the search covers this
// menu and all its submenus. The ItemRef points into the owning menu's vector, so it is valid only
// until that vector changes or the menu is destroyed.
bool FindItemLocked(HMENU h, UINT uItem, bool byPosition, ItemRef* out)
{
    Menu* m = FindLocked(h);
    if (!m)
        return false;
    if (byPosition) {
        if (uItem >= m->items.size()) {
            SetLastError(ERROR_MENU_ITEM_NOT_FOUND);
            return false;
        }
        *out = {m, uItem};
        return true;
    }
    if (SearchLocked(m, uItem, out, 0))
        return true;
    SetLastError(ERROR_MENU_ITEM_NOT_FOUND);
    return false;
}

// Copies the items under the lock so the caller can read them after releasing it. An invalid
// handle gives an empty list, and `valid` tells that case apart from a menu that is really empty.
std::vector<Item> Snapshot(HMENU h, bool* valid)
{
    auto lock = LockMenus();
    Menu* m = FindLocked(h);
    if (valid)
        *valid = m != nullptr;
    return m ? m->items : std::vector<Item>{};
}

// Produces the drawn form of item text: the part before the first tab, with each single '&'
// dropped and "&&" kept as one '&'. The part after the tab goes to `accel`. For example, "Sa&ve &&
// Quit\tCtrl+S" gives "Save & Quit" and accel "Ctrl+S"; a lone trailing '&' disappears.
std::wstring DisplayText(const std::wstring& text, std::wstring* accel)
{
    std::wstring out;
    size_t end = text.size();
    size_t tab = text.find(L'\t');
    if (tab != std::wstring::npos)
        end = tab;
    for (size_t i = 0; i < end; ++i) {
        if (text[i] == L'&') {
            if (i + 1 < end && text[i + 1] == L'&') {
                out += L'&';
                ++i;
            }
            continue;
        }
        out += text[i];
    }
    if (accel)
        *accel = tab == std::wstring::npos ? std::wstring() : text.substr(tab + 1);
    return out;
}

}  // namespace pl::user::menu

using namespace pl::user::menu;

HMENU CreateMenu()
{
    auto lock = LockMenus();
    return NewMenuLocked(false);
}

HMENU CreatePopupMenu()
{
    auto lock = LockMenus();
    return NewMenuLocked(true);
}

// Destroys the whole submenu tree along with the menu.
BOOL DestroyMenu(HMENU hMenu)
{
    auto lock = LockMenus();
    if (!FindLocked(hMenu))
        return FALSE;
    DestroyLocked(hMenu);
    return TRUE;
}

BOOL IsMenu(HMENU hMenu)
{
    auto lock = LockMenus();
    return FindLocked(hMenu) ? TRUE : FALSE;
}

// Every check (flags, cycle, target item) passes before the vector changes, so a failure leaves
// the menus untouched. By command, the new item goes before the matching item, in whichever menu
// of the tree holds it, which may be a submenu of hMenu.
BOOL InsertMenuW(HMENU hMenu, UINT uPosition, UINT uFlags, UINT_PTR uIDNewItem, LPCWSTR lpNewItem)
{
    auto lock = LockMenus();
    Menu* m = FindLocked(hMenu);
    if (!m)
        return FALSE;
    Item item;
    if (!ItemFromFlags(uFlags, uIDNewItem, lpNewItem, &item))
        return FALSE;
    if (item.submenu && !CheckSubmenuLocked(hMenu, item.submenu))
        return FALSE;
    Menu* target = m;
    size_t index = m->items.size();
    if (uFlags & MF_BYPOSITION) {
        // The UINT -1 that AppendMenuW passes, like any index past the end, appends.
        if (uPosition != static_cast<UINT>(-1) && uPosition < m->items.size())
            index = uPosition;
    } else {
        ItemRef ref;
        if (!FindItemLocked(hMenu, uPosition, false, &ref))
            return FALSE;
        target = ref.menu;
        index = ref.index;
    }
    target->items.insert(target->items.begin() + static_cast<ptrdiff_t>(index), std::move(item));
    return TRUE;
}

BOOL AppendMenuW(HMENU hMenu, UINT uFlags, UINT_PTR uIDNewItem, LPCWSTR lpNewItem)
{
    return InsertMenuW(hMenu, static_cast<UINT>(-1), uFlags | MF_BYPOSITION, uIDNewItem, lpNewItem);
}

// Replaces the item in place with the one the flags describe, keeping only its `data`. Keeping the
// submenu the item already holds needs no cycle check. A submenu that is replaced or dropped is
// destroyed along with its tree.
BOOL ModifyMenuW(HMENU hMnu, UINT uPosition, UINT uFlags, UINT_PTR uIDNewItem, LPCWSTR lpNewItem)
{
    auto lock = LockMenus();
    ItemRef ref;
    if (!FindItemLocked(hMnu, uPosition, (uFlags & MF_BYPOSITION) != 0, &ref))
        return FALSE;
    Item item;
    if (!ItemFromFlags(uFlags, uIDNewItem, lpNewItem, &item))
        return FALSE;
    if (item.submenu && item.submenu != ref.item().submenu && !CheckSubmenuLocked(ref.menu->handle, item.submenu))
        return FALSE;
    // A submenu replaced by something else goes, as DeleteMenu would do.
    if (ref.item().submenu && ref.item().submenu != item.submenu)
        DestroyLocked(ref.item().submenu);
    item.data = ref.item().data;
    ref.item() = std::move(item);
    return TRUE;
}

// Shared by DeleteMenu and RemoveMenu. `sub` is read before the erase because `ref` points into
// the vector being changed. Only DeleteMenu destroys the submenu tree; RemoveMenu leaves it alive,
// and the caller then owns it.
static BOOL RemoveItem(HMENU hMenu, UINT uPosition, UINT uFlags, bool destroySubmenu)
{
    auto lock = LockMenus();
    ItemRef ref;
    if (!FindItemLocked(hMenu, uPosition, (uFlags & MF_BYPOSITION) != 0, &ref))
        return FALSE;
    HMENU sub = ref.item().submenu;
    ref.menu->items.erase(ref.menu->items.begin() + static_cast<ptrdiff_t>(ref.index));
    if (sub && destroySubmenu)
        DestroyLocked(sub);
    return TRUE;
}

BOOL DeleteMenu(HMENU hMenu, UINT uPosition, UINT uFlags)
{
    return RemoveItem(hMenu, uPosition, uFlags, true);
}

BOOL RemoveMenu(HMENU hMenu, UINT uPosition, UINT uFlags)
{
    return RemoveItem(hMenu, uPosition, uFlags, false);
}

// -1 marks an invalid handle, distinct from 0 for an empty menu.
int GetMenuItemCount(HMENU hMenu)
{
    auto lock = LockMenus();
    Menu* m = FindLocked(hMenu);
    return m ? static_cast<int>(m->items.size()) : -1;
}

// Position only. Returns -1 for a bad position or a submenu entry, 0 for a separator, and the
// command id otherwise.
UINT GetMenuItemID(HMENU hMenu, int nPos)
{
    auto lock = LockMenus();
    ItemRef ref;
    if (nPos < 0 || !FindItemLocked(hMenu, static_cast<UINT>(nPos), true, &ref))
        return static_cast<UINT>(-1);
    if (ref.item().submenu)
        return static_cast<UINT>(-1);
    return ref.item().Separator() ? 0 : ref.item().id;
}

// Null when the position is bad or the item has no submenu.
HMENU GetSubMenu(HMENU hMenu, int nPos)
{
    auto lock = LockMenus();
    ItemRef ref;
    if (nPos < 0 || !FindItemLocked(hMenu, static_cast<UINT>(nPos), true, &ref))
        return nullptr;
    return ref.item().submenu;
}

// For a submenu entry, the child's item count (capped at 255) goes in bits 8 to 15, the low byte
// of the flags is kept, and MF_POPUP is added. For example, a disabled submenu holding 3 items
// gives (3 << 8) | MF_DISABLED | MF_POPUP, which is 0x312.
UINT GetMenuState(HMENU hMenu, UINT uId, UINT uFlags)
{
    auto lock = LockMenus();
    ItemRef ref;
    if (!FindItemLocked(hMenu, uId, (uFlags & MF_BYPOSITION) != 0, &ref))
        return static_cast<UINT>(-1);
    const Item& it = ref.item();
    UINT bits = StateBits(it);
    if (it.submenu) {
        Menu* sub = FindLocked(it.submenu);
        UINT count = sub ? static_cast<UINT>(std::min<size_t>(sub->items.size(), 0xFF)) : 0;
        bits = (count << 8) | (bits & 0xFF) | MF_POPUP;
    }
    return bits;
}

// With no buffer or a size of 0 or less, it returns the full length. Otherwise it copies at most
// cchMax - 1 characters, always adds a terminator, and returns the count copied: a 5-character
// text with cchMax 4 gives 3. The stored text is returned as is, '&' and tab included.
int GetMenuStringW(HMENU hMenu, UINT uIDItem, LPWSTR lpString, int cchMax, UINT flags)
{
    auto lock = LockMenus();
    ItemRef ref;
    if (!FindItemLocked(hMenu, uIDItem, (flags & MF_BYPOSITION) != 0, &ref))
        return 0;
    const std::wstring& t = ref.item().text;
    if (!lpString || cchMax <= 0)
        return static_cast<int>(t.size());
    size_t n = std::min<size_t>(t.size(), static_cast<size_t>(cchMax - 1));
    std::wmemcpy(lpString, t.data(), n);
    lpString[n] = 0;
    return static_cast<int>(n);
}

// Only the check bit changes. Returns the previous bit (0 or MF_CHECKED), or -1 when the item is
// not found.
DWORD CheckMenuItem(HMENU hMenu, UINT uIDCheckItem, UINT uCheck)
{
    auto lock = LockMenus();
    ItemRef ref;
    if (!FindItemLocked(hMenu, uIDCheckItem, (uCheck & MF_BYPOSITION) != 0, &ref))
        return static_cast<DWORD>(-1);
    Item& it = ref.item();
    DWORD before = it.state & MF_CHECKED;
    it.state = (it.state & ~MF_CHECKED) | (uCheck & MF_CHECKED);
    return before;
}

// Both the grayed and disabled bits are replaced by those in uEnable, and the previous pair is
// returned.
UINT EnableMenuItem(HMENU hMenu, UINT uIDEnableItem, UINT uEnable)
{
    auto lock = LockMenus();
    ItemRef ref;
    if (!FindItemLocked(hMenu, uIDEnableItem, (uEnable & MF_BYPOSITION) != 0, &ref))
        return static_cast<UINT>(-1);
    Item& it = ref.item();
    UINT before = it.state & (MF_GRAYED | MF_DISABLED);
    it.state = (it.state & ~(MF_GRAYED | MF_DISABLED)) | (uEnable & (MF_GRAYED | MF_DISABLED));
    return before;
}

// Checks the chosen item of a run and clears the check on the others, skipping submenu entries and
// separators. Checked items also get MFT_RADIOCHECK; the others keep their type.
BOOL CheckMenuRadioItem(HMENU hmenu, UINT idFirst, UINT idLast, UINT idCheck, UINT uFlags)
{
    auto lock = LockMenus();
    const bool byPos = (uFlags & MF_BYPOSITION) != 0;
    Menu* m = nullptr;
    size_t first = 0, last = 0;
    if (byPos) {
        m = FindLocked(hmenu);
        if (!m)
            return FALSE;
        // By position, the run is [idFirst, idLast] and idCheck must be a position inside it, all
        // within the menu.
        if (idFirst > idLast || idLast >= m->items.size() || idCheck < idFirst || idCheck > idLast) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return FALSE;
        }
        first = idFirst;
        last = idLast;
    } else {
        // The ids name a run of items of one menu (found through the first).
        ItemRef ref;
        // The run starts at the item found for idFirst and ends at the first later item in that
        // same menu whose id is idLast. An idLast that appears only earlier, or only inside a
        // submenu, is not found.
        if (!FindItemLocked(hmenu, idFirst, false, &ref))
            return FALSE;
        m = ref.menu;
        first = ref.index;
        last = first;
        bool seenLast = false;
        for (size_t i = first; i < m->items.size(); ++i) {
            last = i;
            if (!m->items[i].submenu && m->items[i].id == idLast) {
                seenLast = true;
                break;
            }
        }
        if (!seenLast) {
            SetLastError(ERROR_MENU_ITEM_NOT_FOUND);
            return FALSE;
        }
    }
    bool found = false;
    for (size_t i = first; i <= last; ++i) {
        Item& it = m->items[i];
        if (it.submenu || it.Separator())
            continue;
        // By command, every item in the run whose id equals idCheck is checked, so duplicate ids
        // are all checked.
        bool on = byPos ? i == idCheck : it.id == idCheck;
        if (on) {
            it.state |= MF_CHECKED;
            it.type |= MFT_RADIOCHECK;
            found = true;
        } else {
            it.state &= ~MF_CHECKED;
        }
    }
    // By this point the checks on the other items of the run have already been cleared.
    if (!found) {
        SetLastError(ERROR_MENU_ITEM_NOT_FOUND);
        return FALSE;
    }
    return TRUE;
}

namespace {

// MiiSizeOk accepts this cbSize or sizeof(MENUITEMINFOW), and nothing else.
constexpr UINT kDeviceMiiSize = 44;

bool MiiSizeOk(UINT cb)
{
    if (cb == sizeof(MENUITEMINFOW) || cb == kDeviceMiiSize)
        return true;
    SetLastError(ERROR_INVALID_PARAMETER);
    return false;
}

// Applies the fields a MENUITEMINFO sets (with the menu lock held).
bool ApplyInfoLocked(HMENU owner, Item& it, const MENUITEMINFOW& mii)
{
    // Every refusal happens before the first field is written, so on failure `it` is unchanged.
    if ((mii.fMask & MIIM_BITMAP) || ((mii.fMask & (MIIM_TYPE | MIIM_FTYPE)) && (mii.fType & (MFT_BITMAP | MFT_OWNERDRAW)))) {
        SetLastError(ERROR_NOT_SUPPORTED);
        return false;
    }
    // A null hSubMenu passes the check and clears the item's submenu below.
    if (mii.fMask & MIIM_SUBMENU) {
        if (mii.hSubMenu && (!FindLocked(mii.hSubMenu) || !CheckSubmenuLocked(owner, mii.hSubMenu)))
            return false;
    }
    if (mii.fMask & (MIIM_TYPE | MIIM_FTYPE))
        it.type = mii.fType;
    if (mii.fMask & MIIM_STATE)
        it.state = mii.fState;
    if (mii.fMask & MIIM_ID)
        it.id = mii.wID;
    if (mii.fMask & MIIM_SUBMENU)
        it.submenu = mii.hSubMenu;
    if (mii.fMask & MIIM_DATA)
        it.data = mii.dwItemData;
    // Text is set by MIIM_STRING, or by MIIM_TYPE unless the type is a separator. A null
    // dwTypeData gives empty text.
    if ((mii.fMask & MIIM_STRING) || ((mii.fMask & MIIM_TYPE) && !(mii.fType & MFT_SEPARATOR)))
        it.text = mii.dwTypeData ? mii.dwTypeData : L"";
    return true;
}

}  // namespace

// Only the fields fMask names are filled, and check bitmaps are reported as null. The text buffer
// gets at most cch - 1 characters plus a terminator. cch is then set to the full length, buffer or
// not, so a caller can first ask for the length and then call again with a buffer.
BOOL GetMenuItemInfoW(HMENU hmenu, UINT item, BOOL fByPosition, LPMENUITEMINFOW lpmii)
{
    if (!lpmii || !MiiSizeOk(lpmii->cbSize))
        return FALSE;
    auto lock = LockMenus();
    ItemRef ref;
    if (!FindItemLocked(hmenu, item, fByPosition != FALSE, &ref))
        return FALSE;
    const Item& it = ref.item();
    if (lpmii->fMask & (MIIM_TYPE | MIIM_FTYPE))
        lpmii->fType = it.type;
    if (lpmii->fMask & MIIM_STATE)
        lpmii->fState = it.state;
    if (lpmii->fMask & MIIM_ID)
        lpmii->wID = it.id;
    if (lpmii->fMask & MIIM_SUBMENU)
        lpmii->hSubMenu = it.submenu;
    if (lpmii->fMask & MIIM_CHECKMARKS) {
        lpmii->hbmpChecked = nullptr;
        lpmii->hbmpUnchecked = nullptr;
    }
    if (lpmii->fMask & MIIM_DATA)
        lpmii->dwItemData = it.data;
    if (lpmii->fMask & (MIIM_STRING | MIIM_TYPE)) {
        if (lpmii->dwTypeData && lpmii->cch > 0) {
            size_t n = std::min<size_t>(it.text.size(), lpmii->cch - 1);
            std::wmemcpy(lpmii->dwTypeData, it.text.data(), n);
            lpmii->dwTypeData[n] = 0;
        }
        lpmii->cch = static_cast<UINT>(it.text.size());
    }
    return TRUE;
}

// Works on a copy and stores it only when every field applied, so a refused call changes nothing.
// A submenu the item no longer holds afterwards is destroyed along with its tree.
BOOL SetMenuItemInfoW(HMENU hmenu, UINT item, BOOL fByPositon, LPCMENUITEMINFOW lpmii)
{
    if (!lpmii || !MiiSizeOk(lpmii->cbSize))
        return FALSE;
    auto lock = LockMenus();
    ItemRef ref;
    if (!FindItemLocked(hmenu, item, fByPositon != FALSE, &ref))
        return FALSE;
    Item updated = ref.item();
    HMENU oldSub = updated.submenu;
    if (!ApplyInfoLocked(ref.menu->handle, updated, *lpmii))
        return FALSE;
    ref.item() = std::move(updated);
    if (oldSub && oldSub != ref.item().submenu)
        DestroyLocked(oldSub);
    return TRUE;
}

// Fields not in fMask keep the Item defaults. Placement works as in InsertMenuW: by position,
// anything past the end appends; by command, the item goes before the found item, in whichever
// menu holds it.
BOOL InsertMenuItemW(HMENU hmenu, UINT item, BOOL fByPosition, LPCMENUITEMINFOW lpmi)
{
    if (!lpmi || !MiiSizeOk(lpmi->cbSize))
        return FALSE;
    auto lock = LockMenus();
    Menu* m = FindLocked(hmenu);
    if (!m)
        return FALSE;
    Item it;
    if (!ApplyInfoLocked(hmenu, it, *lpmi))
        return FALSE;
    Menu* target = m;
    size_t index = m->items.size();
    if (fByPosition) {
        if (item < m->items.size())
            index = item;
    } else {
        ItemRef ref;
        if (!FindItemLocked(hmenu, item, false, &ref))
            return FALSE;
        target = ref.menu;
        index = ref.index;
    }
    target->items.insert(target->items.begin() + static_cast<ptrdiff_t>(index), std::move(it));
    return TRUE;
}
