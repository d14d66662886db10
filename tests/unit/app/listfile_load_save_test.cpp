// Loading and saving the downloads list: which file is read, which downloads are
// kept, the torrents folder clean-up, the state after an unclean end, and the
// tracker passwords that live in credential storage instead of the file.
#include "listfile_test_util.h"

#include <sys/xattr.h>

using namespace listfile_test;

namespace {

class ListFileLoadSave : public ListFileTest {};

std::string Encode(std::vector<RecordSpec> records)
{
    return EncodeList(records);
}

TEST_F(ListFileLoadSave, WhichFileIsRead)
{
    const RecordSpec a = RichRecord(0), b = RichRecord(1);
    struct Case {
        const char* name;
        const char* list;    // nullptr: no such file
        const char* backup;
        bool ok;
        std::vector<uint32_t> ids;
    } cases[] = {
        {"neither file: the first run", nullptr, nullptr, true, {}},
        {"the list alone", "a", nullptr, true, {a.id}},
        {"a backup alone: a save cut short before its move", nullptr, "b", true, {b.id}},
        {"both: the list wins", "a", "b", true, {a.id}},
        {"a damaged list never falls back to the backup", "damaged", "b", false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove(ListHost());
        fs::remove(BackupHost());
        AddTorrentFiles({a, b});  // a load deletes the files of downloads it did not read
        auto contents = [&](const char* which) {
            const std::string w = which;
            return w == "a" ? Encode({a}) : w == "b" ? Encode({b}) : EncodeHeader(5) + "\x01";
        };
        if (c.list)
            WriteList(contents(c.list));
        if (c.backup)
            WriteList(contents(c.backup), true);
        qvxDownloads& downloads = Emptied();
        EXPECT_EQ(downloads.LoadList(0), c.ok ? TRUE : FALSE);
        std::vector<uint32_t> ids;
        for (const auto& d : downloads.m_Downloads)
            ids.push_back(d->m_nId);
        EXPECT_EQ(ids, c.ids);
    }
}

// A download whose stored .torrent is gone is dropped without a word; the others
// keep their order, and the next id counts only the downloads kept.
TEST_F(ListFileLoadSave, RecordsWithoutTheirTorrentAreDropped)
{
    std::vector<RecordSpec> records = {RichRecord(0), RichRecord(1), RichRecord(2)};
    records[1].name = u"gone.torrent";
    records[2].name = u"Ubuntu.iso";  // stored as "Ubuntu.iso.torrent"
    WriteList(Encode(records));
    AddTorrentFile(records[0].name);
    AddTorrentFile(u"Ubuntu.iso.torrent");

    ASSERT_TRUE(m_downloads->LoadList(0));
    ASSERT_EQ(m_downloads->m_Downloads.size(), 2u);
    EXPECT_EQ(m_downloads->m_Downloads[0]->m_nId, records[0].id);
    EXPECT_EQ(m_downloads->m_Downloads[1]->m_nId, records[2].id);
    EXPECT_EQ(Wide(m_downloads->m_Downloads[1]->m_strName), L"Ubuntu.iso.torrent");
    EXPECT_EQ(m_downloads->m_nNextId, 2u);
}

TEST_F(ListFileLoadSave, AfterAnUncleanEndEveryDownloadIsStopped)
{
    std::vector<RecordSpec> records = {RichRecord(0), RichRecord(1), RichRecord(2)};
    AddTorrentFiles(records);
    WriteList(Encode(records));
    for (DWORD crash : {0u, 1u}) {
        SCOPED_TRACE("bCrash " + std::to_string(crash));
        g_Options.bCrash = crash;
        qvxDownloads& downloads = Emptied();
        ASSERT_TRUE(downloads.LoadList(0));
        ASSERT_EQ(downloads.m_Downloads.size(), 3u);
        for (size_t i = 0; i < records.size(); ++i)
            EXPECT_EQ(static_cast<uint32_t>(downloads.m_Downloads[i]->m_bStopped), crash ? 1u : records[i].stopped);
        EXPECT_EQ(g_Options.bCrash, 1u);
    }
}

// After a successful load the torrents folder keeps only what a download names,
// in any letter case.
TEST_F(ListFileLoadSave, UnusedTorrentFilesAreDeletedAfterALoad)
{
    RecordSpec r = RichRecord(0);
    r.name = u"kept.TORRENT";  // names the file below in another letter case
    RecordSpec same = RichRecord(1);
    same.name = u"Same Name.torrent";  // names its file exactly
    WriteList(Encode({r, same}));
    AddTorrentFile(u"Kept.torrent");
    AddTorrentFile(u"Same Name.torrent");
    for (const char* name : {"unused.torrent", "KEPT.TORRENT.old", "Same Name.torrent ", "notes.txt", ".hidden"})
        qvx::test::WriteFileBytes(m_torrentsHost / name, "x");
    fs::create_directories(m_torrentsHost / "folder");

    ASSERT_TRUE(m_downloads->LoadList(0));
    std::vector<std::string> left;
    for (const auto& e : fs::directory_iterator(m_torrentsHost))
        left.push_back(e.path().filename().string());
    std::sort(left.begin(), left.end());
    EXPECT_EQ(left, (std::vector<std::string>{"Kept.torrent", "Same Name.torrent", "folder"}));

    // A failed load deletes nothing: the records it could not read may name them.
    qvx::test::WriteFileBytes(m_torrentsHost / "other.torrent", "x");
    WriteList(EncodeHeader(2) + EncodeRecord(r) + "\x05");
    EXPECT_FALSE(Restart().LoadList(0));
    EXPECT_TRUE(fs::exists(m_torrentsHost / "other.torrent"));
}

TEST_F(ListFileLoadSave, IsTorrentFileUsedIgnoresCaseAndWidth)
{
    for (const wchar_t* name : {L"Linux ISO.torrent", L"\u00c9t\u00e9.torrent"}) {
        vqvObjectSPtr<qvDownload> d;
        d.New();
        d->m_strName = name;
        m_downloads->m_Downloads.push_back(d);
    }
    struct Case {
        const wchar_t* name;
        BOOL used;
    } cases[] = {
        {L"Linux ISO.torrent", TRUE},
        {L"linux iso.TORRENT", TRUE},
        {L"\u00e9T\u00c9.torrent", TRUE},
        {L"\uff2cinux ISO.torrent", TRUE},  // a full-width L
        {L"Linux ISO", FALSE},
        {L"Linux ISO.torrent ", FALSE},
        {L"", FALSE},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(std::wstring(c.name)));
        EXPECT_EQ(m_downloads->IsTorrentFileUsed(c.name), c.used);
    }
}

TEST_F(ListFileLoadSave, SavedListIsHiddenAndNoBackupStays)
{
    RecordSpec r = RichRecord(0);
    AddTorrentFile(r.name);
    WriteList(Encode({r}));
    ASSERT_TRUE(m_downloads->LoadList(0));
    ASSERT_TRUE(m_downloads->SaveList());
    EXPECT_FALSE(fs::exists(BackupHost()));
    EXPECT_EQ(ListBytes(), Encode({r}));
    const fs::path probe = m_dataHost / "xattr-probe";
    qvx::test::WriteFileBytes(probe, "x");
    const bool keepsAttributes = ::setxattr(probe.c_str(), "user.probe", "1", 1, 0) == 0;
    fs::remove(probe);
    if (!keepsAttributes)
        GTEST_SKIP() << "file system keeps no extended attributes";
    EXPECT_NE(GetFileAttributesW(GetDataFilePath(L"qvxDLDs.wsv")) & FILE_ATTRIBUTE_HIDDEN, 0u);
}

// When the backup cannot be created the save is skipped and the list stays.
TEST_F(ListFileLoadSave, ABackupThatCannotBeCreatedLeavesTheList)
{
    RecordSpec r = RichRecord(0);
    WriteList(Encode({r}));
    fs::create_directories(BackupHost());  // a folder in the backup's place
    vqvObjectSPtr<qvDownload> d;
    d.New();
    d->m_strName = L"new.torrent";
    m_downloads->m_Downloads.push_back(d);
    EXPECT_FALSE(m_downloads->SaveList());
    EXPECT_EQ(ListBytes(), Encode({r}));
}

// ---- tracker passwords ----

TEST_F(ListFileLoadSave, TrackerPasswordsLiveInCredentialStorageNotInTheFile)
{
    RecordSpec r = RichRecord(0);
    r.infoHash = u"aaaaaaaaaabbbbbbbbbbccccccccccdddddddddd";
    AddTorrentFile(r.name);
    WriteList(Encode({r}));
    ASSERT_TRUE(m_downloads->LoadList(0));
    qvDownload& d = *m_downloads->m_Downloads[0];
    EXPECT_TRUE(d.m_strTrackerPassword.IsEmpty());
    const std::wstring hash = Wide(r.infoHash);
    EXPECT_EQ(StoredPassword(hash), L"<none>");

    // Set by the tracker login dialog; the next save stores it outside the file.
    d.m_strTrackerPassword = L"pa\u00df w\u00f6rd";
    ASSERT_TRUE(m_downloads->SaveList());
    EXPECT_EQ(ListBytes(), Encode({r}));  // the password field stays empty
    EXPECT_EQ(StoredPassword(hash), L"pa\u00df w\u00f6rd");

    qvxDownloads& next = Restart();
    ASSERT_TRUE(next.LoadList(0));
    EXPECT_EQ(Wide(next.m_Downloads[0]->m_strTrackerPassword), L"pa\u00df w\u00f6rd");

    // Changed, then cleared.
    next.m_Downloads[0]->m_strTrackerPassword = L"second";
    ASSERT_TRUE(next.SaveList());
    EXPECT_EQ(StoredPassword(hash), L"second");
    next.m_Downloads[0]->m_strTrackerPassword.Empty();
    ASSERT_TRUE(next.SaveList());
    EXPECT_EQ(StoredPassword(hash), L"<none>");
    EXPECT_TRUE(Restart().LoadList(0));
    EXPECT_TRUE(m_downloads->m_Downloads[0]->m_strTrackerPassword.IsEmpty());
}

// A list from an older writer holds the password in the clear: it is still read,
// and the next save moves it into credential storage and out of the file.
TEST_F(ListFileLoadSave, APasswordWrittenInTheClearMovesOutOfTheFile)
{
    RecordSpec r = RichRecord(1);
    r.infoHash = u"1111111111222222222233333333334444444444";
    r.passwordField = u"clear-text-secret";
    AddTorrentFile(r.name);
    WriteList(Encode({r}));
    ASSERT_TRUE(m_downloads->LoadList(0));
    EXPECT_EQ(Wide(m_downloads->m_Downloads[0]->m_strTrackerPassword), L"clear-text-secret");

    ASSERT_TRUE(m_downloads->SaveList());
    EXPECT_EQ(StoredPassword(Wide(r.infoHash)), L"clear-text-secret");
    const std::string bytes = ListBytes();
    EXPECT_EQ(bytes.find(Bytes().text(u"clear-text-secret").str()), std::string::npos);
    EXPECT_EQ(bytes.find("clear-text"), std::string::npos);
    RecordSpec expected = r;
    expected.passwordField.clear();
    EXPECT_EQ(bytes, Encode({expected}));
}

// Removing a download takes its password out of storage; a later save of the
// remaining list does not bring it back.
TEST_F(ListFileLoadSave, ForgetTrackerPasswordRemovesIt)
{
    vqvObjectSPtr<qvDownload> d;
    d.New();
    d->m_strName = L"x.torrent";
    d->m_strInfoHash = L"5555555555666666666677777777778888888888";
    d->m_strTrackerPassword = L"secret";
    m_downloads->m_Downloads.push_back(d);
    ASSERT_TRUE(m_downloads->SaveList());
    EXPECT_EQ(StoredPassword(L"5555555555666666666677777777778888888888"), L"secret");

    m_downloads->m_Downloads.clear();  // as the delete worker does, then:
    m_downloads->ForgetTrackerPassword(d->m_strInfoHash);
    EXPECT_EQ(StoredPassword(L"5555555555666666666677777777778888888888"), L"<none>");
    ASSERT_TRUE(m_downloads->SaveList());
    EXPECT_EQ(StoredPassword(L"5555555555666666666677777777778888888888"), L"<none>");

    // Added again with the same password: stored again.
    m_downloads->m_Downloads.push_back(d);
    ASSERT_TRUE(m_downloads->SaveList());
    EXPECT_EQ(StoredPassword(L"5555555555666666666677777777778888888888"), L"secret");
}

}  // namespace
