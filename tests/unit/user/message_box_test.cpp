// Message boxes: buttons by type, Enter and Escape, the owner, and answering
// through the automation hook.
#include "dialog_support.h"

#include "user/detail/shell_ui.h"
#include "user/detail/window.h"

#include <cstdlib>

using namespace dlgtest;

namespace {

pl::user::OpenMessageBox* OpenBox(HWND* h = nullptr)
{
    HWND dummy;
    return pl::user::CurrentMessageBox(h ? h : &dummy);
}

struct BoxCase {
    UINT type;
    std::vector<int> buttons;
    int onEnter;   // the default button
    int onEscape;  // 0: Escape does nothing
};

TEST(MessageBox, ButtonsEnterAndEscapeByType)
{
    const BoxCase cases[] = {
        {MB_OK, {IDOK}, IDOK, IDOK},
        {MB_OKCANCEL, {IDOK, IDCANCEL}, IDOK, IDCANCEL},
        {MB_OKCANCEL | MB_DEFBUTTON2, {IDOK, IDCANCEL}, IDCANCEL, IDCANCEL},
        {MB_YESNO | MB_ICONHAND, {IDYES, IDNO}, IDYES, 0},
        {MB_YESNO | MB_DEFBUTTON2, {IDYES, IDNO}, IDNO, 0},
        {MB_YESNOCANCEL | MB_ICONQUESTION, {IDYES, IDNO, IDCANCEL}, IDYES, IDCANCEL},
        {MB_RETRYCANCEL | MB_DEFBUTTON3, {IDRETRY, IDCANCEL}, IDRETRY, IDCANCEL},  // a missing default: the first
        {MB_ABORTRETRYIGNORE | MB_ICONEXCLAMATION, {IDABORT, IDRETRY, IDIGNORE}, IDABORT, 0},
    };
    for (const BoxCase& c : cases) {
        SCOPED_TRACE(c.type);
        // Enter.
        std::vector<int> seen;
        Script({[&] {
            auto* box = OpenBox();
            ASSERT_NE(box, nullptr);
            seen = box->View().buttons;
            Press(VK_RETURN);
        }});
        EXPECT_EQ(MessageBoxW(nullptr, L"Text", L"Title", c.type), c.onEnter);
        ClearScript();
        EXPECT_EQ(seen, c.buttons);
        EXPECT_EQ(OpenBox(), nullptr);
        // Escape; a box it does not end is answered with its last button.
        Script({[] { Press(VK_ESCAPE); },
                [&] {
                    if (auto* box = OpenBox())
                        box->Answer(c.buttons.back());
                }});
        EXPECT_EQ(MessageBoxW(nullptr, L"Text", L"Title", c.type), c.onEscape ? c.onEscape : c.buttons.back());
        ClearScript();
    }
}

TEST(MessageBox, AutomationReadsAndAnswersIt)
{
    HWND owner = MakeOwner();
    Drain();
    Log();
    pl::user::MessageBoxView view;
    HWND boxWindow = nullptr;
    bool refused = true;
    Script({[&] {
        auto* box = OpenBox(&boxWindow);
        ASSERT_NE(box, nullptr);
        view = box->View();
        EXPECT_FALSE(IsWindowEnabled(owner));
        refused = !box->Answer(IDOK);  // not one of its buttons
        EXPECT_TRUE(box->Answer(IDNO));
    }});
    int r = MessageBoxW(owner, L"Do you want to delete the selected item(s)?", nullptr, MB_YESNO | MB_ICONHAND);
    EXPECT_EQ(r, IDNO);
    EXPECT_TRUE(refused);
    EXPECT_EQ(view.caption, L"Error");  // no caption given
    EXPECT_EQ(view.text, L"Do you want to delete the selected item(s)?");
    EXPECT_EQ(view.buttons, (std::vector<int>{IDYES, IDNO}));
    EXPECT_FALSE(IsWindow(boxWindow));
    EXPECT_TRUE(IsWindowEnabled(owner));
    std::string log = Log();
    for (size_t at; (at = log.find(" owner:enteridle")) != std::string::npos;)
        log.erase(at, 16);
    EXPECT_EQ(log, "owner:disabled owner:enabled");
    DestroyWindow(owner);
}

TEST(MessageBox, TappingAButtonAnswers)
{
    Script({[] {
        HWND box = nullptr;
        ASSERT_NE(OpenBox(&box), nullptr);
        HWND no = GetDlgItem(box, IDNO);
        ASSERT_NE(no, nullptr);
        EXPECT_TRUE(IsWindowVisible(no));
        TapWindow(no);
    }});
    EXPECT_EQ(MessageBoxW(nullptr, L"Are you sure?", L"", MB_YESNO), IDNO);
}

TEST(MessageBox, FitsTheScreenAndShowsItsPicture)
{
    RECT boxRect{}, textRect{};
    Script({[&] {
        HWND box = nullptr;
        ASSERT_NE(OpenBox(&box), nullptr);
        GetWindowRect(box, &boxRect);
        GetWindowRect(GetDlgItem(box, 0xFFFF), &textRect);
        // The picture's red disc is on the left of the box body.
        Canvas c(boxRect.right - boxRect.left, boxRect.bottom - boxRect.top);
        SendMessageW(box, WM_ERASEBKGND, reinterpret_cast<WPARAM>(c.dc()), 0);
        SendMessageW(box, WM_PAINT, reinterpret_cast<WPARAM>(c.dc()), 0);
        EXPECT_GT(c.Count({0, 0, textRect.left - boxRect.left, c.height()}, RGB(200, 30, 30)), 100);
        EXPECT_EQ(c.At(1, c.height() / 2), GetSysColor(COLOR_WINDOW));
        EXPECT_EQ(c.At(0, c.height() / 2), GetSysColor(COLOR_WINDOWFRAME));
        Press(VK_RETURN);
    }});
    std::wstring longText(400, L'x');
    for (size_t i = 7; i < longText.size(); i += 8)
        longText[i] = L' ';
    EXPECT_EQ(MessageBoxW(nullptr, longText.c_str(), L"Long", MB_OK | MB_ICONSTOP), IDOK);
    RECT screen{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
    EXPECT_GE(boxRect.left, screen.left);
    EXPECT_LE(boxRect.right, screen.right);
    EXPECT_GE(boxRect.top, screen.top);
    EXPECT_LE(boxRect.bottom, screen.bottom);
    EXPECT_GT(textRect.bottom - textRect.top, 120);  // wrapped onto many lines
}

bool Inside(const RECT& r, const RECT& in)
{
    return r.left >= in.left && r.top >= in.top && r.right <= in.right && r.bottom <= in.bottom;
}

// The screen turns from 480x640 to 640x480 while the box shows, as the screen
// host turns it (work area between bands of 52 px): the box is as wide as the
// new screen less its margins, centred on the new work area, its text and
// buttons inside it; a text too tall for the turned work area is cut above
// the buttons, which stay whole and answer a tap.
TEST(MessageBox, FittedAgainWhenTheScreenTurns)
{
    std::wstring longText(1200, L'x');
    for (size_t i = 7; i < longText.size(); i += 8)
        longText[i] = L' ';
    for (const std::wstring& text : {std::wstring(L"Do you want to delete the selected item(s)?"), longText}) {
        SCOPED_TRACE(text.size());
        const RECT turnedArea{0, 52, 640, 428};
        RECT upright{}, turned{}, shown{}, yes{}, no{};
        const RECT screen = pl::user::ScreenRect(), area = pl::user::WorkArea();
        Script({[&] {
            HWND box = nullptr;
            ASSERT_NE(OpenBox(&box), nullptr);
            GetWindowRect(box, &upright);
            pl::user::SetScreenRect({0, 0, 640, 480});
            pl::user::SetWorkArea(turnedArea);
            SendMessageW(box, WM_SETTINGCHANGE, 0, 0);
            GetWindowRect(box, &turned);
            GetWindowRect(GetDlgItem(box, 0xFFFF), &shown);
            GetWindowRect(GetDlgItem(box, IDYES), &yes);
            GetWindowRect(GetDlgItem(box, IDNO), &no);
            TapWindow(GetDlgItem(box, IDNO));
        }});
        EXPECT_EQ(MessageBoxW(nullptr, text.c_str(), L"Quorvelix", MB_YESNO | MB_ICONQUESTION), IDNO);
        pl::user::SetScreenRect(screen);
        pl::user::SetWorkArea(area);
        const int margin = upright.left;  // upright: as wide as the screen less a margin each side
        EXPECT_GT(margin, 0);
        EXPECT_EQ(upright.right, 480 - margin);
        EXPECT_EQ(turned.left, margin);
        EXPECT_EQ(turned.right, 640 - margin);
        EXPECT_TRUE(Inside(turned, turnedArea));
        EXPECT_LE(std::abs((turned.top - turnedArea.top) - (turnedArea.bottom - turned.bottom)), 1) << "not centred";
        for (const RECT& part : {shown, yes, no})
            EXPECT_TRUE(Inside(part, turned));
        EXPECT_LE(shown.bottom, yes.top) << "the text runs over the buttons";
        EXPECT_GT(shown.right - shown.left, (upright.right - upright.left) / 2);
    }
}

TEST(MessageBox, RefusesBadArguments)
{
    SetLastError(0);
    EXPECT_EQ(MessageBoxW(nullptr, L"x", L"y", 0x7), 0);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_PARAMETER));
    EXPECT_EQ(MessageBoxW(reinterpret_cast<HWND>(0x4444), L"x", L"y", MB_OK), 0);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_WINDOW_HANDLE));
}

}  // namespace
