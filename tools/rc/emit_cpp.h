// Writes a compiled script as a C++ source file of constant tables (see
// platform/res/resmodule.h for their layout).
#pragma once

#include "rc_types.h"

#include <string>

namespace qvrc {

// `symbol` names the qvx_res_module object the file defines with C linkage.
std::string EmitCpp(const CompiledScript& script, const std::string& symbol, const std::string& sourceName);

}  // namespace qvrc
