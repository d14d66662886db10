// The C-style preprocessor of resource scripts: #include, object-like #define and
// #undef, #if/#ifdef/#ifndef/#elif/#else/#endif, #pragma (ignored) and #error;
// comments and line splices. Its output is the script's token list with every
// macro expanded, each token carrying the file and line it came from.
#pragma once

#include "rc_types.h"

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace qvrc {

// Reads a whole file; nullopt when it cannot be opened. The compiler reads every
// file through one of these so that tests and the fuzzer can serve files from memory.
using FileLoader = std::function<std::optional<std::string>(const std::string& path)>;
FileLoader DiskLoader();

// The table of files behind Loc::file.
class SourceFiles {
public:
    int Add(const std::string& path);
    const std::string& Name(int index) const;
    const std::vector<std::string>& All() const { return m_names; }
    // "file:line" for messages.
    std::string Describe(Loc loc) const;

private:
    std::vector<std::string> m_names;
};

struct PreprocessOptions {
    std::vector<std::string> includeDirs;
    std::vector<std::pair<std::string, std::string>> defines;  // name, value text
    FileLoader loader;
};

class Preprocessor {
public:
    Preprocessor(SourceFiles& files, PreprocessOptions options);

    // Preprocesses the script; throws RcError.
    std::vector<Token> Run(const std::string& path);

    // Finds a file named by the sources: as given when absolute, else beside the file
    // that names it, then in the include folders. Reads it through the loader.
    std::optional<std::pair<std::string, std::string>> Find(const std::string& name, Loc from) const;

    const FileLoader& loader() const { return m_options.loader; }

private:
    struct Macro {
        std::vector<Token> body;
    };
    struct Cond {
        bool parentActive;
        bool taking;
        bool done;
        bool sawElse;
        Loc loc;
    };

    void RunFile(const std::string& path, const std::string& content, int depth);
    void Directive(const std::string& text, Loc loc, std::vector<Cond>& conds, int depth);
    bool Active(const std::vector<Cond>& conds) const { return conds.empty() || conds.back().taking; }
    bool EvalCondition(std::vector<Token> tokens, Loc loc);
    void Expand(const std::vector<Token>& in, std::vector<Token>& out, std::vector<std::string>& hide, size_t& budget,
                const Loc* useLoc);
    void Define(const std::string& name, std::vector<Token> body) { m_macros[name] = Macro{std::move(body)}; }

    SourceFiles& m_files;
    PreprocessOptions m_options;
    std::map<std::string, Macro> m_macros;
    std::vector<Token> m_out;
};

// Normalises a path written in a script: backslashes become slashes.
std::string NormalisePath(const std::string& path);
std::string DirectoryOf(const std::string& path);

}  // namespace qvrc
