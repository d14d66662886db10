// Copy, move, delete, folders and attributes.

#include "files/detail/fileops.h"
#include "files_test_util.h"

#include <chrono>

using namespace qvx::test::files;

namespace {

// Fixture for copy, move, delete and attribute tests. other holds a folder outside the sandbox,
// which TearDown must remove.
class FileOps : public DeviceTest {
protected:
    void TearDown() override
    {
        // Turns off the simulated cross-device path so later tests see real renames again. other
        // is removed here because OtherFileSystemFolder makes it outside the sandbox, and the
        // per-test cleanup does not reach it.
        pl::files::SimulateCrossDevice(false);
        if (!other.empty())
            fs::remove_all(other);
        DeviceTest::TearDown();
    }
    // Moves between the root and a storage card on another file system: a
    // download's file, a folder of them, and back.
    void CheckMovesAcross(const fs::path& cardHost, bool keepsXattrs)
    {
        // Two days in the past, far enough that a copy stamped with a fresh time would miss the
        // one-second window checked below.
        const auto stamp = fs::file_time_type::clock::now() - std::chrono::hours(48);
        // 3 << 20 is 3 MiB.
        const std::string big(3 << 20, 'm');  // more than one copy chunk
        Write("dl/movie.avi", big);
        fs::last_write_time(Host("dl/movie.avi"), stamp);
        Write("dl/Show/ep1.mkv", "one");
        Write("dl/Show/Extras/notes.txt", "two");
        fs::create_directories(Host("dl/Show/Empty"));
        // The attribute is set only where it can be stored; the matching check after the move is
        // skipped otherwise.
        if (keepsXattrs) {
            ASSERT_TRUE(SetFileAttributesW(L"\\dl\\Show\\ep1.mkv", FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_ARCHIVE));
        }

        // A single file moved across file systems must arrive whole, be gone from the source and
        // keep its write time to within a second.
        ASSERT_TRUE(MoveFileW(L"\\dl\\movie.avi", L"\\Storage Card\\movie.avi"));
        EXPECT_FALSE(fs::exists(Host("dl/movie.avi")));
        EXPECT_EQ(ReadFileBytes(cardHost / "movie.avi"), big);
        EXPECT_LT(std::chrono::abs(fs::last_write_time(cardHost / "movie.avi") - stamp), std::chrono::seconds(1));

        // A whole folder moves, including a nested folder and an empty one, and the source folder
        // must vanish.
        ASSERT_TRUE(MoveFileW(L"\\dl\\Show", L"\\Storage Card\\Show"));
        EXPECT_FALSE(fs::exists(Host("dl/Show")));
        EXPECT_EQ(ReadFileBytes(cardHost / "Show/ep1.mkv"), "one");
        EXPECT_EQ(ReadFileBytes(cardHost / "Show/Extras/notes.txt"), "two");
        EXPECT_TRUE(fs::is_directory(cardHost / "Show/Empty"));
        if (keepsXattrs) {
            EXPECT_NE(GetFileAttributesW(L"\\Storage Card\\Show\\ep1.mkv") & FILE_ATTRIBUTE_HIDDEN, 0u);
        }

        // And back, as the client does when a later file of a move fails.
        ASSERT_TRUE(MoveFileW(L"\\Storage Card\\movie.avi", L"\\dl\\movie.avi"));
        EXPECT_EQ(Read("dl/movie.avi"), big);
        // No temporaries stay behind on either side.
        for (const auto& dir : {cardHost, Host("dl")}) {
            // rfind with position 0 returns 0 only when the name starts with ".qvx-", so any entry
            // with that prefix fails the check.
            for (const auto& e : fs::directory_iterator(dir)) {
                EXPECT_NE(e.path().filename().string().rfind(".qvx-", 0), 0u) << e.path();
            }
        }
    }
    // Empty unless a test took a folder from OtherFileSystemFolder.
    fs::path other;
};

TEST_F(FileOps, MoveNeverReplaces)
{
    // The targets below cover an existing file, the same name in another case, a file moved onto a
    // folder and a folder moved onto a file.
    Write("m/a.txt", "a");
    Write("m/b.txt", "b");
    Write("m/Dir/inner", "i");
    struct Case {
        const wchar_t* from;
        const wchar_t* to;
    } cases[] = {
        {L"\\m\\a.txt", L"\\m\\b.txt"},
        {L"\\m\\a.txt", L"\\m\\B.TXT"},  // the same target in another case
        {L"\\m\\a.txt", L"\\m\\Dir"},
        {L"\\m\\Dir", L"\\m\\b.txt"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(std::wstring(c.to)));
        // Each refused move reports ERROR_ALREADY_EXISTS and, as checked after the loop, changes
        // neither side.
        EXPECT_FALSE(MoveFileW(c.from, c.to));
        EXPECT_EQ(GetLastError(), DWORD(ERROR_ALREADY_EXISTS));
    }
    EXPECT_EQ(Read("m/a.txt"), "a");
    EXPECT_EQ(Read("m/b.txt"), "b");
    EXPECT_EQ(Read("m/Dir/inner"), "i");

    // The same refusal on the copy-and-delete path between file systems.
    pl::files::SimulateCrossDevice(true);
    // With cross-device simulated, the move goes through copy and delete, which must still refuse
    // an existing target before writing anything.
    EXPECT_FALSE(MoveFileW(L"\\m\\a.txt", L"\\m\\b.txt"));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_ALREADY_EXISTS));
    EXPECT_EQ(Read("m/b.txt"), "b");
}

