/*
 * Checks CMemFile, a file held in memory that grows in steps, together with the framework's
 * heap-thrown exception objects. FileCause runs a body and turns whatever it throws into a number,
 * so each check fits on one line. The tests cover seeking and reading, zero-filled gaps,
 * SetLength, a caller's fixed buffer that cannot grow, and Detach. They also cover exception
 * messages and the mapping of OS error codes to CFileException causes.
 */
#include "afx.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

namespace {

// Returns the CFileException cause, -2 for any other CException, or -1 when nothing is thrown.
// Each caught exception is deleted, because the framework throws heap pointers.
template <class Fn>
int FileCause(Fn body)
{
    try {
        body();
    } catch (CFileException* e) {
        const int cause = e->m_cause;
        e->Delete();
        return cause;
    } catch (CException* e) {
        e->Delete();
        return -2;
    }
    return -1;
}

TEST(CMemFile, WriteSeekRead)
{
    CMemFile f(4);  // a tiny grow step: many reallocations
    const char text[] = "0123456789abcdef";
    f.Write(text, 16);
    EXPECT_EQ(f.GetLength(), 16u);
    EXPECT_EQ(f.GetPosition(), 16u);
    // 16 minus 6 is 10, so the next read returns the last six bytes.
    EXPECT_EQ(f.Seek(-6, CFile::end), 10u);
    char buf[32] = {};
    EXPECT_EQ(f.Read(buf, 32), 6u);
    EXPECT_STREQ(buf, "abcdef");
    // Reading at the end returns 0 rather than throwing.
    EXPECT_EQ(f.Read(buf, 4), 0u);
    EXPECT_EQ(f.Seek(2, CFile::begin), 2u);
    EXPECT_EQ(f.Seek(3, CFile::current), 5u);
    // The write at position 5 overwrites two bytes in place, so the length stays 16.
    f.Write("XY", 2);
    f.SeekToBegin();
    std::memset(buf, 0, sizeof buf);
    EXPECT_EQ(f.Read(buf, 16), 16u);
    EXPECT_STREQ(buf, "01234XY789abcdef");
    EXPECT_EQ(f.SeekToEnd(), 16u);
}

TEST(CMemFile, SeekBeforeStartThrowsAndGapsAreZero)
{
    CMemFile f;
    // Both a negative absolute target and a negative relative target throw badSeek.
    EXPECT_EQ(FileCause([&] { f.Seek(-1, CFile::begin); }), CFileException::badSeek);
    EXPECT_EQ(FileCause([&] { f.Seek(-1, CFile::current); }), CFileException::badSeek);
    // Seeking past the end is allowed. The one-byte write at 4 extends the file to 5 and leaves
    // bytes 0 to 3 as zeros.
    f.Seek(4, CFile::begin);
    f.Write("z", 1);
    EXPECT_EQ(f.GetLength(), 5u);
    f.SeekToBegin();
    char buf[5];
    ASSERT_EQ(f.Read(buf, 5), 5u);
    EXPECT_EQ(std::string(buf, 5), std::string("\0\0\0\0z", 5));
}

TEST(CMemFile, SetLength)
{
    CMemFile f;
    f.Write("abcdef", 6);
    // Shrinking below the position pulls the position back to the new end, 3.
    f.SetLength(3);
    EXPECT_EQ(f.GetLength(), 3u);
    EXPECT_EQ(f.GetPosition(), 3u);
    // Growing appends zero bytes and leaves the position where it was.
    f.SetLength(5);
    f.SeekToBegin();
    char buf[5];
    ASSERT_EQ(f.Read(buf, 5), 5u);
    EXPECT_EQ(std::string(buf, 5), std::string("abc\0\0", 5));
}

TEST(CMemFile, FixedBufferStaysTheCallersAndCannotGrow)
{
    BYTE fixed[4] = {1, 2, 3, 4};
    {
        // Wraps the caller's 4-byte array; with no grow step the file cannot extend past those 4
        // bytes.
        CMemFile f(fixed, sizeof fixed);
        EXPECT_EQ(f.GetLength(), 4u);
        // Overwrites the first byte of the caller's array with 9.
        f.Write("\x09", 1);
        bool threw = false;
        try {
            f.Seek(0, CFile::end);
            // Writing at the end would need growth, so it throws CMemoryException.
            f.Write("x", 1);
        } catch (CMemoryException* e) {
            threw = true;
            e->Delete();
        }
        EXPECT_TRUE(threw);
    }
    EXPECT_EQ(fixed[0], 9);  // written in place, not freed by the file
}

TEST(CMemFile, DetachHandsOverTheContents)
{
    CMemFile f;
    f.Write("hello", 5);
    const auto len = f.GetLength();
    // Detach hands back the buffer and leaves the file empty. The test releases the buffer with
    // std::free.
    BYTE* p = f.Detach();
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(p), static_cast<size_t>(len)), "hello");
    std::free(p);
    EXPECT_EQ(f.GetLength(), 0u);
    f.Write("again", 5);  // usable after the hand-over
    EXPECT_EQ(f.GetLength(), 5u);
}

