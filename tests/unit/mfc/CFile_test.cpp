/*
 * Checks CFile against real files in the test sandbox. Paths given to CFile are device paths
 * starting with a backslash, and Host maps a name to the same file under the sandbox's device
 * root, so its bytes can be prepared or read back without CFile. The tests cover open modes and
 * share flags, and failures reported both through a filled-in CFileException and through a thrown
 * one. They also cover a CArchive round trip over a file, including a damaged length prefix.
 */
#include "afx.h"
#include "sandbox.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using qvx::test::ReadFileBytes;
using qvx::test::Sandbox;
using qvx::test::WriteFileBytes;

// Returns the host-side path of a file at the device root, so a test can read or prepare its bytes
// directly.
std::filesystem::path Host(const char* name)
{
    return Sandbox::Current().DeviceRoot() / name;
}

TEST(CFile, CreateWriteReadSeek)
{
    CFile f;
    CFileException err;
    // On failure the cause and OS error from err are printed, to explain why the open failed.
    ASSERT_TRUE(f.Open(L"\\cfile_rw.dat", CFile::modeCreate | CFile::modeReadWrite | CFile::typeBinary, &err))
        << err.m_cause << " " << err.m_lOsError;
    EXPECT_NE(f.m_hFile, CFile::hFileNull);
    EXPECT_TRUE(f.GetFilePath() == L"\\cfile_rw.dat");
    EXPECT_TRUE(f.GetFileName() == L"cfile_rw.dat");
    f.Write("hello world", 11);
    EXPECT_EQ(f.GetLength(), 11u);
    EXPECT_EQ(f.GetPosition(), 11u);
    // Seeking from the end: 11 bytes minus 5 gives position 6, which is where "world" starts.
    EXPECT_EQ(f.Seek(-5, CFile::end), 6u);
    char buf[16] = {};
    EXPECT_EQ(f.Read(buf, sizeof buf), 5u);
    EXPECT_STREQ(buf, "world");
    EXPECT_EQ(f.Read(buf, sizeof buf), 0u);  // at the end: no error
    f.SeekToBegin();
    EXPECT_EQ(f.GetPosition(), 0u);
    // Shrinking to 5 keeps only "hello"; the position was 0 after SeekToBegin, so it is not
    // affected.
    f.SetLength(5);
    EXPECT_EQ(f.GetLength(), 5u);
    EXPECT_EQ(f.SeekToEnd(), 5u);
    f.Flush();
    f.Close();
    EXPECT_EQ(f.m_hFile, CFile::hFileNull);
    // After Close the host file holds exactly the five bytes left by SetLength.
    EXPECT_EQ(ReadFileBytes(Host("cfile_rw.dat")), "hello");
}

TEST(CFile, CreateTruncatesUnlessNoTruncate)
{
    WriteFileBytes(Host("cfile_trunc.dat"), "old contents");
    {
        CFile f;
        // modeNoTruncate together with modeCreate opens the existing 12-byte file as it is.
        ASSERT_TRUE(f.Open(L"\\cfile_trunc.dat", CFile::modeCreate | CFile::modeNoTruncate | CFile::modeWrite));
        EXPECT_EQ(f.GetLength(), 12u);
    }
    {
        // The constructor form opens with plain modeCreate, which empties the existing file; on
        // failure it throws instead of returning FALSE.
        CFile f(L"\\cfile_trunc.dat", CFile::modeCreate | CFile::modeWrite);
        EXPECT_EQ(f.GetLength(), 0u);
    }
    EXPECT_EQ(ReadFileBytes(Host("cfile_trunc.dat")), "");
}

