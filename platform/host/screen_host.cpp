// Screen modes, rotation, composing the bands and the bare screen, snapshots,
// idle detection and the window tree.
#include "host/detail/host.h"

#include "gdi/detail/screen.h"
#include "gdi/detail/surface_dc.h"
#include "kernel/detail/threads.h"
#include "kernel/detail/waitable.h"
#include "text/detail/utf.h"
#include "user/detail/queue.h"
#include "user/detail/screen.h"
#include "user/detail/shell_state.h"
#include "user/detail/shell_ui.h"
#include "user/painting/style_painter.h"

#include <chrono>
#include <cstring>
#include <mutex>
#include <memory>
#include <set>
#include <sstream>
#include <thread>

namespace pl::host {
namespace {

using user::LockUser;
using user::State;

// Guards only g_mode. SetScreenMode writes it and CurrentMode returns a copy, so Rotate swaps the
// sizes of the mode last passed to SetScreenMode.
std::mutex g_modeLock;
ScreenMode g_mode;

// What the bands show now; they are drawn again only when it changes.
struct BandsLook {
    // The -1 sizes in g_drawn never equal a composed look, so the first Compose always draws both
    // bands.
    int width = -1, height = -1;
    std::wstring title;
    user::SoftKeyInfo keys[2];
    // Compares only what the band painters receive: the screen size, the title, and each key's
    // presence, text and enabled flag.
    bool operator==(const BandsLook& o) const
    {
        auto same = [](const user::SoftKeyInfo& a, const user::SoftKeyInfo& b) {
            return a.present == b.present && a.text == b.text && a.enabled == b.enabled;
        };
        return width == o.width && height == o.height && title == o.title && same(keys[0], o.keys[0]) &&
               same(keys[1], o.keys[1]);
    }
};
// Held for a whole Compose, so g_drawn and g_surfaceSeen are read and updated by one compose at a
// time, even when Snapshot runs Compose on different threads.
std::mutex g_composeLock;
BandsLook g_drawn;
uint64_t g_surfaceSeen = 0;  // identity of the screen image the bands were drawn on

// The top and bottom bands get the same height: 26 units at 96 DPI, converted to `dpi` by
// ScaleFrom96.
int BandHeight(int dpi)
{
    return gdi::ScaleFrom96(26, dpi);
}

// Sets the graphics metrics first. Then, under the user lock, it sets the screen rectangle and
// both band heights, resets the screen surface, and exposes the whole new screen so windows
// repaint onto the new surface.
void ApplyMode(const ScreenMode& m)
{
    gdi::SetScreenMetrics({m.width, m.height, m.dpi, m.dpi});
    auto lock = LockUser();
    State().screen = {0, 0, m.width, m.height};
    user::SetBandsLocked({BandHeight(m.dpi), BandHeight(m.dpi)});
    user::ResetScreenSurfaceLocked();
    user::ExposeLocked(State().screen, nullptr);
}

// One planned move: a window and the rectangle it should get.
struct Fit {
    HWND hwnd;
    RECT to;
};

// Where each visible top-level window goes when the screen changes from
// `oldScreen` / `oldWork` to the current screen.
std::vector<Fit> PlanFits(const RECT& oldScreen, const RECT& oldWork)
{
    std::vector<Fit> out;
    auto lock = LockUser();
    RECT s = State().screen, wa = State().workArea;
    // Each local, non-message-only top-level window is planned on its own, with the horizontal and
    // vertical axes handled separately.
    for (HWND h : State().topLevel) {
        user::Window* w = user::FindLocalLocked(h);
        if (!w || w->messageOnly)
            continue;
        RECT r = w->rect;
        int width = r.right - r.left, height = r.bottom - r.top;
        RECT n = r;
        // A window spanning the old screen's full width is stretched to the new width. Any other
        // window keeps its width, capped at the screen width, and is clamped onto the screen: old
        // width 480, new 320, window 100..400 gives left clamp(100, 0, 20) = 20 and right 320.
        if (r.left <= oldScreen.left && r.right >= oldScreen.right) {  // full width
            n.left = s.left;
            n.right = s.right;
        } else {
            width = std::min<int>(width, s.right - s.left);
            n.left = std::clamp<LONG>(r.left, s.left, s.right - width);
            n.right = n.left + width;
        }
        if (r.top <= oldWork.top && r.bottom >= oldWork.bottom) {  // the whole work area's height
            // This max/min always yields wa.top. For example, a window 26..454 over old work area
            // 26..454, after a change to work area 26..774, becomes 26..774, with the offset below
            // the work area kept at 0.
            n.top = std::max<LONG>(wa.top, std::min<LONG>(r.top, wa.top));
            n.bottom = wa.bottom + (r.bottom - oldWork.bottom);
        } else if (r.bottom >= oldWork.bottom) {
            // A window reaching the old work area's bottom stays anchored there with the same
            // offset and keeps its height unless its top would leave the screen: 200..454 with the
            // new bottom at 774 becomes 520..774.
            n.bottom = wa.bottom + (r.bottom - oldWork.bottom);
            n.top = std::max<LONG>(s.top, n.bottom - height);
        } else {
            // A window that ends above the old work area's bottom keeps its height, capped at the
            // screen height, and is clamped inside the screen.
            height = std::min<int>(height, s.bottom - s.top);
            n.top = std::clamp<LONG>(r.top, s.top, s.bottom - height);
            n.bottom = n.top + height;
        }
        // Only windows whose rectangle actually changes are returned, so unchanged ones get no
        // SetWindowPos.
        if (std::memcmp(&n, &r, sizeof r) != 0)
            out.push_back({h, n});
    }
    // The plan is built under the user lock but applied by SetScreenMode after the lock is
    // released.
    return out;
}

// The window whose thread composes: the soft-key bar's owner, else the
// foreground window, else the topmost visible top-level window.
HWND ComposerLocked()
{
    // The foreground window is chosen only while it has WS_VISIBLE.
    if (user::Window* f = user::FindLocalLocked(State().foreground); f && (f->style & WS_VISIBLE))
        return f->hwnd;
    // The fallback is the first topLevel entry found locally that is not message-only. Its
    // visibility is not tested here.
    for (HWND h : State().topLevel)
        if (user::Window* w = user::FindLocalLocked(h); w && !w->messageOnly)
            return h;
    // With no local top-level window, Snapshot composes on its own thread.
    return nullptr;
}

// Draws the bare screen and the bands where needed; on the composing thread.
void Compose()
{
    std::lock_guard cl(g_composeLock);
    BandsLook look;
    // Soft keys are read on the bar owner's thread: directly when that is this thread, otherwise
    // through RunOnWindowThread with a 2000 ms limit. The call's result is ignored.
    HWND keysOwner = user::SoftKeyBarOwnerShown();
    if (auto bar = keysOwner ? user::SoftKeyBarOf(keysOwner) : nullptr) {
        DWORD tid = GetWindowThreadProcessId(keysOwner, nullptr);
        if (tid == pl::CurrentThreadId()) {
            look.keys[0] = bar->Key(0);
            look.keys[1] = bar->Key(1);
        } else {
            LRESULT ignored;
            user::RunOnWindowThread(
                keysOwner,
                [&]() -> LRESULT {
                    look.keys[0] = bar->Key(0);
                    look.keys[1] = bar->Key(1);
                    return 0;
                },
                &ignored, 2000);
        }
    }
    cairo_surface_t* s;
    gdi::Region desktop;
    RECT top{}, bottom{};
    {
        auto lock = LockUser();
        s = user::ScreenSurfaceLocked();
        // The extra reference keeps the surface alive after the lock is released, even if
        // ApplyMode replaces the screen surface meanwhile. The cairo_surface_destroy at the end
        // releases it.
        cairo_surface_reference(s);
        RECT scr = State().screen, app = user::AppAreaLocked();
        // The bands are the strips outside the app area: screen 0..480 with app area 26..454 gives
        // a top band 0..26 and a bottom band 454..480.
        top = {scr.left, scr.top, scr.right, app.top};
        bottom = {scr.left, app.bottom, scr.right, scr.bottom};
        look.width = scr.right - scr.left;
        look.height = scr.bottom - scr.top;
        if (user::Window* f = user::FindLocalLocked(State().foreground); f && (f->style & WS_VISIBLE))
            look.title = f->text;
        // The pending dirty desktop area is clipped to the app area, minus every visible top-level
        // window, so only uncovered desktop is filled.
        desktop = user::TakeDesktopDirtyLocked();
        desktop = gdi::Region::Combine(desktop, gdi::Region(app), gdi::Region::Op::And);
        for (HWND h : State().topLevel)
            if (user::Window* w = user::FindLocalLocked(h); w && (w->style & WS_VISIBLE) && !w->messageOnly)
                desktop = gdi::Region::Combine(desktop, gdi::Region(w->rect), gdi::Region::Op::Diff);
    }
    // The surface pointer serves as its identity. A new surface after a mode change gives a new
    // value, which forces the bands to be redrawn onto it.
    uint64_t surfaceId = reinterpret_cast<uintptr_t>(s);
    if (!desktop.Empty()) {
        HDC dc = gdi::CreateSurfaceDC(s, {0, 0}, &desktop);
        RECT all{0, 0, look.width, look.height};
        // The rectangle covers the whole screen, but the DC's clip region limits the fill to
        // `desktop`.
        FillRect(dc, &all, GetSysColorBrush(COLOR_BACKGROUND));
        DeleteDC(dc);
        user::NoteScreenDamage();
    }
    // The bands are redrawn when what they show changed or when they have not yet been drawn on
    // this surface.
    if (!(look == g_drawn) || surfaceId != g_surfaceSeen) {
        if (!gdi::RectEmpty(top)) {
            gdi::Region r(top);
            HDC dc = gdi::CreateSurfaceDC(s, {0, 0}, &r);
            user::style::DrawTaskBar(dc, top, look.title);
            DeleteDC(dc);
        }
        if (!gdi::RectEmpty(bottom)) {
            gdi::Region r(bottom);
            HDC dc = gdi::CreateSurfaceDC(s, {0, 0}, &r);
            user::style::DrawSoftKeyBar(dc, bottom, look.keys, -1);
            DeleteDC(dc);
        }
        // Recorded only after drawing, so the next compose skips the bands until something
        // changes.
        g_drawn = look;
        g_surfaceSeen = surfaceId;
        user::NoteScreenDamage();
    }
    cairo_surface_destroy(s);
}

// Copies the screen surface into a packed Image with width*height pixels and no row padding.
Image CopyScreen()
{
    Image img;
    cairo_surface_t* s;
    {
        auto lock = LockUser();
        s = user::ScreenSurfaceLocked();
        cairo_surface_reference(s);
    }
    // Flushing makes pending drawing visible in the memory read below.
    cairo_surface_flush(s);
    img.width = cairo_image_surface_get_width(s);
    img.height = cairo_image_surface_get_height(s);
    // The stride can exceed width*4, so source rows are addressed by stride while the output stays
    // packed.
    int stride = cairo_image_surface_get_stride(s);
    const unsigned char* data = cairo_image_surface_get_data(s);
    img.pixels.resize(size_t(img.width) * size_t(img.height));
    for (int y = 0; y < img.height; ++y) {
        const auto* row = reinterpret_cast<const uint32_t*>(data + size_t(y) * size_t(stride));
        // The top byte is masked off, leaving 0x00RRGGBB as RGB24 expects.
        for (int x = 0; x < img.width; ++x)
            img.pixels[size_t(y) * size_t(img.width) + size_t(x)] = row[x] & 0x00FFFFFFu;
    }
    cairo_surface_destroy(s);
    return img;
}

void OverlayWait(Image& img)
{
    // Wraps img.pixels in place. A stride of width*4 matches the packed layout CopyScreen
    // produces, and the indicator goes at the centre, for example (240, 400) for a 480x800 image.
    cairo_surface_t* s = cairo_image_surface_create_for_data(
        reinterpret_cast<unsigned char*>(img.pixels.data()), CAIRO_FORMAT_RGB24, img.width, img.height,
        img.width * 4);
    HDC dc = gdi::CreateSurfaceDC(s, {0, 0}, nullptr);
    user::style::DrawWaitIndicator(dc, {img.width / 2, img.height / 2});
    DeleteDC(dc);
    // Finishing before destroying ensures the drawing has reached img.pixels before the caller
    // uses the image.
    cairo_surface_finish(s);
    cairo_surface_destroy(s);
}

std::string Escape(const std::wstring& w)
{
    std::string out;
    for (wchar_t c : w) {
        if (c == L'"' || c == L'\\') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c == L'\n') {
            out += "\\n";
        } else if (c < 0x80) {
            out += static_cast<char>(c);
        } else {
            pl::AppendUtf8(out, static_cast<char32_t>(c));
        }
    }
    return out;
}

// Writes one line for the window, indented two spaces per depth, then recurses into its children.
// A missing or message-only window is skipped together with its whole subtree.
void TreeLocked(HWND h, int depth, std::ostringstream& os, const std::set<HWND>& focus)
{
    user::Window* w = user::FindLocalLocked(h);
    if (!w || w->messageOnly)
        return;
    RECT r = user::WindowScreenRectLocked(*w);
    char handle[32];
    std::snprintf(handle, sizeof handle, "0x%llx", static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(h)));
    // The id is printed only for windows with a parent; top-level windows show 0. `visible`
    // reflects the whole parent chain, not just this window's style.
    os << std::string(size_t(depth) * 2, ' ') << "hwnd=" << handle << " class=\""
       << Escape(w->cls ? w->cls->name : L"") << "\" id=" << (w->parent ? static_cast<long long>(w->id) : 0)
       << " text=\"" << Escape(w->text) << "\" rect=" << r.left << ',' << r.top << ',' << r.right << ','
       << r.bottom << " visible=" << (user::IsVisibleChainLocked(*w) ? 1 : 0)
       << " enabled=" << ((w->style & WS_DISABLED) ? 0 : 1) << " focused=" << (focus.count(h) ? 1 : 0) << '\n';
    for (HWND c : w->children)
        TreeLocked(c, depth + 1, os, focus);
}

}  // namespace

