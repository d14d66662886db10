// The screen host: modes and bands, rotation, the bare screen, the wait
// indicator, idle detection.
#include "ui_thread.h"

#include "aygshell.h"
#include "gdi/detail/screen.h"
#include "host/detail/host.h"
#include "user/detail/shell_state.h"
#include "user/detail/shell_ui.h"
#include "wingdi.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

using namespace hosttest;
using pl::host::Image;

namespace {

// Turns a COLORREF, which keeps red in its low byte, into 0xRRGGBB, the order used for the pixel
// comparisons; RGB(200, 0, 0) becomes 0xC80000.
uint32_t Rgb(COLORREF c)
{
    return (uint32_t(GetRValue(c)) << 16) | (uint32_t(GetGValue(c)) << 8) | GetBValue(c);
}

RECT WorkArea()
{
    RECT wa{};
    SystemParametersInfoW(SPI_GETWORKAREA, 0, &wa, 0);
    return wa;
}

// Key 0 reads "New" and any other key "Menu"; a press goes to the shared UI-thread log as
// press(i).
struct Keys : pl::user::SoftKeyBar {
    pl::user::SoftKeyInfo Key(int i) const override { return {true, i == 0 ? L"New" : L"Menu", true}; }
    void Press(int i) override { Note("press(" + std::to_string(i) + ")"); }
};

TEST(HostScreen, ModesSetMetricsBandsAndWorkArea)
{
    // Each band is 26 pixels high at 96 dpi and 52 at 192 dpi in either orientation: 640 - 52 =
    // 588, 320 - 26 = 294, and in landscape 480 - 52 = 428.
    struct Case {
        pl::host::ScreenMode mode;
        RECT work;
    } cases[] = {
        {{480, 640, 192}, {0, 52, 480, 588}},
        {{240, 320, 96}, {0, 26, 240, 294}},
        {{640, 480, 192}, {0, 52, 640, 428}},
    };
    for (const Case& c : cases) {
        pl::host::SetScreenMode(c.mode);
        EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), c.mode.width);
        EXPECT_EQ(GetSystemMetrics(SM_CYSCREEN), c.mode.height);
        HDC dc = GetDC(nullptr);
        EXPECT_EQ(GetDeviceCaps(dc, LOGPIXELSY), c.mode.dpi);
        ReleaseDC(nullptr, dc);
        RECT wa = WorkArea();
        EXPECT_EQ(wa.top, c.work.top);
        EXPECT_EQ(wa.bottom, c.work.bottom);
        EXPECT_EQ(wa.right, c.work.right);
        Image img = pl::host::Snapshot();
        EXPECT_EQ(img.width, c.mode.width);
        EXPECT_EQ(img.height, c.mode.height);
        // Task bar, bare screen, soft-key bar.
        EXPECT_EQ(img.At(1, 1), Rgb(GetSysColor(COLOR_ACTIVECAPTION)));
        EXPECT_EQ(img.At(1, c.work.top + 5), Rgb(GetSysColor(COLOR_BACKGROUND)));
        EXPECT_EQ(img.At(1, c.mode.height - 2), Rgb(GetSysColor(COLOR_ACTIVECAPTION)));
    }
}

TEST(HostScreen, TheTaskBarShowsTheActiveTitleAndTheBarItsKeys)
{
    pl::host::SetScreenMode({480, 640, 192});
    UiThread ui;
    HWND frame = nullptr;
    auto keys = std::make_shared<Keys>();
    // Taken before any window exists, so any ink later found in the task bar comes from the
    // frame's title.
    Image before = pl::host::Snapshot();
    ui.Run([&] {
        frame = UiThread::MakeWindow("Frame", WS_VISIBLE, {0, 52, 480, 640}, nullptr, RGB(255, 255, 255));
        pl::user::SetSoftKeyBar(frame, keys);
    });
    ASSERT_TRUE(pl::host::WaitIdle(30000));
    RECT wr;
    GetWindowRect(frame, &wr);
    EXPECT_EQ(wr.bottom, 588);  // a soft-key bar shortens its window to the work area
    Image img = pl::host::Snapshot();
    // Counts the pixels in r that differ from the caption colour, which both bands are filled
    // with, so text in either band shows up as ink.
    auto inkIn = [&](const Image& im, RECT r) {
        int n = 0;
        uint32_t back = Rgb(GetSysColor(COLOR_ACTIVECAPTION));
        for (int y = r.top; y < r.bottom; ++y)
            for (int x = r.left; x < r.right; ++x)
                n += im.At(x, y) != back;
        return n;
    };
    EXPECT_EQ(inkIn(before, {0, 0, 200, 52}), 0);
    EXPECT_GT(inkIn(img, {0, 0, 200, 52}), 50);      // "Frame" in the task bar
    // The bar splits at x = 240, and the probes leave out columns 239 and 240.
    EXPECT_GT(inkIn(img, {0, 590, 239, 640}), 50);   // "New"
    EXPECT_GT(inkIn(img, {241, 590, 480, 640}), 50); // "Menu"
    EXPECT_EQ(img.At(240, 300), 0xFFFFFFu);          // the frame's own paint
    ui.Run([&] {
        pl::user::SetSoftKeyBar(frame, nullptr);
        DestroyWindow(frame);
    });
}