TEST(CFile, OpenFailuresReportTheCause)
{
    CFile f;
    CFileException err;
    EXPECT_FALSE(f.Open(L"\\no_such_file.dat", CFile::modeRead, &err));
    EXPECT_EQ(err.m_cause, CFileException::fileNotFound);
    EXPECT_EQ(err.m_lOsError, static_cast<LONG>(ERROR_FILE_NOT_FOUND));
    // The exception records the path in the device form it was given.
    EXPECT_TRUE(err.m_strFileName == L"\\no_such_file.dat");
    EXPECT_EQ(f.m_hFile, CFile::hFileNull);

    // The throwing constructor.
    bool threw = false;
    try {
        // The constructor throws a heap CFileException pointer, which the handler must release
        // with Delete.
        CFile g(L"\\no_such_file.dat", CFile::modeRead);
    } catch (CFileException* e) {
        threw = e->m_cause == CFileException::fileNotFound;
        e->Delete();
    }
    EXPECT_TRUE(threw);
}

TEST(CFile, ShareModes)
{
    CFile writer;
    // shareExclusive refuses any second open, so even a reader asking for shareDenyNone gets
    // sharingViolation until the writer closes.
    ASSERT_TRUE(writer.Open(L"\\cfile_share.dat", CFile::modeCreate | CFile::modeWrite | CFile::shareExclusive));
    CFile reader;
    CFileException err;
    EXPECT_FALSE(reader.Open(L"\\cfile_share.dat", CFile::modeRead | CFile::shareDenyNone, &err));
    EXPECT_EQ(err.m_cause, CFileException::sharingViolation);
    writer.Close();
    EXPECT_TRUE(reader.Open(L"\\cfile_share.dat", CFile::modeRead | CFile::shareDenyWrite));
}

TEST(CFile, WriteToReadOnlyOpenThrows)
{
    WriteFileBytes(Host("cfile_ro.dat"), "x");
    CFile f(L"\\cfile_ro.dat", CFile::modeRead);
    bool threw = false;
    try {
        // Writing through a file opened with modeRead throws a CFileException.
        f.Write("y", 1);
    } catch (CFileException* e) {
        threw = true;
        e->Delete();
    }
    EXPECT_TRUE(threw);
    // Abort closes without throwing, and the destructor later finds nothing open.
    f.Abort();
    f.Abort();  // twice is harmless
}

// An archive over a real file, the way the downloads list is written and read.
TEST(CFile, ArchiveRoundTripThroughADeviceFile)
{
    {
        CFile f(L"\\cfile_archive.dat", CFile::modeCreate | CFile::modeWrite);
        // The archive buffers up to 64 KB; its Close writes the buffer to the file, so it has to
        // come before the file's Close.
        CArchive ar(&f, CArchive::store, 64 * 1024);
        ar << static_cast<DWORD>(3) << CString(L"name \u00e9") << static_cast<LONGLONG>(1) << CString(L"");
        ar.Close();
        f.Close();
    }
    const std::string bytes = ReadFileBytes(Host("cfile_archive.dat"));
    // Expected size: 4 bytes for the DWORD, 4 + 12 for the six-character string, 8 for the
    // LONGLONG and 4 for the empty string.
    EXPECT_EQ(bytes.size(), 4u + 4u + 12u + 8u + 4u);

    CFile f(L"\\cfile_archive.dat", CFile::modeRead | CFile::shareDenyWrite);
    CArchive ar(&f, CArchive::load, 64 * 1024);
    DWORD n;
    CString s, e;
    LONGLONG one;
    ar >> n >> s >> one >> e;
    EXPECT_EQ(n, 3u);
    EXPECT_TRUE(s == L"name \u00e9");
    EXPECT_EQ(one, 1);
    EXPECT_TRUE(e.IsEmpty());
    // Damaged lengths are checked against what is left of the real file.
    WriteFileBytes(Host("cfile_damaged.dat"), std::string("\xFF\xFE\xFF\xFF\xFF\xFF\x00\x00\x00\x10", 10));
    CFile d(L"\\cfile_damaged.dat", CFile::modeRead);
    CArchive dar(&d, CArchive::load);
    int cause = -1;
    try {
        CString big;
        // The stored length asks for more bytes than the 10-byte file holds, so the load throws a
        // CArchiveException with endOfFile instead of reading.
        dar >> big;
    } catch (CArchiveException* ex) {
        cause = ex->m_cause;
        ex->Delete();
    }
    EXPECT_EQ(cause, CArchiveException::endOfFile);
}

}  // namespace