TEST_F(FileOps, MoveRenamesAndChangesCase)
{
    Write("m/a.txt", "a");
    ASSERT_TRUE(MoveFileW(L"\\m\\a.txt", L"\\m\\c.txt"));
    EXPECT_EQ(Read("m/c.txt"), "a");
    EXPECT_FALSE(fs::exists(Host("m/a.txt")));

    // Only the case differs. Afterwards the folder must hold just "C.TXT", with neither the old
    // name nor a temporary left.
    ASSERT_TRUE(MoveFileW(L"\\m\\c.txt", L"\\m\\C.TXT"));  // case only
    EXPECT_EQ(HostNames("m"), std::vector<std::string>{"C.TXT"});
    // Moving a file onto itself succeeds and changes nothing.
    EXPECT_TRUE(MoveFileW(L"\\m\\C.TXT", L"\\m\\C.TXT"));  // onto itself: nothing to do
    EXPECT_EQ(HostNames("m"), std::vector<std::string>{"C.TXT"});

    Write("m/Folder/x", "x");
    // Folders are renamed just like files.
    ASSERT_TRUE(MoveFileW(L"\\m\\Folder", L"\\m\\Renamed"));
    EXPECT_EQ(Read("m/Renamed/x"), "x");

    // Expected errors: a missing source gives file not found, and a missing parent on either side
    // gives path not found. An illegal character gives invalid name. Moving a folder into itself,
    // moving the root, or a target above the root gives access denied.
    struct Case {
        const wchar_t* from;
        const wchar_t* to;
        DWORD error;
    } failures[] = {
        {L"\\m\\missing", L"\\m\\y", ERROR_FILE_NOT_FOUND},
        {L"\\nowhere\\x", L"\\m\\y", ERROR_PATH_NOT_FOUND},
        {L"\\m\\C.TXT", L"\\nowhere\\y", ERROR_PATH_NOT_FOUND},
        {L"\\m\\C.TXT", L"\\m\\bad|name", ERROR_INVALID_NAME},
        {L"\\m\\Renamed", L"\\m\\Renamed\\inside", ERROR_ACCESS_DENIED},  // a folder into itself
        {L"\\", L"\\m\\root", ERROR_ACCESS_DENIED},
        {L"\\m\\C.TXT", L"\\..\\out", ERROR_ACCESS_DENIED},
    };
    for (const auto& c : failures) {
        SCOPED_TRACE(testing::PrintToString(std::wstring(c.from)) + " -> " + testing::PrintToString(std::wstring(c.to)));
        EXPECT_FALSE(MoveFileW(c.from, c.to));
        EXPECT_EQ(GetLastError(), c.error);
    }
}

TEST_F(FileOps, MoveAcrossRealFileSystems)
{
    // Empty when /dev/shm is missing or unreadable, or when it is on the same file system as the
    // sandbox.
    other = OtherFileSystemFolder();
    if (other.empty())
        GTEST_SKIP() << "no second file system (/dev/shm) here";
    pl::files::AddMount({L"\\Storage Card", other.string(), false, true});
    // Hidden attributes are checked only when both sides keep user extended attributes; the
    // setxattr call probes the other folder.
    CheckMovesAcross(fs::canonical(other), SandboxKeepsXattrs() && ::setxattr(other.c_str(), "user.p", "1", 1, 0) == 0);
}

