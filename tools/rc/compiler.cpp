/*
 * Runs one compile from a script path to a CompiledScript. The preprocessor expands the file and
 * its includes into tokens, and the parser fills result.script from them. The string table is then
 * grouped into blocks, and resources and strings are sorted. The SourceFiles object outlives both
 * stages, so an RcError from either one becomes a "file:line: message" text. Any RcError or
 * allocation failure leaves ok false with only error set.
 */
#include "compiler.h"

#include "parser.h"

#include <algorithm>
#include <new>

namespace qvrc {

CompileResult Compile(const std::string& path, const CompileOptions& options)
{
    CompileResult result;
    SourceFiles files;
    try {
        PreprocessOptions ppOptions{options.includeDirs, options.defines, options.loader};
        Preprocessor pp(files, ppOptions);
        std::vector<Token> tokens = pp.Run(path);
        // This is the location used for errors past the last token; it stays {0,0} when the file
        // yields no tokens.
        Loc end{0, 0};
        if (!tokens.empty())
            end = tokens.back().loc;
        TokenStream ts(std::move(tokens), end);
        Parser parser(ts, pp, result.script);
        parser.Run();
        // The check runs on what the parser produced, before BuildStringBlocks.
        for (const Resource& r : result.script.resources)
            if (r.type.isId && r.type.id == kRtString)
                throw RcError(r.loc, "write strings in a STRINGTABLE, not as a type-6 resource");
        BuildStringBlocks(result.script);
        // Both sorts are stable, so entries with equal keys keep the order the script gave them.
        std::stable_sort(result.script.resources.begin(), result.script.resources.end(),
                         [](const Resource& a, const Resource& b) {
                             if (!(a.type == b.type))
                                 return a.type < b.type;
                             if (!(a.name == b.name))
                                 return a.name < b.name;
                             return a.lang < b.lang;
                         });
        std::stable_sort(result.script.strings.begin(), result.script.strings.end(),
                         [](const StringEntry& a, const StringEntry& b) {
                             return a.id != b.id ? a.id < b.id : a.lang < b.lang;
                         });
        // Files the preprocessor read come first, then each file the script named that is not
        // already listed, each listed once.
        std::vector<std::string> all = files.All();
        for (const std::string& f : result.script.files)
            if (std::find(all.begin(), all.end(), f) == all.end())
                all.push_back(f);
        result.script.files = std::move(all);
        result.ok = true;
    } catch (const RcError& e) {
        result.error = files.Describe(e.where()) + ": " + e.what();
    } catch (const std::bad_alloc&) {
        result.error = path + ": out of memory";
    }
    return result;
}

}  // namespace qvrc
