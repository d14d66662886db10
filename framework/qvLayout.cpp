/*
 * Implements the run-time layout helpers. Each one reads rectangles through ControlRect, which
 * turns a control's screen rectangle into the dialog's client coordinates. It then computes new
 * positions from the client rectangle and the scaled margin, and moves the control through Place.
 * A lookup or conversion that fails either skips that control or ends the operation before
 * anything moves.
 */
#include "framework/qvLayout.h"

#include "framework/qvScreenMetrics.h"

namespace {

// Scaled per axis with ScaleX or ScaleY before use.
const int kMargin = 7;  // at 96 DPI

// The control's rectangle in the dialog's client coordinates.
bool ControlRect(HWND hDlg, HWND hCtrl, RECT& rc)
{
    if (!hCtrl || !GetWindowRect(hCtrl, &rc))
        return false;
    // Both corners are converted, since ScreenToClient takes one point at a time.
    POINT corners[2] = {{rc.left, rc.top}, {rc.right, rc.bottom}};
    if (!ScreenToClient(hDlg, &corners[0]) || !ScreenToClient(hDlg, &corners[1]))
        return false;
    rc = RECT{corners[0].x, corners[0].y, corners[1].x, corners[1].y};
    return true;
}

void Place(HWND hCtrl, int x, int y, int cx, int cy)
{
    // A size below zero means nothing; the control then has none.
    SetWindowPos(hCtrl, nullptr, x, y, std::max(cx, 0), std::max(cy, 0), SWP_NOZORDER | SWP_NOACTIVATE);
}

}  // namespace

void AlignControlList(HWND hDlg, int nEdge, int nRefId, const int* pIds, int nCount)
{
    RECT ref;
    // An edge outside 0 to 3, or a reference control that cannot be located, stops the operation
    // before any control moves.
    if (nEdge < ALIGN_LEFT || nEdge > ALIGN_BOTTOM || !ControlRect(hDlg, GetDlgItem(hDlg, nRefId), ref))
        return;
    for (int i = 0; i < nCount; ++i) {
        HWND hCtrl = GetDlgItem(hDlg, pIds[i]);
        RECT rc;
        if (!ControlRect(hDlg, hCtrl, rc))
            continue;
        const int w = rc.right - rc.left;
        const int h = rc.bottom - rc.top;
        int x = rc.left;
        int y = rc.top;
        switch (nEdge) {
        case ALIGN_LEFT: x = ref.left; break;
        // Right and bottom align the far edge: with ref.right 200 and a width of 50, the control's
        // left edge becomes 150.
        case ALIGN_RIGHT: x = ref.right - w; break;
        case ALIGN_TOP: y = ref.top; break;
        case ALIGN_BOTTOM: y = ref.bottom - h; break;
        }
        Place(hCtrl, x, y, w, h);
    }
}

void StretchControlToBottom(HWND hDlg, int nId)
{
    HWND hCtrl = GetDlgItem(hDlg, nId);
    RECT rc, client;
    if (!ControlRect(hDlg, hCtrl, rc) || !GetClientRect(hDlg, &client))
        return;
    // Height = client bottom - top - left: a control at left 7 and top 40, in a client area 300
    // high, gets a height of 253.
    Place(hCtrl, rc.left, rc.top, rc.right - rc.left, client.bottom - rc.top - rc.left);
}

void DockControl(HWND hDlg, int nId, int nSide)
{
    HWND hCtrl = GetDlgItem(hDlg, nId);
    RECT rc, client;
    if (!ControlRect(hDlg, hCtrl, rc) || !GetClientRect(hDlg, &client))
        return;
    const int W = client.right;
    const int H = client.bottom;
    const int w = rc.right - rc.left;
    const int h = rc.bottom - rc.top;
    const int mx = ScaleX(kMargin);
    const int my = ScaleY(kMargin);
    switch (nSide) {
    case DOCK_LEFT: Place(hCtrl, mx, 0, w, H); break;
    case DOCK_RIGHT: Place(hCtrl, W - mx - w, 0, w, H); break;
    case DOCK_TOP: Place(hCtrl, 0, my, W, h); break;
    case DOCK_BOTTOM: Place(hCtrl, 0, H - my - h, W, h); break;
    default: Place(hCtrl, 0, 0, W, H); break;
    }
}

void FitControlListToWidth(HWND hDlg, const int* pIds, int nCount)
{
    RECT client;
    if (!GetClientRect(hDlg, &client))
        return;
    // With a client area 240 wide and a margin of 7, the width is 226; each control keeps its own
    // left edge, so the right margin is m only for controls that start at m.
    const int width = client.right - 2 * ScaleX(kMargin);
    for (int i = 0; i < nCount; ++i) {
        HWND hCtrl = GetDlgItem(hDlg, pIds[i]);
        RECT rc;
        if (ControlRect(hDlg, hCtrl, rc))
            Place(hCtrl, rc.left, rc.top, width, rc.bottom - rc.top);
    }
}

void PlaceLabeledControl(HWND hDlg, int nLabelId, int nFieldId, BOOL bStretchDown)
{
    HWND hLabel = GetDlgItem(hDlg, nLabelId);
    HWND hField = GetDlgItem(hDlg, nFieldId);
    RECT label, field, client;
    if (!ControlRect(hDlg, hLabel, label) || !ControlRect(hDlg, hField, field) || !GetClientRect(hDlg, &client))
        return;
    const int m = ScaleX(kMargin);
    const int wl = label.right - label.left;
    // The field starts at the label width + 2m and leaves m on the right: with a label 60 wide, m
    // = 7 and a client area 240 wide, x is 74 and the width is 159.
    Place(hField, wl + 2 * m, field.top, client.right - wl - 3 * m, field.bottom - field.top);
    if (bStretchDown)
        StretchControlToBottom(hDlg, nFieldId);
    // The field's rectangle is read again after the moves, and the label takes its top from it.
    ControlRect(hDlg, hField, field);
    Place(hLabel, m, field.top, wl, label.bottom - label.top);
}
