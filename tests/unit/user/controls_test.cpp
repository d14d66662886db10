// The button and static controls: taps through the device's pen input,
// notifications asserted as strings, looks asserted as pixels.
#include "dialog_support.h"

#include "user/detail/input.h"
#include "user/detail/screen.h"
#include "user/detail/user_state.h"
#include "user/painting/style_painter.h"

#include <cairo.h>

using namespace dlgtest;
namespace input = pl::user::input;

namespace {

// When set, ParentProc answers WM_CTLCOLORSTATIC with this brush and sets navy text on yellow.
// TearDown only clears the pointer, so the test that creates the brush must delete it.
HBRUSH g_parentBrush = nullptr;
// When set, each WM_COMMAND entry also records the sender's BM_GETCHECK, read at the moment the
// parent is notified. This shows whether a check box changed its state before or after telling its
// parent.
bool g_logCheckState = false;

LRESULT CALLBACK ParentProc(HWND h, UINT m, WPARAM w, LPARAM l)
{
    switch (m) {
    case WM_COMMAND: {
        // The control id is in LOWORD and the notification code in HIWORD. For example, id 5
        // sending BN_CLICKED (0) gives "cmd(5,0".
        std::string tag = "cmd(" + std::to_string(LOWORD(w)) + "," + std::to_string(HIWORD(w));
        if (g_logCheckState)
            tag += ",check=" + std::to_string(SendMessageW(reinterpret_cast<HWND>(l), BM_GETCHECK, 0, 0));
        Note(tag + ")");
        return 0;
    }
    // Taps that a control does not take, such as on a disabled button or a static without
    // SS_NOTIFY, reach the parent. The tests detect this fall-through by this note.
    case WM_LBUTTONDOWN:
        Note("parent:down");
        return 0;
    case WM_CTLCOLORSTATIC:
        if (g_parentBrush) {
            SetTextColor(reinterpret_cast<HDC>(w), RGB(0, 0, 128));
            SetBkColor(reinterpret_cast<HDC>(w), RGB(255, 255, 0));
            return reinterpret_cast<LRESULT>(g_parentBrush);
        }
        // With no brush set, DefWindowProcW supplies the default colours.
        break;
    default:
        break;
    }
    return DefWindowProcW(h, m, w, l);
}

class Controls : public ::testing::Test {
protected:
    void SetUp() override
    {
        WNDCLASSW wc{};
        wc.lpfnWndProc = ParentProc;
        wc.lpszClassName = L"CtlParent";
        wc.hbrBackground = GetSysColorBrush(COLOR_WINDOW);
        RegisterClassW(&wc);
        // The top-level parent covers 480x600 from the origin, so pen points such as (300,300)
        // land on the parent outside every child rect used here.
        parent = CreateWindowExW(0, L"CtlParent", L"P", WS_VISIBLE, 0, 0, 480, 600, nullptr, nullptr, nullptr,
                                 nullptr);
        ASSERT_NE(parent, nullptr);
        // Creation messages are drained and the log is emptied so each test starts from an empty
        // log. The expectations rely on Log() returning only what was noted since its previous
        // call.
        Drain();
        Log();
    }
    void TearDown() override
    {
        DestroyWindow(parent);
        Drain();
        // Resets both switches so the next test's parent paints with default colours and logs
        // plain commands.
        g_parentBrush = nullptr;
        g_logCheckState = false;
    }
    HWND Make(const wchar_t* cls, const wchar_t* text, DWORD style, RECT r, int id)
    {
        // WS_CHILD and WS_VISIBLE are always added. The RECT is turned into position plus
        // width/height. The id travels as the HMENU argument, which for a child window becomes the
        // id reported in LOWORD of WM_COMMAND.
        HWND h = CreateWindowExW(0, cls, text, WS_CHILD | WS_VISIBLE | style, r.left, r.top, r.right - r.left,
                                 r.bottom - r.top, parent, reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), nullptr,
                                 nullptr);
        // EXPECT rather than ASSERT, because gtest's ASSERT macros return void and cannot be used
        // in a function returning HWND.
        EXPECT_NE(h, nullptr);
        return h;
    }
    void TapAndDrain(HWND h)
    {
        // Draining after the tap delivers the button's notifications before the caller reads the
        // log.
        TapWindow(h);
        Drain();
    }
    HWND parent = nullptr;
};

