// Menus from MENU / MENUEX templates, as the resource compiler stores them:
// UTF-16LE texts, WORD fields (MENU) or DWORD-aligned records (MENUEX). Every
// read is bounded; a damaged template fails with ERROR_INVALID_DATA and
// leaves no menu behind.
#include "user/detail/menu.h"

#include "text/detail/utf.h"
#include "winres.h"

#include <cstring>
#include <string_view>

namespace {

using namespace pl::user::menu;

// Nesting deeper than this fails, which bounds the recursion of ReadLevel and ReadLevelEx on
// malformed data.
constexpr int kMaxDepth = 16;
// kMfEnd marks the last item of a level; kMfPopup marks an item whose own level follows it. The Ex
// pair plays the same roles in the resource-info WORD.
constexpr WORD kMfPopup = 0x10;
constexpr WORD kMfEnd = 0x80;
constexpr BYTE kExPopup = 0x01;
constexpr BYTE kExEnd = 0x80;

// Reads forward through a byte range. Every fixed-size read checks the bytes left first, so a
// truncated template gives a false return instead of a read past the end.
class Reader {
public:
    Reader(const BYTE* p, size_t n) : m_p(p), m_n(n) {}
    bool U16(WORD* v) { return Take(v, 2); }
    bool U32(DWORD* v) { return Take(v, 4); }
    // A zero-terminated UTF-16 text.
    bool Text(std::wstring* out)
    {
        // Reads WORDs up to and including the zero unit, then converts only the units before it. A
        // text with no terminator before the end fails.
        size_t start = m_pos;
        for (;;) {
            WORD c;
            if (!U16(&c))
                return false;
            if (c == 0)
                break;
        }
        *out = pl::WideFromUtf16LE(
            std::string_view(reinterpret_cast<const char*>(m_p + start), m_pos - start - 2));
        return true;
    }
    bool Align4()
    {
        // Rounds up to a multiple of 4 counted from the start of the data; for example, 13 becomes
        // 16.
        size_t pos = (m_pos + 3) & ~size_t(3);
        if (pos > m_n)
            return false;
        m_pos = pos;
        return true;
    }
    bool Skip(size_t n)
    {
        // Comparing against m_n - m_pos, which cannot underflow because m_pos never exceeds m_n,
        // avoids overflowing m_pos + n.
        if (n > m_n - m_pos)
            return false;
        m_pos += n;
        return true;
    }

private:
    template <class T>
    bool Take(T* v, size_t n)
    {
        if (n > m_n - m_pos)
            return false;
        std::memcpy(v, m_p + m_pos, n);  // little-endian host, like the data
        m_pos += n;
        return true;
    }
    const BYTE* m_p;
    size_t m_n;
    size_t m_pos = 0;
};

// Fills `menu` from a MENU level; the submenus it makes are owned by it.
bool ReadLevel(Reader& r, HMENU menu, int depth)
{
    // Each popup item is added to its parent before its own level is read, so the submenu is
    // already owned. A failure at any depth is then cleaned up by destroying the root. The lock is
    // taken for single steps only and is never held across recursion.
    if (depth > kMaxDepth)
        return false;
    for (;;) {
        WORD flags;
        if (!r.U16(&flags))
            return false;
        Item item;
        if (flags & kMfPopup) {
            if (!r.Text(&item.text))
                return false;
            HMENU sub;
            {
                auto lock = LockMenus();
                sub = NewMenuLocked(true);
            }
            item.submenu = sub;
            {
                auto lock = LockMenus();
                item.state = flags & (MF_GRAYED | MF_DISABLED | MF_CHECKED);
                item.type = MFT_STRING | (flags & (MF_MENUBREAK | MF_MENUBARBREAK));
                FindLocked(menu)->items.push_back(item);
            }
            if (!ReadLevel(r, sub, depth + 1))
                return false;
        } else {
            WORD id;
            if (!r.U16(&id) || !r.Text(&item.text))
                return false;
            item.id = id;
            // An item with id 0, empty text and no flag other than the end bit is how the template
            // stores a separator.
            if (id == 0 && item.text.empty() && (flags & ~kMfEnd) == 0) {
                item.type = MFT_SEPARATOR;
            } else {
                item.type = MFT_STRING | (flags & (MF_MENUBREAK | MF_MENUBARBREAK | MF_SEPARATOR));
                item.state = flags & (MF_GRAYED | MF_DISABLED | MF_CHECKED);
            }
            auto lock = LockMenus();
            FindLocked(menu)->items.push_back(item);
        }
        if (flags & kMfEnd)
            return true;
    }
}

// Each record starts on a 4-byte boundary: type, state and id as DWORDs, a WORD of resource info,
// then text, aligned again. A popup record also carries a help-id DWORD before its nested level,
// and its entry keeps no command id.
bool ReadLevelEx(Reader& r, HMENU menu, int depth)
{
    if (depth > kMaxDepth)
        return false;
    for (;;) {
        DWORD type, state, id;
        WORD resInfo;
        Item item;
        if (!r.Align4() || !r.U32(&type) || !r.U32(&state) || !r.U32(&id) || !r.U16(&resInfo) ||
            !r.Text(&item.text) || !r.Align4())
            return false;
        if (type & (MFT_BITMAP | MFT_OWNERDRAW))
            type &= ~(MFT_BITMAP | MFT_OWNERDRAW);  // not supported: kept as a text item
        item.type = type;
        item.state = state;
        item.id = id;
        if (resInfo & kExPopup) {
            DWORD helpId;
            if (!r.U32(&helpId))
                return false;
            HMENU sub;
            {
                auto lock = LockMenus();
                sub = NewMenuLocked(true);
                item.submenu = sub;
                item.id = 0;
                FindLocked(menu)->items.push_back(item);
            }
            if (!ReadLevelEx(r, sub, depth + 1))
                return false;
        } else {
            auto lock = LockMenus();
            FindLocked(menu)->items.push_back(item);
        }
        if (resInfo & kExEnd)
            return true;
    }
}

}  // namespace

