// Dialog data exchange and validation, and the application's message boxes.
#include "afxdlgs.h"

#include <cstdint>
#include <cstdio>
#include <cwctype>
#include <limits>

namespace {

// A decimal number with blanks around it, within [lo, hi].
bool ParseNumber(const CString& text, bool allowSign, int64_t lo, int64_t hi, int64_t& out)
{
    // Leading and trailing blanks are skipped and one sign may come first. With allowSign false
    // only a minus is refused, so "+5" is still accepted.
    LPCWSTR s = text;
    while (*s && std::iswspace(*s))
        ++s;
    bool negative = false;
    if (*s == L'-' || *s == L'+') {
        if (!allowSign && *s == L'-')
            return false;
        negative = *s == L'-';
        ++s;
    }
    if (*s < L'0' || *s > L'9')
        return false;
    int64_t v = 0;
    while (*s >= L'0' && *s <= L'9') {
        v = v * 10 + (*s - L'0');
        // Letting v reach hi + 1 admits the most negative int: "-2147483648" builds 2147483648,
        // which is hi + 1, and then negates to lo. Since v never exceeds hi + 1 before the next
        // digit, v * 10 + 9 stays far inside int64_t.
        if (v > hi + 1)  // far enough past any limit; no overflow of v
            return false;
        ++s;
    }
    while (*s && std::iswspace(*s))
        ++s;
    if (*s)
        return false;
    v = negative ? -v : v;
    if (v < lo || v > hi)
        return false;
    out = v;
    return true;
}

CString WindowText(HWND h)
{
    int len = ::GetWindowTextLengthW(h);
    CString s;
    // The buffer has room for the terminator; ReleaseBuffer(got) sets the length to the characters
    // actually copied.
    LPWSTR buf = s.GetBuffer(len + 1);
    int got = ::GetWindowTextW(h, buf, len + 1);
    s.ReleaseBuffer(got);
    return s;
}

// Tells the user and fails the exchange (the focus goes to the control).
[[noreturn]] void Refuse(CDataExchange* pDX, LPCTSTR text)
{
    AfxMessageBox(text, MB_OK | MB_ICONEXCLAMATION);
    // Fail must not return here, as the noreturn attribute requires.
    pDX->Fail();
}

HWND OwnerForMessageBox()
{
    // The owner is the enabled active window, else the main window if it still exists, else no
    // owner at all.
    HWND active = ::GetActiveWindow();
    if (active && ::IsWindowEnabled(active))
        return active;
    CWnd* main = AfxGetMainWnd();
    return main && ::IsWindow(main->m_hWnd) ? main->m_hWnd : nullptr;
}

}  // namespace

void DDX_Text(CDataExchange* pDX, int nIDC, CString& value)
{
    HWND h = pDX->PrepareEditCtrl(nIDC);
    if (pDX->m_bSaveAndValidate)
        value = WindowText(h);
    else
        ::SetWindowTextW(h, value);
}

void DDX_Text(CDataExchange* pDX, int nIDC, int& value)
{
    HWND h = pDX->PrepareEditCtrl(nIDC);
    if (!pDX->m_bSaveAndValidate) {
        CString s;
        s.Format(L"%d", value);
        ::SetWindowTextW(h, s);
        return;
    }
    int64_t v = 0;
    // On failure the member keeps its old value.
    if (!ParseNumber(WindowText(h), true, std::numeric_limits<int>::min(), std::numeric_limits<int>::max(), v))
        Refuse(pDX, L"Please enter an integer.");
    value = static_cast<int>(v);
}

void DDX_Text(CDataExchange* pDX, int nIDC, UINT& value)
{
    HWND h = pDX->PrepareEditCtrl(nIDC);
    if (!pDX->m_bSaveAndValidate) {
        CString s;
        s.Format(L"%u", value);
        ::SetWindowTextW(h, s);
        return;
    }
    int64_t v = 0;
    if (!ParseNumber(WindowText(h), false, 0, std::numeric_limits<UINT>::max(), v))
        Refuse(pDX, L"Please enter a positive integer.");
    value = static_cast<UINT>(v);
}

void DDX_Check(CDataExchange* pDX, int nIDC, int& value)
{
    HWND h = pDX->PrepareCtrl(nIDC);
    if (pDX->m_bSaveAndValidate) {
        // The box's state: 0, 1 or 2 for unchecked, checked and indeterminate.
        value = static_cast<int>(::SendMessageW(h, BM_GETCHECK, 0, 0));
    } else {
        // Only the three states a check box knows.
        if (value < 0 || value > 2)
            value = 0;
        ::SendMessageW(h, BM_SETCHECK, static_cast<WPARAM>(value), 0);
    }
}

void DDX_Control(CDataExchange* pDX, int nIDC, CWnd& rControl)
{
    // A control already attached is skipped, so each later UpdateData can call this again.
    if (rControl.m_hWnd)
        return;
    HWND h = pDX->PrepareCtrl(nIDC);
    if (!rControl.SubclassWindow(h)) {
        // Already another object's: a program error, which fails the exchange.
        std::fprintf(stderr, "quorvelix: dialog data exchange: control %d cannot be attached\n", nIDC);
        pDX->Fail();
    }
}

void DDV_MinMaxInt(CDataExchange* pDX, int value, int minVal, int maxVal)
{
    // The check runs only when saving; loading the dialog never complains.
    if (!pDX->m_bSaveAndValidate || (value >= minVal && value <= maxVal))
        return;
    CString text;
    text.Format(L"Please enter an integer between %d and %d.", minVal, maxVal);
    Refuse(pDX, text);
}

void DDV_MinMaxUInt(CDataExchange* pDX, UINT value, UINT minVal, UINT maxVal)
{
    if (!pDX->m_bSaveAndValidate || (value >= minVal && value <= maxVal))
        return;
    CString text;
    text.Format(L"Please enter an integer between %u and %u.", minVal, maxVal);
    Refuse(pDX, text);
}

int AfxMessageBox(LPCTSTR lpszText, UINT nType, UINT)
{
    // The caption is the application name; the help ID argument is not used.
    return ::MessageBoxW(OwnerForMessageBox(), lpszText, AfxGetAppName(), nType);
}

int AfxMessageBox(UINT nIDPrompt, UINT nType, UINT)
{
    CString text;
    text.LoadString(nIDPrompt);
    return ::MessageBoxW(OwnerForMessageBox(), text, AfxGetAppName(), nType);
}
