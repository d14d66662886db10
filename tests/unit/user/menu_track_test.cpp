// Popup menus being tracked (picked by the automation's interface, by pen and
// by keys) and the soft-key bar.
#include "menu_support.h"

#include "aygshell.h"
#include "user/detail/input.h"
#include "user/detail/menu.h"
#include "user/detail/queue.h"
#include "user/detail/shell_ui.h"
#include "user/painting/style_painter.h"
#include "eventually.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>

using menutest::Owner;

namespace {

// A popup: "One"(1), separator, "Two"(2), "Off"(3, grayed), "Sub" { "Inner"(4) }.
HMENU TestMenu()
{
    HMENU sub = CreatePopupMenu();
    AppendMenuW(sub, MF_STRING, 4, L"Inner");
    // Positions: One 0, separator 1, Two 2, Off 3, Sub 4. The tests pick and count rows by these
    // positions.
    HMENU m = CreatePopupMenu();
    AppendMenuW(m, MF_STRING, 1, L"One");
    AppendMenuW(m, MF_SEPARATOR, 0, nullptr);
    AppendMenuW(m, MF_STRING, 2, L"Two");
    AppendMenuW(m, MF_STRING | MF_GRAYED, 3, L"Off");
    AppendMenuW(m, MF_POPUP, reinterpret_cast<UINT_PTR>(sub), L"Sub");
    return m;
}

pl::user::OpenMenu* Current(HWND* wnd = nullptr)
{
    // When wnd is given, it receives the window of the innermost open popup.
    return pl::user::CurrentOpenMenu(wnd);
}

// Runs `act` once the menu loop has started, from a timer of the owner.
void WhenOpen(Owner& owner, std::function<void()> act, UINT ms = 20)
{
    // Replaces any earlier handler. The timer is killed before act runs, so act runs once, and
    // returning true keeps timer 77 out of the log. Timers are still dispatched during the menu
    // loop, which is how act gets to run inside it.
    owner.onMessage = [act = std::move(act), &owner](UINT msg, WPARAM id, LPARAM) {
        if (msg == WM_TIMER && id == 77) {
            KillTimer(owner.hwnd, 77);
            act();
            return true;
        }
        return false;
    };
    // Set before tracking starts; it fires once the menu loop dispatches the owner's messages.
    SetTimer(owner.hwnd, 77, ms, nullptr);
}

// Screen centre of row `row` of the innermost open popup.
POINT RowCentre(int row)
{
    HWND wnd = nullptr;
    pl::user::OpenMenu* m = Current(&wnd);
    std::vector<pl::user::style::PopupRow> rows;
    // The rows are rebuilt from the popup's items and laid out with the work area's height as the
    // limit, so tall menus get the same squeezed rects.
    for (const auto& v : m->Items()) {
        pl::user::style::PopupRow r;
        r.text = v.text;
        r.separator = v.separator;
        r.popup = v.popup;
        rows.push_back(r);
    }
    HDC dc = CreateCompatibleDC(nullptr);
    std::vector<RECT> rects;
    RECT wa = pl::user::WorkArea();
    pl::user::style::LayoutPopupMenu(dc, rows, &rects, wa.bottom - wa.top);
    DeleteDC(dc);
    RECT wr;
    GetWindowRect(wnd, &wr);
    const RECT& r = rects[static_cast<size_t>(row)];
    // The rects are relative to the popup window, so the window's screen corner is added to them.
    return POINT{wr.left + (r.left + r.right) / 2, wr.top + (r.top + r.bottom) / 2};
}

}  // namespace

TEST(TrackPopup, PickedCommandIsPostedAfterItReturns)
{
    Owner owner;
    HMENU m = TestMenu();
    std::vector<pl::user::MenuItemView> seen;
    WhenOpen(owner, [&] {
        ASSERT_NE(Current(), nullptr);
        seen = Current()->Items();
        // A refused Pick leaves the popup open; the separator, the disabled Off and position 9 are
        // all refused.
        EXPECT_FALSE(Current()->Pick(1)) << "a separator";
        EXPECT_FALSE(Current()->Pick(3)) << "a disabled item";
        EXPECT_FALSE(Current()->Pick(9));
        EXPECT_TRUE(Current()->Pick(2));
    });
    BOOL r = TrackPopupMenu(m, 0, 50, 50, 0, owner.hwnd, nullptr);
    EXPECT_TRUE(r);
    EXPECT_EQ(Current(), nullptr) << "every level closed";
    EXPECT_EQ(owner.Take(), "enterloop initpopup(5,0) exitloop") << "no command before it returns";
    // The command is posted, so it only arrives when the queue is pumped after tracking returns.
    menutest::Drain();
    EXPECT_EQ(owner.Take(), "command(2,0)");
    ASSERT_EQ(seen.size(), 5u);
    EXPECT_EQ(seen[0].text, L"One");
    EXPECT_TRUE(seen[1].separator);
    EXPECT_FALSE(seen[3].enabled);
    EXPECT_TRUE(seen[4].popup);
    // A submenu row has no command id.
    EXPECT_EQ(seen[4].id, 0u);
    DestroyMenu(m);
}

