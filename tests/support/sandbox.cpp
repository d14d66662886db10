/*
 * Runs every test of the process inside one fresh temporary folder. main() makes the folder with
 * mkdtemp and builds a Sandbox on it, which creates the device, config and runtime folders and
 * points the program's and the XDG environment variables at them. main() then publishes the
 * Sandbox through g_current for Sandbox::Current() while RUN_ALL_TESTS runs, and clears the
 * pointer before destruction removes the tree. The helpers read and write whole files and collect
 * the damaged copies kept beside one.
 */
#include "sandbox.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>
#include <unistd.h>

namespace qvx::test {
namespace {
// Non-null only while RUN_ALL_TESTS runs; Current() dereferences it unchecked, so it may be called
// only from inside a test.
Sandbox* g_current = nullptr;
}

Sandbox& Sandbox::Current()
{
    return *g_current;
}

Sandbox::Sandbox(std::filesystem::path top) : m_top(std::move(top))
{
    for (auto& dir : {DeviceRoot(), ConfigDir(), RuntimeDir()})
        std::filesystem::create_directories(dir);
    ::setenv("QVX_DEVICE_ROOT", DeviceRoot().c_str(), 1);
    ::setenv("QVX_CONFIG_DIR", ConfigDir().c_str(), 1);
    ::setenv("QVX_RUNTIME_DIR", RuntimeDir().c_str(), 1);
    ::setenv("HOME", DeviceRoot().c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", ConfigDir().c_str(), 1);
    ::setenv("XDG_DATA_HOME", (DeviceRoot() / ".local/share").c_str(), 1);
    ::setenv("XDG_RUNTIME_DIR", RuntimeDir().c_str(), 1);
}

Sandbox::~Sandbox()
{
    // Any value of QVX_KEEP_SANDBOX, even an empty one, keeps the tree for inspection; removal
    // errors go into ec, so the destructor never throws.
    if (!std::getenv("QVX_KEEP_SANDBOX")) {
        std::error_code ec;
        std::filesystem::remove_all(m_top, ec);
    }
}

std::filesystem::path Sandbox::MakeDir(const std::string& name) const
{
    auto p = m_top / name;
    std::filesystem::create_directories(p);
    return p;
}

std::string ReadFileBytes(const std::filesystem::path& p)
{
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

void WriteFileBytes(const std::filesystem::path& p, const std::string& bytes)
{
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::vector<std::string> KeptDamagedCopies(const std::filesystem::path& file)
{
    std::vector<std::filesystem::path> names;
    const std::string prefix = file.filename().string() + ".damaged-";
    std::error_code ec;
    for (const auto& e : std::filesystem::directory_iterator(file.parent_path(), ec))
        if (e.path().filename().string().rfind(prefix, 0) == 0)
            names.push_back(e.path());
    // "-2", "-3" sort after the first name of the same second.
    std::sort(names.begin(), names.end(), [](const auto& a, const auto& b) {
        // Shorter names come first, then lexical order: "f.damaged-T" sorts before "f.damaged-T-2"
        // because it is two characters shorter.
        return a.string().size() != b.string().size() ? a.string().size() < b.string().size() : a < b;
    });
    std::vector<std::string> out;
    for (const auto& n : names)
        out.push_back(ReadFileBytes(n));
    return out;
}

}  // namespace qvx::test

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    // mkdtemp rewrites the trailing XXXXXX in place, hence the mutable buffer; exit code 2 tells a
    // setup failure from a test failure.
    std::string tmpl = (std::filesystem::temp_directory_path() / "qvx-test-XXXXXX").string();
    if (!::mkdtemp(tmpl.data())) {
        perror("mkdtemp");
        return 2;
    }
    int rc;
    {
        qvx::test::Sandbox sandbox{std::filesystem::path(tmpl)};
        qvx::test::g_current = &sandbox;
        rc = RUN_ALL_TESTS();
        qvx::test::g_current = nullptr;
    }
    return rc;
}
