// CreateFileW and the calls on an open file.

#include "files_test_util.h"

#include <vector>

using namespace qvx::test::files;

namespace {

// Fixture that records each handle its Open helper gets, so TearDown closes them even when an
// assertion ends a test early. A test that closes a handle by hand must also take it out of open,
// or TearDown would close it a second time.
class FileApi : public DeviceTest {
protected:
    // Wraps CreateFileW with no security attributes and no template. Only a valid handle is
    // recorded, so a failed open leaves open unchanged and GetLastError still holds the failure
    // for the caller.
    HANDLE Open(const wchar_t* path, DWORD access, DWORD share, DWORD disposition, DWORD flags = 0)
    {
        HANDLE h = CreateFileW(path, access, share, nullptr, disposition, flags, nullptr);
        if (h != INVALID_HANDLE_VALUE)
            open.push_back(h);
        return h;
    }
    // Closes the recorded handles before the base TearDown clears the added mounts.
    void TearDown() override
    {
        for (HANDLE h : open)
            Close(h);
        DeviceTest::TearDown();
    }
    std::vector<HANDLE> open;
};

TEST_F(FileApi, CreationDispositions)
{
    // One row per creation disposition, once for a missing file and once for a file holding "old".
    // A contentAfter of nullptr means the file must not exist afterwards; "" means it exists but
    // was emptied.
    struct Case {
        const char* name;
        bool existsBefore;
        DWORD disposition;
        bool opens;
        DWORD lastError;
        const char* contentAfter;  // of a file that held "old"
    } cases[] = {
        {"create-new-missing", false, CREATE_NEW, true, ERROR_SUCCESS, ""},
        {"create-new-existing", true, CREATE_NEW, false, ERROR_FILE_EXISTS, "old"},
        {"create-always-missing", false, CREATE_ALWAYS, true, ERROR_SUCCESS, ""},
        {"create-always-existing", true, CREATE_ALWAYS, true, ERROR_ALREADY_EXISTS, ""},
        {"open-existing-missing", false, OPEN_EXISTING, false, ERROR_FILE_NOT_FOUND, nullptr},
        {"open-existing-existing", true, OPEN_EXISTING, true, ERROR_SUCCESS, "old"},
        {"open-always-missing", false, OPEN_ALWAYS, true, ERROR_SUCCESS, ""},
        {"open-always-existing", true, OPEN_ALWAYS, true, ERROR_ALREADY_EXISTS, "old"},
        {"truncate-missing", false, TRUNCATE_EXISTING, false, ERROR_FILE_NOT_FOUND, nullptr},
        {"truncate-existing", true, TRUNCATE_EXISTING, true, ERROR_SUCCESS, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case uses its own file, named after the case, so no case sees a file left by
        // another.
        std::string rel = std::string("disp/") + c.name;
        if (c.existsBefore)
            Write(rel, "old");
        else
            fs::create_directories(Host("disp"));
        // Widens the name char by char, which holds because every case name is plain ASCII.
        std::wstring device = L"\\disp\\" + std::wstring(c.name, c.name + strlen(c.name));
        // No case expects this value, so a row that expects ERROR_SUCCESS proves CreateFileW set
        // the last error rather than leaving it. CREATE_ALWAYS and OPEN_ALWAYS on an existing file
        // succeed yet report ERROR_ALREADY_EXISTS.
        SetLastError(12345);
        // Share mode 0 is fine because each case opens a different file. The handles stay open
        // until TearDown.
        HANDLE h = Open(device.c_str(), GENERIC_READ | GENERIC_WRITE, 0, c.disposition);
        EXPECT_EQ(h != INVALID_HANDLE_VALUE, c.opens);
        EXPECT_EQ(GetLastError(), c.lastError);
        if (c.contentAfter) {
            EXPECT_TRUE(fs::exists(Host(rel)));
            EXPECT_EQ(Read(rel), c.contentAfter);
        } else {
            EXPECT_FALSE(fs::exists(Host(rel)));
        }
    }
}

TEST_F(FileApi, FailuresTellWhy)
{
    // "dir/file" is a file, so "\\dir\\file\\below" treats a file as a folder and must give
    // ERROR_PATH_NOT_FOUND.
    Write("dir/file", "x");
    struct Case {
        const wchar_t* path;
        DWORD access;
        DWORD disposition;
        DWORD error;
    } cases[] = {
        {L"\\missing\\f.txt", GENERIC_WRITE, CREATE_ALWAYS, ERROR_PATH_NOT_FOUND},
        {L"\\dir\\file\\below", GENERIC_WRITE, CREATE_ALWAYS, ERROR_PATH_NOT_FOUND},
        {L"\\dir", GENERIC_READ, OPEN_EXISTING, ERROR_ACCESS_DENIED},  // a folder
        {L"\\", GENERIC_READ, OPEN_EXISTING, ERROR_ACCESS_DENIED},
        {L"\\dir\\bad:name", GENERIC_WRITE, CREATE_NEW, ERROR_INVALID_NAME},
        {L"\\dir\\what?", GENERIC_WRITE, CREATE_NEW, ERROR_INVALID_NAME},
        {L"\\dir\\file", GENERIC_READ, 0, ERROR_INVALID_PARAMETER},
        {L"\\dir\\file", GENERIC_READ, TRUNCATE_EXISTING, ERROR_INVALID_PARAMETER},  // needs write access
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(std::wstring(c.path)));
        // If a case opened anyway, Open would record the handle and TearDown would still close it.
        EXPECT_EQ(Open(c.path, c.access, 0, c.disposition), INVALID_HANDLE_VALUE);
        EXPECT_EQ(GetLastError(), c.error);
    }
    // A colon is legal in a host file name, so this checks that the device refused the name itself
    // rather than creating the file.
    EXPECT_FALSE(fs::exists(Host("dir/bad:name")));
}

TEST_F(FileApi, ReadWriteSeekAndSize)
{
    HANDLE h = Open(L"\\data.bin", GENERIC_READ | GENERIC_WRITE, 0, CREATE_NEW);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    DWORD n = 0;
    ASSERT_TRUE(WriteFile(h, "0123456789", 10, &n, nullptr));
    EXPECT_EQ(n, 10u);

    // Pointer trace: the write left it at 10. Seeking to 2 and reading 3 bytes gives "234" and
    // leaves it at 5. Then +1 from the current position returns 6, and -3 from the end of the
    // 10-byte file returns 7.
    EXPECT_EQ(SetFilePointer(h, 2, nullptr, FILE_BEGIN), 2u);
    char buf[16] = {};
    ASSERT_TRUE(ReadFile(h, buf, 3, &n, nullptr));
    EXPECT_EQ(std::string(buf, n), "234");
    EXPECT_EQ(SetFilePointer(h, 1, nullptr, FILE_CURRENT), 6u);
    EXPECT_EQ(SetFilePointer(h, -3, nullptr, FILE_END), 7u);
    // Asking for 16 bytes from position 7 returns only the 3 that are left, "789", and leaves the
    // pointer at 10.
    ASSERT_TRUE(ReadFile(h, buf, sizeof buf, &n, nullptr));
    EXPECT_EQ(std::string(buf, n), "789");
    ASSERT_TRUE(ReadFile(h, buf, sizeof buf, &n, nullptr));  // at the end: success, nothing read
    EXPECT_EQ(n, 0u);

    // A seek before the start fails and leaves the pointer where it was.
    EXPECT_EQ(SetFilePointer(h, -11, nullptr, FILE_END), INVALID_SET_FILE_POINTER);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_NEGATIVE_SEEK));
    // A zero move from the current position reads the pointer back without moving it. The result,
    // 10, shows the failed -11 seek (10 - 11 = -1) changed nothing.
    EXPECT_EQ(SetFilePointer(h, 0, nullptr, FILE_CURRENT), 10u);
    // 7 is none of FILE_BEGIN, FILE_CURRENT or FILE_END, so the move method is refused.
    EXPECT_EQ(SetFilePointer(h, 0, nullptr, 7), INVALID_SET_FILE_POINTER);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_PARAMETER));

    EXPECT_EQ(SetFilePointer(h, 4, nullptr, FILE_BEGIN), 4u);
    // Cuts the 10-byte file at the pointer, 4, leaving "0123".
    ASSERT_TRUE(SetEndOfFile(h));
    // Starts from a nonzero value so the check below proves GetFileSize wrote the high part.
    DWORD high = 99;
    EXPECT_EQ(GetFileSize(h, &high), 4u);
    EXPECT_EQ(high, 0u);
    // Flushes before the host copy is read, so the check sees what the device wrote.
    EXPECT_TRUE(FlushFileBuffers(h));
    EXPECT_EQ(Read("data.bin"), "0123");
}