TEST_F(Controls, AutoCheckBoxChangesItsCheckBeforeTellingTheParent)
{
    g_logCheckState = true;
    // With g_logCheckState on, the first tap must report check=1 and the second check=0. That
    // proves the box toggles before sending BN_CLICKED.
    HWND box = Make(L"BUTTON", L"Seed", BS_AUTOCHECKBOX, {10, 10, 200, 40}, 5);
    TapAndDrain(box);
    TapAndDrain(box);
    EXPECT_EQ(Log(), "cmd(5,0,check=1) cmd(5,0,check=0)");
    // A plain check box leaves the check to its owner.
    HWND manual = Make(L"BUTTON", L"Manual", BS_CHECKBOX, {10, 50, 200, 80}, 6);
    TapAndDrain(manual);
    EXPECT_EQ(Log(), "cmd(6,0,check=0)");
}

TEST_F(Controls, ATapThatSlidesOffTheButtonDoesNotClick)
{
    // The tap points (20,20) and (30,30) lie inside the button's 10..110 by 10..50 rect; (300,300)
    // lies outside it.
    HWND b = Make(L"BUTTON", L"Go", BS_PUSHBUTTON, {10, 10, 110, 50}, 7);
    input::PenDown({20, 20});
    Drain();
    EXPECT_EQ(SendMessageW(b, BM_GETSTATE, 0, 0) & BST_PUSHED, BST_PUSHED);
    input::PenMove({300, 300});
    Drain();
    // Sliding off keeps the capture but drops the pushed look. Sliding back on restores it.
    EXPECT_EQ(SendMessageW(b, BM_GETSTATE, 0, 0) & BST_PUSHED, 0);
    input::PenMove({30, 30});  // back on it: pressed again
    Drain();
    EXPECT_EQ(SendMessageW(b, BM_GETSTATE, 0, 0) & BST_PUSHED, BST_PUSHED);
    input::PenMove({300, 300});
    input::PenUp({300, 300});
    Drain();
    EXPECT_EQ(Log(), "");
    // Releasing the pen must also release the capture, even when the release is outside the
    // button.
    EXPECT_EQ(GetCapture(), nullptr);
    TapAndDrain(b);
    EXPECT_EQ(Log(), "cmd(7,0)");
    EXPECT_EQ(GetFocus(), b);  // a tapped button takes the focus
}

TEST_F(Controls, AutomaticRadioButtonsClearTheRestOfTheirGroupOnly)
{
    // WS_GROUP on r1 and on other starts two groups: {r1, r2, r3} and {other}. Tapping r3 must
    // clear r1 but leave other checked, giving checks {0,0,1,1}.
    HWND r1 = Make(L"BUTTON", L"A", BS_AUTORADIOBUTTON | WS_GROUP, {10, 10, 200, 40}, 11);
    HWND r2 = Make(L"BUTTON", L"B", BS_AUTORADIOBUTTON, {10, 50, 200, 80}, 12);
    HWND r3 = Make(L"BUTTON", L"C", BS_AUTORADIOBUTTON, {10, 90, 200, 120}, 13);
    HWND other = Make(L"BUTTON", L"D", BS_AUTORADIOBUTTON | WS_GROUP, {10, 130, 200, 160}, 14);
    SendMessageW(r1, BM_SETCHECK, BST_CHECKED, 0);
    SendMessageW(other, BM_SETCHECK, BST_CHECKED, 0);
    TapAndDrain(r3);
    EXPECT_EQ((std::vector<LRESULT>{SendMessageW(r1, BM_GETCHECK, 0, 0), SendMessageW(r2, BM_GETCHECK, 0, 0),
                                    SendMessageW(r3, BM_GETCHECK, 0, 0), SendMessageW(other, BM_GETCHECK, 0, 0)}),
              (std::vector<LRESULT>{0, 0, 1, 1}));
    EXPECT_EQ(Log(), "cmd(13,0)");
}

