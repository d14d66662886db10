// MessageBoxW: a modal box built as a dialog of the dialog class, with its
// caption band, icon, text and buttons laid out at the screen's resolution.
// While it shows, the automation channel can read and answer it (shell_ui.h).
#include "user/detail/dialog.h"
#include "user/detail/shell_ui.h"
#include "user/detail/user_state.h"
#include "user/painting/style_painter.h"

#include <algorithm>
#include <cwchar>
#include <string>
#include <vector>

namespace pl::user {
namespace {

// Pairs the command id a button sends, which is also the value the box returns, with the button's
// label.
struct ButtonSpec {
    int id;
    const wchar_t* text;
};

// Gives the buttons for the MB_TYPEMASK bits, left to right. Any other type value gives an empty
// list, which makes Valid false, so MessageBoxW fails before creating anything.
std::vector<ButtonSpec> ButtonsOf(UINT type)
{
    switch (type & MB_TYPEMASK) {
    case MB_OK: return {{IDOK, L"OK"}};
    case MB_OKCANCEL: return {{IDOK, L"OK"}, {IDCANCEL, L"Cancel"}};
    case MB_ABORTRETRYIGNORE: return {{IDABORT, L"Abort"}, {IDRETRY, L"Retry"}, {IDIGNORE, L"Ignore"}};
    case MB_YESNOCANCEL: return {{IDYES, L"Yes"}, {IDNO, L"No"}, {IDCANCEL, L"Cancel"}};
    case MB_YESNO: return {{IDYES, L"Yes"}, {IDNO, L"No"}};
    case MB_RETRYCANCEL: return {{IDRETRY, L"Retry"}, {IDCANCEL, L"Cancel"}};
    default: return {};
    }
}

// Owns its two fonts and stores itself in DWLP_USER so the static Proc can find it. Run calls
// Create, then the modal loop. View and Answer let the automation channel read the box and close
// it while that loop runs.
class MessageBoxWindow final : public OpenMessageBox {
public:
    MessageBoxWindow(std::wstring caption, std::wstring text, UINT type)
        : m_caption(std::move(caption)), m_text(std::move(text)), m_type(type), m_buttons(ButtonsOf(type))
    {
    }
    ~MessageBoxWindow() override
    {
        if (m_font)
            DeleteObject(m_font);
        if (m_bold)
            DeleteObject(m_bold);
    }

    bool Valid() const { return !m_buttons.empty(); }
    int Run(HWND owner);

    MessageBoxView View() const override
    {
        MessageBoxView v;
        v.caption = m_caption;
        v.text = m_text;
        for (const ButtonSpec& b : m_buttons)
            v.buttons.push_back(b.id);
        return v;
    }
    // Closes the box with `id` only if the box has that button and its window still exists. The id
    // becomes Run's return value.
    bool Answer(int id) override
    {
        if (!Has(id) || !IsWindow(m_hwnd))
            return false;
        EndDialog(m_hwnd, id);
        return true;
    }

private:
    static INT_PTR CALLBACK Proc(HWND h, UINT msg, WPARAM wParam, LPARAM lParam);
    bool Has(int id) const
    {
        return std::any_of(m_buttons.begin(), m_buttons.end(), [id](const ButtonSpec& b) { return b.id == id; });
    }
    // What Escape (IDCANCEL) gives: Cancel, or OK for a box with OK alone.
    int EscapeResult() const
    {
        if (Has(IDCANCEL))
            return IDCANCEL;
        // A one-button box (MB_OK) answers Escape with that button. Yes/No and Abort/Retry/Ignore
        // get 0, so Proc ignores Escape for them.
        if (m_buttons.size() == 1)
            return m_buttons[0].id;
        return 0;
    }
    bool Create(HWND owner);
    void Layout();
    void Paint(HDC hdc);

    // Control id of the text static. It stays clear of the button ids (IDOK through IDNO), so
    // GetDlgItem in Layout finds each control.
    static constexpr int kTextId = 0xFFFF;

