// What every dialog of the pickers and settings pages does the same way: the
// interface fonts on its labels and fields, and its soft-key bar.
#pragma once

#include <afxwin.h>

#include <initializer_list>

// The first nBold controls of the list get the bold interface font, the rest
// the normal one (WM_SETFONT, redraw on). Ids the dialog lacks are skipped.
void SetDialogFonts(CWnd* pDlg, int nBold, std::initializer_list<int> ids);

// Makes the dialog's soft-key bar from menu-bar resource nBarId; FALSE when it
// cannot be made.
BOOL CreateDialogMenuBar(CWnd* pDlg, UINT nBarId);

// Reads a number field as a signed integer. FALSE (and *pnValue untouched)
// when the field holds no number or one too large for 32 bits.
BOOL ReadNumberField(CWnd* pDlg, int nId, int* pnValue);

// Reads a number field of digits as ReadNumberField does, except that digits
// too many for 32 bits read as INT_MAX: a number above every range its caller
// checks, never mistaken for an empty field.
BOOL ReadUnsignedNumberField(CWnd* pDlg, int nId, int* pnValue);
