// MoveFileExW: replacing a file in one step, and the write-through flush.

#include "files/detail/fileops.h"
#include "files_test_util.h"

#include <vector>

using namespace qvx::test::files;

namespace {

// Handles a test puts in `open` stay open for the whole test and are closed in TearDown, so even a
// test ended early by a failed ASSERT releases them.
class MoveFileEx : public DeviceTest {
protected:
    void TearDown() override
    {
        // Turned off on every teardown, so a test that fails while the cross-device path is
        // simulated does not carry it into the next test.
        pl::files::SimulateCrossDevice(false);
        for (HANDLE h : open)
            Close(h);
        DeviceTest::TearDown();
    }
    std::vector<HANDLE> open;
};

TEST_F(MoveFileEx, ReplacesAnExistingFileOnOneFileSystemAndAcross)
{
    // The same replacements run twice, first with a plain move and then with SimulateCrossDevice
    // on, and each pass must give the same files.
    for (bool across : {false, true}) {
        SCOPED_TRACE(across ? "across file systems" : "one file system");
        pl::files::SimulateCrossDevice(across);
        // Cleared so that the second pass starts from the same two files as the first.
        fs::remove_all(Host("m"));
        Write("m/list.wbk", "new list");
        Write("m/list.wsv", "old list");
        // The first flag set replaces without a flush and the second adds write-through. The
        // source is rewritten before each move with the flag value in its text, so the check
        // proves the target holds this move's content and not the previous one's.
        for (DWORD flags : {MOVEFILE_REPLACE_EXISTING, MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH}) {
            Write("m/list.wbk", "new list " + std::to_string(flags));
            ASSERT_TRUE(MoveFileExW(L"\\m\\list.wbk", L"\\m\\list.wsv", flags)) << GetLastError();
            EXPECT_EQ(Read("m/list.wsv"), "new list " + std::to_string(flags));
            // Nothing else stays behind: no source, no temporary copy.
            EXPECT_EQ(HostNames("m"), std::vector<std::string>{"list.wsv"});
        }
    }
}

TEST_F(MoveFileEx, HiddenMarkTravelsWithTheReplacingFile)
{
    // The hidden mark is checked only where the sandbox's file system can store extended
    // attributes.
    if (!SandboxKeepsXattrs())
        GTEST_SKIP() << "file system keeps no extended attributes";
    Write("list.wsv", "old");
    // Only the source is hidden. After the replace, the target must show the source's attributes,
    // not those of the file it replaced.
    HANDLE h = CreateFileW(L"\\list.wbk", GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_HIDDEN, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    DWORD n;
    ASSERT_TRUE(WriteFile(h, "new", 3, &n, nullptr));
    Close(h);
    ASSERT_TRUE(MoveFileExW(L"\\list.wbk", L"\\list.wsv", MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH));
    EXPECT_NE(GetFileAttributesW(L"\\list.wsv") & FILE_ATTRIBUTE_HIDDEN, 0u);
    EXPECT_EQ(Read("list.wsv"), "new");
}

TEST_F(MoveFileEx, WithoutAnExistingTargetItMovesLikeMoveFile)
{
    Write("m/a.txt", "a");
    Write("m/Dir/x", "x");
    ASSERT_TRUE(MoveFileExW(L"\\m\\a.txt", L"\\m\\b.txt", MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH));
    EXPECT_EQ(Read("m/b.txt"), "a");
    // The lookup ignores case and finds b.txt under this name, yet the move must still take place.
    // The host listing then shows the new spelling and no second file.
    ASSERT_TRUE(MoveFileExW(L"\\m\\b.txt", L"\\m\\B.TXT", MOVEFILE_REPLACE_EXISTING));  // case only
    EXPECT_EQ(HostNames("m"), (std::vector<std::string>{"B.TXT", "Dir"}));
    // A folder moves the same way when the target does not exist, and its contents go with it.
    ASSERT_TRUE(MoveFileExW(L"\\m\\Dir", L"\\m\\Folder", MOVEFILE_WRITE_THROUGH));
    EXPECT_EQ(Read("m/Folder/x"), "x");
}

TEST_F(MoveFileEx, Refusals)
{
    Write("m/a.txt", "a");
    Write("m/b.txt", "b");
    Write("m/ro.txt", "ro");
    Write("m/Dir/inner", "i");
    Write("m/busy.txt", "busy");
    ASSERT_TRUE(SetFileAttributesW(L"\\m\\ro.txt", FILE_ATTRIBUTE_READONLY));
    // An open handle that does not share deletion keeps its file in place.
    HANDLE h = CreateFileW(L"\\m\\busy.txt", GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    // Kept in `open`, so TearDown closes it after every case has run against the held file.
    open.push_back(h);

    // Each case must fail with its error. After the loop, every file is checked to hold what it
    // held before, so no refused move changed anything.
    struct Case {
        const wchar_t* from;
        const wchar_t* to;
        DWORD flags;
        DWORD error;
    } cases[] = {
        {L"\\m\\a.txt", L"\\m\\b.txt", 0, ERROR_ALREADY_EXISTS},                          // no replace asked
        {L"\\m\\a.txt", L"\\m\\b.txt", MOVEFILE_WRITE_THROUGH, ERROR_ALREADY_EXISTS},
        {L"\\m\\a.txt", L"\\m\\Dir", MOVEFILE_REPLACE_EXISTING, ERROR_ACCESS_DENIED},       // a folder is never replaced
        {L"\\m\\Dir", L"\\m\\b.txt", MOVEFILE_REPLACE_EXISTING, ERROR_ALREADY_EXISTS},      // nor replaced by one
        {L"\\m\\a.txt", L"\\m\\ro.txt", MOVEFILE_REPLACE_EXISTING, ERROR_ACCESS_DENIED},
        {L"\\m\\a.txt", L"\\m\\busy.txt", MOVEFILE_REPLACE_EXISTING, ERROR_SHARING_VIOLATION},
        {L"\\m\\missing", L"\\m\\b.txt", MOVEFILE_REPLACE_EXISTING, ERROR_FILE_NOT_FOUND},
        {L"\\m\\a.txt", L"\\m\\b.txt", 0x4 /* delay until reboot */, ERROR_INVALID_PARAMETER},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(std::wstring(c.from) + L" -> " + c.to));
        // Cleared so that a code left over from an earlier call cannot match the expected error.
        SetLastError(0);
        EXPECT_FALSE(MoveFileExW(c.from, c.to, c.flags));
        EXPECT_EQ(GetLastError(), c.error);
    }
    EXPECT_EQ(Read("m/a.txt"), "a");
    EXPECT_EQ(Read("m/b.txt"), "b");
    EXPECT_EQ(Read("m/ro.txt"), "ro");
    EXPECT_EQ(Read("m/busy.txt"), "busy");
    EXPECT_EQ(Read("m/Dir/inner"), "i");
}

}  // namespace
