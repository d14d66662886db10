// The names a resource script takes from the platform's headers (window and
// control styles, dialog ids, virtual keys, version constants, soft-key bar
// values). They are predefined macros, so a script may test them with #ifdef and
// redefine them.
#pragma once

#include <utility>
#include <vector>

namespace qvrc {

const std::vector<std::pair<const char*, const char*>>& BuiltinDefines();

}  // namespace qvrc
