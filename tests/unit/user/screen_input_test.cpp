// Pen and key input: routing, implicit and explicit capture, tap-and-hold,
// keys and soft keys; routing asserted as strings.
#include "screen_support.h"

#include "aygshell.h"
#include "user/detail/input.h"
#include "user/detail/shell_ui.h"

#include <atomic>
#include <thread>

using namespace screentest;
namespace input = pl::user::input;

namespace {

// Every test starts with top at (0,0)-(200,200) and a borderless child, id 7, whose client origin
// is at screen (20,30).
class ScreenInput : public ::testing::Test {
protected:
    void SetUp() override
    {
        RegisterClasses();
        top = Make({"top"}, WS_VISIBLE, {0, 0, 200, 200});
        child = Make({"child"}, WS_CHILD | WS_VISIBLE, {20, 30, 120, 130}, top, 7);
        // Running the creation messages and then emptying the log gives each test a log that holds
        // only its own messages.
        Drain();
        Log();
    }
    void TearDown() override
    {
        // Releasing capture and lifting any pen still down keeps a failed test from leaving a
        // capture or an open stroke for the next test.
        ReleaseCapture();
        if (input::PenIsDown())
            input::PenUp({0, 0});
        DestroyWindow(top);
        // The tap-and-hold cases change the hold time, so it is set back to 500 ms here.
        input::SetHoldTime(500);
        Drain();
    }
    HWND top = nullptr, child = nullptr;
};

TEST_F(ScreenInput, AStrokeGoesToTheWindowItStartedOnInItsClientCoordinates)
{
    input::PenMove({25, 35});  // pen up: nothing
    input::PenDown({25, 35});
    input::PenMove({30, 40});
    Drain();  // moves queued back to back become the last one
    input::PenMove({5, 5});  // outside the child: still the child's, negative coordinates
    input::PenUp({6, 6});
    input::PenMove({50, 50});
    Drain();
    // Screen points, less the child's origin (20,30): (25,35) becomes (5,5), (30,40) becomes
    // (10,10), (5,5) becomes (-15,-25) and (6,6) becomes (-14,-24). The move at (50,50) after the
    // pen is up logs nothing.
    EXPECT_EQ(Log(), "child:down(5,5) child:move(10,10) child:move(-15,-25) child:up(-14,-24)");
    // (150,150) lies outside the child, which ends at (120,130), so top gets the stroke; top's
    // client origin is (0,0), so the coordinates stay the same.
    input::PenDown({150, 150});
    input::PenUp({150, 150});
    Drain();
    EXPECT_EQ(Log(), "top:down(150,150) top:up(150,150)");
}

TEST_F(ScreenInput, CaptureTakesTheStrokeUntilReleased)
{
    SetCapture(top);
    EXPECT_EQ(GetCapture(), top);
    // Although the point is over the child, top has capture and gets the stroke in top's
    // coordinates.
    input::PenDown({25, 35});
    input::PenUp({26, 36});
    Drain();
    EXPECT_EQ(Log(), "top:down(25,35) top:up(26,36)");
    // Taking capture from top tells top, the window that loses it, with WM_CAPTURECHANGED.
    SetCapture(child);
    Drain();
    EXPECT_EQ(Log(), "top:capturechanged");
    ReleaseCapture();
    Drain();
    EXPECT_EQ(Log(), "child:capturechanged");
    EXPECT_EQ(GetCapture(), nullptr);
    // Capture set during the stroke takes its remaining messages.
    input::PenDown({150, 150});
    Drain();
    SetCapture(child);
    // Now in the child's coordinates: (160,160) less (20,30) is (140,130).
    input::PenMove({160, 160});
    input::PenUp({161, 161});
    Drain();
    EXPECT_EQ(Log(), "top:down(150,150) child:move(140,130) child:up(141,131)");
}

TEST_F(ScreenInput, DisabledWindowsDoNotTakeThePen)
{
    EnableWindow(child, FALSE);
    input::PenDown({25, 35});
    input::PenUp({25, 35});
    Drain();
    EXPECT_EQ(Log(), "top:down(25,35) top:up(25,35)");  // through the disabled child to its parent
    EnableWindow(child, TRUE);
    EnableWindow(top, FALSE);  // a modal dialog's owner
    input::PenDown({25, 35});
    input::PenUp({25, 35});
    Drain();
    // A disabled top takes nothing, and the pen does not pass through it to its enabled child
    // either.
    EXPECT_EQ(Log(), "");
    EnableWindow(top, TRUE);
    EXPECT_EQ(WindowFromPoint({25, 35}), child);
    EXPECT_EQ(WindowFromPoint({300, 300}), nullptr);
}

TEST_F(ScreenInput, TapAndHoldIsRecognisedOnlyForAStillHeldPen)
{
    // 99 is a value no case wants, so PumpUntil waits until g's down handler has stored a result.
    std::atomic<DWORD> got{99};
    auto recognise = [&](HWND h, POINT pt) {
        SHRGINFO rg{20, h, pt, SHRG_RETURNCMD};
        got = SHRecognizeGesture(&rg);
    };
    // g spans screen (130,0)-(200,60) inside top, so the pen at (140,10) is (10,10) in g's client
    // area.
    Make({"g", RGB(0, 0, 0), true, recognise}, WS_CHILD | WS_VISIBLE, {130, 0, 200, 60}, top);
    Drain();
    Log();
    struct Case {
        const char* what;
        bool hold;      // a right click
        bool liftFirst; // the pen went up before the window looked
        DWORD holdMs;
        bool moveAway;
        DWORD want;
        const char* log;
    } cases[] = {
        {"right click", true, false, 500, false, GN_CONTEXTMENU, "g:down(10,10)"},
        {"quick tap", false, true, 500, false, 0, "g:down(10,10) g:up(10,10)"},
        {"held still", false, false, 30, false, GN_CONTEXTMENU, "g:down(10,10)"},
        {"moved away", false, false, 3000, true, 0, "g:down(10,10) g:move(40,40) g:up(40,40)"},
    };
    // Right click and holding still past 30 ms give GN_CONTEXTMENU, and the pen's up is then not
    // logged. Lifting first, or moving before the 3000 ms hold ends, gives 0, and g logs the rest
    // of the stroke: (170,40) less (130,0) is (40,40).
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        input::SetHoldTime(c.holdMs);
        got = 99;
        input::PenDown({140, 10}, c.hold);
        if (c.liftFirst)
            input::PenUp({140, 10});
        // The move comes from another thread, so it can arrive while this thread is inside g's
        // down handler waiting on SHRecognizeGesture.
        std::thread mover;
        if (c.moveAway)
            mover = std::thread([] {
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
                input::PenMove({170, 40});
            });
        // ASSERT ends the test if the handler never stored a result, instead of checking a stale
        // value.
        ASSERT_TRUE(PumpUntil([&] { return got != 99; }));
        if (mover.joinable())
            mover.join();
        EXPECT_EQ(got.load(), c.want);
        input::PenUp(c.moveAway ? POINT{170, 40} : POINT{140, 10});  // swallowed after a gesture
        Drain();
        EXPECT_EQ(Log(), c.log);
    }
}

