// Laying out a dialog's controls at run time, so that one design fits screens
// of any size, resolution and orientation. Each operation reads the controls'
// current window rectangles and the dialog's client rectangle and moves the
// controls (SetWindowPos, keeping the z-order, not activating). Positions are
// client coordinates of the dialog. The margin m is 7 pixels at 96 DPI, scaled
// with the horizontal resolution for left and right margins and the vertical
// one for top and bottom margins.
//
// A control id the dialog does not have is skipped; nothing else moves
// differently because of it. The operations that take a count and a list of
// ids are called the platform's variadic way, e.g.
//     FitControlsToWidth(m_hWnd, 2, IDC_NAME, IDC_PATH);
// and use at most as many ids as are given. User-interface thread only.
#pragma once

#include <windows.h>

#include <algorithm>
#include <type_traits>

// Edges of AlignControls.
enum { ALIGN_LEFT = 0, ALIGN_RIGHT = 1, ALIGN_TOP = 2, ALIGN_BOTTOM = 3 };
// Sides of DockControl; any other value fills the client area.
enum { DOCK_LEFT = 1, DOCK_RIGHT = 2, DOCK_TOP = 3, DOCK_BOTTOM = 4, DOCK_FILL = 0 };

void AlignControlList(HWND hDlg, int nEdge, int nRefId, const int* pIds, int nCount);
void FitControlListToWidth(HWND hDlg, const int* pIds, int nCount);

// Moves each control, keeping its size, so that its edge (0 left, 1 right,
// 2 top, 3 bottom) lines up with the same edge of the reference control; the
// other coordinate stays. Any other edge value moves nothing.
template <class... Ids>
void AlignControls(HWND hDlg, int nEdge, int nCount, int nRefId, Ids... ids)
{
    static_assert((std::is_convertible_v<Ids, int> && ...), "control ids are numbers");
    const int list[] = {int(ids)..., 0};
    AlignControlList(hDlg, nEdge, nRefId, list, std::min<int>(nCount, int(sizeof...(ids))));
}

// Keeps the control's position and width; its height leaves as much space below
// it as there is on its left: client height - top - left.
void StretchControlToBottom(HWND hDlg, int nId);

// Docks the control to a side of the client area, m from that side, spanning
// the whole client area along it; it keeps its width (left, right) or height
// (top, bottom). Any other side fills the client area.
void DockControl(HWND hDlg, int nId, int nSide);

// Each control keeps its position and height; its width becomes the client
// width less a margin on each side.
template <class... Ids>
void FitControlsToWidth(HWND hDlg, int nCount, Ids... ids)
{
    static_assert((std::is_convertible_v<Ids, int> && ...), "control ids are numbers");
    const int list[] = {int(ids)..., 0};
    FitControlListToWidth(hDlg, list, std::min<int>(nCount, int(sizeof...(ids))));
}

// A label and its field on one line: the field starts 2m after the label's
// width and ends m before the client's right edge (keeping its top and height;
// with bStretchDown also stretched to the bottom), the label keeps its size and
// moves to x = m, level with the field's top.
void PlaceLabeledControl(HWND hDlg, int nLabelId, int nFieldId, BOOL bStretchDown);
