// The device root and its mounts: mapping device paths to host paths and back.

#include "files_test_util.h"

#include <unistd.h>

using namespace qvx::test::files;

namespace {

class DeviceRoot : public DeviceTest {};

TEST_F(DeviceRoot, MapsBothWays)
{
    Write("Docs/b.txt", "b");
    struct Case {
        const wchar_t* device;
        const char* host;  // relative to the root; "" is the root itself
        const wchar_t* back;
    } cases[] = {
        {L"\\", "", L"\\"},
        {L"\\Docs\\b.txt", "Docs/b.txt", L"\\Docs\\b.txt"},
        {L"x.dat", "x.dat", L"\\x.dat"},  // a bare name is in the root
        {L"/Docs/b.txt", "Docs/b.txt", L"\\Docs\\b.txt"},
        {L"\\\\Docs\\\\b.txt", "Docs/b.txt", L"\\Docs\\b.txt"},
        {L"\\Docs\\.\\b.txt", "Docs/b.txt", L"\\Docs\\b.txt"},
        {L"\\Docs\\..\\b.txt", "b.txt", L"\\b.txt"},
        {L"\\New\\Deeper\\f.bin", "New/Deeper/f.bin", L"\\New\\Deeper\\f.bin"},  // not there yet
    };
    for (const auto& c : cases) {
        std::string expected = *c.host ? (root / c.host).string() : root.string();
        EXPECT_EQ(DeviceToHostPath(c.device), expected) << testing::PrintToString(std::wstring(c.device));
        EXPECT_EQ(HostToDevicePath(expected), c.back) << expected;
    }
    EXPECT_EQ(DeviceToHostPath(L""), "");
    EXPECT_EQ(DeviceToHostPath(nullptr), "");
    EXPECT_EQ(HostToDevicePath((root / "Docs/../Docs/b.txt").string()), L"\\Docs\\b.txt");
}

TEST_F(DeviceRoot, NothingLeadsOutside)
{
    for (const wchar_t* escape : {L"\\..\\etc\\passwd", L"\\a\\..\\..\\b", L"..", L"\\..", L"x\\..\\..\\y"}) {
        SCOPED_TRACE(testing::PrintToString(std::wstring(escape)));
        EXPECT_EQ(DeviceToHostPath(escape), "");
        EXPECT_EQ(GetFileAttributesW(escape), INVALID_FILE_ATTRIBUTES);
        EXPECT_EQ(GetLastError(), DWORD(ERROR_ACCESS_DENIED));
        EXPECT_EQ(CreateFileW(escape, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr), INVALID_HANDLE_VALUE);
        EXPECT_EQ(GetLastError(), DWORD(ERROR_ACCESS_DENIED));
    }
    EXPECT_EQ(HostToDevicePath("/etc/passwd"), L"");
    EXPECT_EQ(HostToDevicePath((root / "../outside").string()), L"");
    EXPECT_EQ(HostToDevicePath(root.string() + "sibling"), L"");  // a name that only starts like the root
}

TEST_F(DeviceRoot, SymbolicLinksOutAreRefused)
{
    auto outside = Scratch("outside");
    WriteFileBytes(outside / "secret", "s");
    fs::create_directory_symlink(outside, root / "out");
    fs::create_symlink(outside / "secret", root / "secret-link");
    fs::create_symlink(outside / "not-yet", root / "dangling");
    Write("real/inside.txt", "i");
    fs::create_directory_symlink(root / "real", root / "in");

    for (const wchar_t* p : {L"\\out\\secret", L"\\out\\new.txt", L"\\secret-link", L"\\dangling", L"\\out"}) {
        SCOPED_TRACE(testing::PrintToString(std::wstring(p)));
        EXPECT_EQ(DeviceToHostPath(p), "");
        EXPECT_EQ(CreateFileW(p, GENERIC_WRITE, 0, nullptr, OPEN_ALWAYS, 0, nullptr), INVALID_HANDLE_VALUE);
        EXPECT_EQ(GetLastError(), DWORD(ERROR_ACCESS_DENIED));
    }
    EXPECT_FALSE(CreateDirectoryW(L"\\out\\made", nullptr));
    EXPECT_FALSE(fs::exists(outside / "new.txt"));
    EXPECT_FALSE(fs::exists(outside / "not-yet"));
    EXPECT_FALSE(fs::exists(outside / "made"));

    // A link that stays inside works, and a search does not show the ones that leave.
    EXPECT_EQ(DeviceToHostPath(L"\\in\\inside.txt"), (root / "in/inside.txt").string());
    EXPECT_NE(GetFileAttributesW(L"\\in\\inside.txt"), INVALID_FILE_ATTRIBUTES);
    WIN32_FIND_DATAW fd;
    HANDLE h = FindFirstFileW(L"\\*", &fd);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    std::vector<std::wstring> names;
    do
        names.push_back(fd.cFileName);
    while (FindNextFileW(h, &fd));
    Close(h);
    EXPECT_NE(std::find(names.begin(), names.end(), L"in"), names.end());
    for (const wchar_t* hidden : {L"out", L"secret-link", L"dangling"})
        EXPECT_EQ(std::find(names.begin(), names.end(), hidden), names.end()) << testing::PrintToString(std::wstring(hidden));
}

TEST_F(DeviceRoot, LookupRetriesWithoutCase)
{
    Write("Docs/ReadMe.TXT", "r");
    EXPECT_EQ(DeviceToHostPath(L"\\DOCS\\readme.txt"), (root / "Docs/ReadMe.TXT").string());
    EXPECT_EQ(DeviceToHostPath(L"\\docs\\New\\x"), (root / "Docs/New/x").string());  // the missing tail as given
    EXPECT_NE(GetFileAttributesW(L"\\docs\\README.txt"), INVALID_FILE_ATTRIBUTES);

    // The exact name wins over one that differs by case only.
    Write("pair/a", "lower");
    Write("pair/A", "upper");
    EXPECT_EQ(DeviceToHostPath(L"\\pair\\A"), (root / "pair/A").string());
    EXPECT_EQ(DeviceToHostPath(L"\\pair\\a"), (root / "pair/a").string());
}

TEST_F(DeviceRoot, HostNamesThatAreNotUtf8StayReachable)
{
    const std::string raw = "raw\xff\xfe.bin";
    Write(raw, "bytes");
    WIN32_FIND_DATAW fd;
    HANDLE h = FindFirstFileW(L"\\raw*", &fd);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    Close(h);
    std::wstring device = std::wstring(L"\\") + fd.cFileName;
    EXPECT_EQ(DeviceToHostPath(device.c_str()), (root / raw).string());
    EXPECT_EQ(HostToDevicePath((root / raw).string()), device);
    EXPECT_EQ(GetFileAttributesW(device.c_str()) & FILE_ATTRIBUTE_DIRECTORY, 0u);
}

TEST_F(DeviceRoot, StorageCardIsAMountWithItsMark)
{
    auto card = Scratch("card");  // outside the root
    WriteFileBytes(card / "Movie.avi", "m");
    pl::files::AddMount({L"\\Storage Card", card.string(), false, true});

    EXPECT_EQ(DeviceToHostPath(L"\\Storage Card\\Movie.avi"), (fs::canonical(card) / "Movie.avi").string());
    EXPECT_EQ(DeviceToHostPath(L"\\STORAGE CARD\\movie.AVI"), (fs::canonical(card) / "Movie.avi").string());
    EXPECT_EQ(HostToDevicePath((card / "Movie.avi").string()), L"\\Storage Card\\Movie.avi");
    EXPECT_EQ(HostToDevicePath(card.string()), L"\\Storage Card");
    EXPECT_EQ(GetFileAttributesW(L"\\Storage Card"), DWORD(FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_TEMPORARY));
    EXPECT_EQ(GetFileAttributesW(L"\\Storage Card\\Movie.avi") & FILE_ATTRIBUTE_TEMPORARY, 0u);
    // ".." inside a mount cannot climb out of it either.
    EXPECT_EQ(DeviceToHostPath(L"\\Storage Card\\..\\..\\x"), "");
    EXPECT_EQ(DeviceToHostPath(L"\\Storage Card\\..\\x"), (root / "x").string());
}

TEST_F(DeviceRoot, VolumesAreFoundUnderTheScanFolders)
{
    auto other = OtherFileSystemFolder();
    if (other.empty())
        GTEST_SKIP() << "no second file system";
    auto scan = Scratch("media");
    fs::create_directory_symlink(other, scan / "USBSTICK");
    fs::create_directory(scan / "just-a-folder");  // same file system: not a volume
    fs::create_directory_symlink(other, scan / "ZZZ");  // the same volume twice is shown once
    pl::files::SetMountScanFolders({scan.string()});

    EXPECT_EQ(DeviceToHostPath(L"\\Storage Card\\f"), (fs::canonical(other) / "f").string());
    EXPECT_EQ(GetFileAttributesW(L"\\Storage Card"), DWORD(FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_TEMPORARY));
    EXPECT_EQ(GetFileAttributesW(L"\\just-a-folder"), INVALID_FILE_ATTRIBUTES);
    EXPECT_EQ(GetFileAttributesW(L"\\ZZZ"), INVALID_FILE_ATTRIBUTES);
    pl::files::SetMountScanFolders({});
    fs::remove_all(other);
}

TEST_F(DeviceRoot, ProgramFolderIsAReadOnlyMount)
{
    WCHAR path[MAX_PATH];
    DWORD n = GetModuleFileNameW(nullptr, path, MAX_PATH);
    ASSERT_GT(n, 0u);
    std::wstring module(path, n);
    EXPECT_EQ(module, L"\\Program Files\\Quorvelix\\files_tests.exe");
    EXPECT_EQ(DeviceToHostPath(module.c_str()), fs::canonical("/proc/self/exe").string());
    EXPECT_EQ(HostToDevicePath(fs::canonical("/proc/self/exe").string()), module);

    DWORD attrs = GetFileAttributesW(module.c_str());
    ASSERT_NE(attrs, INVALID_FILE_ATTRIBUTES);
    EXPECT_EQ(attrs & FILE_ATTRIBUTE_DIRECTORY, 0u);
    EXPECT_NE(attrs & FILE_ATTRIBUTE_READONLY, 0u);
    EXPECT_EQ(GetFileAttributesW(L"\\Program Files") & FILE_ATTRIBUTE_DIRECTORY, DWORD(FILE_ATTRIBUTE_DIRECTORY));

    HANDLE h = CreateFileW(module.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    char magic[4];
    DWORD got = 0;
    EXPECT_TRUE(ReadFile(h, magic, 4, &got, nullptr));
    EXPECT_EQ(std::string(magic, got), "\x7f" "ELF");
    Close(h);

    EXPECT_EQ(CreateFileW(L"\\Program Files\\Quorvelix\\new.txt", GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr),
              INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_ACCESS_DENIED));
    EXPECT_FALSE(DeleteFileW(module.c_str()));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_ACCESS_DENIED));
    EXPECT_FALSE(CreateDirectoryW(L"\\Program Files\\Other", nullptr));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_ACCESS_DENIED));

    // Too small a buffer: cut, terminated, full size returned.
    WCHAR small[8];
    EXPECT_EQ(GetModuleFileNameW(nullptr, small, 8), 8u);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INSUFFICIENT_BUFFER));
    EXPECT_EQ(std::wstring(small), module.substr(0, 7));
}