TEST(HostScreen, RotationResizesTopLevelWindowsAndTellsThem)
{
    pl::host::SetScreenMode({480, 640, 192});
    UiThread ui;
    HWND frame = nullptr, small = nullptr;
    ui.Run([&] {
        // small ends at y = 580, which lies past the bottom of the 480-high landscape screen.
        frame = UiThread::MakeWindow("frame", WS_VISIBLE, WorkArea(), nullptr, RGB(0, 0, 255));
        small = UiThread::MakeWindow("small", WS_VISIBLE, {300, 500, 460, 580}, nullptr, RGB(0, 255, 0));
    });
    ASSERT_TRUE(pl::host::WaitIdle(30000));
    // Drops the creation messages so that the next check sees only what the rotation sent.
    ui.TakeLog();
    pl::host::Rotate();
    ASSERT_TRUE(pl::host::WaitIdle(30000));
    RECT fr, sr;
    GetWindowRect(frame, &fr);
    GetWindowRect(small, &sr);
    EXPECT_EQ(fr.left, 0);
    EXPECT_EQ(fr.top, 52);
    EXPECT_EQ(fr.right, 640);
    EXPECT_EQ(fr.bottom, 428);
    EXPECT_LE(sr.right, 640);  // kept on the screen at its size
    EXPECT_LE(sr.bottom, 480);
    EXPECT_EQ(sr.right - sr.left, 160);
    // Only the frame, stretched to the new work area (428 - 52 = 376 high), gets WM_SIZE; small is
    // only moved, and both get a setting change.
    EXPECT_EQ(ui.TakeLog(), "frame:size(640,376) small:settingchange(12290) frame:settingchange(12290)");
    Image img = pl::host::Snapshot();
    EXPECT_EQ(img.width, 640);
    EXPECT_EQ(img.At(320, 200), 0x0000FFu);
    pl::host::Rotate();
    ASSERT_TRUE(pl::host::WaitIdle(30000));
    GetWindowRect(frame, &fr);
    EXPECT_EQ(fr.right, 480);
    EXPECT_EQ(fr.bottom, 588);
}

TEST(HostScreen, TheBareScreenShowsWhereAWindowWent)
{
    pl::host::SetScreenMode({480, 640, 192});
    UiThread ui;
    HWND w = nullptr;
    ui.Run([&] { w = UiThread::MakeWindow("w", WS_VISIBLE, {0, 52, 480, 588}, nullptr, RGB(200, 0, 0)); });
    ASSERT_TRUE(pl::host::WaitIdle(30000));
    EXPECT_EQ(pl::host::Snapshot().At(240, 300), 0xC80000u);
    // The window keeps its 536-pixel height, so it now runs past the screen's last row.
    ui.Run([&] { SetWindowPos(w, nullptr, 0, 300, 0, 0, SWP_NOSIZE | SWP_NOZORDER); });
    ASSERT_TRUE(pl::host::WaitIdle(30000));
    Image img = pl::host::Snapshot();
    EXPECT_EQ(img.At(240, 200), Rgb(GetSysColor(COLOR_BACKGROUND)));  // uncovered
    EXPECT_EQ(img.At(240, 400), 0xC80000u);
    EXPECT_EQ(img.At(20, 600), Rgb(GetSysColor(COLOR_ACTIVECAPTION)));  // under the soft-key bar
    ui.Run([&] { DestroyWindow(w); });
    ASSERT_TRUE(pl::host::WaitIdle(30000));
    EXPECT_EQ(pl::host::Snapshot().At(240, 400), Rgb(GetSysColor(COLOR_BACKGROUND)));
}

// Waits (bounded) until `flag` is set by another thread.
bool WaitForFlag(const std::atomic<bool>& flag)
{
    // Polls every millisecond for up to 30 seconds and returns the flag's last value, which is
    // false only on a timeout.
    auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!flag && std::chrono::steady_clock::now() < end)
        Sleep(1);
    return flag;
}

