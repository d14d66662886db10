// Shell services of the screen: the input panel (recorded), the user-interface
// metrics, cursors and the work area.
#include "user/detail/shell_state.h"

#include "user/detail/screen.h"

#include <atomic>
#include <mutex>

using namespace pl::user;

namespace {

// The shared UI text size in points. It is 9 until SetUITextPoints changes it, and SHGetUIMetrics
// works out its pixel and percentage answers from it.
std::mutex g_lock;
// The last input-panel preference recorded by SHSipPreference. It is read and written only under
// g_lock, and LastSipRequest returns a copy of it.
SipRequest g_sip;
std::atomic<int> g_points{9};

// Stock cursors are fixed tagged values: they are never freed, so there is
// nothing to look up.
constexpr uintptr_t kCursorBase = 0xC0C0000;
// The current cursor. It starts as the handle LoadCursorW returns for id 32512; SetCursor swaps
// it, and WaitCursorShown compares it with the handle for id 32514.
std::atomic<HCURSOR> g_cursor{reinterpret_cast<HCURSOR>(kCursorBase + 32512)};

bool IsStockCursorId(uintptr_t id)
{
    // Nine ids are accepted: 32512 through 32516 and four single values. LoadCursorW refuses any
    // other id.
    return (id >= 32512 && id <= 32516) || id == 32646 || id == 32648 || id == 32649 || id == 32650;
}

}  // namespace

namespace pl::user {

SipRequest LastSipRequest()
{
    std::lock_guard l(g_lock);
    return g_sip;
}

int UITextPoints()
{
    return g_points.load();
}

void SetUITextPoints(int points)
{
    // Non-positive sizes are ignored. The exchange stores the new size and also lets an unchanged
    // size skip the broadcast.
    if (points <= 0 || g_points.exchange(points) == points)
        return;
    UINT msg = RegisterWindowMessageW(SH_UIMETRIC_CHANGE);
    std::vector<HWND> tops;
    {
        // The top-level list is copied under the user lock, and the messages are posted only after
        // that lock is released.
        auto lock = LockUser();
        tops = State().topLevel;
    }
    for (HWND h : tops)
        PostMessageW(h, msg, SHUIM_FONTSIZE_POINT, 0);
}

HCURSOR CurrentCursor()
{
    return g_cursor.load();
}

bool WaitCursorShown()
{
    return g_cursor.load() == reinterpret_cast<HCURSOR>(kCursorBase + 32514);
}

}  // namespace pl::user

BOOL SHSipPreference(HWND hwnd, SIPSTATE st)
{
    std::lock_guard l(g_lock);
    g_sip.hwnd = hwnd;
    g_sip.state = st;
    ++g_sip.count;
    return TRUE;
}

HRESULT SHGetUIMetrics(SHUIMETRIC shuim, PVOID pvBuffer, DWORD cbBufferSize, DWORD* pcbRequired)
{
    // The required size is written before the metric is checked. A caller can pass a null buffer
    // to learn it, and gets E_POINTER for a known metric.
    if (pcbRequired)
        *pcbRequired = sizeof(DWORD);
    DWORD value;
    int points = g_points.load();
    switch (shuim) {
    case SHUIM_FONTSIZE_POINT: value = static_cast<DWORD>(points); break;
    case SHUIM_FONTSIZE_PIXEL: {
        HDC dc = GetDC(nullptr);
        int dpi = dc ? GetDeviceCaps(dc, LOGPIXELSY) : 96;
        if (dc)
            ReleaseDC(nullptr, dc);
        // Points are converted to pixels, rounded to the nearest pixel: 10 points at 96 DPI gives
        // (960 + 36) / 72 = 13. When no screen DC is available, 96 DPI is assumed.
        value = static_cast<DWORD>((points * dpi + 36) / 72);
        break;
    }
    // A rounded percentage of 9 points: 9 points gives 100, and 12 points gives (1200 + 4) / 9 =
    // 133.
    case SHUIM_FONTSIZE_PERCENTAGE: value = static_cast<DWORD>((points * 100 + 4) / 9); break;
    default: return E_INVALIDARG;
    }
    if (!pvBuffer)
        return E_POINTER;
    if (cbBufferSize < sizeof(DWORD))
        return E_INVALIDARG;
    *static_cast<DWORD*>(pvBuffer) = value;
    return S_OK;
}

HCURSOR LoadCursorW(HINSTANCE hInstance, LPCWSTR lpCursorName)
{
    auto id = reinterpret_cast<uintptr_t>(lpCursorName);
    // Only stock ids with a null instance succeed. Named resources, or any module instance, fail
    // with ERROR_RESOURCE_NAME_NOT_FOUND.
    if (hInstance || !IS_INTRESOURCE(lpCursorName) || !IsStockCursorId(id)) {
        SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
        return nullptr;
    }
    return reinterpret_cast<HCURSOR>(kCursorBase + id);
}

HCURSOR SetCursor(HCURSOR hCursor)
{
    return g_cursor.exchange(hCursor);
}

HCURSOR GetCursor()
{
    return g_cursor.load();
}

BOOL SystemParametersInfoW(UINT uiAction, UINT, PVOID pvParam, UINT)
{
    if (uiAction == SPI_GETWORKAREA && pvParam) {
        *static_cast<RECT*>(pvParam) = WorkArea();
        return TRUE;
    }
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
}