TEST(TrackPopup, ReturnCmdReturnsInsteadOfPosting)
{
    Owner owner;
    HMENU m = TestMenu();
    // Position 0 is One, id 1, and TPM_RETURNCMD returns it.
    WhenOpen(owner, [] { Current()->Pick(0); });
    EXPECT_EQ(TrackPopupMenuEx(m, TPM_RETURNCMD | TPM_NONOTIFY, 10, 10, owner.hwnd, nullptr), 1);
    menutest::Drain();
    // TPM_NONOTIFY keeps out the loop and popup messages, and TPM_RETURNCMD keeps out the posted
    // command.
    EXPECT_EQ(owner.Take(), "") << "nothing posted, nothing notified";

    WhenOpen(owner, [] { Current()->Cancel(); });
    // A cancelled popup with TPM_RETURNCMD returns 0.
    EXPECT_EQ(TrackPopupMenuEx(m, TPM_RETURNCMD, 10, 10, owner.hwnd, nullptr), 0);
    WhenOpen(owner, [] { Current()->Cancel(); });
    EXPECT_EQ(TrackPopupMenuEx(m, 0, 10, 10, owner.hwnd, nullptr), TRUE) << "dismissed is still success";
    DestroyMenu(m);
}

TEST(TrackPopup, SubmenuOpensWithItsOwnNotification)
{
    Owner owner;
    HMENU m = TestMenu();
    WhenOpen(owner, [&] {
        pl::user::OpenMenu* top = Current();
        // Picking the submenu row opens a new level instead of ending the loop, and Current moves
        // to that level.
        ASSERT_TRUE(top->Pick(4));
        pl::user::OpenMenu* sub = Current();
        ASSERT_NE(sub, top);
        ASSERT_EQ(sub->Items().size(), 1u);
        EXPECT_EQ(sub->Items()[0].text, L"Inner");
        sub->Pick(0);
    });
    TrackPopupMenu(m, 0, 10, 10, 0, owner.hwnd, nullptr);
    menutest::Drain();
    // initpopup(1,4): the submenu has one item and sits at position 4 of its parent.
    EXPECT_EQ(owner.Take(), "enterloop initpopup(5,0) initpopup(1,4) exitloop command(4,0)");
    DestroyMenu(m);
}

TEST(TrackPopup, PaintsAndTimersKeepFlowing)
{
    Owner owner;
    owner.logPaints = true;
    HMENU m = TestMenu();
    // The window is invalidated before tracking, so the paint has to be dispatched from inside the
    // menu loop.
    InvalidateRect(owner.hwnd, nullptr, TRUE);
    SetTimer(owner.hwnd, 5, 10, nullptr);
    int ticks = 0;
    owner.onMessage = [&](UINT msg, WPARAM id, LPARAM) {
        // The third tick of timer 5 picks One, which ends the loop; the handler returns false so
        // each tick is still logged.
        if (msg == WM_TIMER && id == 5 && ++ticks == 3) {
            KillTimer(owner.hwnd, 5);
            Current()->Pick(0);
        }
        return false;
    };
    TrackPopupMenu(m, TPM_NONOTIFY, 10, 10, 0, owner.hwnd, nullptr);
    EXPECT_EQ(owner.Take(), "paint timer(5) timer(5) timer(5)");
    DestroyMenu(m);
}

TEST(TrackPopup, PickedFromAnotherThreadLikeTheAutomation)
{
    Owner owner;
    HMENU m = TestMenu();
    std::atomic<bool> picked{false};
    std::thread automation([&] {
        HWND wnd = nullptr;
        // Polls from the automation thread until a popup is open and takes its window.
        qvx::test::Eventually([&] { return Current(&wnd) != nullptr; });
        LRESULT ok = 0;
        // The screen carries the call to the menu's thread, as the channel does.
        pl::user::RunOnWindowThread(wnd, [&] { return static_cast<LRESULT>(Current()->Pick(2)); }, &ok, 5000);
        // ok holds Pick's result as carried back by RunOnWindowThread.
        picked = ok != 0;
    });
    // The menu thread stays inside this call, and the pick reaches it through the loop's
    // dispatching.
    UINT cmd = static_cast<UINT>(TrackPopupMenuEx(m, TPM_RETURNCMD, 10, 10, owner.hwnd, nullptr));
    automation.join();
    EXPECT_TRUE(picked);
    EXPECT_EQ(cmd, 2u);
    DestroyMenu(m);
}