// One row per button style: the check after each of three taps, and what BM_GETCHECK returns after
// BM_SETCHECK(BST_INDETERMINATE).
struct CheckCase {
    DWORD type;
    std::vector<LRESULT> afterTaps;  // BM_GETCHECK after each of three taps
    LRESULT setIndeterminate;        // BM_GETCHECK after BM_SETCHECK(BST_INDETERMINATE)
};

TEST_F(Controls, CheckStatesByButtonKind)
{
    // Only the auto styles change on a tap; BS_AUTO3STATE cycles 1, 2, 0. Two-state boxes report
    // BST_CHECKED for an indeterminate set, three-state ones keep it, and push buttons stay
    // unchecked.
    const CheckCase cases[] = {
        {BS_AUTOCHECKBOX, {1, 0, 1}, BST_CHECKED},
        {BS_AUTO3STATE, {1, 2, 0}, BST_INDETERMINATE},
        {BS_3STATE, {0, 0, 0}, BST_INDETERMINATE},
        {BS_CHECKBOX, {0, 0, 0}, BST_CHECKED},
        {BS_PUSHBUTTON, {0, 0, 0}, BST_UNCHECKED},
        {BS_DEFPUSHBUTTON, {0, 0, 0}, BST_UNCHECKED},
    };
    // Pre-incremented before each Make, so the first button gets id 101. The expected log is built
    // from the same variable.
    int id = 100;
    for (const CheckCase& c : cases) {
        SCOPED_TRACE(c.type);
        // The same rect is reused safely because each button is destroyed at the end of its
        // iteration.
        HWND b = Make(L"BUTTON", L"x", c.type, {10, 10, 200, 40}, ++id);
        std::vector<LRESULT> seen;
        for (int i = 0; i < 3; ++i) {
            TapAndDrain(b);
            seen.push_back(SendMessageW(b, BM_GETCHECK, 0, 0));
        }
        EXPECT_EQ(seen, c.afterTaps);
        SendMessageW(b, BM_SETCHECK, BST_INDETERMINATE, 0);
        EXPECT_EQ(SendMessageW(b, BM_GETCHECK, 0, 0), c.setIndeterminate);
        // Every kind sends BN_CLICKED (code 0) on each of the three taps, including those whose
        // check does not change.
        EXPECT_EQ(Log(), "cmd(" + std::to_string(id) + ",0) cmd(" + std::to_string(id) + ",0) cmd(" +
                             std::to_string(id) + ",0)");
        DestroyWindow(b);
    }
}

TEST_F(Controls, NotifyButtonsReportFocusAndHighlight)
{
    HWND b = Make(L"BUTTON", L"N", BS_PUSHBUTTON | BS_NOTIFY, {10, 10, 110, 50}, 8);
    TapAndDrain(b);
    // With BS_NOTIFY the codes are BN_SETFOCUS (6), BN_HILITE (2) on press, BN_UNHILITE (3) on
    // release, then BN_CLICKED (0).
    EXPECT_EQ(Log(), "cmd(8,6) cmd(8,2) cmd(8,3) cmd(8,0)");
    SetFocus(parent);
    // Moving the focus away sends BN_KILLFOCUS (7).
    EXPECT_EQ(Log(), "cmd(8,7)");
    // BM_CLICK yields only BN_CLICKED, with no focus or highlight codes.
    SendMessageW(b, BM_CLICK, 0, 0);
    EXPECT_EQ(Log(), "cmd(8,0)");
    EnableWindow(b, FALSE);
    // A disabled button ignores BM_CLICK entirely, so nothing is logged for it.
    SendMessageW(b, BM_CLICK, 0, 0);
    TapAndDrain(b);  // goes through to the parent
    EXPECT_EQ(Log(), "parent:down");
}

