// Accelerator tables: ACCELERATORS resources (entries of flags, key, command
// and padding; 0x80 marks the last) and tables made at run time.
#include "user/detail/queue.h"

#include "kernel/detail/handles.h"
#include "winres.h"

#include <cstring>
#include <vector>

namespace {

// A handle-table object holding its own copy of the entries; each HACCEL is the handle value Make
// registers.
class AccelTable : public pl::KernelObject {
public:
    std::vector<ACCEL> entries;
};

std::shared_ptr<AccelTable> Lookup(HACCEL h)
{
    // Every function taking an HACCEL reports a bad handle with this same error.
    auto t = pl::LookupHandleAs<AccelTable>(reinterpret_cast<HANDLE>(h));
    if (!t)
        SetLastError(ERROR_INVALID_ACCEL_HANDLE);
    return t;
}

HACCEL Make(std::vector<ACCEL> entries)
{
    auto t = std::make_shared<AccelTable>();
    t->entries = std::move(entries);
    return reinterpret_cast<HACCEL>(pl::AddHandle(t));
}

// The Shift / Ctrl / Alt state an entry asks for, against the keyboard's.
bool ModifiersMatch(BYTE fVirt)
{
    bool shift = pl::user::IsKeyDown(VK_SHIFT);
    bool ctrl = pl::user::IsKeyDown(VK_CONTROL);
    bool alt = pl::user::IsKeyDown(VK_MENU);
    // Modifiers must match exactly: an entry with only FCONTROL does not fire while Shift is also
    // down.
    return shift == ((fVirt & FSHIFT) != 0) && ctrl == ((fVirt & FCONTROL) != 0) && alt == ((fVirt & FALT) != 0);
}

}  // namespace

HACCEL LoadAcceleratorsW(HINSTANCE hInstance, LPCWSTR lpTableName)
{
    HRSRC res = FindResourceW(hInstance, lpTableName, RT_ACCELERATOR);
    if (!res)
        return nullptr;
    HGLOBAL mem = LoadResource(hInstance, res);
    const BYTE* p = mem ? static_cast<const BYTE*>(LockResource(mem)) : nullptr;
    DWORD size = SizeofResource(hInstance, res);
    std::vector<ACCEL> entries;
    // Each resource entry is 8 bytes, with flags, key and command words at offsets 0, 2 and 4 and
    // the last 2 bytes unused; a trailing part shorter than 8 bytes is ignored.
    for (DWORD off = 0; p && off + 8 <= size; off += 8) {
        WORD flags, key, cmd;
        std::memcpy(&flags, p + off, 2);
        std::memcpy(&key, p + off + 2, 2);
        std::memcpy(&cmd, p + off + 4, 2);
        // Masking with 0x7F drops the end mark, so the stored fVirt holds only the entry's own
        // flags.
        entries.push_back(ACCEL{static_cast<BYTE>(flags & 0x7F), key, cmd});
        if (flags & 0x80)
            return Make(std::move(entries));
    }
    SetLastError(ERROR_INVALID_DATA);  // no end mark inside the data
    return nullptr;
}

HACCEL CreateAcceleratorTableW(LPACCEL paccel, int cAccel)
{
    if (!paccel || cAccel <= 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    return Make(std::vector<ACCEL>(paccel, paccel + cAccel));
}

BOOL DestroyAcceleratorTable(HACCEL hAccel)
{
    if (!Lookup(hAccel))
        return FALSE;
    // Lookup hands out shared pointers, so a TranslateAcceleratorW already running keeps its table
    // alive after the handle is removed.
    pl::RemoveHandle(reinterpret_cast<HANDLE>(hAccel));
    return TRUE;
}

int CopyAcceleratorTableW(HACCEL hAccelSrc, LPACCEL lpAccelDst, int cAccelEntries)
{
    auto t = Lookup(hAccelSrc);
    if (!t)
        return 0;
    int n = static_cast<int>(t->entries.size());
    // A null destination returns the table's size; a negative count copies nothing and returns 0.
    if (!lpAccelDst)
        return n;
    int copy = std::min(n, std::max(cAccelEntries, 0));
    for (int i = 0; i < copy; ++i)
        lpAccelDst[i] = t->entries[static_cast<size_t>(i)];
    return copy;
}

int TranslateAcceleratorW(HWND hWnd, HACCEL hAccTable, LPMSG lpMsg)
{
    if (!lpMsg)
        return 0;
    auto t = Lookup(hAccTable);
    if (!t)
        return 0;
    const UINT m = lpMsg->message;
    const bool keyDown = m == WM_KEYDOWN || m == WM_SYSKEYDOWN;
    const bool character = m == WM_CHAR || m == WM_SYSCHAR;
    if (!keyDown && !character)
        return 0;
    // Entries are tried in table order and the first hit wins; virtual-key entries match only
    // key-down messages, character entries only character messages, and an FALT character entry
    // needs WM_SYSCHAR.
    for (const ACCEL& a : t->entries) {
        bool hit;
        if (a.fVirt & FVIRTKEY)
            hit = keyDown && a.key == (lpMsg->wParam & 0xFFFF) && ModifiersMatch(a.fVirt);
        else  // a character entry ("^N" is the control character 14)
            hit = character && a.key == (lpMsg->wParam & 0xFFFF) && (!(a.fVirt & FALT) || m == WM_SYSCHAR);
        if (hit) {
            if (!IsWindow(hWnd))
                return 0;
            // HIWORD 1 marks the command as coming from an accelerator; the message is sent, so
            // the handler has run before 1 is returned.
            SendMessageW(hWnd, WM_COMMAND, MAKEWPARAM(a.cmd, 1), 0);
            return 1;
        }
    }
    return 0;
}