TEST(TrackPopup, KeysMoveSkipSeparatorsAndChoose)
{
    Owner owner;
    HMENU m = TestMenu();
    // Traces: with nothing selected, Up selects Sub, the last row. Up again selects Off, which can
    // be selected though disabled, but Enter on it does nothing. Down Down goes to One and then
    // Two, skipping the separator. In the submenu case, Escape returns to Sub, then three Ups go
    // to Off, Two and One.
    struct Case {
        const char* name;
        std::vector<UINT> keys;
        UINT expect;
    } cases[] = {
        {"down down enter", {VK_DOWN, VK_DOWN, VK_RETURN}, 2},  // skips the separator
        {"up wraps to the last", {VK_UP, VK_RIGHT, VK_RETURN}, 4},
        {"escape closes", {VK_DOWN, VK_ESCAPE}, 0},
        {"escape in a submenu goes back", {VK_UP, VK_RETURN, VK_ESCAPE, VK_UP, VK_UP, VK_UP, VK_RETURN}, 1},
        {"enter on a disabled item", {VK_UP, VK_UP, VK_RETURN, VK_ESCAPE}, 0},
    };
    for (const Case& c : cases) {
        WhenOpen(owner, [&] {
            for (UINT k : c.keys)
                PostMessageW(owner.hwnd, WM_KEYDOWN, k, 0);
        });
        UINT cmd = static_cast<UINT>(TrackPopupMenuEx(m, TPM_RETURNCMD | TPM_NONOTIFY, 10, 10, owner.hwnd, nullptr));
        EXPECT_EQ(cmd, c.expect) << c.name;
        // However a case ends, no popup is left open.
        EXPECT_EQ(Current(), nullptr) << c.name;
    }
    DestroyMenu(m);
}

TEST(TrackPopup, PenTapsChooseOrDismiss)
{
    Owner owner;
    HMENU m = TestMenu();
    WhenOpen(owner, [] {
        POINT p = RowCentre(2);
        pl::user::input::PenDown(p);
        pl::user::input::PenUp(p);
    });
    EXPECT_EQ(TrackPopupMenuEx(m, TPM_RETURNCMD | TPM_NONOTIFY, 20, 20, owner.hwnd, nullptr), 2);

    // Down on one item, up on another: nothing.
    WhenOpen(owner, [] {
        // Down on One and up on Off chooses nothing; the tap on One that follows picks 1.
        pl::user::input::PenDown(RowCentre(0));
        pl::user::input::PenMove(RowCentre(3));
        pl::user::input::PenUp(RowCentre(3));
        pl::user::input::PenDown(RowCentre(0));
        pl::user::input::PenUp(RowCentre(0));
    });
    EXPECT_EQ(TrackPopupMenuEx(m, TPM_RETURNCMD | TPM_NONOTIFY, 20, 20, owner.hwnd, nullptr), 1);

    // A tap outside the popup closes it.
    WhenOpen(owner, [] {
        HWND wnd;
        Current(&wnd);
        RECT r;
        GetWindowRect(wnd, &r);
        // Five pixels past the popup's bottom-right corner, outside it.
        POINT outside{r.right + 5, r.bottom + 5};
        pl::user::input::PenDown(outside);
        pl::user::input::PenUp(outside);
    });
    EXPECT_EQ(TrackPopupMenuEx(m, TPM_RETURNCMD | TPM_NONOTIFY, 20, 20, owner.hwnd, nullptr), 0);
    // Messages from the tap may still be queued for the owner.
    menutest::Drain();
    DestroyMenu(m);
}

TEST(TrackPopup, PlacedOnTheWorkArea)
{
    Owner owner;
    HMENU m = TestMenu();
    RECT wa = pl::user::WorkArea();
    struct Case {
        const char* name;
        UINT flags;
        POINT at;
    } cases[] = {
        {"bottom right corner flips up and left", 0, {wa.right - 1, wa.bottom - 1}},
        {"right-aligned at the right edge", TPM_RIGHTALIGN | TPM_BOTTOMALIGN, {wa.right, wa.bottom}},
        {"far outside is pushed in", 0, {wa.right + 500, wa.top - 500}},
    };
    for (const Case& c : cases) {
        RECT placed{};
        WhenOpen(owner, [&] {
            HWND wnd;
            Current(&wnd);
            GetWindowRect(wnd, &placed);
            Current()->Cancel();
        });
        TrackPopupMenuEx(m, c.flags | TPM_NONOTIFY, c.at.x, c.at.y, owner.hwnd, nullptr);
        // Whichever way it was placed, the window lies wholly inside the work area and has a
        // width.
        EXPECT_GE(placed.left, wa.left) << c.name;
        EXPECT_GE(placed.top, wa.top) << c.name;
        EXPECT_LE(placed.right, wa.right) << c.name;
        EXPECT_LE(placed.bottom, wa.bottom) << c.name;
        EXPECT_GT(placed.right - placed.left, 0) << c.name;
    }
    DestroyMenu(m);
}

