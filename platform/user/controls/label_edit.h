// The in-place editor of an item's label, shared by the list view and the
// tree view: an edit control over the label that ends with Enter (saved),
// Escape (cancelled) or when it loses the focus (saved).
#pragma once
#include "detail_guard.h"
#include "winuser.h"

#include <functional>
#include <string>

namespace pl::user {

// Opens the editor as a child of `owner` at `r` (owner's client coordinates)
// with the whole text selected and the focus. `done` runs once, with the new
// text or null when the edit was cancelled; the editor is destroyed after it.
HWND OpenLabelEditor(HWND owner, RECT r, const std::wstring& text, HFONT font,
                     std::function<void(const std::wstring*)> done);
// Ends the editor (saving unless `cancel`); nothing when it is not open.
void EndLabelEditor(HWND editor, bool cancel);

}  // namespace pl::user
