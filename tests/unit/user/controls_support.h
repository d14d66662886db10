// A parent window for the common controls' tests: it logs the commands and
// notifications its children send, as "cmd(id,code)" and "nm(id,code)", and
// lets a test answer a notification.
#pragma once

#include "dialog_support.h"

#include "commctrl.h"

#include <functional>
#include <string>

namespace ctltest {

// The answer to the next WM_NOTIFY (called before it is logged); unset: 0.
void OnNotify(std::function<LRESULT(NMHDR*)> answer);
// Names of notification codes for the log ("NM_CLICK", "LVN_ENDLABELEDIT", ...).
std::string CodeName(UINT code);

class ControlsTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    HWND Make(const wchar_t* cls, const wchar_t* text, DWORD style, RECT r, int id);
    // Paints the control into a canvas of its size and returns it.
    void PaintInto(HWND h, dlgtest::Canvas& c);
    HWND parent = nullptr;
};

}  // namespace ctltest