TEST_F(Controls, StaticsReportTapsOnlyWithNotify)
{
    HWND link = Make(L"STATIC", L"\\", SS_NOTIFY, {10, 10, 200, 40}, 1007);
    HWND label = Make(L"STATIC", L"Save To", SS_LEFT, {10, 50, 200, 80}, 1006);
    TapAndDrain(link);
    EXPECT_EQ(Log(), "cmd(1007,0)");  // STN_CLICKED
    TapAndDrain(label);               // falls through to the parent
    EXPECT_EQ(Log(), "parent:down");
    // A tap that ends elsewhere is no tap.
    input::PenDown({20, 20});
    input::PenMove({300, 300});
    input::PenUp({300, 300});
    Drain();
    EXPECT_EQ(Log(), "");
    EnableWindow(link, FALSE);
    EXPECT_EQ(Log(), "cmd(1007,3)");  // STN_DISABLE
    TapAndDrain(link);
    EXPECT_EQ(Log(), "parent:down");
    // A static answers DLGC_STATIC even with SS_NOTIFY, so the dialog keyboard never stops on it.
    EXPECT_EQ(SendMessageW(link, WM_GETDLGCODE, 0, 0), DLGC_STATIC);
}

// ---------------------------------------------------------------------------
// Looks

struct Painted {
    // The canvas is sized to the client area. WM_PRINTCLIENT then draws the control into the
    // canvas DC rather than onto the screen.
    explicit Painted(HWND h) : canvas(Width(h), Height(h))
    {
        SendMessageW(h, WM_PRINTCLIENT, reinterpret_cast<WPARAM>(canvas.dc()), 0);
    }
    static int Width(HWND h)
    {
        RECT r;
        GetClientRect(h, &r);
        // Client rects start at 0,0, so right is the width and bottom the height.
        return r.right;
    }
    static int Height(HWND h)
    {
        RECT r;
        GetClientRect(h, &r);
        return r.bottom;
    }
    Canvas canvas;
};

TEST_F(Controls, CheckBoxShowsItsTickOnlyWhenChecked)
{
    HWND box = Make(L"BUTTON", L"Seed", BS_AUTOCHECKBOX, {0, 0, 240, 40}, 5);
    const COLORREF ink = GetSysColor(COLOR_WINDOWTEXT), paper = GetSysColor(COLOR_WINDOW);
    Painted off(box);
    // The mark and text rects come from the style painter's layout for this rect and style, so the
    // pixel checks follow whatever sizes the layout chooses.
    auto layout = pl::user::style::CheckBoxLayout(off.canvas.dc(), {0, 0, 240, 40}, BS_AUTOCHECKBOX);
    const RECT m = layout.mark;
    // The mark must be wider than 8 so the inner rect below still has an area after shrinking.
    ASSERT_GT(m.right - m.left, 8);
    // Frame on all four sides, paper inside.
    EXPECT_EQ(off.canvas.At(m.left, m.top), ink);
    EXPECT_EQ(off.canvas.At(m.right - 1, m.bottom - 1), ink);
    RECT inner = m;
    // The horizontal shrink is 2 pixels times the DPI scale rounded. At 96 DPI that is (96+48)/96
    // = 1, giving 2 pixels; at 144 DPI it is 2, giving 4. The vertical shrink is always 2. This
    // leaves only the inside of the frame.
    InflateRect(&inner, -2 * ((GetDeviceCaps(off.canvas.dc(), LOGPIXELSX) + 48) / 96), -2);
    EXPECT_EQ(off.canvas.Count(inner, ink), 0);
    EXPECT_EQ(off.canvas.At((m.left + m.right) / 2, (m.top + m.bottom) / 2), paper);
    // The text sits right of the box, in ink.
    EXPECT_GT(off.canvas.Count(layout.text, ink), 10);
    // Nothing may be inked left of the mark.
    EXPECT_EQ(off.canvas.Count({0, 0, m.left, 40}, ink), 0);

    SendMessageW(box, BM_SETCHECK, BST_CHECKED, 0);
    Painted on(box);
    int tick = on.canvas.Count(inner, ink);
    // A tick must cover more than twice the mark's width in pixels, so a stray dot does not pass.
    EXPECT_GT(tick, (m.right - m.left) * 2);
    // Everything outside the box is the same as before.
    for (int y = 0; y < 40; ++y) {
        for (int x = 0; x < 240; ++x) {
            if (x < m.left || x >= m.right || y < m.top || y >= m.bottom) {
                // ASSERT stops at the first differing pixel and prints its x,y. Only pixels inside
                // the mark may change when checked.
                ASSERT_EQ(on.canvas.At(x, y), off.canvas.At(x, y)) << x << "," << y;
            }
        }
    }

    // Indeterminate: the tick in grey.
    HWND three = Make(L"BUTTON", L"3", BS_AUTO3STATE, {0, 0, 240, 40}, 6);
    SendMessageW(three, BM_SETCHECK, BST_INDETERMINATE, 0);
    Painted grey(three);
    EXPECT_EQ(grey.canvas.Count(inner, ink), 0);
    // The indeterminate mark must be the same shape as the tick, just grey, so its pixel count
    // equals tick.
    EXPECT_EQ(grey.canvas.Count(inner, GetSysColor(COLOR_GRAYTEXT)), tick);
}

