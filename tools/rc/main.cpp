// qvrc: compiles the program's resource script into a C++ source file of tables.
//
//   qvrc [-I dir]... [-D NAME[=value]]... [--symbol NAME] [--depfile FILE]
//        [--check-encoded TEXTS] SCRIPT.rc -o OUT.cpp
//   qvrc --update-encoded TEXTS SCRIPT.rc     rewrite the encoded-strings block
//   qvrc --encode TEXT                        print TEXT base64-encoded twice
#include "compiler.h"
#include "emit_cpp.h"
#include "encoded_strings.h"
#include "text_util.h"

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <string>

namespace {

const char kUsage[] =
    "usage: qvrc [-I dir] [-D NAME[=value]] [--symbol NAME] [--depfile FILE] [--check-encoded TEXTS]\n"
    "            SCRIPT.rc -o OUT.cpp\n"
    "       qvrc --update-encoded TEXTS SCRIPT.rc\n"
    "       qvrc --encode TEXT\n"
    "Compiles a resource script into C++ tables; --update-encoded rewrites the script's\n"
    "block of twice-encoded strings from TEXTS; --encode prints one text encoded twice.\n";

int Usage()
{
    std::cerr << kUsage;
    // Exit status 2 marks a usage error, distinct from 1 for a failed compile, check or write.
    return 2;
}

// Writes through a temporary file and a rename, so that a failed run never leaves a
// half-written output behind for the build to pick up.
bool WriteFileAtomically(const std::string& path, const std::string& content)
{
    std::string tmp = path + ".tmp";
    {
        // The inner scope closes the stream before the rename, so the temporary file holds the
        // whole content when it takes the output's name.
        std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
        if (!out)
            return false;
        out << content;
        out.flush();
        if (!out)
            return false;
    }
    return std::rename(tmp.c_str(), path.c_str()) == 0;
}

std::string DepfileEscape(const std::string& path)
{
    std::string out;
    for (char c : path) {
        if (c == ' ' || c == '#')
            out += '\\';
        if (c == '$')
            out += '$';
        out += c;
    }
    return out;
}

int UpdateEncoded(const std::string& textsPath, const std::string& scriptPath)
{
    qvrc::EncodedSource source = qvrc::ReadEncodedSource(textsPath, qvrc::DiskLoader());
    if (!source.ok) {
        std::cerr << source.error << "\n";
        return 1;
    }
    auto script = qvrc::DiskLoader()(scriptPath);
    if (!script) {
        std::cerr << scriptPath << ": cannot open the script\n";
        return 1;
    }
    // The block names only the last path part of TEXTS. When the path has no /, find_last_of gives
    // npos, and npos + 1 wraps to 0, which keeps the whole name.
    std::string block = qvrc::RenderEncodedBlock(source.texts, qvrc::NormalisePath(textsPath).substr(
                                                                   qvrc::NormalisePath(textsPath).find_last_of('/') + 1));
    auto updated = qvrc::ReplaceEncodedBlock(*script, block);
    if (!updated) {
        std::cerr << scriptPath << ": no \"" << qvrc::kEncodedBegin << "\" ... \"" << qvrc::kEncodedEnd
                  << "\" block\n";
        return 1;
    }
    // The script is rewritten only when its block changed, so an unchanged script keeps its
    // modification time.
    if (*updated != *script && !WriteFileAtomically(scriptPath, *updated)) {
        std::cerr << scriptPath << ": cannot write\n";
        return 1;
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    qvrc::CompileOptions options;
    std::string script, output, symbol = "qvx_resource_module", depfile, checkEncoded, updateEncoded;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        // Consumes the next argument as the option's value; a missing value prints the message and
        // exits with the usage status.
        auto value = [&](const char* what) -> std::string {
            if (i + 1 >= argc) {
                std::cerr << "qvrc: " << a << " needs " << what << "\n";
                std::exit(Usage());
            }
            return argv[++i];
        };
        if (a == "--help" || a == "-h") {
            std::cout << kUsage;
            return 0;
        }
        if (a == "-o") {
            output = value("a file");
        } else if (a == "-I") {
            options.includeDirs.push_back(value("a folder"));
        } else if (a.rfind("-I", 0) == 0 && a.size() > 2) {
            options.includeDirs.push_back(a.substr(2));
        } else if (a == "-D" || (a.rfind("-D", 0) == 0 && a.size() > 2)) {
            std::string def = a == "-D" ? value("a definition") : a.substr(2);
            size_t eq = def.find('=');
            // A definition without = gets the value 1, so -DNAME defines NAME as 1, while -DNAME=
            // gives an empty value.
            options.defines.emplace_back(def.substr(0, eq), eq == std::string::npos ? "1" : def.substr(eq + 1));
        } else if (a == "--symbol") {
            symbol = value("a name");
        } else if (a == "--depfile") {
            depfile = value("a file");
        } else if (a == "--check-encoded") {
            checkEncoded = value("a file");
        } else if (a == "--update-encoded") {
            updateEncoded = value("a file");
        } else if (a == "--encode") {
            // Encodes at once and exits, so any arguments after --encode TEXT are ignored.
            auto text = qvrc::DecodeUtf8(value("a text"));
            if (!text) {
                std::cerr << "qvrc: the text is not valid UTF-8\n";
                return 1;
            }
            std::cout << qvrc::EncodeTwice(*text) << "\n";
            return 0;
        } else if (!a.empty() && a[0] == '-') {
            std::cerr << "qvrc: unknown option " << a << "\n";
            return Usage();
        } else if (script.empty()) {
            script = a;
        } else {
            return Usage();
        }
    }
    if (script.empty())
        return Usage();
    // Updating the encoded block replaces compiling altogether, so -o is not needed in that mode.
    if (!updateEncoded.empty())
        return UpdateEncoded(updateEncoded, script);
    if (output.empty())
        return Usage();

    qvrc::CompileResult result = qvrc::Compile(script, options);
    if (!result.ok) {
        std::cerr << result.error << "\n";
        return 1;
    }
    // The check runs after a successful compile and compares the script's block byte for byte with
    // what --update-encoded would write now. An unreadable script, missing markers or any
    // difference fails the run.
    if (!checkEncoded.empty()) {
        qvrc::EncodedSource source = qvrc::ReadEncodedSource(checkEncoded, qvrc::DiskLoader());
        if (!source.ok) {
            std::cerr << source.error << "\n";
            return 1;
        }
        auto text = qvrc::DiskLoader()(script);
        std::string name = qvrc::NormalisePath(checkEncoded);
        name = name.substr(name.find_last_of('/') + 1);
        auto block = text ? qvrc::ExtractEncodedBlock(*text) : std::nullopt;
        if (!block || *block != qvrc::RenderEncodedBlock(source.texts, name)) {
            std::cerr << script << ": the encoded strings are out of date with " << checkEncoded
                      << "; run: qvrc --update-encoded " << checkEncoded << " " << script
                      << "  (or build the target qvx_update_strings)\n";
            return 1;
        }
        // TEXTS is added to the file list so that the depfile names it too.
        result.script.files.push_back(checkEncoded);
    }
    // The generated file names its source by the last path part of the script only.
    std::string cpp = qvrc::EmitCpp(result.script, symbol, qvrc::NormalisePath(script).substr(
                                                               qvrc::NormalisePath(script).find_last_of('/') + 1));
    if (!WriteFileAtomically(output, cpp)) {
        std::cerr << output << ": cannot write\n";
        return 1;
    }
    if (!depfile.empty()) {
        // Writes one rule in which the output depends on every listed file, one file per continued
        // line.
        std::string deps = DepfileEscape(output) + ":";
        for (const std::string& f : result.script.files)
            deps += " \\\n  " + DepfileEscape(f);
        deps += "\n";
        if (!WriteFileAtomically(depfile, deps)) {
            std::cerr << depfile << ": cannot write\n";
            return 1;
        }
    }
    return 0;
}
