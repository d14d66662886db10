// SHGetFileInfo and the shell's system image list. The pictures are drawn by
// the layer at the screen's resolution: the device, a storage card, a folder
// (closed and open), a plain file, a text file and a torrent file.
#include "commctrl.h"
#include "winfile.h"
#include "wingdi.h"
#include "winshell.h"

#include "gdi/detail/screen.h"
#include "gdi/detail/surface_dc.h"
#include "user/controls/imagelist.h"

#include <cairo.h>

#include <cwctype>
#include <map>
#include <mutex>
#include <string>

namespace {

// Indexes in the system image list.
enum SystemIcon { kFile = 0, kFolder, kFolderOpen, kDevice, kCard, kText, kTorrent, kIconCount };

// Each drawing call creates its own brush or pen, selects it, draws, then selects the previous
// objects back before deleting the new ones, so the DC is left as it was found and no selected
// object is deleted.
struct Pens {
    HDC dc;
    void Box(int l, int t, int r, int b, COLORREF fill, COLORREF edge)
    {
        HBRUSH br = CreateSolidBrush(fill);
        HPEN pen = CreatePen(PS_SOLID, 1, edge);
        HGDIOBJ ob = SelectObject(dc, br), op = SelectObject(dc, pen);
        Rectangle(dc, l, t, r, b);
        SelectObject(dc, ob);
        SelectObject(dc, op);
        DeleteObject(br);
        DeleteObject(pen);
    }
    void Line(int x0, int y0, int x1, int y1, COLORREF c)
    {
        HPEN pen = CreatePen(PS_SOLID, 1, c);
        HGDIOBJ op = SelectObject(dc, pen);
        MoveToEx(dc, x0, y0, nullptr);
        LineTo(dc, x1, y1);
        SelectObject(dc, op);
        DeleteObject(pen);
    }
};

// One picture on an s x s grid (s = 16 at 96 DPI); u(n) scales n sixteenths.
void DrawIcon(HDC dc, int kind, int s)
{
    // Rounds to the nearest pixel, and u(16) is always s; for example, at s = 24, u(3) = (72 + 8)
    // / 16 = 5.
    auto u = [s](int n) { return (n * s + 8) / 16; };
    Pens p{dc};
    const COLORREF ink = RGB(64, 64, 64);
    switch (kind) {
    case kFolder:
    case kFolderOpen: {
        const COLORREF body = RGB(240, 200, 80), dark = RGB(176, 128, 32);
        p.Box(u(1), u(3), u(7), u(5), body, dark);  // the tab
        p.Box(u(1), u(4), u(15), u(14), body, dark);
        // The open folder adds a lighter front flap over the lower body, drawn with the same dark
        // edge.
        if (kind == kFolderOpen)
            p.Box(u(3), u(7), u(15), u(14), RGB(252, 228, 140), dark);
        break;
    }
    case kDevice:
        p.Box(u(4), u(1), u(12), u(15), RGB(80, 96, 120), ink);
        p.Box(u(5), u(2), u(11), u(11), RGB(200, 230, 255), ink);
        p.Box(u(7), u(12), u(9), u(14), RGB(160, 160, 160), ink);
        break;
    case kCard:
        p.Box(u(3), u(2), u(13), u(14), RGB(40, 80, 160), ink);
        p.Box(u(5), u(3), u(11), u(6), RGB(230, 200, 60), ink);
        p.Box(u(5), u(8), u(11), u(12), RGB(255, 255, 255), ink);
        break;
    // This branch serves kFile, kText and kTorrent, so all three share the page outline and its
    // fold.
    default: {  // a page with a folded corner
        const COLORREF paper = RGB(255, 255, 255);
        p.Box(u(3), u(1), u(13), u(15), paper, ink);
        p.Line(u(10), u(1), u(13), u(4), ink);
        if (kind == kText)
            for (int y = 5; y <= 12; y += 2)
                p.Line(u(5), u(y), u(11), u(y), RGB(96, 96, 160));
        if (kind == kTorrent) {
            // A green square holding a white down arrow: a stem at x = 8 and two strokes that meet
            // its foot at (8, 11).
            p.Box(u(5), u(6), u(11), u(12), RGB(40, 160, 72), RGB(24, 112, 48));
            p.Line(u(8), u(7), u(8), u(11), paper);
            p.Line(u(6), u(9), u(8), u(11), paper);
            p.Line(u(10), u(9), u(8), u(11), paper);
        }
        break;
    }
    }
}

HIMAGELIST MakeList(int side)
{
    HIMAGELIST il = ImageList_Create(side, side, ILC_COLOR32 | ILC_MASK, kIconCount, 0);
    if (!il)
        return nullptr;
    // Images are added in SystemIcon order, so an image's index equals the enum value that IconFor
    // returns in iIcon.
    for (int k = 0; k < kIconCount; ++k) {
        cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, side, side);
        // If no DC can be made, the undrawn surface is still added, which keeps the later indexes
        // aligned.
        if (HDC dc = pl::gdi::CreateSurfaceDC(s, {0, 0})) {
            DrawIcon(dc, k, side);
            DeleteDC(dc);
        }
        pl::user::ImageListAddArgb(il, s);
        cairo_surface_destroy(s);
    }
    return il;
}