TEST_F(FileOps, MoveAcrossSimulated)
{
    // The card is a sandbox folder on the same file system, and SimulateCrossDevice forces the
    // copy path anyway. These checks therefore run even where there is no second file system.
    auto card = Scratch("card");
    pl::files::AddMount({L"\\Storage Card", card.string(), false, true});
    pl::files::SimulateCrossDevice(true);
    CheckMovesAcross(fs::canonical(card), SandboxKeepsXattrs());
}

TEST_F(FileOps, CopyFailIfExists)
{
    Write("c/src.txt", "new");
    Write("c/dst.txt", "old");
    // With failIfExists TRUE, an existing target is refused with ERROR_FILE_EXISTS, also when the
    // names differ only in case.
    EXPECT_FALSE(CopyFileW(L"\\c\\src.txt", L"\\c\\dst.txt", TRUE));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_FILE_EXISTS));
    EXPECT_FALSE(CopyFileW(L"\\c\\src.txt", L"\\c\\DST.TXT", TRUE));
    EXPECT_EQ(Read("c/dst.txt"), "old");

    // With FALSE the target is overwritten.
    ASSERT_TRUE(CopyFileW(L"\\c\\src.txt", L"\\c\\dst.txt", FALSE));
    EXPECT_EQ(Read("c/dst.txt"), "new");
    ASSERT_TRUE(CopyFileW(L"\\c\\src.txt", L"\\c\\Copy of src.txt", TRUE));
    EXPECT_EQ(Read("c/Copy of src.txt"), "new");
    EXPECT_EQ(Read("c/src.txt"), "new");
    // std::sort compares bytes, so "Copy of src.txt", with an uppercase C, sorts before "dst.txt".
    // The list also shows that no temporary was left.
    EXPECT_EQ(HostNames("c"), (std::vector<std::string>{"Copy of src.txt", "dst.txt", "src.txt"}));

    // Among the failures, folders are not copied, and copying a file onto itself is a sharing
    // violation.
    struct Case {
        const wchar_t* from;
        const wchar_t* to;
        BOOL failIfExists;
        DWORD error;
    } failures[] = {
        {L"\\c\\missing", L"\\c\\x", FALSE, ERROR_FILE_NOT_FOUND},
        {L"\\c\\src.txt", L"\\nowhere\\x", FALSE, ERROR_PATH_NOT_FOUND},
        {L"\\c", L"\\c2", FALSE, ERROR_ACCESS_DENIED},  // folders are not copied
        {L"\\c\\src.txt", L"\\c\\src.txt", FALSE, ERROR_SHARING_VIOLATION},
        {L"\\c\\src.txt", L"\\c\\a*b", FALSE, ERROR_INVALID_NAME},
    };
    for (const auto& c : failures) {
        SCOPED_TRACE(testing::PrintToString(std::wstring(c.to)));
        EXPECT_FALSE(CopyFileW(c.from, c.to, c.failIfExists));
        EXPECT_EQ(GetLastError(), c.error);
    }
    // None of the failures touched the source.
    EXPECT_EQ(Read("c/src.txt"), "new");
}

TEST_F(FileOps, CopyKeepsTimeAndReadOnly)
{
    Write("c/src.txt", "data");
    // Thirty days back, so a copy stamped with the current time would fall far outside the
    // one-second window.
    const auto stamp = fs::file_time_type::clock::now() - std::chrono::hours(24 * 30);
    fs::last_write_time(Host("c/src.txt"), stamp);
    // Set after the time stamp; the copy must carry both the time and the read-only mark.
    ASSERT_TRUE(SetFileAttributesW(L"\\c\\src.txt", FILE_ATTRIBUTE_READONLY));
    ASSERT_TRUE(CopyFileW(L"\\c\\src.txt", L"\\c\\copy.txt", TRUE));
    EXPECT_LT(std::chrono::abs(fs::last_write_time(Host("c/copy.txt")) - stamp), std::chrono::seconds(1));
    EXPECT_NE(GetFileAttributesW(L"\\c\\copy.txt") & FILE_ATTRIBUTE_READONLY, 0u);
    // A read-only target is not replaced.
    EXPECT_FALSE(CopyFileW(L"\\c\\src.txt", L"\\c\\copy.txt", FALSE));
    // Even with failIfExists FALSE, the read-only copy blocks replacement.
    EXPECT_EQ(GetLastError(), DWORD(ERROR_ACCESS_DENIED));
}