TEST_F(Controls, RadioDotSitsInTheMiddleOfItsRing)
{
    HWND r = Make(L"BUTTON", L"A", BS_AUTORADIOBUTTON, {0, 0, 240, 40}, 5);
    SendMessageW(r, BM_SETCHECK, BST_CHECKED, 0);
    Painted p(r);
    auto m = pl::user::style::CheckBoxLayout(p.canvas.dc(), {0, 0, 240, 40}, BS_AUTORADIOBUTTON).mark;
    const COLORREF ink = GetSysColor(COLOR_WINDOWTEXT);
    const int size = m.right - m.left;
    // Mirror symmetric both ways.
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            // Each pixel is compared with its mirror across the vertical axis. The next line does
            // the same across the horizontal axis.
            ASSERT_EQ(p.canvas.At(m.left + x, m.top + y), p.canvas.At(m.right - 1 - x, m.top + y)) << x << "," << y;
            ASSERT_EQ(p.canvas.At(m.left + x, m.top + y), p.canvas.At(m.left + x, m.bottom - 1 - y)) << x << "," << y;
        }
    EXPECT_EQ(p.canvas.At(m.left + size / 2, m.top + size / 2), ink);            // the dot
    EXPECT_EQ(p.canvas.At(m.left + size / 2, m.top), ink);                        // the ring
    // For a 16-pixel mark this is 4 rows below the top: inside the ring but above the dot.
    EXPECT_NE(p.canvas.At(m.left + size / 2, m.top + size / 8 + 2), ink);         // between them
    EXPECT_NE(p.canvas.At(m.left, m.top), ink);                                   // outside the ring
}

