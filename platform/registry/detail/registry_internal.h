// Hooks into the registry for tests and for the layer itself.
#pragma once
#include "detail_guard.h"
#include "wintypes.h"

#include <functional>
#include <string>

namespace pl::reg {

// Forgets every loaded hive and every open key handle, as a restart would; the
// next call reads QVX_CONFIG_DIR and the hive files afresh.
void ResetForTests();

// Where damaged hive files are reported (one message per damaged file read);
// stderr when no hook is set. Pass nullptr to restore stderr.
void SetWarningHook(std::function<void(const std::string&)> hook);

// Path of the file that holds a predefined key's hive; empty for other handles.
std::string HiveFilePath(HKEY predefined);

}  // namespace pl::reg