void SetScreenMode(const ScreenMode& mode)
{
    // The old screen and work area are captured before ApplyMode changes them, because PlanFits
    // needs them to tell which windows spanned the old screen.
    RECT oldScreen, oldWork;
    {
        auto lock = LockUser();
        oldScreen = State().screen;
        oldWork = State().workArea;
    }
    {
        std::lock_guard l(g_modeLock);
        g_mode = mode;
    }
    ApplyMode(mode);
    // Moves happen after the new mode is in place and without the user lock held. The flags keep
    // each window's z-order and activation unchanged.
    for (const Fit& f : PlanFits(oldScreen, oldWork))
        SetWindowPos(f.hwnd, nullptr, f.to.left, f.to.top, f.to.right - f.to.left, f.to.bottom - f.to.top,
                     SWP_NOZORDER | SWP_NOACTIVATE);
}

ScreenMode CurrentMode()
{
    std::lock_guard l(g_modeLock);
    return g_mode;
}

void Rotate()
{
    // Swaps the stored mode's width and height and applies the result.
    ScreenMode m = CurrentMode();
    std::swap(m.width, m.height);
    SetScreenMode(m);
    std::vector<HWND> tops;
    {
        auto lock = LockUser();
        // topLevel is copied so the user lock is not held while the notifications are sent.
        // SendNotifyMessageW does not wait for windows on other threads.
        tops = State().topLevel;
    }
    for (HWND h : tops)
        SendNotifyMessageW(h, WM_SETTINGCHANGE, SETTINGCHANGE_RESET, 0);
}