TEST(CException, ThrownAsPointersAndDeleted)
{
    // Each thrower raises one exception kind naming a file; isFile says whether a CFileException
    // is expected.
    struct Case {
        void (*thrower)();
        int cause;
        bool isFile;
    } cases[] = {
        {[] { AfxThrowFileException(CFileException::diskFull, ERROR_DISK_FULL, L"\\x.dat"); }, CFileException::diskFull,
         true},
        {[] { AfxThrowArchiveException(CArchiveException::badSchema, L"\\x.dat"); }, CArchiveException::badSchema,
         false},
        {[] { CFileException::ThrowOsError(ERROR_SHARING_VIOLATION, L"\\x.dat"); },
         CFileException::sharingViolation, true},
    };
    for (const auto& c : cases) {
        try {
            c.thrower();
            ADD_FAILURE() << "nothing thrown";
        } catch (CException* e) {
            wchar_t msg[256];
            // GetErrorMessage has to succeed and has to include the file name.
            EXPECT_TRUE(e->GetErrorMessage(msg, 256));
            EXPECT_NE(std::wstring(msg).find(L"\\x.dat"), std::wstring::npos) << msg;
            if (auto* fe = dynamic_cast<CFileException*>(e)) {
                EXPECT_TRUE(c.isFile);
                EXPECT_EQ(fe->m_cause, c.cause);
                EXPECT_TRUE(fe->m_strFileName == L"\\x.dat");
            } else if (auto* ae = dynamic_cast<CArchiveException*>(e)) {
                EXPECT_FALSE(c.isFile);
                EXPECT_EQ(ae->m_cause, c.cause);
            }
            e->Delete();
        }
    }
    // One made on the stack is not freed by Delete.
    CFileException local(CFileException::none);
    CException stackOnly(FALSE);
    stackOnly.Delete();
}

TEST(CException, OsErrorToCause)
{
    // Several OS codes share a cause: file-exists gives accessDenied like access-denied does, and
    // invalid-name gives badPath like path-not-found does. An unknown code such as 99999 gives
    // genericException.
    struct Case {
        LONG os;
        int cause;
    } cases[] = {
        {NO_ERROR, CFileException::none},
        {ERROR_FILE_NOT_FOUND, CFileException::fileNotFound},
        {ERROR_PATH_NOT_FOUND, CFileException::badPath},
        {ERROR_TOO_MANY_OPEN_FILES, CFileException::tooManyOpenFiles},
        {ERROR_ACCESS_DENIED, CFileException::accessDenied},
        {ERROR_SHARING_VIOLATION, CFileException::sharingViolation},
        {ERROR_HANDLE_EOF, CFileException::endOfFile},
        {ERROR_DISK_FULL, CFileException::diskFull},
        {ERROR_FILE_EXISTS, CFileException::accessDenied},
        {ERROR_INVALID_NAME, CFileException::badPath},
        {ERROR_DIR_NOT_EMPTY, CFileException::removeCurrentDir},
        {99999, CFileException::genericException},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CFileException::OsErrorToException(c.os), c.cause) << c.os;
}

}  // namespace
