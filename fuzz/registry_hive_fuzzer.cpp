// Any bytes as a registry hive file: reading never fails or crashes, and what it
// writes back reads again cleanly into the same text.
#include "registry/detail/hive.h"

#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    auto root = pl::reg::ParseHive(std::string_view(reinterpret_cast<const char*>(data), size));
    const std::string written = pl::reg::SerializeHive(*root, "fuzz");
    pl::reg::ParseReport report;
    auto again = pl::reg::ParseHive(written, &report);
    if (report.badLines != 0 || pl::reg::SerializeHive(*again, "fuzz") != written)
        std::abort();
    return 0;
}