TEST_F(FileOps, DeleteAndFolders)
{
    Write("d/file", "f");
    Write("d/full/inner", "i");
    fs::create_directories(Host("d/empty"));

    EXPECT_FALSE(DeleteFileW(L"\\d\\missing"));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_FILE_NOT_FOUND));
    EXPECT_FALSE(DeleteFileW(L"\\nowhere\\x"));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_PATH_NOT_FOUND));
    EXPECT_FALSE(DeleteFileW(L"\\d\\empty"));  // a folder
    EXPECT_EQ(GetLastError(), DWORD(ERROR_ACCESS_DENIED));
    // Names match regardless of case, so "\\D\\FILE" deletes "d/file".
    EXPECT_TRUE(DeleteFileW(L"\\D\\FILE"));
    EXPECT_FALSE(fs::exists(Host("d/file")));

    EXPECT_FALSE(CreateDirectoryW(L"\\d\\empty", nullptr));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_ALREADY_EXISTS));
    // The case-insensitive match also applies to creation: "EMPTY" clashes with "empty".
    EXPECT_FALSE(CreateDirectoryW(L"\\d\\EMPTY", nullptr));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_ALREADY_EXISTS));
    EXPECT_FALSE(CreateDirectoryW(L"\\d\\no\\deeper", nullptr));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_PATH_NOT_FOUND));
    EXPECT_FALSE(CreateDirectoryW(L"\\d\\New:Folder", nullptr));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_NAME));
    // The root counts as a folder that already exists.
    EXPECT_FALSE(CreateDirectoryW(L"\\", nullptr));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_ALREADY_EXISTS));
    ASSERT_TRUE(CreateDirectoryW(L"\\d\\New Folder", nullptr));
    // A trailing backslash is accepted; "New Folder" was just made, so the parent exists.
    ASSERT_TRUE(CreateDirectoryW(L"\\d\\New Folder\\Deeper\\", nullptr));
    EXPECT_TRUE(fs::is_directory(Host("d/New Folder/Deeper")));

    EXPECT_FALSE(RemoveDirectoryW(L"\\d\\full"));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_DIR_NOT_EMPTY));
    EXPECT_TRUE(fs::exists(Host("d/full/inner")));
    // RemoveDirectoryW on a file gives ERROR_DIRECTORY, which is distinct from the error for a
    // missing name.
    EXPECT_FALSE(RemoveDirectoryW(L"\\d\\full\\inner"));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_DIRECTORY));
    EXPECT_FALSE(RemoveDirectoryW(L"\\d\\gone"));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_FILE_NOT_FOUND));
    EXPECT_FALSE(RemoveDirectoryW(L"\\"));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_ACCESS_DENIED));
    // Case-insensitive again: "Empty" removes "empty".
    EXPECT_TRUE(RemoveDirectoryW(L"\\d\\Empty"));
    EXPECT_FALSE(fs::exists(Host("d/empty")));
}

TEST_F(FileOps, MountTopsCannotBeRemovedOrRenamed)
{
    auto card = Scratch("card");
    pl::files::AddMount({L"\\Storage Card", card.string(), false, true});
    // The mount's top folder cannot be removed, renamed or given attributes, and the host folder
    // stays.
    EXPECT_FALSE(RemoveDirectoryW(L"\\Storage Card"));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_ACCESS_DENIED));
    EXPECT_FALSE(MoveFileW(L"\\Storage Card", L"\\Card"));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_ACCESS_DENIED));
    EXPECT_FALSE(SetFileAttributesW(L"\\Storage Card", FILE_ATTRIBUTE_HIDDEN));
    EXPECT_TRUE(fs::is_directory(card));
    Write("x.txt", "x");
    // The mount's name counts as an existing entry, so a move onto it is refused as
    // ALREADY_EXISTS, while a move into it works.
    EXPECT_FALSE(MoveFileW(L"\\x.txt", L"\\Storage Card"));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_ALREADY_EXISTS));
    ASSERT_TRUE(MoveFileW(L"\\x.txt", L"\\Storage Card\\x.txt"));
    EXPECT_EQ(ReadFileBytes(card / "x.txt"), "x");
}