namespace {

// "Item 1" .. "Item n", ids 1..n.
HMENU LongMenu(int n)
{
    HMENU m = CreatePopupMenu();
    for (int i = 1; i <= n; ++i)
        AppendMenuW(m, MF_STRING, static_cast<UINT_PTR>(i), (L"Item " + std::to_wstring(i)).c_str());
    return m;
}

// The most items whose popup fits on the work area.
int MostThatFit()
{
    // Adds rows one at a time until the layout, limited to the work area's height, comes out
    // taller than it, and returns the count before that row. For example, if 20 rows fit and the
    // 21st overflows, it returns 20. A null rects pointer is passed because only the height is
    // needed.
    RECT wa = pl::user::WorkArea();
    HDC dc = CreateCompatibleDC(nullptr);
    std::vector<pl::user::style::PopupRow> rows;
    int n = 0;
    for (;; ++n) {
        pl::user::style::PopupRow r;
        r.text = L"Item " + std::to_wstring(n + 1);
        rows.push_back(r);
        if (pl::user::style::LayoutPopupMenu(dc, rows, nullptr, wa.bottom - wa.top).cy > wa.bottom - wa.top)
            break;
    }
    DeleteDC(dc);
    return n;
}

bool Shown(const pl::user::MenuItemView& v)
{
    // A row has to have height to count as shown; the tests treat an empty rect as a row out of
    // view.
    return v.rect.bottom > v.rect.top;
}

POINT Centre(const RECT& r)
{
    return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
}

void Tap(POINT p)
{
    pl::user::input::PenDown(p);
    pl::user::input::PenUp(p);
}

// Centre of the upper (dir -1) or lower (1) scroll arrow of the open popup.
POINT ArrowCentre(int dir)
{
    HWND wnd = nullptr;
    Current(&wnd);
    RECT wr;
    GetWindowRect(wnd, &wr);
    HDC dc = CreateCompatibleDC(nullptr);
    // Arrow rows are PopupScrollArrowHeight tall inside the 1-pixel frame, so their centres lie
    // h/2 from the frame's inner edges.
    int h = pl::user::style::PopupScrollArrowHeight(dc);
    DeleteDC(dc);
    int x = (wr.left + wr.right) / 2;
    return dir < 0 ? POINT{x, wr.top + 1 + h / 2} : POINT{x, wr.bottom - 1 - h / 2};
}

// Calls `step` every 10 ms of the menu loop (after what the last call posted
// was handled) until it returns false; gives up after 5 s.
void Every(Owner& owner, std::function<bool()> step)
{
    // ticks counts the calls. Past 500 calls (5 s at 10 ms) the timer stops and any popup still
    // open is cancelled, so a stuck test ends. The timer also stops when the menu has closed or
    // step returns false. Returning true keeps timer 78 out of the log.
    owner.onMessage = [step = std::move(step), &owner, ticks = 0](UINT msg, WPARAM id, LPARAM) mutable {
        if (msg != WM_TIMER || id != 78)
            return false;
        if (!Current() || ++ticks > 500 || !step()) {
            KillTimer(owner.hwnd, 78);
            if (Current() && ticks > 500)
                Current()->Cancel();
        }
        return true;
    };
    SetTimer(owner.hwnd, 78, 10, nullptr);
}

}  // namespace