TEST(HostScreen, WaitIdleSeesQueuedWorkAndBusyThreads)
{
    pl::host::SetScreenMode({480, 640, 192});
    UiThread ui;
    HWND w = nullptr;
    ui.Run([&] { w = UiThread::MakeWindow("w", WS_VISIBLE, {0, 52, 100, 100}, nullptr, RGB(1, 1, 1)); });
    ASSERT_TRUE(pl::host::WaitIdle(30000));

    // Busy: the thread runs work and takes no messages. The check starts only
    // once the work has begun, whenever the scheduler lets it.
    std::atomic<bool> entered{false}, release{false};
    // ui.Run blocks until its lambda returns, so it is called from a second thread while the
    // lambda spins on the UI thread.
    std::thread busy([&] { ui.Run([&] {
        entered = true;
        while (!release)
            Sleep(1);
    }); });
    const bool began = WaitForFlag(entered);
    const bool idleWhileBusy = began && pl::host::WaitIdle(150);
    // Release and join come before the assertions, because returning early would destroy a
    // joinable std::thread.
    release = true;
    busy.join();
    ASSERT_TRUE(began);
    EXPECT_FALSE(idleWhileBusy);
    EXPECT_TRUE(pl::host::WaitIdle(30000));

    // Queued work: the thread waits for messages, but only for one kind, while
    // a message of another kind waits in its queue.
    const UINT kWake = WM_APP + 7;
    entered = false;
    std::thread waiting([&] { ui.Run([&] {
        // The WM_NULL stays unread in w's queue, because the filtered GetMessageW below takes only
        // kWake.
        PostMessageW(w, WM_NULL, 0, 0);
        entered = true;
        MSG m;
        GetMessageW(&m, nullptr, kWake, kWake);
    }); });
    const bool waits = WaitForFlag(entered);
    const bool idleWithQueuedWork = waits && pl::host::WaitIdle(150);
    // kWake ends the filtered wait, and the main loop then dispatches the queued WM_NULL, so the
    // host can become idle again.
    PostMessageW(w, kWake, 0, 0);
    waiting.join();
    ASSERT_TRUE(waits);
    EXPECT_FALSE(idleWithQueuedWork);
    EXPECT_TRUE(pl::host::WaitIdle(30000));
}

TEST(HostScreen, TheWaitCursorShowsAtTheCentre)
{
    pl::host::SetScreenMode({480, 640, 192});
    Image plain = pl::host::Snapshot();
    HCURSOR old = SetCursor(LoadCursorW(nullptr, IDC_WAIT));
    EXPECT_TRUE(pl::user::WaitCursorShown());
    Image busy = pl::host::Snapshot();
    int changed = 0;
    // An 80-by-80 square round (240, 320), the centre of the 480-by-640 screen.
    for (int y = 280; y < 360; ++y)
        for (int x = 200; x < 280; ++x)
            changed += plain.At(x, y) != busy.At(x, y);
    EXPECT_GT(changed, 20);
    SetCursor(old);
    EXPECT_FALSE(pl::user::WaitCursorShown());
    EXPECT_EQ(LoadCursorW(nullptr, MAKEINTRESOURCEW(1)), nullptr);
}

TEST(HostScreen, UiMetricsFollowTheTextSizeAndAnnounceChanges)
{
    pl::host::SetScreenMode({480, 640, 192});
    DWORD v = 0, need = 0;
    struct Case {
        SHUIMETRIC which;
        DWORD want;
    } cases[] = {{SHUIM_FONTSIZE_POINT, 9}, {SHUIM_FONTSIZE_PIXEL, 24}, {SHUIM_FONTSIZE_PERCENTAGE, 100}};
    for (const Case& c : cases) {
        EXPECT_EQ(SHGetUIMetrics(c.which, &v, sizeof v, &need), S_OK);
        EXPECT_EQ(v, c.want);
        EXPECT_EQ(need, sizeof(DWORD));
    }
    // A 2-byte buffer is smaller than a DWORD.
    EXPECT_EQ(SHGetUIMetrics(SHUIM_FONTSIZE_PIXEL, &v, 2, &need), E_INVALIDARG);
    EXPECT_EQ(SHGetUIMetrics(SHUIM_INVALID, &v, sizeof v, &need), E_INVALIDARG);
    UiThread ui;
    ui.Run([&] { UiThread::MakeWindow("w", WS_VISIBLE, {0, 52, 100, 100}, nullptr, RGB(1, 1, 1)); });
    ASSERT_TRUE(pl::host::WaitIdle(30000));
    ui.TakeLog();
    // This sends the registered SH_UIMETRIC_CHANGE message to w; 12 points at 192 dpi give 12 ×
    // 192 / 72 = 32 pixels.
    pl::user::SetUITextPoints(12);
    ASSERT_TRUE(pl::host::WaitIdle(30000));
    EXPECT_EQ(ui.TakeLog(), "w:uimetric");
    EXPECT_EQ(SHGetUIMetrics(SHUIM_FONTSIZE_PIXEL, &v, sizeof v, &need), S_OK);
    EXPECT_EQ(v, 32u);
    EXPECT_TRUE(SHSipPreference(nullptr, SIP_UP));
    EXPECT_EQ(pl::user::LastSipRequest().state, SIP_UP);
    EXPECT_EQ(pl::user::LastSipRequest().count, 1u);
    // The text size is host-wide state, so it is put back for later tests.
    pl::user::SetUITextPoints(9);
}

}  // namespace