// The lists live for the whole run, one per size.
HIMAGELIST SystemList(bool small)
{
    // The map is keyed by pixel side, so a DPI change builds a further list and keeps the old one;
    // the mutex guards both lookup and build.
    static std::mutex lock;
    static std::map<int, HIMAGELIST> lists;
    const int dpi = pl::gdi::GetScreenMetrics().dpiY;
    const int side = pl::gdi::ScaleFrom96(small ? 16 : 32, dpi);
    std::lock_guard g(lock);
    // operator[] inserts a null entry on first use, and a failed MakeList leaves it null, so the
    // next call tries to build it again.
    HIMAGELIST& il = lists[side];
    if (!il)
        il = MakeList(side);
    return il;
}

std::wstring Lower(std::wstring s)
{
    for (auto& c : s)
        c = static_cast<wchar_t>(std::towlower(c));
    return s;
}

int IconFor(const std::wstring& path, DWORD attributes, bool open)
{
    // An empty path or the root is the device, and this is checked before the attributes are.
    if (path == L"\\" || path.empty())
        return kDevice;
    if (attributes & FILE_ATTRIBUTE_DIRECTORY) {
        // A directory that is also marked temporary is shown as a storage card.
        if (attributes & FILE_ATTRIBUTE_TEMPORARY)
            return kCard;
        return open ? kFolderOpen : kFolder;
    }
    std::wstring name = Lower(path);
    // The extension is taken from the last dot in the whole path: "notes.TXT" becomes ".txt"
    // (text), but "\\a.b\\readme" gives ".b\\readme", which matches nothing and so stays kFile.
    auto dot = name.rfind(L'.');
    std::wstring ext = dot == std::wstring::npos ? L"" : name.substr(dot);
    if (ext == L".torrent")
        return kTorrent;
    if (ext == L".txt" || ext == L".log" || ext == L".htm" || ext == L".html" || ext == L".xml")
        return kText;
    return kFile;
}

const wchar_t* TypeName(int icon)
{
    switch (icon) {
    case kFolder:
    case kFolderOpen:
        return L"Folder";
    case kDevice:
        return L"Device";
    case kCard:
        return L"Storage Card";
    case kTorrent:
        return L"Torrent File";
    case kText:
        return L"Text Document";
    default:
        return L"File";
    }
}

}  // namespace

DWORD_PTR SHGetFileInfoW(LPCWSTR pszPath, DWORD dwFileAttributes, SHFILEINFOW* psfi, UINT cbFileInfo, UINT uFlags)
{
    // psfi may be null; its size is checked only when it is given.
    if (!pszPath || (psfi && cbFileInfo < sizeof(SHFILEINFOW))) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    std::wstring path = pszPath;
    DWORD attributes = dwFileAttributes;
    // Without SHGFI_USEFILEATTRIBUTES the caller's attributes are replaced by the real ones, and
    // the root is taken as a directory without a lookup.
    if (!(uFlags & SHGFI_USEFILEATTRIBUTES)) {
        if (path == L"\\") {
            attributes = FILE_ATTRIBUTE_DIRECTORY;
        } else {
            std::wstring look = path;
            // Trailing backslashes are stripped but one character is kept: "\\Docs\\" is looked up
            // as "\\Docs".
            while (look.size() > 1 && look.back() == L'\\')
                look.pop_back();
            attributes = GetFileAttributesW(look.c_str());
            if (attributes == INVALID_FILE_ATTRIBUTES)
                return 0;
        }
    }
    const int icon = IconFor(path, attributes, (uFlags & SHGFI_OPENICON) != 0);
    if (psfi) {
        // Every output field is reset first; hIcon is always null, because only image list indexes
        // are given out.
        psfi->hIcon = nullptr;
        psfi->iIcon = icon;
        psfi->dwAttributes = attributes;
        psfi->szDisplayName[0] = 0;
        psfi->szTypeName[0] = 0;
        if (uFlags & SHGFI_DISPLAYNAME) {
            std::wstring name = path;
            while (name.size() > 1 && name.back() == L'\\')
                name.pop_back();
            auto slash = name.rfind(L'\\');
            // "\\" becomes "My Device", "\\Docs\\a.txt" becomes "a.txt", and a name with no
            // backslash is kept whole.
            name = name == L"\\" ? L"My Device" : slash == std::wstring::npos ? name : name.substr(slash + 1);
            wcsncpy(psfi->szDisplayName, name.c_str(), MAX_PATH - 1);
            // wcsncpy does not terminate a truncated copy, so the last slot is set explicitly.
            psfi->szDisplayName[MAX_PATH - 1] = 0;
        }
        if (uFlags & SHGFI_TYPENAME)
            wcsncpy(psfi->szTypeName, TypeName(icon), 79);
    }
    // With SHGFI_SYSICONINDEX the result is the image list handle, with SHGFI_SMALLICON choosing
    // the 16-based size; otherwise it is 1.
    if (uFlags & SHGFI_SYSICONINDEX)
        return reinterpret_cast<DWORD_PTR>(SystemList((uFlags & SHGFI_SMALLICON) != 0));
    return 1;
}