HWND ScreenThreadWindow()
{
    auto lock = LockUser();
    return ComposerLocked();
}

Image Snapshot()
{
    // The composer is chosen under the user lock, which is released before any cross-thread call.
    HWND composer = ScreenThreadWindow();
    bool composed = false;
    // The pixels are copied on the composing thread too, between its paints: read
    // from another thread while it paints, they would mix two states of the
    // screen. The task keeps its own image: one that ran past the wait may still
    // finish after this returns.
    auto shot = std::make_shared<Image>();
    const auto composeAndCopy = [shot]() -> LRESULT {
        Compose();
        *shot = CopyScreen();
        return 0;
    };
    if (composer) {
        DWORD tid = GetWindowThreadProcessId(composer, nullptr);
        if (tid == pl::CurrentThreadId()) {
            composeAndCopy();
            composed = true;
        } else {
            LRESULT ignored;
            // `composed` is whatever RunOnWindowThread reports within 3000 ms.
            composed = user::RunOnWindowThread(composer, composeAndCopy, &ignored, 3000);
        }
    }
    Image img;
    if (composed) {
        img = std::move(*shot);
    } else {
        Compose();  // no windows (or a thread that does not answer): nothing else draws
        img = CopyScreen();
    }
    // The wait indicator goes on the copied image only, never on the screen surface.
    if (user::WaitCursorShown())
        OverlayWait(img);
    return img;
}