TEST_F(FileApi, SixtyFourBitPositions)
{
    HANDLE h = Open(L"\\big.bin", GENERIC_READ | GENERIC_WRITE, 0, CREATE_NEW);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    // 5 GiB + 3: high part 1, low part 0x40000003. The file stays sparse.
    LONG high = 1;
    // The target is high 1 times 2^32 plus 0x40000003, that is 4 GiB + 1 GiB + 3. high comes back
    // as 1 because the call writes the new position's high part into it.
    EXPECT_EQ(SetFilePointer(h, 0x40000003, &high, FILE_BEGIN), 0x40000003u);
    EXPECT_EQ(high, 1);
    // Extends the file to the pointer without writing any data.
    ASSERT_TRUE(SetEndOfFile(h));
    DWORD sizeHigh = 0;
    EXPECT_EQ(GetFileSize(h, &sizeHigh), 0x40000003u);
    EXPECT_EQ(sizeHigh, 1u);
    // Without a high part the answer must fit in 32 bits.
    EXPECT_EQ(SetFilePointer(h, 0, nullptr, FILE_END), INVALID_SET_FILE_POINTER);
    EXPECT_NE(GetLastError(), DWORD(NO_ERROR));
    // A low part of 0xFFFFFFFF is a real position, told apart by NO_ERROR.
    high = 0;
    // Position 0xFFFFFFFF with high 0 is valid, but its low part equals INVALID_SET_FILE_POINTER.
    // A caller must check GetLastError for NO_ERROR to know the call succeeded.
    EXPECT_EQ(SetFilePointer(h, LONG(0xFFFFFFFF), &high, FILE_BEGIN), INVALID_SET_FILE_POINTER);
    EXPECT_EQ(GetLastError(), DWORD(NO_ERROR));
    // A negative 64-bit distance from the end.
    high = -1;
    // High -1 with low -3 makes a 64-bit distance of -3. 0x1_40000003 - 3 = 0x1_40000000, giving
    // low 0x40000000 and high 1.
    EXPECT_EQ(SetFilePointer(h, -3, &high, FILE_END), 0x40000000u);
    EXPECT_EQ(high, 1);
}

