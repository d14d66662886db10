// Every test process runs in a sandbox: a fresh temporary folder that holds the
// device root, the registry hives, the data-protection key and the runtime folder
// (sockets, lock files). The sandbox's main() sets it up before any test runs and
// removes it afterwards, so no test touches the user's real files.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace qvx::test {

class Sandbox {
public:
    // The sandbox of the running test process.
    static Sandbox& Current();

    const std::filesystem::path& Top() const { return m_top; }
    std::filesystem::path DeviceRoot() const { return m_top / "root"; }   // QVX_DEVICE_ROOT
    std::filesystem::path ConfigDir() const { return m_top / "config"; }  // QVX_CONFIG_DIR
    std::filesystem::path RuntimeDir() const { return m_top / "run"; }    // QVX_RUNTIME_DIR

    // A new empty folder inside the sandbox, for a test that needs its own.
    std::filesystem::path MakeDir(const std::string& name) const;

    explicit Sandbox(std::filesystem::path top);
    ~Sandbox();

private:
    std::filesystem::path m_top;
};

// Reads a whole file; empty when missing.
std::string ReadFileBytes(const std::filesystem::path& p);
void WriteFileBytes(const std::filesystem::path& p, const std::string& bytes);
// The contents of the copies kept beside a file ("<file>.damaged-..."), oldest
// name first.
std::vector<std::string> KeptDamagedCopies(const std::filesystem::path& file);

}  // namespace qvx::test
