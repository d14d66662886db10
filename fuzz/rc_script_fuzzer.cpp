// Any bytes as a resource script: the compiler either reports an error or produces
// tables; it never crashes. String blocks it builds read back whole.
#include "compiler.h"
#include "emit_cpp.h"

#include <cstdint>
#include <cstdlib>
#include <map>
#include <string>

// The fuzz input becomes t.rc. The other in-memory files give it a header of symbols and small
// binary, icon and bitmap files to pull in, and the loader returns nothing for any other name.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::map<std::string, std::string> files = {
        {"t.rc", std::string(reinterpret_cast<const char*>(data), size)},
        {"r.h", "#define IDR_X 128\n#define IDS_Y (IDR_X + 1)\n"},
        {"a.bin", std::string("\0\1\2", 3)},
        {"a.ico", std::string("\0\0\1\0\1\0\1\1\0\0\1\0\x20\0\2\0\0\0\x16\0\0\0AB", 24)},
        {"b.bmp", "BM" + std::string(30, '\0')},
    };
    qvrc::CompileOptions options;
    options.loader = [&files](const std::string& p) -> std::optional<std::string> {
        auto it = files.find(p);
        return it == files.end() ? std::nullopt : std::optional<std::string>(it->second);
    };
    qvrc::CompileResult r = qvrc::Compile("t.rc", options);
    if (!r.ok)
        return 0;
    // The C++ emitter runs only on scripts that compiled.
    qvrc::EmitCpp(r.script, "qvx_fuzz", "t.rc");
    for (const qvrc::Resource& res : r.script.resources) {
        if (!res.type.isId || res.type.id != qvrc::kRtString)
            continue;
        size_t at = 0;
        // A string block holds 16 entries, each a WORD count followed by that many UTF-16 units.
        // For example, counts of 1 then fifteen zeros give 4 + 15 × 2 = 34 bytes.
        for (int i = 0; i < 16; ++i) {
            if (at + 2 > res.data.size())
                std::abort();
            at += 2 + 2 * size_t(res.data[at] | (res.data[at + 1] << 8));
        }
        // Bytes left over after the sixteenth entry also fail the check.
        if (at != res.data.size())
            std::abort();
    }
    return 0;
}
