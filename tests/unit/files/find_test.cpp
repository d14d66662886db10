// FindFirstFileW / FindNextFileW.

#include "files_test_util.h"

#include <cwchar>
#include <string>
#include <unistd.h>
#include <vector>

using namespace qvx::test::files;

namespace {

// Fixture with a helper that runs a full search. MakeFolder builds names in mixed case, a dot
// name, a name with two dots and a subfolder.
class Find : public DeviceTest {
protected:
    // The names a search returns, in order; empty with the last error kept when it
    // finds nothing.
    std::vector<std::wstring> Names(const wchar_t* pattern)
    {
        std::vector<std::wstring> names;
        WIN32_FIND_DATAW fd;
        HANDLE h = FindFirstFileW(pattern, &fd);
        // On failure the helper returns at once, leaving FindFirstFileW's error for the caller to
        // check.
        if (h == INVALID_HANDLE_VALUE)
            return names;
        do
            names.push_back(fd.cFileName);
        while (FindNextFileW(h, &fd));
        // A search must end with ERROR_NO_MORE_FILES; any other error would show up here.
        EXPECT_EQ(GetLastError(), DWORD(ERROR_NO_MORE_FILES));
        EXPECT_TRUE(FindClose(h));
        return names;
    }
    void MakeFolder()
    {
        Write("f/README", "r");
        Write("f/a.txt", "aa");
        Write("f/B.TORRENT", "b");
        Write("f/c.torrent", "c");
        Write("f/.hidden", "h");
        Write("f/x.tar.gz", "x");
        fs::create_directories(Host("f/Sub"));
    }
};

TEST_F(Find, PatternsTable)
{
    MakeFolder();
    // Results come in case-insensitive name order, so ".hidden" comes first and "B.TORRENT" sits
    // between "a.txt" and "c.torrent". "*." matches only names without a dot. Matching ignores
    // case in both the pattern and the path, and forward slashes work as separators.
    struct Case {
        const wchar_t* pattern;
        std::vector<std::wstring> names;
    } cases[] = {
        {L"\\f\\*.*", {L".hidden", L"a.txt", L"B.TORRENT", L"c.torrent", L"README", L"Sub", L"x.tar.gz"}},
        {L"\\f\\*", {L".hidden", L"a.txt", L"B.TORRENT", L"c.torrent", L"README", L"Sub", L"x.tar.gz"}},
        {L"\\f\\*.torrent", {L"B.TORRENT", L"c.torrent"}},
        {L"\\f\\*.Torrent", {L"B.TORRENT", L"c.torrent"}},
        {L"\\f\\?.txt", {L"a.txt"}},
        {L"\\f\\*.", {L"README", L"Sub"}},
        {L"\\f\\*.gz", {L"x.tar.gz"}},
        {L"\\F\\readme", {L"README"}},  // no wildcard: the entry itself, in its real case
        {L"\\f\\sub", {L"Sub"}},
        {L"/f/*.txt", {L"a.txt"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(std::wstring(c.pattern)));
        EXPECT_EQ(Names(c.pattern), c.names);
    }
}

TEST_F(Find, NeverDotOrDotDot)
{
    MakeFolder();
    for (const wchar_t* p : {L"\\f\\*", L"\\f\\*.*", L"\\f\\.*", L"\\f\\?", L"\\f\\??", L"\\f\\Sub\\*", L"\\*"}) {
        SCOPED_TRACE(testing::PrintToString(std::wstring(p)));
        for (const auto& n : Names(p)) {
            EXPECT_NE(n, L".");
            EXPECT_NE(n, L"..");
        }
    }
    // Sub is empty. A search that finds nothing fails with ERROR_FILE_NOT_FOUND, and Names keeps
    // that error.
    EXPECT_TRUE(Names(L"\\f\\Sub\\*").empty());
    EXPECT_EQ(GetLastError(), DWORD(ERROR_FILE_NOT_FOUND));
    // Asking for "." or ".." by name finds nothing.
    EXPECT_TRUE(Names(L"\\f\\.").empty());
    EXPECT_TRUE(Names(L"\\f\\..").empty());
}

TEST_F(Find, FindDataCarriesAttributesAndSizes)
{
    MakeFolder();
    WIN32_FIND_DATAW fd;
    struct Case {
        const wchar_t* path;
        DWORD attributes;
        DWORD size;
    } cases[] = {
        {L"\\f\\a.txt", FILE_ATTRIBUTE_ARCHIVE, 2},
        {L"\\f\\.hidden", FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_HIDDEN, 1},
        {L"\\f\\Sub", FILE_ATTRIBUTE_DIRECTORY, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(std::wstring(c.path)));
        HANDLE h = FindFirstFileW(c.path, &fd);
        ASSERT_NE(h, INVALID_HANDLE_VALUE);
        // fd keeps what FindFirstFileW wrote into it, so closing the handle first does not matter.
        FindClose(h);
        EXPECT_EQ(fd.dwFileAttributes, c.attributes);
        // The expected sizes are 2 bytes for a.txt, 1 for .hidden and 0 for a folder.
        EXPECT_EQ(fd.nFileSizeLow, c.size);
        EXPECT_EQ(fd.nFileSizeHigh, 0u);
        EXPECT_EQ(GetFileAttributesW(c.path), c.attributes);
        // Any write time more than about 429 seconds after 1601 has a nonzero high part, since
        // 2^32 ticks of 100 ns is about 429 s.
        EXPECT_NE(fd.ftLastWriteTime.dwHighDateTime, 0u);
    }
}

// A folder large enough to be looked at on several threads reports every entry
// as a search for that one entry does: order, names, sizes, times, attributes
// (read-only ones, stored ones, a file of another owner, folders).
TEST_F(Find, ALargeFolderReportsEachEntryAsASingleLookDoes)
{
    // For each i: a folder when i % 500 == 7 (7, 507, …, 2507: six of them), read-only when i %
    // 300 == 1 (1, 301, …, 2701: ten), hidden when i % 400 == 2 (2, 402, …, 2802: eight). These
    // sets do not overlap, and each file holds i % 97 bytes.
    constexpr int kCount = 3000;
    for (int i = 0; i < kCount; ++i) {
        wchar_t name[16];
        // Four zero-padded digits make name order match number order, so the n-th entry returned
        // must be "n" followed by n in four digits.
        swprintf(name, 16, L"n%04d", i);
        const std::string host = "big/" + std::string(name, name + wcslen(name));
        if (i % 500 == 7) {
            fs::create_directories(Host(host));
            continue;
        }
        Write(host, std::string(size_t(i % 97), 'x'));
        if (i % 300 == 1)
            fs::permissions(Host(host), fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
        if (i % 400 == 2) {
            ASSERT_TRUE(SetFileAttributesW((std::wstring(L"\\big\\") + name).c_str(), FILE_ATTRIBUTE_HIDDEN));
        }
        // The result of chown is ignored, so the test runs whether or not the change is allowed.
        if (i == 5)
            (void)::chown(Host(host).c_str(), 65534, 65534);  // another owner, where the test may give files away
    }
    WIN32_FIND_DATAW fd;
    HANDLE h = FindFirstFileW(L"\\big\\*", &fd);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    int n = 0, readOnly = 0, hidden = 0, folders = 0;
    do {
        wchar_t expected[16];
        swprintf(expected, 16, L"n%04d", n);
        ASSERT_STREQ(fd.cFileName, expected);
        WIN32_FIND_DATAW one;
        // Looks the same entry up on its own, to compare against what the large listing reported.
        HANDLE h1 = FindFirstFileW((std::wstring(L"\\big\\") + fd.cFileName).c_str(), &one);
        ASSERT_NE(h1, INVALID_HANDLE_VALUE);
        FindClose(h1);
        SCOPED_TRACE(testing::PrintToString(std::wstring(fd.cFileName)));
        EXPECT_EQ(fd.dwFileAttributes, one.dwFileAttributes);
        EXPECT_EQ(fd.nFileSizeLow, one.nFileSizeLow);
        // This holds because the name check above fixes entry n as the file made for i = n.
        EXPECT_EQ(fd.nFileSizeLow, (fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) ? 0u : DWORD(n % 97));
        EXPECT_EQ(fd.ftLastWriteTime.dwLowDateTime, one.ftLastWriteTime.dwLowDateTime);
        EXPECT_EQ(fd.ftLastWriteTime.dwHighDateTime, one.ftLastWriteTime.dwHighDateTime);
        readOnly += (fd.dwFileAttributes & FILE_ATTRIBUTE_READONLY) ? 1 : 0;
        hidden += (fd.dwFileAttributes & FILE_ATTRIBUTE_HIDDEN) ? 1 : 0;
        folders += (fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) ? 1 : 0;
        ++n;
    } while (FindNextFileW(h, &fd));
    FindClose(h);
    EXPECT_EQ(n, kCount);
    EXPECT_EQ(readOnly, 10);
    EXPECT_EQ(hidden, 8);
    EXPECT_EQ(folders, 6);
}

TEST_F(Find, RootListsMountsAndVirtualFolders)
{
    Write("home-file.txt", "h");
    auto card = Scratch("card");
    pl::files::AddMount({L"\\Storage Card", card.string(), false, true});
    // The root listing holds the device's own files, added mounts and the virtual Program Files
    // folder.
    auto names = Names(L"\\*");
    for (const wchar_t* expected : {L"home-file.txt", L"Storage Card", L"Program Files"})
        EXPECT_NE(std::find(names.begin(), names.end(), expected), names.end())
            << testing::PrintToString(std::wstring(expected));

    // What the folder picker asks for: folders and storage cards at the top.
    WIN32_FIND_DATAW fd;
    HANDLE h = FindFirstFileW(L"\\*.*", &fd);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    bool sawCard = false;
    do {
        if (std::wstring(fd.cFileName) == L"Storage Card") {
            sawCard = true;
            // A mount at the top is reported as a folder with TEMPORARY added.
            EXPECT_EQ(fd.dwFileAttributes, DWORD(FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_TEMPORARY));
        }
    } while (FindNextFileW(h, &fd));
    FindClose(h);
    EXPECT_TRUE(sawCard);

    EXPECT_EQ(Names(L"\\Program Files\\*"), std::vector<std::wstring>{L"Quorvelix"});
    // The program's folder lists the running test binary.
    auto program = Names(L"\\Program Files\\Quorvelix\\*.exe");
    EXPECT_NE(std::find(program.begin(), program.end(), L"files_tests.exe"), program.end());
}

TEST_F(Find, FailuresTellWhy)
{
    MakeFolder();
    // Expected errors: a missing folder, or a file used as a folder, gives path not found. A
    // pattern that matches nothing, a trailing separator and the root itself give file not found.
    // A wildcard in a folder part is an invalid name, and going above the root is access denied.
    struct Case {
        const wchar_t* pattern;
        DWORD error;
    } cases[] = {
        {L"\\nowhere\\*", ERROR_PATH_NOT_FOUND},
        {L"\\f\\a.txt\\*", ERROR_PATH_NOT_FOUND},
        {L"\\f\\*.zip", ERROR_FILE_NOT_FOUND},
        {L"\\f\\missing.txt", ERROR_FILE_NOT_FOUND},
        {L"\\f\\", ERROR_FILE_NOT_FOUND},
        {L"\\", ERROR_FILE_NOT_FOUND},
        {L"\\f*\\*", ERROR_INVALID_NAME},
        {L"\\..\\*", ERROR_ACCESS_DENIED},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(std::wstring(c.pattern)));
        WIN32_FIND_DATAW fd;
        EXPECT_EQ(FindFirstFileW(c.pattern, &fd), INVALID_HANDLE_VALUE);
        EXPECT_EQ(GetLastError(), c.error);
    }
    EXPECT_FALSE(FindNextFileW(INVALID_HANDLE_VALUE, nullptr));
    // FindClose on INVALID_HANDLE_VALUE must fail and set ERROR_INVALID_HANDLE.
    EXPECT_FALSE(FindClose(INVALID_HANDLE_VALUE));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_HANDLE));
}

}  // namespace
