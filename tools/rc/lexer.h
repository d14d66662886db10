// Splits one logical source line (comments already removed) into tokens.
#pragma once

#include "rc_types.h"

#include <string_view>
#include <vector>

namespace qvrc {

// Throws RcError on a malformed number, string or character.
std::vector<Token> LexLine(std::string_view line, Loc loc);

}  // namespace qvrc
