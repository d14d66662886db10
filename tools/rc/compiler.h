// Compiling a resource script: preprocess, parse, build the string blocks.
#pragma once

#include "preprocessor.h"
#include "rc_types.h"

#include <string>
#include <vector>

namespace qvrc {

struct CompileOptions {
    std::vector<std::string> includeDirs;
    std::vector<std::pair<std::string, std::string>> defines;
    FileLoader loader;  // empty: read from disk
};

struct CompileResult {
    bool ok = false;
    CompiledScript script;  // resources sorted by type, name and language
    std::string error;      // "file:line: message" when !ok
};

CompileResult Compile(const std::string& path, const CompileOptions& options);

}  // namespace qvrc