    std::wstring m_caption, m_text;
    UINT m_type;
    std::vector<ButtonSpec> m_buttons;
    HWND m_hwnd = nullptr;
    HFONT m_font = nullptr, m_bold = nullptr;
    RECT m_band{}, m_icon{};
};

HFONT BoxFont(int dpiY, bool bold)
{
    LOGFONTW lf{};
    // Converts 9 points to pixels, rounded to nearest, with +36 being half of 72. At 96 dpi: (864
    // + 36) / 72 = 12, giving lfHeight -12. The negative sign asks for character height.
    lf.lfHeight = -((9 * dpiY + 36) / 72);  // 9 points
    lf.lfWeight = bold ? FW_BOLD : FW_NORMAL;
    lf.lfQuality = ANTIALIASED_QUALITY;
    std::wcscpy(lf.lfFaceName, L"Tahoma");
    return CreateFontIndirectW(&lf);
}

bool MessageBoxWindow::Create(HWND owner)
{
    // A memory DC compatible with the screen reports the screen's LOGPIXELSY. It is only needed
    // for that number.
    HDC dc = CreateCompatibleDC(nullptr);
    if (!dc)
        return false;
    const int dpiY = GetDeviceCaps(dc, LOGPIXELSY);
    DeleteDC(dc);
    m_font = BoxFont(dpiY, false);
    m_bold = BoxFont(dpiY, true);
    // MB_TOPMOST and MB_SYSTEMMODAL both make the box topmost.
    DWORD ex = WS_EX_DLGMODALFRAME | ((m_type & (MB_TOPMOST | MB_SYSTEMMODAL)) ? WS_EX_TOPMOST : 0);
    // The window is created at zero size; Layout at the end of Create gives it its real size and
    // place.
    m_hwnd = CreateWindowExW(ex, WC_DIALOG, m_caption.c_str(), WS_POPUP | DS_MODALFRAME, 0, 0, 0, 0, owner, nullptr,
                             nullptr, nullptr);
    if (!m_hwnd)
        return false;
    // On any failure below, Run destroys the half-built window and returns 0.
    auto d = DialogOf(m_hwnd);
    if (!d)
        return false;
    // DWLP_USER is set before the dialog procedure, and Proc ignores messages while it is unset,
    // so Proc never runs without its object.
    SetWindowLongPtrW(m_hwnd, DWLP_USER, reinterpret_cast<LONG_PTR>(this));
    SetWindowLongPtrW(m_hwnd, DWLP_DLGPROC, reinterpret_cast<LONG_PTR>(&Proc));
    SendMessageW(m_hwnd, WM_SETFONT, reinterpret_cast<WPARAM>(m_font), FALSE);

    HWND text = CreateWindowExW(0, L"STATIC", m_text.c_str(), WS_CHILD | WS_VISIBLE | SS_LEFT | SS_NOPREFIX, 0, 0,
                                0, 0, m_hwnd, reinterpret_cast<HMENU>(static_cast<UINT_PTR>(kTextId)), nullptr,
                                nullptr);
    if (!text)
        return false;
    SendMessageW(text, WM_SETFONT, reinterpret_cast<WPARAM>(m_font), FALSE);

    const int n = static_cast<int>(m_buttons.size());
    // The MB_DEFMASK bits shifted right by 8 give the default button's index: MB_DEFBUTTON2
    // (0x100) gives 1. An index past the last button falls back to the first, e.g. MB_OK with
    // MB_DEFBUTTON3 gives 2 ≥ 1, so 0.
    int def = static_cast<int>((m_type & MB_DEFMASK) >> 8);
    if (def >= n)
        def = 0;
    for (int i = 0; i < n; ++i) {
        DWORD style = WS_CHILD | WS_VISIBLE | WS_TABSTOP | (i == 0 ? WS_GROUP : 0) |
                      (i == def ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON);
        HWND b = CreateWindowExW(0, L"BUTTON", m_buttons[size_t(i)].text, style, 0, 0, 0, 0, m_hwnd,
                                 reinterpret_cast<HMENU>(static_cast<UINT_PTR>(m_buttons[size_t(i)].id)), nullptr,
                                 nullptr);
        if (!b)
            return false;
        SendMessageW(b, WM_SETFONT, reinterpret_cast<WPARAM>(m_font), FALSE);
        if (i == def) {
            // The default button is stored in the dialog record as its default id and its saved
            // focus.
            d->defId = static_cast<UINT>(m_buttons[size_t(i)].id);
            d->savedFocus = b;
        }
    }
    Layout();
    return true;
}

// Sizes and places the box and its parts for the screen as it is now: as wide
// as the screen less a margin each side, centred on the work area, the text
// wrapped to that width. Run again when the screen turns or the work area
// changes, so an open box is never left at the old screen's width and place.
void MessageBoxWindow::Layout()
{
    HDC dc = CreateCompatibleDC(nullptr);
    if (!dc)
        return;
    const int dpiX = GetDeviceCaps(dc, LOGPIXELSX), dpiY = GetDeviceCaps(dc, LOGPIXELSY);
    // Scales 96-dpi units to device pixels, rounded. At 192 dpi, X(8) = (1536 + 48) / 96 = 16.
    auto X = [&](int n) { return (n * dpiX + 48) / 96; };
    auto Y = [&](int n) { return (n * dpiY + 48) / 96; };

    const RECT screen = ScreenRect();
    const RECT area = WorkArea();
    const int margin = X(8), gap = X(6);
    // A 240-pixel screen at 96 dpi gives 240 − 16 = 224. The box is never narrower than X(120).
    const int boxW = std::max<int>(X(120), (screen.right - screen.left) - 2 * X(8));
    const int bandH = Y(22);
    const bool hasIcon = (m_type & MB_ICONMASK) != 0;
    const int iconSize = hasIcon ? X(32) : 0;

    // Text: word-wrapped in the room beside the icon.
    HGDIOBJ old = SelectObject(dc, m_font);
    const int textLeft = margin + (hasIcon ? iconSize + margin : 0);
    // DT_CALCRECT only measures: it returns the wrapped size in tr. Its right edge later becomes
    // the static's width. The width given in is never below X(40).
    RECT tr{0, 0, std::max(X(40), boxW - textLeft - margin), 0};
    DrawTextW(dc, m_text.c_str(), static_cast<int>(m_text.size()), &tr, DT_CALCRECT | DT_WORDBREAK | DT_NOPREFIX);
    const int textH = std::max<LONG>(tr.bottom - tr.top, 0);
    // Buttons: one width for all, wide enough for the longest text.
    int btnW = X(56);
    for (const ButtonSpec& b : m_buttons) {
        SIZE sz{};
        GetTextExtentPoint32W(dc, b.text, static_cast<int>(std::wcslen(b.text)), &sz);
        // Each button is at least X(56) wide, or its label plus X(16) of padding.
        btnW = std::max<int>(btnW, sz.cx + X(16));
    }
    SelectObject(dc, old);
    DeleteDC(dc);
    const int btnH = Y(24);
    const int bodyH = std::max(textH, iconSize);
    int boxH = bandH + margin + bodyH + margin + btnH + margin;
    // A box taller than the work area is cut to its height; the text height shrinks to make up for
    // it below.
    boxH = std::min<int>(boxH, area.bottom - area.top);
    const int x = screen.left + ((screen.right - screen.left) - boxW) / 2;
    // The box is centred on the screen horizontally and on the work area vertically. The max keeps
    // its top inside the work area.
    const int y = area.top + std::max<int>(0, ((area.bottom - area.top) - boxH) / 2);
    SetWindowPos(m_hwnd, nullptr, x, y, boxW, boxH, SWP_NOZORDER | SWP_NOACTIVATE);

    m_band = {0, 0, boxW, bandH};
    m_icon = {margin, bandH + margin, margin + iconSize, bandH + margin + iconSize};
    const int bodyTop = bandH + margin;
    const int by = boxH - margin - btnH;
    // A text taller than the work area allows is cut above the buttons, which stay whole.
    const int textTop = bodyTop + (bodyH - textH) / 2;
    const int shownH = std::max(0, std::min(textH, by - margin - textTop));
    if (HWND text = GetDlgItem(m_hwnd, kTextId))
        SetWindowPos(text, nullptr, textLeft, textTop, tr.right, shownH, SWP_NOZORDER | SWP_NOACTIVATE);

    const int n = static_cast<int>(m_buttons.size());
    // Valid guarantees at least one button, so n − 1 gaps is never negative.
    const int rowW = n * btnW + (n - 1) * gap;
    int bx = (boxW - rowW) / 2;
    for (const ButtonSpec& b : m_buttons) {
        if (HWND h = GetDlgItem(m_hwnd, b.id))
            SetWindowPos(h, nullptr, bx, by, btnW, btnH, SWP_NOZORDER | SWP_NOACTIVATE);
        bx += btnW + gap;
    }
    InvalidateRect(m_hwnd, nullptr, TRUE);
}

void MessageBoxWindow::Paint(HDC hdc)
{
    // The box draws its own caption and border: top-level windows have no frame.
    FillRect(hdc, &m_band, GetSysColorBrush(COLOR_ACTIVECAPTION));
    RECT t = m_band;
    // Insets the caption by the icon's left edge (the margin) on both sides.
    InflateRect(&t, -(m_icon.left), 0);
    HGDIOBJ old = SelectObject(hdc, m_bold);
    int mode = SetBkMode(hdc, TRANSPARENT);
    COLORREF color = SetTextColor(hdc, GetSysColor(COLOR_CAPTIONTEXT));
    DrawTextW(hdc, m_caption.c_str(), static_cast<int>(m_caption.size()), &t,
              DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX | DT_END_ELLIPSIS);
    SetTextColor(hdc, color);
    SetBkMode(hdc, mode);
    SelectObject(hdc, old);
    RECT all;
    GetClientRect(m_hwnd, &all);
    // Draws the box's one-pixel border around the whole client area, over the band's edge.
    FrameRect(hdc, &all, GetSysColorBrush(COLOR_WINDOWFRAME));
    if (m_type & MB_ICONMASK)
        style::DrawMessageIcon(hdc, m_icon, m_type & MB_ICONMASK);
}

// As a dialog procedure, TRUE means the message is handled. FALSE leaves unlisted messages to the
// dialog class's default handling.
INT_PTR CALLBACK MessageBoxWindow::Proc(HWND h, UINT msg, WPARAM wParam, LPARAM)
{
    auto* self = reinterpret_cast<MessageBoxWindow*>(GetWindowLongPtrW(h, DWLP_USER));
    if (!self)
        return FALSE;
    switch (msg) {
    case WM_PAINT: {
        PAINTSTRUCT ps;
        // When wParam carries a DC, the box paints into it without BeginPaint/EndPaint.
        HDC hdc = wParam ? reinterpret_cast<HDC>(wParam) : BeginPaint(h, &ps);
        if (hdc)
            self->Paint(hdc);
        if (!wParam)
            EndPaint(h, &ps);
        return TRUE;
    }
    case WM_SETTINGCHANGE:  // the screen turned, or the work area changed
        self->Layout();
        return TRUE;
    case WM_COMMAND: {
        int id = LOWORD(wParam);
        // Escape arrives as IDCANCEL and is mapped through EscapeResult. Ids the box has no button
        // for, including 0, are dropped, so a Yes/No box cannot be dismissed with Escape.
        if (id == IDCANCEL && !self->Has(IDCANCEL))
            id = self->EscapeResult();
        if (id && self->Has(id))
            EndDialog(h, id);
        return TRUE;
    }
    default:
        return FALSE;
    }
}

int MessageBoxWindow::Run(HWND owner)
{
    if (!Create(owner)) {
        if (IsWindow(m_hwnd))
            DestroyWindow(m_hwnd);
        return 0;
    }
    if (m_type & MB_SETFOREGROUND)
        SetForegroundWindow(m_hwnd);
    // Registers the box with the automation channel just for the span of the modal loop. After
    // PopMessageBox, View and Answer can no longer reach it.
    PushMessageBox(m_hwnd, this);
    // Returns the id passed to EndDialog, by Proc or by Answer.
    INT_PTR r = RunModalDialog(m_hwnd, owner);
    PopMessageBox(this);
    return static_cast<int>(r);
}

}  // namespace
}  // namespace pl::user

// A null caption becomes "Error" and a null text becomes empty. Returns 0 with last error set for
// an unknown type or a non-null owner that is not a window; otherwise returns the chosen button's
// id.
int MessageBoxW(HWND hWnd, LPCWSTR lpText, LPCWSTR lpCaption, UINT uType)
{
    // The box lives on this stack frame, which outlasts the modal loop and the automation
    // registration inside Run.
    pl::user::MessageBoxWindow box(lpCaption ? lpCaption : L"Error", lpText ? lpText : L"", uType);
    if (!box.Valid() || (hWnd && !IsWindow(hWnd))) {
        SetLastError(hWnd && !IsWindow(hWnd) ? ERROR_INVALID_WINDOW_HANDLE : ERROR_INVALID_PARAMETER);
        return 0;
    }
    return box.Run(hWnd);
}
