// Special folders of the shell: all of them inside the device root.

#include "files_test_util.h"
#include "winshell.h"

using namespace qvx::test::files;

namespace {

class SpecialFolders : public DeviceTest {
protected:
    void SetUp() override
    {
        DeviceTest::SetUp();
        // The four variables the folder lookup depends on are saved here and restored on teardown.
        // A variable that was unset comes back set to the empty string.
        for (const char* name : {"XDG_DATA_HOME", "XDG_DOCUMENTS_DIR", "XDG_CONFIG_HOME", "HOME"})
            saved.emplace_back(name, std::getenv(name) ? std::getenv(name) : "");
    }
    void TearDown() override
    {
        for (const auto& [name, value] : saved)
            ::setenv(name.c_str(), value.c_str(), 1);
        DeviceTest::TearDown();
    }
    // Returns the device path the call wrote, or "<failed>" when it returns FALSE.
    std::wstring Get(int csidl, BOOL create = FALSE)
    {
        WCHAR path[MAX_PATH] = L"unchanged";
        if (!SHGetSpecialFolderPath(nullptr, path, csidl, create))
            return L"<failed>";
        return path;
    }
    std::vector<std::pair<std::string, std::string>> saved;
};

TEST_F(SpecialFolders, AllInsideTheRoot)
{
    // The sandbox points HOME at the root and XDG_DATA_HOME at root/.local/share.
    struct Case {
        int csidl;
        const wchar_t* path;
    } cases[] = {
        {CSIDL_APPDATA, L"\\.local\\share"},
        {CSIDL_PERSONAL, L"\\"},  // no Documents folder yet: the home itself
        {CSIDL_WINDOWS, L"\\Windows"},
        {CSIDL_PROGRAM_FILES, L"\\Program Files"},
    };
    // Each folder must be a device path whose host form lies under the sandbox root.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.csidl);
        std::wstring got = Get(c.csidl);
        EXPECT_EQ(got, c.path);
        std::string host = DeviceToHostPath(got.c_str());
        ASSERT_FALSE(host.empty());
        // rfind with a start position of 0 can only match at the beginning, so this is a
        // starts-with test.
        EXPECT_EQ(host.rfind(root.string(), 0), 0u) << host;
    }
    // Application data always exists: the data folder is made inside it in one step.
    EXPECT_TRUE(fs::is_directory(root / ".local/share"));
    // Application data already exists on the host, so a folder directly inside it is made with a
    // single call.
    EXPECT_TRUE(CreateDirectoryW(L"\\.local\\share\\Quorvelx", nullptr));
    // The Windows folder appears only when it is asked for with create TRUE, and that call makes
    // it on the host.
    EXPECT_FALSE(fs::exists(root / "Windows"));
    EXPECT_EQ(Get(CSIDL_WINDOWS, TRUE), L"\\Windows");
    EXPECT_TRUE(fs::is_directory(root / "Windows"));
    // An id the lookup does not know fails with ERROR_INVALID_PARAMETER.
    EXPECT_EQ(Get(12345), L"<failed>");
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_PARAMETER));
}

TEST_F(SpecialFolders, DocumentsFolderWhenThere)
{
    fs::create_directories(root / "Documents");
    // Once a Documents folder exists, it is preferred over the home itself.
    EXPECT_EQ(Get(CSIDL_PERSONAL), L"\\Documents");

    // The user-dirs file names another one.
    fs::create_directories(root / "Papers");
    fs::create_directories(root / ".config");
    // Comment lines are skipped, and $HOME expands to the sandbox home, which is the root, so the
    // entry names \Papers. XDG_CONFIG_HOME is set so that the lookup reads this file.
    WriteFileBytes(root / ".config/user-dirs.dirs", "# comment\nXDG_DOCUMENTS_DIR=\"$HOME/Papers\"\n");
    ::setenv("XDG_CONFIG_HOME", (root / ".config").c_str(), 1);
    EXPECT_EQ(Get(CSIDL_PERSONAL), L"\\Papers");
}

TEST_F(SpecialFolders, DataHomeOutsideTheRootFallsBack)
{
    // A data home outside the root is ignored. Application data then falls back to a folder the
    // call makes under the root.
    auto outside = Scratch("elsewhere");
    ::setenv("XDG_DATA_HOME", outside.c_str(), 1);
    EXPECT_EQ(Get(CSIDL_APPDATA), L"\\Application Data");
    EXPECT_TRUE(fs::is_directory(root / "Application Data"));
}

}  // namespace
