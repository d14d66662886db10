// Helpers of the dialogs' tests: steps run one by one while a modal loop waits,
// pen, keys and typed text as the device delivers them, and stand-ins for the
// edit and combo-box controls where the platform has none yet.
#pragma once

#include <afxwin.h>

#include "dialogs/qvDialogPattern.h"

#include <functional>
#include <string>
#include <vector>

namespace dlgscript {

// Steps run one by one, each when the thread's queue has gone idle.
void Script(std::vector<std::function<void()>> steps);
void ClearScript();
bool ScriptDone();

void TapWindow(HWND h);          // the centre of its client area
void TapAt(HWND h, POINT client);
void Press(UINT vk);
// Replaces the control's text as typed (selects all, then characters).
void Type(HWND h, const std::wstring& text);
// The soft keys of the shown bar: 0 left, 1 right.
bool SoftKey(int index);
void Drain();

std::wstring TextOf(HWND h);

// Registers EDIT and COMBOBOX stand-ins when the platform lacks them.
void RegisterStandIns();

// The message box shown now: answers it with nResult and returns its text;
// "" when none is shown.
std::wstring AnswerMessageBox(int nResult);

}  // namespace dlgscript