TEST_F(FileApi, AccessRightsAreChecked)
{
    Write("r.txt", "read me");
    // Shares read and write so the second open below, which asks for write access, is allowed.
    HANDLE r = Open(L"\\r.txt", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, OPEN_EXISTING);
    ASSERT_NE(r, INVALID_HANDLE_VALUE);
    DWORD n = 0;
    EXPECT_FALSE(WriteFile(r, "x", 1, &n, nullptr));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_ACCESS_DENIED));
    // SetEndOfFile needs write access just as WriteFile does.
    EXPECT_FALSE(SetEndOfFile(r));
    HANDLE w = Open(L"\\r.txt", GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, OPEN_EXISTING);
    ASSERT_NE(w, INVALID_HANDLE_VALUE);
    char c;
    EXPECT_FALSE(ReadFile(w, &c, 1, &n, nullptr));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_ACCESS_DENIED));

    // Stale and foreign handles fail, never crash.
    Close(r);
    // r was the first handle this test opened, so it sits at the front of open. Removing it keeps
    // TearDown from closing it again.
    open.erase(open.begin());
    // r is closed now, so the same value is a stale handle.
    EXPECT_FALSE(ReadFile(r, &c, 1, &n, nullptr));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_HANDLE));
    EXPECT_EQ(GetFileSize(INVALID_HANDLE_VALUE, nullptr), INVALID_FILE_SIZE);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_HANDLE));
    WIN32_FIND_DATAW fd;
    // A search handle, used below where a file handle is expected.
    HANDLE search = FindFirstFileW(L"\\*", &fd);
    ASSERT_NE(search, INVALID_HANDLE_VALUE);
    EXPECT_FALSE(WriteFile(search, "x", 1, &n, nullptr));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_HANDLE));
    // w stays open and tracked, so TearDown still closes it.
    EXPECT_FALSE(FindClose(w));  // a file is not a search
    // The search handle is not tracked in open, so it has to be closed here.
    EXPECT_TRUE(FindClose(search));
}