TEST_F(ScreenInput, AGestureCanNotifyTheParent)
{
    HWND g = Make({"g", RGB(0, 0, 0), true,
                   [](HWND h, POINT pt) {
                       SHRGINFO rg{sizeof(SHRGINFO), h, pt, SHRG_NOTIFYPARENT};
                       SHRecognizeGesture(&rg);
                   }},
                  WS_CHILD | WS_VISIBLE, {130, 0, 200, 60}, top, 9);
    Drain();
    Log();
    input::PenDown({140, 10}, true);
    Drain();
    input::PenUp({140, 10});
    Drain();
    // The gesture reaches g's parent, top, as WM_NOTIFY with its code, and the pen's up that
    // follows is not logged.
    EXPECT_EQ(Log(), "g:down(10,10) top:notify(1000)");
    (void)g;
}

TEST_F(ScreenInput, KeysGoToTheFocusAndSetTheKeyState)
{
    SetFocus(child);
    Drain();
    // Emptying the log drops the focus messages, so only the key messages below are checked.
    Log();
    input::Key(VK_SHIFT, true);
    // Bit 0x8000 of GetKeyState is set while the key is down.
    EXPECT_NE(GetKeyState(VK_SHIFT) & 0x8000, 0);
    input::Key(VK_DOWN, true);
    input::Key(VK_DOWN, false);
    input::Key(VK_SHIFT, false);
    input::Char(L'x');
    Drain();
    // Key messages log the virtual-key code in decimal.
    EXPECT_EQ(Log(), "child:key(16) child:key(40) child:keyup(40) child:keyup(16) child:char(x)");
    EXPECT_EQ(GetKeyState(VK_SHIFT) & 0x8000, 0);
    // The low bit toggles with each press.
    SHORT before = GetKeyState(VK_CAPITAL) & 1;
    input::Key(VK_CAPITAL, true);
    input::Key(VK_CAPITAL, false);
    EXPECT_NE(GetKeyState(VK_CAPITAL) & 1, before);
    Drain();
    // Emptying the log drops the caps-lock messages, so they do not carry into later tests.
    Log();
}

