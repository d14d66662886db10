// Test seam: a plain window standing in for the main view, so the list's scroll
// bar, repaints and posted scroll messages can be checked without the program.
// Null puts the real view back.
#pragma once

class CWnd;

void SetListViewForTests(CWnd* pView);