TEST_F(FileApi, ShareModesBetweenOpens)
{
    Write("s.txt", "shared");
    struct Case {
        const char* name;
        // The second open succeeds only when each opener's share mode allows the other's access.
        // In "attributes-only" the second open asks for no data access, so even a first opener
        // with share 0 does not block it.
        DWORD firstAccess, firstShare, secondAccess, secondShare;
        bool secondOpens;
    } cases[] = {
        {"exclusive", GENERIC_WRITE, 0, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, false},
        {"readers", GENERIC_READ, FILE_SHARE_READ, GENERIC_READ, FILE_SHARE_READ, true},
        {"reader-then-writer", GENERIC_READ, FILE_SHARE_READ, GENERIC_WRITE, FILE_SHARE_READ, false},
        {"writer-allows-readers", GENERIC_WRITE, FILE_SHARE_READ, GENERIC_READ, FILE_SHARE_WRITE, true},
        {"second-refuses-first", GENERIC_READ, FILE_SHARE_READ, GENERIC_READ, 0, false},
        {"attributes-only", GENERIC_READ, 0, 0, FILE_SHARE_READ, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Calls CreateFileW directly rather than Open, so these handles are not tracked. Both are
        // closed by hand before the next case, so each case starts with the file unopened.
        HANDLE a = CreateFileW(L"\\s.txt", c.firstAccess, c.firstShare, nullptr, OPEN_EXISTING, 0, nullptr);
        ASSERT_NE(a, INVALID_HANDLE_VALUE);
        HANDLE b = CreateFileW(L"\\s.txt", c.secondAccess, c.secondShare, nullptr, OPEN_EXISTING, 0, nullptr);
        EXPECT_EQ(b != INVALID_HANDLE_VALUE, c.secondOpens);
        if (b == INVALID_HANDLE_VALUE) {
            // Every refusal between two opens must be a sharing violation, not a general access
            // error.
            EXPECT_EQ(GetLastError(), DWORD(ERROR_SHARING_VIOLATION));
        } else {
            Close(b);
        }
        Close(a);
    }

    // Deleting or moving an open file needs FILE_SHARE_DELETE from every opener.
    HANDLE a = Open(L"\\s.txt", GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING);
    ASSERT_NE(a, INVALID_HANDLE_VALUE);
    // a shares only reading and lacks FILE_SHARE_DELETE, so both the delete and the move fail with
    // a sharing violation.
    EXPECT_FALSE(DeleteFileW(L"\\s.txt"));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_SHARING_VIOLATION));
    EXPECT_FALSE(MoveFileW(L"\\s.txt", L"\\t.txt"));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_SHARING_VIOLATION));
    Close(a);
    // a was the only handle this test put in open.
    open.clear();
    EXPECT_TRUE(DeleteFileW(L"\\s.txt"));
}

