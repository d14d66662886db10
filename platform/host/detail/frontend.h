// Front ends show the screen and give it input: the desktop window (SDL2)
// when a display is there; headless otherwise (nothing to show; input comes
// from the automation channel only).
#pragma once
#include "detail_guard.h"

namespace pl::host::frontend {

// Opens the desktop window on a thread of its own; false when there is no
// display or SDL cannot start (the program then runs headless).
bool StartSdl();
void StopSdl();

}  // namespace pl::host::frontend
