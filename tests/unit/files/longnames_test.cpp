// Names the device allows but the host does not: one name of up to 255 characters
// can take more than the host's 255 bytes in UTF-8. Such names live on the host
// under a shorter form, and every call sees them whole.

#include "files/detail/names.h"
#include "files_test_util.h"

using namespace qvx::test::files;
using pl::files::HostNameOf;

namespace {

class LongNames : public DeviceTest {
protected:
    static std::wstring Cjk(size_t count, wchar_t first = 0x4E2D)
    {
        std::wstring text;
        for (size_t i = 0; i < count; ++i)
            text += static_cast<wchar_t>(first + i % 50);
        return text;
    }
    bool Create(const std::wstring& path, const std::string& bytes)
    {
        HANDLE h = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr);
        if (h == INVALID_HANDLE_VALUE)
            return false;
        DWORD written = 0;
        WriteFile(h, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
        Close(h);
        return written == bytes.size();
    }
    std::string ReadDevice(const std::wstring& path)
    {
        HANDLE h = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
        if (h == INVALID_HANDLE_VALUE)
            return "<missing>";
        char buffer[256];
        DWORD got = 0;
        ReadFile(h, buffer, sizeof(buffer), &got, nullptr);
        Close(h);
        return std::string(buffer, got);
    }
    std::vector<std::wstring> Listed(const std::wstring& folder)
    {
        std::vector<std::wstring> names;
        WIN32_FIND_DATAW data;
        HANDLE h = FindFirstFileW((folder + L"\\*").c_str(), &data);
        if (h == INVALID_HANDLE_VALUE)
            return names;
        do
            names.push_back(data.cFileName);
        while (FindNextFileW(h, &data));
        FindClose(h);
        std::sort(names.begin(), names.end());
        return names;
    }
};

TEST_F(LongNames, ShortFormKeepsAPrefixAHashAndTheExtensionAndIsStable)
{
    const std::wstring name = Cjk(100) + L".torrent";  // 308 bytes in UTF-8
    const std::string host = HostNameOf(name);
    EXPECT_LE(host.size(), 255u);
    EXPECT_EQ(host, HostNameOf(name));  // the same every time
    EXPECT_TRUE(host.ends_with(".torrent"));
    EXPECT_TRUE(pl::files::IsLongNameForm(host));
    EXPECT_NE(HostNameOf(Cjk(99) + L"x.torrent"), host);  // another name, another form
    // Names that fit keep their UTF-8.
    EXPECT_EQ(HostNameOf(Cjk(80) + L".torrent"), pl::files::EncodeHostName(Cjk(80) + L".torrent"));
    EXPECT_EQ(HostNameOf(std::wstring(255, L'a')), std::string(255, 'a'));
}

TEST_F(LongNames, FilesAndFoldersWorkFromCreationToRemoval)
{
    ASSERT_TRUE(CreateDirectoryW(L"\\T", nullptr));
    const std::wstring name = Cjk(100) + L".torrent";
    const std::wstring path = L"\\T\\" + name;
    ASSERT_TRUE(Create(path, "data")) << GetLastError();
    EXPECT_EQ(ReadDevice(path), "data");
    EXPECT_NE(GetFileAttributesW(path.c_str()), INVALID_FILE_ATTRIBUTES);
    EXPECT_EQ(Listed(L"\\T"), std::vector<std::wstring>{name});
    // The host path the engine gets leads back to the same device path.
    const std::string hostPath = DeviceToHostPath(path.c_str());
    EXPECT_TRUE(fs::exists(hostPath));
    EXPECT_EQ(HostToDevicePath(hostPath), path);

    // Renamed to another long name, copied, a folder with a long name.
    const std::wstring renamed = L"\\T\\" + Cjk(90, 0x3042) + L"Ab.torrent";
    ASSERT_TRUE(MoveFileW(path.c_str(), renamed.c_str())) << GetLastError();
    const std::wstring copy = L"\\T\\" + Cjk(120, 0x4E00);
    ASSERT_TRUE(CopyFileW(renamed.c_str(), copy.c_str(), TRUE)) << GetLastError();
    const std::wstring folder = L"\\T\\" + Cjk(200, 0x5000);
    ASSERT_TRUE(CreateDirectoryW(folder.c_str(), nullptr)) << GetLastError();
    ASSERT_TRUE(Create(folder + L"\\inner.bin", "in"));
    std::vector<std::wstring> expected{renamed.substr(3), copy.substr(3), folder.substr(3)};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(Listed(L"\\T"), expected);
    EXPECT_EQ(Listed(folder), std::vector<std::wstring>{L"inner.bin"});
    EXPECT_EQ(ReadDevice(folder + L"\\inner.bin"), "in");
    EXPECT_EQ(HostToDevicePath(DeviceToHostPath((folder + L"\\inner.bin").c_str())), folder + L"\\inner.bin");
    // Found without regard to letter case, as any name is.
    std::wstring otherCase = renamed;
    otherCase.replace(otherCase.find(L"Ab.torrent"), 2, L"aB");
    EXPECT_EQ(ReadDevice(otherCase), "data");

    EXPECT_TRUE(DeleteFileW(renamed.c_str()));
    EXPECT_TRUE(DeleteFileW(copy.c_str()));
    EXPECT_TRUE(DeleteFileW((folder + L"\\inner.bin").c_str()));
    EXPECT_TRUE(RemoveDirectoryW(folder.c_str()));
    EXPECT_TRUE(Listed(L"\\T").empty());
    EXPECT_TRUE(HostNames("T").empty());
}

TEST_F(LongNames, NamesOverTheDevicesLimitAreRefusedAndForeignShortFormsShowAsTheyAre)
{
    SetLastError(0);
    const std::wstring tooLong = L"\\" + std::wstring(256, L'a');
    EXPECT_EQ(CreateFileW(tooLong.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILENAME_EXCED_RANGE));
    EXPECT_FALSE(CreateDirectoryW((L"\\" + Cjk(256)).c_str(), nullptr));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILENAME_EXCED_RANGE));

    // A host file that only looks like a short form, or whose kept name does not
    // map back to it, shows under its host name.
    Write("U/plain~0123456789abcdef.txt", "x");
    Write("U/copied", "y");
    const std::string shortForm = HostNameOf(Cjk(100));
    fs::rename(Host("U/copied"), Host("U/" + shortForm));
    const std::string other = pl::files::EncodeHostName(Cjk(101));
    ASSERT_EQ(::setxattr(Host("U/" + shortForm).c_str(), "user.qvx.name", other.data(), other.size(), 0), 0);
    std::vector<std::wstring> expected{L"plain~0123456789abcdef.txt",
                                       pl::files::DecodeHostName(shortForm)};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(Listed(L"\\U"), expected);
}

}  // namespace
