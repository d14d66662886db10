// Helpers shared by the files-area tests.
#pragma once

#include "files/detail/device.h"
#include "kernel/detail/handles.h"
#include "qvxdevice.h"
#include "sandbox.h"
#include "winfile.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <vector>

namespace qvx::test::files {

namespace fs = std::filesystem;
using qvx::test::ReadFileBytes;
using qvx::test::Sandbox;
using qvx::test::WriteFileBytes;

// Closes a file or find handle without depending on the kernel area's CloseHandle.
inline void Close(HANDLE h)
{
    pl::RemoveHandle(h);
}

inline fs::path Root()
{
    return fs::canonical(Sandbox::Current().DeviceRoot());
}

// Each test starts from a known device: no volumes from the host, no added mounts.
class DeviceTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        pl::files::SetMountScanFolders({});
        pl::files::ClearAddedMounts();
        root = Root();
        // The sandbox lives as long as the process; when the whole binary runs in
        // one process, each test still starts from an empty device.
        for (const auto& e : fs::directory_iterator(root))
            fs::remove_all(e.path());
    }
    void TearDown() override { pl::files::ClearAddedMounts(); }

    fs::path Host(const std::string& rel) const { return root / rel; }
    void Write(const std::string& rel, const std::string& bytes) const
    {
        fs::create_directories(Host(rel).parent_path());
        WriteFileBytes(Host(rel), bytes);
    }
    std::string Read(const std::string& rel) const { return ReadFileBytes(Host(rel)); }
    // Names in a host folder, sorted, so a test can see that no temporary is left behind.
    std::vector<std::string> HostNames(const std::string& rel) const
    {
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(Host(rel)))
            names.push_back(e.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }
    // An empty folder of the sandbox outside the device root.
    fs::path Scratch(const std::string& name) const
    {
        auto p = Sandbox::Current().Top() / name;
        fs::remove_all(p);
        fs::create_directories(p);
        return p;
    }

    fs::path root;
};

// A folder on another file system than the sandbox, or empty when there is none.
inline fs::path OtherFileSystemFolder()
{
    struct stat a, b;
    if (::stat("/dev/shm", &a) != 0 || ::stat(Sandbox::Current().Top().c_str(), &b) != 0 || a.st_dev == b.st_dev)
        return {};
    std::string tmpl = "/dev/shm/qvx-files-XXXXXX";
    if (!::mkdtemp(tmpl.data()))
        return {};
    return tmpl;
}

// True when the sandbox's file system keeps user extended attributes.
inline bool SandboxKeepsXattrs()
{
    auto p = Sandbox::Current().Top() / "xattr-probe";
    WriteFileBytes(p, "x");
    bool ok = ::setxattr(p.c_str(), "user.probe", "1", 1, 0) == 0;
    fs::remove(p);
    return ok;
}

}  // namespace qvx::test::files