TEST(TrackPopup, TallMenusScrollToEveryItem)
{
    Owner owner;
    // The count is measured on the current work area, before any case runs.
    const int fit = MostThatFit();
    ASSERT_GT(fit, 3);
    struct Case {
        const char* name;
        int count;
    } cases[] = {{"fits", fit}, {"overflows by one", fit + 1}, {"much taller", fit * 3}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HMENU m = LongMenu(c.count);
        // The menu scrolls exactly when it has more rows than fit.
        const bool scrolls = c.count > fit;
        const UINT last = static_cast<UINT>(c.count);
        int shownAtOpen = 0;
        auto track = [&] {
            return static_cast<UINT>(TrackPopupMenuEx(m, TPM_RETURNCMD | TPM_NONOTIFY, 10, 10, owner.hwnd, nullptr));
        };

        // On opening: a menu that fits shows every row; a taller one the top
        // rows, below an arrow, and never a row over an arrow.
        Every(owner, [&] {
            HWND wnd;
            Current(&wnd);
            RECT wr;
            GetWindowRect(wnd, &wr);
            auto items = Current()->Items();
            EXPECT_TRUE(Shown(items.front()));
            EXPECT_EQ(Shown(items.back()), !scrolls);
            int shown = 0;
            for (const auto& v : items)
                if (Shown(v)) {
                    ++shown;
                    // While scrolling, a shown row must stay between the two arrows' centres.
                    EXPECT_GE(v.rect.top, scrolls ? ArrowCentre(-1).y : wr.top);
                    EXPECT_LE(v.rect.bottom, scrolls ? ArrowCentre(1).y : wr.bottom);
                }
            EXPECT_EQ(shown == c.count, !scrolls);
            // Recorded for the tap count checked further down.
            shownAtOpen = shown;
            Current()->Cancel();
            return false;
        });
        EXPECT_EQ(track(), 0u);

        // By keys: Down past the rows shown, or Up wrapping round, brings the
        // last into view and Enter picks it.
        for (std::vector<UINT> keys : {std::vector<UINT>(static_cast<size_t>(c.count), VK_DOWN), std::vector<UINT>{VK_UP}}) {
            int tick = 0;
            Every(owner, [&] {
                // The first tick posts the keys. The next tick, after they have been handled,
                // checks the view and posts Enter.
                if (tick++ == 0) {
                    for (UINT k : keys)
                        PostMessageW(owner.hwnd, WM_KEYDOWN, k, 0);
                    return true;
                }
                auto items = Current()->Items();
                EXPECT_TRUE(Shown(items.back()));
                // Scrolled to the bottom, the first row is out of view exactly when the menu
                // scrolls.
                EXPECT_EQ(Shown(items.front()), !scrolls);
                PostMessageW(owner.hwnd, WM_KEYDOWN, VK_RETURN, 0);
                return false;
            });
            EXPECT_EQ(track(), last) << keys.size() << " keys";
        }

        // By taps: the lower arrow until the last row shows (one row a tap),
        // the upper one takes a row back, then a tap on the last row picks it.
        if (scrolls) {
            // Each tap on the lower arrow scrolls one row, so taps must equal the rows hidden at
            // opening; with 21 rows and 20 shown, that is one tap.
            int taps = 0;
            bool backOnce = false;
            Every(owner, [&] {
                auto items = Current()->Items();
                if (!Shown(items.back())) {
                    // After the first tap, the first row must have scrolled away.
                    EXPECT_FALSE(Shown(items.front()) && taps > 0);
                    Tap(ArrowCentre(1));
                    ++taps;
                    return true;
                }
                if (!backOnce) {
                    backOnce = true;
                    // Up and then down scroll back and forth a row, so the view is unchanged and
                    // taps is not counted.
                    Tap(ArrowCentre(-1));
                    Tap(ArrowCentre(1));
                    return true;
                }
                Tap(Centre(items.back().rect));
                return false;
            });
            EXPECT_EQ(track(), last);
            EXPECT_EQ(taps, c.count - shownAtOpen) << "one row a tap";

            // Held, the arrow goes on scrolling; lifting the pen stops it and
            // picks nothing.
            auto firstShown = [] {
                auto items = Current()->Items();
                int i = 0;
                while (i < static_cast<int>(items.size()) && !Shown(items[static_cast<size_t>(i)]))
                    ++i;
                return i;
            };
            int tick = 0, liftedAt = -1, heldTo = -1;
            // Tick 0 presses the lower arrow. While it is held, each tick waits until the view has
            // moved three rows or reached the bottom, then lifts the pen. Twenty more ticks (about
            // 200 ms) then pass before checking that the view has not moved.
            Every(owner, [&] {
                if (tick++ == 0) {
                    pl::user::input::PenDown(ArrowCentre(1));
                    return true;
                }
                if (liftedAt < 0) {
                    if (!Shown(Current()->Items().back()) && firstShown() < 3)
                        return true;
                    pl::user::input::PenUp(ArrowCentre(1));
                    liftedAt = tick;
                    heldTo = firstShown();
                    return true;
                }
                if (tick < liftedAt + 20)
                    return true;
                EXPECT_EQ(firstShown(), heldTo) << "stopped with the pen";
                Current()->Cancel();
                return false;
            });
            EXPECT_EQ(track(), 0u);
            // The hold stops at three rows, or earlier once nothing more can scroll: a menu one
            // row over the limit gives min(3, 1) = 1.
            EXPECT_EQ(heldTo, std::min(3, c.count - shownAtOpen));
        }
        DestroyMenu(m);
        // Leftover messages are cleared before the next case.
        menutest::Drain();
    }
}

namespace {

// The screen turned from 480x640 to 640x480 (bands of 52 px above and below
// the work area), as the screen host does it, for the span of a test.
class TurnedScreen {
public:
    // Saves the screen and work area here and restores them in the destructor, so each case leaves
    // them as it found them.
    TurnedScreen() : m_screen(pl::user::ScreenRect()), m_area(pl::user::WorkArea()) {}
    ~TurnedScreen()
    {
        pl::user::SetScreenRect(m_screen);
        pl::user::SetWorkArea(m_area);
    }
    // Turns it and tells the window `wnd`, as the host tells every top-level window.
    void Turn(HWND wnd)
    {
        pl::user::SetScreenRect({0, 0, 640, 480});
        pl::user::SetWorkArea(kArea);
        // Only the given window is told through WM_SETTINGCHANGE.
        SendMessageW(wnd, WM_SETTINGCHANGE, 0, 0);
    }
    // 640 wide and 428 - 52 = 376 tall.
    static constexpr RECT kArea{0, 52, 640, 428};

private:
    RECT m_screen, m_area;
};

bool Inside(const RECT& r, const RECT& in)
{
    // Edges may touch.
    return r.left >= in.left && r.top >= in.top && r.right <= in.right && r.bottom <= in.bottom;
}

}  // namespace