TEST_F(FileOps, AttributesTable)
{
    // Expected attributes: plain files carry ARCHIVE, and a leading dot adds HIDDEN. Folders carry
    // DIRECTORY alone, and the virtual Program Files folder is also read-only. A file with a
    // trailing backslash, a missing name and an empty path all give INVALID_FILE_ATTRIBUTES.
    Write("attr/plain.txt", "p");
    Write("attr/.dotfile", "d");
    fs::create_directories(Host("attr/folder"));
    fs::create_directories(Host("attr/.dotfolder"));
    struct Case {
        const wchar_t* path;
        DWORD attributes;
    } cases[] = {
        {L"\\attr\\plain.txt", FILE_ATTRIBUTE_ARCHIVE},
        {L"\\attr\\.dotfile", FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_HIDDEN},
        {L"\\attr\\folder", FILE_ATTRIBUTE_DIRECTORY},
        {L"\\attr\\.dotfolder", FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_HIDDEN},
        {L"\\", FILE_ATTRIBUTE_DIRECTORY},
        {L"\\Program Files", FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_READONLY},
        {L"\\attr\\plain.txt\\", INVALID_FILE_ATTRIBUTES},
        {L"\\attr\\missing", INVALID_FILE_ATTRIBUTES},
        {L"", INVALID_FILE_ATTRIBUTES},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(std::wstring(c.path)));
        EXPECT_EQ(GetFileAttributesW(c.path), c.attributes);
    }

    // NORMAL alone clears the archive mark; a dot name cannot be un-hidden.
    ASSERT_TRUE(SetFileAttributesW(L"\\attr\\.dotfile", FILE_ATTRIBUTE_NORMAL));
    // The dot name keeps HIDDEN even though NORMAL was requested.
    EXPECT_NE(GetFileAttributesW(L"\\attr\\.dotfile") & FILE_ATTRIBUTE_HIDDEN, 0u);
    // These steps store attributes on a name without a leading dot, so they run only where the
    // sandbox keeps extended attributes.
    if (SandboxKeepsXattrs()) {
        ASSERT_TRUE(SetFileAttributesW(L"\\attr\\plain.txt", FILE_ATTRIBUTE_NORMAL));
        // NORMAL comes back alone, with ARCHIVE gone.
        EXPECT_EQ(GetFileAttributesW(L"\\attr\\plain.txt"), DWORD(FILE_ATTRIBUTE_NORMAL));
        ASSERT_TRUE(SetFileAttributesW(L"\\attr\\plain.txt", FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_ARCHIVE));
        EXPECT_EQ(GetFileAttributesW(L"\\attr\\plain.txt"), DWORD(FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_ARCHIVE));
        EXPECT_TRUE(fs::exists(Host("attr/plain.txt")));  // hidden without a rename
        // Setting ARCHIVE alone clears HIDDEN again.
        ASSERT_TRUE(SetFileAttributesW(L"\\attr\\plain.txt", FILE_ATTRIBUTE_ARCHIVE));
        EXPECT_EQ(GetFileAttributesW(L"\\attr\\plain.txt"), DWORD(FILE_ATTRIBUTE_ARCHIVE));
    }
}

TEST_F(FileOps, DiskFreeSpace)
{
    ULARGE_INTEGER avail{}, total{}, free{};
    // The three sizes must be ordered: available ≤ free ≤ total.
    ASSERT_TRUE(GetDiskFreeSpaceExW(L"\\", &avail, &total, &free));
    EXPECT_GT(total.QuadPart, 0u);
    EXPECT_LE(free.QuadPart, total.QuadPart);
    EXPECT_LE(avail.QuadPart, free.QuadPart);
    // A null path is accepted, as are null outputs for total and free, with only the available
    // space filled.
    ASSERT_TRUE(GetDiskFreeSpaceExW(nullptr, &avail, nullptr, nullptr));
    EXPECT_FALSE(GetDiskFreeSpaceExW(L"\\nowhere", &avail, &total, &free));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_PATH_NOT_FOUND));
}

}  // namespace