TEST_F(Controls, PushButtonFaceFramePressedAndDefault)
{
    HWND b = Make(L"BUTTON", L"OK", BS_PUSHBUTTON, {0, 0, 120, 48}, 1);
    const COLORREF frame = GetSysColor(COLOR_WINDOWFRAME);
    Painted normal(b);
    // The frame thickness in pixels is the DPI scale, rounded and at least 1. At 96 DPI t = 1; at
    // 192 DPI t = 2.
    const int t = std::max(1, (GetDeviceCaps(normal.canvas.dc(), LOGPIXELSX) + 48) / 96);
    // At mid-height 24, column 0 is frame and column t is the first face pixel.
    EXPECT_EQ(normal.canvas.At(0, 24), frame);
    EXPECT_EQ(normal.canvas.At(t, 24), GetSysColor(COLOR_BTNFACE));
    EXPECT_EQ(normal.canvas.At(6, 6), GetSysColor(COLOR_BTNFACE));
    const RECT text{20, 8, 100, 40};  // inside the frame
    EXPECT_GT(normal.canvas.Count(text, GetSysColor(COLOR_BTNTEXT)), 10);

    // BM_SETSTATE TRUE gives the pressed look without a tap. It is reset afterwards so the
    // default-button checks see the normal face.
    SendMessageW(b, BM_SETSTATE, TRUE, 0);
    Painted pressed(b);
    EXPECT_EQ(pressed.canvas.At(6, 6), GetSysColor(COLOR_HIGHLIGHT));
    EXPECT_GT(pressed.canvas.Count(text, GetSysColor(COLOR_HIGHLIGHTTEXT)), 10);
    SendMessageW(b, BM_SETSTATE, FALSE, 0);

    // lParam FALSE asks for no redraw; Painted renders through WM_PRINTCLIENT anyway.
    SendMessageW(b, BM_SETSTYLE, BS_DEFPUSHBUTTON, FALSE);
    Painted def(b);
    // A default button's frame is 2t thick, so column t is now frame and column 2t is the face.
    EXPECT_EQ(def.canvas.At(t, 24), frame);  // twice as thick
    EXPECT_EQ(def.canvas.At(2 * t, 24), GetSysColor(COLOR_BTNFACE));

    EnableWindow(b, FALSE);
    Painted off(b);
    EXPECT_EQ(off.canvas.Count(text, GetSysColor(COLOR_BTNTEXT)), 0);
    EXPECT_GT(off.canvas.Count(text, GetSysColor(COLOR_GRAYTEXT)), 10);
}

struct Ink {
    // Starting with left huge and right at -1 means a canvas with no ink leaves right < left,
    // which the alignment test asserts against.
    int left = 1 << 30, right = -1;
};

// Finds the horizontal span of every pixel differing from background, with right exclusive (x+1)
// so that right - left is the width.
Ink InkOf(const Canvas& c, COLORREF background)
{
    Ink k;
    for (int y = 0; y < c.height(); ++y)
        for (int x = 0; x < c.width(); ++x)
            if (c.At(x, y) != background) {
                k.left = std::min(k.left, x);
                k.right = std::max(k.right, x + 1);
            }
    return k;
}

TEST_F(Controls, StaticTextFollowsItsAlignmentAndTheParentsColours)
{
    const COLORREF paper = GetSysColor(COLOR_WINDOW);
    HWND left = Make(L"STATIC", L"Text", SS_LEFT, {0, 0, 300, 40}, 1);
    HWND right = Make(L"STATIC", L"Text", SS_RIGHT, {0, 0, 300, 40}, 2);
    HWND centre = Make(L"STATIC", L"Text", SS_CENTER, {0, 0, 300, 40}, 3);
    // Each Painted is a temporary that lives until the end of the full expression, which is long
    // enough for InkOf to scan its canvas.
    Ink l = InkOf(Painted(left).canvas, paper), r = InkOf(Painted(right).canvas, paper),
        c = InkOf(Painted(centre).canvas, paper);
    ASSERT_GT(l.right, l.left);
    EXPECT_LT(l.left, 4);
    EXPECT_GT(r.right, 296);
    EXPECT_EQ(r.right - r.left, l.right - l.left);
    // Centred text must have its midpoint within 1.5 pixels of 150, half the 300-pixel width.
    EXPECT_NEAR((c.left + c.right) / 2.0, 150.0, 1.5);

    g_parentBrush = CreateSolidBrush(RGB(255, 255, 0));
    Painted coloured(left);
    // The far corner pixel (299,39) being yellow shows the brush fills the whole background, not
    // just behind the text.
    EXPECT_EQ(coloured.canvas.At(299, 39), RGB(255, 255, 0));
    EXPECT_GT(coloured.canvas.Count({0, 0, 300, 40}, RGB(0, 0, 128)), 10);
    DeleteObject(g_parentBrush);
    g_parentBrush = nullptr;

    // Long texts wrap onto more lines; SS_LEFTNOWORDWRAP keeps one line.
    HWND wrap = Make(L"STATIC", L"one two three four five six seven eight nine ten", SS_LEFT, {0, 0, 120, 200}, 4);
    HWND nowrap =
        Make(L"STATIC", L"one two three four five six seven eight nine ten", SS_LEFTNOWORDWRAP, {0, 0, 120, 200}, 5);
    // Returns the lowest row holding any non-paper pixel, that is, where the text ends.
    auto rows = [&](const Canvas& cv) {
        int last = 0;
        for (int y = 0; y < cv.height(); ++y)
            for (int x = 0; x < cv.width(); ++x)
                if (cv.At(x, y) != paper)
                    last = y;
        return last;
    };
    // The line height comes from the screen DC's font. Wrapped text must reach past two lines;
    // unwrapped text must stay within the first.
    TEXTMETRICW tm{};
    HDC dc = GetDC(nullptr);
    GetTextMetricsW(dc, &tm);
    ReleaseDC(nullptr, dc);
    EXPECT_GT(rows(Painted(wrap).canvas), 2 * tm.tmHeight);
    EXPECT_LT(rows(Painted(nowrap).canvas), tm.tmHeight);
}