// A screen turned while a menu is open places it again on the new work area:
// whole, scrolling when it no longer fits, with every item reachable by the
// pen where it now shows; a menu against the work area's right and bottom
// edges (a soft key's) stays against them; an open submenu stays beside its
// row.
TEST(TrackPopup, PlacedAgainWhenTheScreenTurns)
{
    Owner owner;
    const int fit = MostThatFit();  // on the upright work area
    struct Case {
        const char* name;
        int count;
        UINT flags;
        POINT at;
    } cases[] = {
        {"short, at a point", 4, 0, {400, 500}},
        {"fits upright only", fit, 0, {200, 100}},
        {"a soft key's", 6, TPM_RIGHTALIGN | TPM_BOTTOMALIGN, {480, 640}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TurnedScreen screen;
        HMENU m = LongMenu(c.count);
        int tick = 0;
        RECT before{}, placed{};
        Every(owner, [&] {
            HWND wnd;
            Current(&wnd);
            // Tick 0 records where the popup opened and turns the screen. Later ticks check every
            // shown row and tap down to the last one.
            if (tick++ == 0) {
                GetWindowRect(wnd, &before);
                screen.Turn(wnd);
                return true;
            }
            GetWindowRect(wnd, &placed);
            auto items = Current()->Items();
            for (const auto& v : items)
                if (Shown(v)) {
                    EXPECT_TRUE(Inside(v.rect, placed)) << "item off its window";
                    EXPECT_TRUE(Inside(v.rect, TurnedScreen::kArea));
                }
            // The lower arrow is tapped until the last row shows; tapping that row returns
            // c.count.
            if (!Shown(items.back())) {
                Tap(ArrowCentre(1));
                return true;
            }
            Tap(Centre(items.back().rect));
            return false;
        });
        EXPECT_EQ(static_cast<UINT>(TrackPopupMenuEx(m, c.flags | TPM_RETURNCMD | TPM_NONOTIFY, c.at.x, c.at.y,
                                                     owner.hwnd, nullptr)),
                  static_cast<UINT>(c.count));
        EXPECT_TRUE(Inside(placed, TurnedScreen::kArea));
        // A bottom-right-aligned menu moves to the new corner (640, 428); the others keep their
        // left edge.
        if (c.flags & TPM_BOTTOMALIGN) {
            EXPECT_EQ(placed.right, TurnedScreen::kArea.right);
            EXPECT_EQ(placed.bottom, TurnedScreen::kArea.bottom);
        } else {
            EXPECT_EQ(placed.left, before.left);  // kept where it still fits
        }
        DestroyMenu(m);
        menutest::Drain();
    }

    // A submenu open at the turn.
    TurnedScreen screen;
    HMENU m = TestMenu();
    int tick = 0;
    HWND top = nullptr, sub = nullptr;
    RECT parent{}, child{};
    Every(owner, [&] {
        switch (tick++) {
        case 0:
            Current(&top);
            EXPECT_TRUE(Current()->Pick(4));  // "Sub"
            return true;
        case 1:
            Current(&sub);
            EXPECT_NE(sub, top);
            // The turn is told to the top popup's window while the submenu is open.
            screen.Turn(top);
            return true;
        default: {
            GetWindowRect(top, &parent);
            GetWindowRect(sub, &child);
            auto items = Current()->Items();
            // Tapping Inner ends the loop with 4.
            Tap(Centre(items.front().rect));
            return false;
        }
        }
    });
    EXPECT_EQ(static_cast<UINT>(TrackPopupMenuEx(m, TPM_RETURNCMD | TPM_NONOTIFY, 420, 600, owner.hwnd, nullptr)),
              4u);
    EXPECT_TRUE(Inside(parent, TurnedScreen::kArea));
    EXPECT_TRUE(Inside(child, TurnedScreen::kArea));
    // "Beside" means overlapping the parent's right or left edge by one pixel.
    EXPECT_TRUE(child.left == parent.right - 1 || child.right == parent.left + 1) << "not beside its parent";
    EXPECT_GE(child.top, parent.top);
    EXPECT_LT(child.top, parent.bottom);
    DestroyMenu(m);
    menutest::Drain();
}

TEST(TrackPopup, EndsWhenTheOwnerGoesOrTheProgramQuits)
{
    HMENU m = TestMenu();
    {
        Owner owner;
        // The owner is destroyed from inside the loop: tracking returns 0 and no popup is left.
        WhenOpen(owner, [&] { DestroyWindow(owner.hwnd); });
        EXPECT_EQ(TrackPopupMenuEx(m, TPM_RETURNCMD, 10, 10, owner.hwnd, nullptr), 0);
        EXPECT_EQ(Current(), nullptr);
    }
    {
        Owner owner;
        WhenOpen(owner, [] { PostQuitMessage(3); });
        EXPECT_EQ(TrackPopupMenuEx(m, TPM_RETURNCMD, 10, 10, owner.hwnd, nullptr), 0);
        MSG msg;
        ASSERT_TRUE(PeekMessageW(&msg, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE)) << "the quit is posted again";
        EXPECT_EQ(msg.wParam, 3u);
    }
    {
        Owner owner;
        WhenOpen(owner, [] { EXPECT_TRUE(EndMenu()); });
        EXPECT_EQ(TrackPopupMenuEx(m, TPM_RETURNCMD, 10, 10, owner.hwnd, nullptr), 0);
        // No menu is open any more, so EndMenu fails.
        EXPECT_FALSE(EndMenu());
    }
    DestroyMenu(m);
}

TEST(TrackPopup, RefusesBadCallsAndNesting)
{
    Owner owner;
    HMENU m = TestMenu();
    // A null owner is refused.
    EXPECT_FALSE(TrackPopupMenu(m, 0, 0, 0, 0, nullptr, nullptr));
    EXPECT_FALSE(TrackPopupMenu(reinterpret_cast<HMENU>(0x99), 0, 0, 0, 0, owner.hwnd, nullptr));
    BOOL nested = TRUE;
    DWORD error = 0;
    owner.onMessage = [&](UINT msg, WPARAM, LPARAM) {
        // Tracking again while the first popup is being opened fails with
        // ERROR_POPUP_ALREADY_ACTIVE; the posted Escape then closes the first popup.
        if (msg == WM_INITMENUPOPUP) {
            nested = TrackPopupMenu(m, 0, 0, 0, 0, owner.hwnd, nullptr);
            error = GetLastError();
            PostMessageW(owner.hwnd, WM_KEYDOWN, VK_ESCAPE, 0);
            return true;
        }
        return false;
    };
    TrackPopupMenu(m, 0, 10, 10, 0, owner.hwnd, nullptr);
    EXPECT_FALSE(nested);
    EXPECT_EQ(error, static_cast<DWORD>(ERROR_POPUP_ALREADY_ACTIVE));

    // An owner that empties the popup gets no menu.
    HMENU empty = CreatePopupMenu();
    // Clears the nesting handler so it does not run for the empty popup.
    owner.onMessage = {};
    // Tracking succeeds but opens nothing.
    EXPECT_TRUE(TrackPopupMenu(empty, 0, 10, 10, 0, owner.hwnd, nullptr));
    EXPECT_EQ(Current(), nullptr);
    DestroyMenu(empty);
    DestroyMenu(m);
}

// ---------------------------------------------------------------------------
// The soft-key bar

namespace {

SHMENUBARINFO BarInfo(HWND parent, UINT id)
{
    SHMENUBARINFO mbi{};
    // A record size of 36 is accepted; 20 is refused further down.
    mbi.cbSize = 36;
    mbi.hwndParent = parent;
    mbi.nToolBarId = id;
    // The bar's resources come from the test executable.
    mbi.hInstRes = GetModuleHandleW(nullptr);
    return mbi;
}

}  // namespace

TEST(SoftKeyBar, KeysFromTheResource)
{
    Owner owner;
    SHMENUBARINFO mbi = BarInfo(owner.hwnd, 128);
    ASSERT_TRUE(SHCreateMenuBar(&mbi));
    ASSERT_TRUE(IsWindow(mbi.hwndMB));
    auto bar = pl::user::SoftKeyBarOf(owner.hwnd);
    ASSERT_NE(bar, nullptr);
    // Key 0 is the left soft key and 1 the right; key 2 does not exist.
    pl::user::SoftKeyInfo left = bar->Key(0), right = bar->Key(1);
    EXPECT_TRUE(left.present && left.enabled);
    EXPECT_EQ(left.text, L"New");
    EXPECT_EQ(right.text, L"Menu");
    EXPECT_FALSE(bar->Key(2).present);

    // A plain key posts its command with code 0, so it only arrives when the queue is pumped.
    bar->Press(0);
    menutest::Drain();
    EXPECT_EQ(owner.Take(), "command(57600,0)");

    // 402 is the id the right key's popup is asked for by; WM_INITMENUPOPUP below carries the same
    // id in LOWORD(lParam).
    HMENU popup = reinterpret_cast<HMENU>(SendMessageW(mbi.hwndMB, SHCMBM_GETSUBMENU, 0, 402));
    ASSERT_NE(popup, nullptr);
    EXPECT_EQ(menutest::Dump(popup), "&Add torrent\tCtrl+N=32773,-,Exit=32861(grayed),More{Deep=32900(checked),Deeper=32901}");
    // The right key: WM_INITMENUPOPUP names the key's command, the owner
    // rebuilds the popup, and the item chosen comes as a command.
    owner.onMessage = [&](UINT msg, WPARAM w, LPARAM l) {
        if (msg == WM_INITMENUPOPUP && LOWORD(l) == 402) {
            HMENU p = reinterpret_cast<HMENU>(w);
            while (GetMenuItemCount(p) > 0)
                DeleteMenu(p, 0, MF_BYPOSITION);
            AppendMenuW(p, MF_STRING, 32788, L"Home screen");
            owner.Note("rebuilt");
            // The pick is made from a later timer tick, once the rebuilt popup is open.
            SetTimer(owner.hwnd, 9, 10, nullptr);
            return true;
        }
        if (msg == WM_TIMER && w == 9) {
            KillTimer(owner.hwnd, 9);
            Current()->Pick(0);
            return true;
        }
        return false;
    };
    bar->Press(1);
    menutest::Drain();
    // "rebuilt" appears in place of initpopup because onMessage handled that message.
    EXPECT_EQ(owner.Take(), "enterloop rebuilt exitloop command(32788,0)");

    DestroyWindow(owner.hwnd);
    // Destroying the owner also takes its bar, the bar's window and the popup with it.
    EXPECT_EQ(pl::user::SoftKeyBarOf(owner.hwnd), nullptr) << "the bar goes with its window";
    EXPECT_FALSE(IsWindow(mbi.hwndMB));
    EXPECT_FALSE(IsMenu(popup)) << "and so does its menu";
}

TEST(SoftKeyBar, EachBarHasItsOwnMenuCopy)
{
    Owner a, b;
    SHMENUBARINFO ma = BarInfo(a.hwnd, 128), mb = BarInfo(b.hwnd, 128);
    ASSERT_TRUE(SHCreateMenuBar(&ma));
    ASSERT_TRUE(SHCreateMenuBar(&mb));
    auto pa = reinterpret_cast<HMENU>(SendMessageW(ma.hwndMB, SHCMBM_GETSUBMENU, 0, 402));
    auto pb = reinterpret_cast<HMENU>(SendMessageW(mb.hwndMB, SHCMBM_GETSUBMENU, 0, 402));
    ASSERT_NE(pa, pb);
    // Deleting from one bar's popup leaves the other's with one item more.
    DeleteMenu(pa, 0, MF_BYPOSITION);
    EXPECT_EQ(GetMenuItemCount(pa) + 1, GetMenuItemCount(pb));
}

TEST(SoftKeyBar, PlainKeysAndDisabledKeys)
{
    Owner owner;
    SHMENUBARINFO mbi = BarInfo(owner.hwnd, 106);
    ASSERT_TRUE(SHCreateMenuBar(&mbi));
    auto bar = pl::user::SoftKeyBarOf(owner.hwnd);
    EXPECT_FALSE(bar->Key(0).enabled);
    EXPECT_EQ(bar->Key(0).text, L"Cancel");
    bar->Press(0);
    bar->Press(1);
    menutest::Drain();
    // Key 0 is disabled, so only key 1's command arrives.
    EXPECT_EQ(owner.Take(), "command(1,0)") << "a disabled key does nothing";
    // Bar 106 has no popups, so SHCMBM_GETMENU gives 0.
    EXPECT_EQ(SendMessageW(mbi.hwndMB, SHCMBM_GETMENU, 0, 0), 0) << "no popups, no menu";
}

TEST(SoftKeyBar, RefusedRecords)
{
    Owner owner;
    struct Case {
        const char* name;
        SHMENUBARINFO mbi;
        DWORD error;
    } cases[] = {
        {"popup the menu lacks", BarInfo(owner.hwnd, 105), ERROR_INVALID_DATA},
        {"cut-short data", BarInfo(owner.hwnd, 107), ERROR_INVALID_DATA},
        {"no such bar", BarInfo(owner.hwnd, 999), ERROR_RESOURCE_NAME_NOT_FOUND},
        {"no parent", BarInfo(nullptr, 128), ERROR_INVALID_WINDOW_HANDLE},
    };
    // The parent is replaced with a value that is not a window handle.
    cases[3].mbi.hwndParent = reinterpret_cast<HWND>(0x5678);
    for (Case& c : cases) {
        SetLastError(0);
        EXPECT_FALSE(SHCreateMenuBar(&c.mbi)) << c.name;
        EXPECT_EQ(GetLastError(), c.error) << c.name;
        // hwndMB stays null on every refusal.
        EXPECT_EQ(c.mbi.hwndMB, nullptr) << c.name;
    }
    SHMENUBARINFO bad = BarInfo(owner.hwnd, 128);
    bad.cbSize = 20;
    EXPECT_FALSE(SHCreateMenuBar(&bad));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    // No refused call left a bar on the owner.
    EXPECT_EQ(pl::user::SoftKeyBarOf(owner.hwnd), nullptr);
}

TEST(SoftKeyBar, KeyPressedWhileAMenuIsOpenClosesIt)
{
    Owner owner;
    SHMENUBARINFO mbi = BarInfo(owner.hwnd, 128);
    ASSERT_TRUE(SHCreateMenuBar(&mbi));
    auto bar = pl::user::SoftKeyBarOf(owner.hwnd);
    // The left key pressed while the popup is open only closes it: tracking returns 0 and the
    // key's command is not posted.
    WhenOpen(owner, [&] { bar->Press(0); });
    HMENU m = TestMenu();
    EXPECT_EQ(TrackPopupMenuEx(m, TPM_RETURNCMD | TPM_NONOTIFY, 10, 10, owner.hwnd, nullptr), 0);
    menutest::Drain();
    EXPECT_EQ(owner.Take(), "") << "the key only closed the menu";
    DestroyMenu(m);
}