// Key 0 is "New" and is always enabled; any other key is "Menu" and is enabled only while
// rightEnabled is true. Each press is logged as press(i).
struct FakeBar : pl::user::SoftKeyBar {
    bool rightEnabled = true;
    pl::user::SoftKeyInfo Key(int i) const override
    {
        return {true, i == 0 ? L"New" : L"Menu", i == 0 || rightEnabled};
    }
    void Press(int i) override { Note("press(" + std::to_string(i) + ")"); }
};

TEST_F(ScreenInput, SoftKeysComeFromF1F2AndTapsOnTheBar)
{
    {
        auto lock = pl::user::LockUser();
        // The bands are set with the user lock held, and the lock is released at the closing brace
        // before the calls below.
        pl::user::SetBandsLocked({0, 40});
    }
    auto bar = std::make_shared<FakeBar>();
    SetForegroundWindow(top);
    pl::user::SetSoftKeyBar(top, bar);
    EXPECT_EQ(pl::user::SoftKeyBarOwnerShown(), top);
    RECT r = pl::user::SoftKeyBarRect();
    // The bar fills the 40-pixel bottom band of the 480 by 640 screen: 640 - 40 = 600.
    EXPECT_EQ(r, (RECT{0, 600, 480, 640}));
    input::Key(VK_F1, true);
    input::Key(VK_F1, false);
    // Pen taps at x=400, in the right half of the bar, give press(1).
    input::PenDown({400, 620});
    input::PenUp({400, 620});
    // The presses wait in the queue with the other input: whether a key is
    // enabled is looked at when its press is handled.
    Drain();
    // The earlier presses have already been handled by now, so only the F2 press sees the right
    // key disabled and logs nothing.
    bar->rightEnabled = false;
    input::Key(VK_F2, true);
    input::Key(VK_F2, false);
    Drain();
    EXPECT_EQ(Log(), "press(0) press(1)");
    // While a modal window disables its owner, the owner's keys do nothing.
    EnableWindow(top, FALSE);
    EXPECT_EQ(pl::user::SoftKeyBarOwnerShown(), nullptr);
    input::Key(VK_F1, true);
    input::Key(VK_F1, false);
    Drain();
    EXPECT_EQ(Log(), "");
    EnableWindow(top, TRUE);
    pl::user::SetSoftKeyBar(top, nullptr);
    auto lock = pl::user::LockUser();
    // Bands go back to zero so later tests get the whole screen.
    pl::user::SetBandsLocked({0, 0});
}

}  // namespace