namespace pl::user::menu {

// The header holds two WORDs: the version (0 for MENU, 1 for MENUEX; anything else fails) and the
// bytes to skip before the first item. The root menu is created before parsing so that levels can
// attach to it. Any failure destroys it, with every submenu already made.
HMENU LoadTemplate(const void* data, size_t size)
{
    if (!data) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    Reader r(static_cast<const BYTE*>(data), size);
    WORD version, offset;
    if (!r.U16(&version) || !r.U16(&offset)) {
        SetLastError(ERROR_INVALID_DATA);
        return nullptr;
    }
    HMENU menu;
    {
        auto lock = LockMenus();
        menu = NewMenuLocked(false);
    }
    bool ok = false;
    if (version == 0) {
        ok = r.Skip(offset) && ReadLevel(r, menu, 0);
    } else if (version == 1) {
        ok = r.Skip(offset) && ReadLevelEx(r, menu, 0);
    }
    if (!ok) {
        auto lock = LockMenus();
        DestroyLocked(menu);
        SetLastError(ERROR_INVALID_DATA);
        return nullptr;
    }
    return menu;
}

}  // namespace pl::user::menu

HMENU LoadMenuIndirectW(const void* lpMenuTemplate)
{
    // A template in memory carries no size: read it as far as it goes.
    return pl::user::menu::LoadTemplate(lpMenuTemplate, SIZE_MAX / 2);
}

// A missing resource returns null with whatever error FindResourceW set. Otherwise reads are
// bounded by the resource's size.
HMENU LoadMenuW(HINSTANCE hInstance, LPCWSTR lpMenuName)
{
    HRSRC res = FindResourceW(hInstance, lpMenuName, RT_MENU);
    if (!res)
        return nullptr;
    HGLOBAL mem = LoadResource(hInstance, res);
    const void* data = mem ? LockResource(mem) : nullptr;
    if (!data) {
        SetLastError(ERROR_INVALID_DATA);
        return nullptr;
    }
    return pl::user::menu::LoadTemplate(data, SizeofResource(hInstance, res));
}