TEST_F(DeviceRoot, SetDeviceRootTakesOver)
{
    auto other = Scratch("other-root");
    WriteFileBytes(other / "here.txt", "h");
    EXPECT_FALSE(pl::SetDeviceRoot((other / "missing").string()));
    ASSERT_TRUE(pl::SetDeviceRoot(other.string()));
    EXPECT_EQ(pl::GetDeviceRoot(), fs::canonical(other).string());
    EXPECT_NE(GetFileAttributesW(L"\\here.txt"), INVALID_FILE_ATTRIBUTES);
    pl::files::ResetDeviceRoot();
    EXPECT_EQ(GetFileAttributesW(L"\\here.txt"), INVALID_FILE_ATTRIBUTES);
}

TEST_F(DeviceRoot, EnvironmentRootIsCreatedWhenMissing)
{
    // The sandbox root came from QVX_DEVICE_ROOT; a root named there that does not
    // exist yet is made, so a fresh test folder works at once.
    EXPECT_EQ(pl::GetDeviceRoot(), root.string());
    auto fresh = Sandbox::Current().Top() / "fresh-root";
    std::string saved = std::getenv("QVX_DEVICE_ROOT");
    ::setenv("QVX_DEVICE_ROOT", fresh.c_str(), 1);
    EXPECT_EQ(pl::GetDeviceRoot(), fresh.string());
    EXPECT_TRUE(fs::is_directory(fresh));
    ::setenv("QVX_DEVICE_ROOT", saved.c_str(), 1);
    EXPECT_EQ(pl::GetDeviceRoot(), root.string());
}

}  // namespace
