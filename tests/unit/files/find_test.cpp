// FindFirstFileW / FindNextFileW.

#include "files_test_util.h"

#include <vector>

using namespace qvx::test::files;

namespace {

class Find : public DeviceTest {
protected:
    // The names a search returns, in order; empty with the last error kept when it
    // finds nothing.
    std::vector<std::wstring> Names(const wchar_t* pattern)
    {
        std::vector<std::wstring> names;
        WIN32_FIND_DATAW fd;
        HANDLE h = FindFirstFileW(pattern, &fd);
        if (h == INVALID_HANDLE_VALUE)
            return names;
        do
            names.push_back(fd.cFileName);
        while (FindNextFileW(h, &fd));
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
    EXPECT_TRUE(Names(L"\\f\\Sub\\*").empty());
    EXPECT_EQ(GetLastError(), DWORD(ERROR_FILE_NOT_FOUND));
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
        FindClose(h);
        EXPECT_EQ(fd.dwFileAttributes, c.attributes);
        EXPECT_EQ(fd.nFileSizeLow, c.size);
        EXPECT_EQ(fd.nFileSizeHigh, 0u);
        EXPECT_EQ(GetFileAttributesW(c.path), c.attributes);
        EXPECT_NE(fd.ftLastWriteTime.dwHighDateTime, 0u);
    }
}

TEST_F(Find, RootListsMountsAndVirtualFolders)
{
    Write("home-file.txt", "h");
    auto card = Scratch("card");
    pl::files::AddMount({L"\\Storage Card", card.string(), false, true});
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
            EXPECT_EQ(fd.dwFileAttributes, DWORD(FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_TEMPORARY));
        }
    } while (FindNextFileW(h, &fd));
    FindClose(h);
    EXPECT_TRUE(sawCard);

    EXPECT_EQ(Names(L"\\Program Files\\*"), std::vector<std::wstring>{L"Quorvelix"});
    auto program = Names(L"\\Program Files\\Quorvelix\\*.exe");
    EXPECT_NE(std::find(program.begin(), program.end(), L"files_tests.exe"), program.end());
}

TEST_F(Find, FailuresTellWhy)
{
    MakeFolder();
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
    EXPECT_FALSE(FindClose(INVALID_HANDLE_VALUE));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_HANDLE));
}

}  // namespace