TEST_F(FileApi, ReadOnlyFilesAreKeptSafe)
{
    Write("ro.txt", "keep");
    ASSERT_TRUE(SetFileAttributesW(L"\\ro.txt", FILE_ATTRIBUTE_READONLY));
    // The device's READONLY shows on the host as a cleared owner write bit.
    EXPECT_NE(GetFileAttributesW(L"\\ro.txt") & FILE_ATTRIBUTE_READONLY, 0u);
    EXPECT_EQ(fs::status(Host("ro.txt")).permissions() & fs::perms::owner_write, fs::perms::none);

    // Both an open for writing and a CREATE_ALWAYS, which would empty the file, are refused.
    EXPECT_EQ(Open(L"\\ro.txt", GENERIC_WRITE, 0, OPEN_EXISTING), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_ACCESS_DENIED));
    EXPECT_EQ(Open(L"\\ro.txt", GENERIC_WRITE, 0, CREATE_ALWAYS), INVALID_HANDLE_VALUE);
    EXPECT_FALSE(DeleteFileW(L"\\ro.txt"));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_ACCESS_DENIED));
    // The content survives every refused attempt.
    EXPECT_EQ(Read("ro.txt"), "keep");
    HANDLE r = Open(L"\\ro.txt", GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING);
    EXPECT_NE(r, INVALID_HANDLE_VALUE);
    Close(r);
    // The failed opens added nothing to open, so r was its only entry.
    open.clear();

    // The way a download's stored torrent is removed: clear the attributes, delete.
    ASSERT_TRUE(SetFileAttributesW(L"\\ro.txt", FILE_ATTRIBUTE_ARCHIVE));
    EXPECT_EQ(GetFileAttributesW(L"\\ro.txt") & FILE_ATTRIBUTE_READONLY, 0u);
    EXPECT_TRUE(DeleteFileW(L"\\ro.txt"));
}

TEST_F(FileApi, FileTimesRoundTrip)
{
    HANDLE h = Open(L"\\t.bin", GENERIC_READ | GENERIC_WRITE, 0, CREATE_NEW);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    // 2009-02-13 23:31:30.5 UTC in 100 ns units since 1601.
    const ULONGLONG ticks = (1234567890ULL + 11644473600ULL) * 10000000ULL + 5000000ULL;
    // FILETIME takes the low 32 bits first, then the high 32.
    FILETIME ft{DWORD(ticks), DWORD(ticks >> 32)};
    // Only the last write time is set; creation and access are passed as null.
    ASSERT_TRUE(SetFileTime(h, nullptr, nullptr, &ft));
    FILETIME got{}, access{};
    // The third argument receives the last access time and the fourth the last write time, which
    // is the one compared below.
    ASSERT_TRUE(GetFileTime(h, nullptr, &access, &got));
    EXPECT_EQ(got.dwLowDateTime, ft.dwLowDateTime);
    EXPECT_EQ(got.dwHighDateTime, ft.dwHighDateTime);
    // The host file's time is only checked to be nonzero, not compared with ft.
    EXPECT_EQ(fs::last_write_time(Host("t.bin")).time_since_epoch().count() != 0, true);

    WIN32_FILE_ATTRIBUTE_DATA data;
    // A lookup by path must report the same write time that the handle did.
    ASSERT_TRUE(GetFileAttributesExW(L"\\t.bin", GetFileExInfoStandard, &data));
    EXPECT_EQ(data.ftLastWriteTime.dwLowDateTime, ft.dwLowDateTime);
    EXPECT_EQ(data.ftLastWriteTime.dwHighDateTime, ft.dwHighDateTime);
}

// The downloads list is saved as a hidden backup and moved into place: the hidden
// mark has to travel with it.
TEST_F(FileApi, HiddenAtCreationTravelsWithMove)
{
    // Hidden on a name without a leading dot is kept as an extended attribute, so this test runs
    // only where the sandbox file system keeps them.
    if (!SandboxKeepsXattrs())
        GTEST_SKIP() << "file system keeps no extended attributes";
    // HIDDEN is given at creation through the flags argument, not set afterwards.
    HANDLE h = Open(L"\\list.wbk", GENERIC_WRITE, 0, CREATE_ALWAYS, FILE_ATTRIBUTE_HIDDEN);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    DWORD n;
    ASSERT_TRUE(WriteFile(h, "body", 4, &n, nullptr));
    Close(h);
    // h was the only handle in open.
    open.clear();
    EXPECT_NE(GetFileAttributesW(L"\\list.wbk") & FILE_ATTRIBUTE_HIDDEN, 0u);
    ASSERT_TRUE(MoveFileW(L"\\list.wbk", L"\\list.wsv"));
    EXPECT_NE(GetFileAttributesW(L"\\list.wsv") & FILE_ATTRIBUTE_HIDDEN, 0u);
    EXPECT_EQ(Read("list.wsv"), "body");
}

}  // namespace