bool SavePng(const Image& img, const std::string& path)
{
    // Works on a copy of the pixels, since cairo needs a writable buffer and `img` is const.
    // Returns true only on CAIRO_STATUS_SUCCESS.
    std::vector<uint32_t> px = img.pixels;
    cairo_surface_t* s = cairo_image_surface_create_for_data(reinterpret_cast<unsigned char*>(px.data()),
                                                             CAIRO_FORMAT_RGB24, img.width, img.height,
                                                             img.width * 4);
    bool ok = cairo_surface_write_to_png(s, path.c_str()) == CAIRO_STATUS_SUCCESS;
    cairo_surface_destroy(s);
    return ok;
}

bool WaitIdle(DWORD timeoutMs, DWORD settleMs)
{
    using clock = std::chrono::steady_clock;
    // A timeoutMs of 0 leaves the loop at once, so the function returns false without checking.
    auto end = clock::now() + std::chrono::milliseconds(timeoutMs);
    auto idleNow = [] {
        // The shared_ptr copies keep each queue alive after the user lock is released. The `seen`
        // set makes a queue shared by several windows be checked once.
        std::vector<std::shared_ptr<user::ThreadQueue>> queues;
        {
            auto lock = LockUser();
            std::set<user::ThreadQueue*> seen;
            for (auto& [key, w] : State().windows)
                if (!w->remote && w->queue && w->state == user::WindowState::Alive && seen.insert(w->queue.get()).second)
                    queues.push_back(w->queue);
        }
        for (auto& q : queues) {
            // WaitLock is taken before the queue's own mutex.
            std::lock_guard wl(pl::WaitLock());
            std::lock_guard ql(q->m);
            if (q->dead)
                continue;
            // A queue counts as busy while it holds any message or pending paint, or while it has
            // no wait condition.
            if (!q->posted.empty() || !q->input.empty() || !q->sent.empty() || q->paintCount > 0 ||
                !q->waitCondition)
                return false;
        }
        return true;
    };
    // Idle must be seen on two consecutive polls, settleMs apart: with settleMs 50, idle at 0 ms
    // and 50 ms returns true.
    int streak = 0;
    while (clock::now() < end) {
        if (idleNow()) {
            if (++streak >= 2)
                return true;
        } else {
            streak = 0;
        }
        // The max keeps the poll from spinning when settleMs is 0.
        std::this_thread::sleep_for(std::chrono::milliseconds(std::max<DWORD>(1, settleMs)));
    }
    return false;
}

std::string WindowTree()
{
    std::ostringstream os;
    auto lock = LockUser();
    std::set<HWND> focus;
    // A window is marked focused when it is the focus of any thread's queue, so several windows
    // can show focused=1.
    for (auto& [key, w] : State().windows)
        if (w->queue && w->queue->focus)
            focus.insert(w->queue->focus);
    for (HWND h : State().topLevel)
        TreeLocked(h, 0, os, focus);
    return os.str();
}

}  // namespace pl::host