TEST_F(Controls, IconControlDrawsItsPicture)
{
    HWND icon = Make(L"STATIC", L"", SS_ICON, {10, 10, 20, 20}, 201);
    // A new icon static has no icon. STM_SETICON returns the previous one, so 0 is expected there
    // too.
    EXPECT_EQ(SendMessageW(icon, STM_GETICON, 0, 0), 0);
    HICON h = LoadIconW(nullptr, MAKEINTRESOURCEW(IDI_TEST));
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(SendMessageW(icon, STM_SETICON, reinterpret_cast<WPARAM>(h), 0), 0);
    const int cx = GetSystemMetrics(SM_CXICON);
    // Setting the icon resizes the control from its 10x10 rect to the system icon size.
    EXPECT_EQ(Painted::Width(icon), cx);  // sized to the icon
    Painted p(icon);
    // The test icon's large image: blue, its top left quarter transparent.
    EXPECT_EQ(p.canvas.At(cx * 3 / 4, cx * 3 / 4), RGB(0, 0, 255));
    EXPECT_EQ(p.canvas.At(cx / 4, cx / 4), GetSysColor(COLOR_WINDOW));
    EXPECT_EQ(SendMessageW(icon, STM_GETIMAGE, IMAGE_ICON, 0), reinterpret_cast<LRESULT>(h));
}

TEST_F(Controls, ControlsPaintOnTheScreenThroughTheirOwnPaintMessages)
{
    HWND box = Make(L"BUTTON", L"Seed", BS_AUTOCHECKBOX, {40, 100, 280, 140}, 5);
    SendMessageW(box, BM_SETCHECK, BST_CHECKED, 0);
    // Drain lets the control paint itself on the screen through WM_PAINT. The expected image is
    // then rendered separately through WM_PRINTCLIENT.
    Drain();
    Painted expected(box);
    // The user lock is held only while fetching and flushing the screen surface. Flushing writes
    // pending cairo drawing to memory before the raw data is read.
    auto lock = pl::user::LockUser();
    cairo_surface_t* s = pl::user::ScreenSurfaceLocked();
    cairo_surface_flush(s);
    const auto* data = cairo_image_surface_get_data(s);
    const int stride = cairo_image_surface_get_stride(s);
    RECT wr;
    lock.unlock();
    GetWindowRect(box, &wr);
    int differ = 0;
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 240; ++x) {
            // Rows are stride bytes apart. Each pixel is a native 32-bit cairo value with red in
            // bits 16-23, green in 8-15 and blue in 0-7, rebuilt into a COLORREF below.
            uint32_t px = reinterpret_cast<const uint32_t*>(data + (wr.top + y) * stride)[wr.left + x];
            // Mismatches are counted rather than asserted per pixel, so a failure reports once.
            differ += RGB((px >> 16) & 0xFF, (px >> 8) & 0xFF, px & 0xFF) != expected.canvas.At(x, y);
        }
    EXPECT_EQ(differ, 0);
}

}  // namespace
