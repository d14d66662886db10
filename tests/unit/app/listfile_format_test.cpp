// The downloads list file's bytes: files built by hand from the format's tables
// are read field by field, and the writer gives exactly those bytes back.
#include "listfile_test_util.h"

using namespace listfile_test;

namespace {

class ListFileFormat : public ListFileTest {};

TEST_F(ListFileFormat, AnEmptyListIsTheSeventyTwoByteHeader)
{
    ASSERT_TRUE(m_downloads->SaveList());
    const std::string bytes = ListBytes();
    EXPECT_EQ(bytes.size(), 72u);
    EXPECT_EQ(bytes, EncodeHeader(0));
    // The magic as UTF-16LE text, the version at offset 46.
    EXPECT_EQ(bytes.substr(0, 4), std::string("Q\0u\0", 4));
    EXPECT_EQ(bytes.substr(46, 2), std::string("\x03\x00", 2));
    EXPECT_FALSE(fs::exists(BackupHost()));

    EXPECT_TRUE(Restart().LoadList(0));
    EXPECT_TRUE(m_downloads->m_Downloads.empty());
}

TEST_F(ListFileFormat, EveryFieldIsReadAndWrittenBackByteForByte)
{
    const std::vector<RecordSpec> records = {RichRecord(0), RichRecord(1), RichRecord(2)};
    const std::string file = EncodeList(records);
    WriteList(file);
    AddTorrentFiles(records);

    ASSERT_TRUE(m_downloads->LoadList(0));
    ASSERT_EQ(m_downloads->m_Downloads.size(), records.size());
    for (size_t i = 0; i < records.size(); ++i) {
        SCOPED_TRACE("record " + std::to_string(i));
        ExpectRecord(*m_downloads->m_Downloads[i], records[i]);
    }
    EXPECT_EQ(m_downloads->m_nNextId, records.size());
    EXPECT_EQ(g_Options.bCrash, 1u);  // set by every load, cleared by a clean exit

    fs::remove(ListHost());
    ASSERT_TRUE(m_downloads->SaveList());
    const std::string written = ListBytes();
    ASSERT_EQ(written.size(), file.size());
    EXPECT_TRUE(written == file) << "first difference at byte "
                                 << std::mismatch(written.begin(), written.end(), file.begin()).first - written.begin();
}

// What a load changes, the writer shows: file marks are not kept, a password
// written in the clear moves out of the file, a name gains its ".torrent".
TEST_F(ListFileFormat, LoadedChangesAreWhatTheWriterWritesBack)
{
    RecordSpec stored = RichRecord(1);
    stored.files[0].checked = 1;
    stored.files[1].checked = 0x7FFFFFFF;
    stored.passwordField = u"s3cr\u00e9t";
    stored.name = u"linux.iso";
    WriteList(EncodeList({stored}));
    AddTorrentFile(u"linux.iso.torrent");

    ASSERT_TRUE(m_downloads->LoadList(0));
    ASSERT_EQ(m_downloads->m_Downloads.size(), 1u);
    qvDownload& d = *m_downloads->m_Downloads[0];
    EXPECT_EQ(Wide(d.m_strTrackerPassword), L"s3cr\u00e9t");
    EXPECT_EQ(Wide(d.m_strName), L"linux.iso.torrent");

    ASSERT_TRUE(m_downloads->SaveList());
    RecordSpec expected = stored;
    expected.files[0].checked = 0;
    expected.files[1].checked = 0;
    expected.passwordField.clear();
    expected.name = u"linux.iso.torrent";
    EXPECT_TRUE(ListBytes() == EncodeList({expected}));
}

// Text lengths below 255 take one byte; up to 0xFFFD a 0xFF and a u16; beyond, a
// 0xFF, 0xFFFF and a u32.
TEST_F(ListFileFormat, TextLengthForms)
{
    struct Case {
        size_t length;
        std::string prefix;  // after the Unicode tag FF FE FF
    } cases[] = {
        {0, std::string("\x00", 1)},
        {1, "\x01"},
        {254, "\xFE"},
        {255, std::string("\xFF\xFF\x00", 3)},
        {256, std::string("\xFF\x00\x01", 3)},
        {0xFFFD, std::string("\xFF\xFD\xFF", 3)},
        {0xFFFE, std::string("\xFF\xFF\xFF\xFE\xFF\x00\x00", 7)},
        {0x10000, std::string("\xFF\xFF\xFF\x00\x00\x01\x00", 7)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("length " + std::to_string(c.length));
        RecordSpec r = RichRecord(0);
        r.comment.assign(c.length, u'\u00e4');
        const std::string file = EncodeList({r});
        // The builder wrote the form the table gives.
        const std::string commentStart = std::string("\xFF\xFE\xFF", 3) + c.prefix;
        const size_t at = 72 + 4 + r.resume.size() + 4;
        ASSERT_EQ(file.substr(at, commentStart.size()), commentStart);

        WriteList(file);
        AddTorrentFile(r.name);
        g_Options.bCrash = 0;
        qvxDownloads& downloads = Emptied();
        ASSERT_TRUE(downloads.LoadList(0));
        ASSERT_EQ(downloads.m_Downloads.size(), 1u);
        EXPECT_EQ(downloads.m_Downloads[0]->m_strComment.GetLength(), static_cast<int>(c.length));
        ASSERT_TRUE(downloads.SaveList());
        EXPECT_TRUE(ListBytes() == file);
    }
}

// Texts without the Unicode tag count bytes of the system code page (UTF-8); the
// writer then stores them in the Unicode form.
TEST_F(ListFileFormat, NarrowTextsAreReadInTheSystemCodePage)
{
    RecordSpec r = RichRecord(0);
    Bytes b;
    b.raw(EncodeHeader(1));
    b.u32(0).u32(0);                    // no resume data, not held
    b.narrow("Gr\xC3\xBC\xC3\x9F" "e");  // comment "Grüße": 7 bytes, 5 characters
    b.u32(7);
    b.narrow("narrow.torrent");
    b.text(r.infoHash).narrow("\\Downloads\\").narrow("").text(u"");
    b.u32(1).u32(0);                    // sparse, no files
    b.zeros(8).s64(0).u32(0).u32(0).u32(0).s64(0).u32(0).u32(0).u32(0);
    b.narrow("");                       // created by
    b.zeros(16).s32(-1).s32(-1).u32(0).u32(0);
    b.u32(1).u32(0).u32(0).u32(0).zeros(8).narrow("Added \xE2\x9C\x93");
    b.narrow("");
    WriteList(b.str());
    AddTorrentFile(u"narrow.torrent");

    ASSERT_TRUE(m_downloads->LoadList(0));
    ASSERT_EQ(m_downloads->m_Downloads.size(), 1u);
    qvDownload& d = *m_downloads->m_Downloads[0];
    EXPECT_EQ(Wide(d.m_strComment), L"Gr\u00fc\u00dfe");
    EXPECT_EQ(Wide(d.m_strName), L"narrow.torrent");
    EXPECT_EQ(Wide(d.m_strSavePath), L"\\Downloads\\");
    EXPECT_EQ(d.m_nId, 7u);
    ASSERT_EQ(d.m_Events.GetCount(), 1);
    EXPECT_EQ(Wide(d.m_Events.GetNodeAt(0)->m_Data.m_strText), L"Added \u2713");

    ASSERT_TRUE(m_downloads->SaveList());
    const std::string written = ListBytes();
    const std::string comment = Bytes().text(u"Gr\u00fc\u00dfe").str();
    EXPECT_EQ(written.substr(72 + 8, comment.size()), comment);
}

// The magic is compared without regard to case; only a foreign magic has its
// version read, and only a version above 3 is refused.
TEST_F(ListFileFormat, HeaderMagicAndVersion)
{
    struct Case {
        std::u16string magic;
        uint16_t version;
        bool loads;
    } cases[] = {
        {u"Quorvelixs", 3, true},
        {u"Quorvelixs", 9, true},  // the magic matches: the version is not examined
        {u"QUORVELIXS", 200, true},
        {u"qUoRvElIxS", 3, true},
        {u"Otherthing", 3, true},  // foreign, but not newer: read as records
        {u"Otherthing", 0, true},
        {u"Otherthing", 4, false},
        {u"Quorvelix_", 4, false},
        {std::u16string(10, u'\0'), 0xFFFF, false},
    };
    const RecordSpec r = RichRecord(0);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(Wide(c.magic)) + " version " + std::to_string(c.version));
        const std::string file = EncodeHeader(1, c.magic, c.version) + EncodeRecord(r);
        WriteList(file);
        AddTorrentFile(r.name);
        g_Options.bCrash = 0;
        qvxDownloads& downloads = Emptied();
        EXPECT_EQ(downloads.LoadList(0), c.loads ? TRUE : FALSE);
        EXPECT_EQ(downloads.m_Downloads.size(), c.loads ? 1u : 0u);
        EXPECT_EQ(ListBytes(), file);  // loading never changes the file
        if (!c.loads) {
            EXPECT_NE(LogText().find(L"New file version detected, you need a new version of the software."),
                      std::wstring::npos);
        }
    }
}

// A count of zero or less means no records, whatever follows.
TEST_F(ListFileFormat, RecordCount)
{
    const std::vector<RecordSpec> records = {RichRecord(0), RichRecord(1)};
    const std::string body = EncodeRecord(records[0]) + EncodeRecord(records[1]);
    struct Case {
        int32_t count;
        size_t loaded;
        bool ok;
    } cases[] = {{2, 2, true}, {1, 1, true}, {0, 0, true}, {-1, 0, true}, {INT32_MIN, 0, true}, {3, 2, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE("count " + std::to_string(c.count));
        WriteList(EncodeHeader(c.count) + body);
        AddTorrentFiles(records);  // a load of fewer downloads deletes the others' files
        g_Options.bCrash = 0;
        qvxDownloads& downloads = Emptied();
        EXPECT_EQ(downloads.LoadList(0), c.ok ? TRUE : FALSE);
        EXPECT_EQ(downloads.m_Downloads.size(), c.loaded);
        EXPECT_EQ(downloads.m_nNextId, c.loaded);
        // Even a list of no records marks the run as not yet closed cleanly.
        EXPECT_EQ(g_Options.bCrash, c.ok ? 1u : 0u);
    }
}

}  // namespace
