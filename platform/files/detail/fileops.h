// Seams of the file operations for tests.
#pragma once
#include "detail_guard.h"

namespace pl::files {

// Makes every rename behave as if source and target were on different file
// systems, so that the copy-and-delete path of MoveFileW runs on one disk.
void SimulateCrossDevice(bool on);

}  // namespace pl::files
