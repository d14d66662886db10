// The row name as the list draws it: while wider than nMaxWidth in the font
// selected into pDC, its last six characters are dropped and "..." appended
// (three characters shorter per pass, one "..." at the end), until it fits or
// is no longer than "...".
#pragma once

#include <afxstr.h>
#include <afxwin.h>

CString FitRowName(CDC* pDC, const CString& name, int nMaxWidth);
