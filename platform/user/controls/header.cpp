#include "user/controls/controls.h"

namespace pl::user {

LRESULT CALLBACK HeaderWndProc(HWND h, UINT msg, WPARAM wParam, LPARAM lParam)
{
    return DefWindowProcW(h, msg, wParam, lParam);
}

}  // namespace pl::user
