// Lists that cannot be read: cut short at any byte, damaged, written by a newer
// program, or unopenable. The loader never crashes, keeps the downloads it read
// before the damage, and the next save keeps the unread file aside before it
// writes a new list.
#include "listfile_test_util.h"

#include <numeric>

using namespace listfile_test;

namespace {

class ListFileDamage : public ListFileTest {
protected:
    std::vector<uint32_t> LoadedIds(qvxDownloads& downloads) const
    {
        std::vector<uint32_t> ids;
        for (const auto& d : downloads.m_Downloads)
            ids.push_back(d->m_nId);
        return ids;
    }
    // The one file kept aside under `prefix`, its bytes; fails when not exactly one.
    std::string KeptAside(const std::string& prefix) const
    {
        const auto kept = DataFiles(prefix);
        EXPECT_EQ(kept.size(), 1u) << prefix;
        return kept.empty() ? std::string() : qvx::test::ReadFileBytes(kept[0]);
    }
    void RemoveKeptAside() const
    {
        for (const auto& p : DataFiles("qvxDLDs.w"))
            if (p.filename() != "qvxDLDs.wsv" && p.filename() != "qvxDLDs.wbk")
                fs::remove_all(p);
    }
};

TEST_F(ListFileDamage, CutAtEveryByteTheLoaderKeepsTheRecordsBeforeTheCut)
{
    const std::vector<RecordSpec> records = {RichRecord(0), RichRecord(1), RichRecord(2)};
    AddTorrentFiles(records);
    const std::string file = EncodeList(records);
    std::vector<size_t> ends;  // where each record ends
    size_t at = 72;
    for (const RecordSpec& r : records)
        ends.push_back(at += EncodeRecord(r).size());
    ASSERT_EQ(ends.back(), file.size());

    for (size_t cut = 0; cut < file.size(); ++cut) {
        const std::string shortFile = file.substr(0, cut);
        WriteList(shortFile);
        m_downloads->m_Downloads.clear();
        m_downloads->m_nNextId = 0;
        g_Options.bCrash = 0;
        ASSERT_FALSE(m_downloads->LoadList(0)) << "cut at " << cut;
        const size_t whole = static_cast<size_t>(std::count_if(ends.begin(), ends.end(), [&](size_t e) { return e <= cut; }));
        std::vector<uint32_t> expected;
        for (size_t i = 0; i < whole; ++i)
            expected.push_back(records[i].id);
        ASSERT_EQ(LoadedIds(*m_downloads), expected) << "cut at " << cut;
        ASSERT_EQ(ListBytes(), shortFile) << "cut at " << cut;
    }
}

// At chosen cuts, the whole way: the damaged file is kept aside byte for byte, the
// new list holds the downloads read before the damage, and the log names the file.
TEST_F(ListFileDamage, TheNextSaveKeepsTheCutFileAsideAndWritesWhatWasRead)
{
    const std::vector<RecordSpec> records = {RichRecord(0), RichRecord(1), RichRecord(2)};
    AddTorrentFiles(records);
    const std::string file = EncodeList(records);
    const size_t end0 = 72 + EncodeRecord(records[0]).size();
    const size_t end1 = end0 + EncodeRecord(records[1]).size();
    std::vector<size_t> cuts = {0, 1, 47, 71, 72, 73, end0 - 1, end0, end0 + 1, end1, file.size() - 1};
    for (size_t cut = 5; cut < file.size(); cut += 211)
        cuts.push_back(cut);

    for (size_t cut : cuts) {
        SCOPED_TRACE("cut at " + std::to_string(cut));
        RemoveKeptAside();
        const std::string shortFile = file.substr(0, cut);
        WriteList(shortFile);
        g_Options.bCrash = 0;
        qvxDownloads& downloads = Emptied();
        ASSERT_FALSE(downloads.LoadList(0));
        const size_t whole = cut >= end1 ? 2 : cut >= end0 ? 1 : 0;
        ASSERT_EQ(downloads.m_Downloads.size(), whole);

        ASSERT_TRUE(downloads.SaveList());
        EXPECT_EQ(KeptAside("qvxDLDs.wsv.damaged-"), shortFile);
        EXPECT_EQ(ListBytes(), EncodeList(std::vector<RecordSpec>(records.begin(), records.begin() + whole)));
        const std::wstring log = LogText();
        const auto kept = DataFiles("qvxDLDs.wsv.damaged-");
        ASSERT_FALSE(kept.empty());
        EXPECT_NE(log.find(L"was kept as "), std::wstring::npos);
        const std::string keptName = kept[0].filename().string();
        EXPECT_NE(log.find(std::wstring(keptName.begin(), keptName.end())), std::wstring::npos);

        // Once kept aside, later saves just replace the new list.
        ASSERT_TRUE(downloads.SaveList());
        EXPECT_EQ(DataFiles("qvxDLDs.wsv.damaged-").size(), 1u);
    }
}

// A list from a newer program is refused and kept whole under a name that says so.
TEST_F(ListFileDamage, AListFromANewerVersionIsKeptAsideBeforeTheNextSave)
{
    const RecordSpec r = RichRecord(0);
    AddTorrentFile(r.name);
    const std::string newer = EncodeHeader(1, u"QuorvelixT", 4) + EncodeRecord(r) + "future fields";
    WriteList(newer);
    ASSERT_FALSE(m_downloads->LoadList(0));
    EXPECT_TRUE(m_downloads->m_Downloads.empty());
    EXPECT_EQ(ListBytes(), newer);
    EXPECT_NE(LogText().find(L"New file version detected"), std::wstring::npos);

    // A download added in this run is saved; the newer list survives beside it.
    vqvObjectSPtr<qvDownload> d;
    d.New();
    d->m_strName = L"added.torrent";
    m_downloads->m_Downloads.push_back(d);
    ASSERT_TRUE(m_downloads->SaveList());
    EXPECT_EQ(KeptAside("qvxDLDs.wsv.newer-version-"), newer);
    EXPECT_TRUE(DataFiles("qvxDLDs.wsv.damaged-").empty());
    AddTorrentFile(u"added.torrent");
    qvxDownloads& next = Restart();
    ASSERT_TRUE(next.LoadList(0));
    ASSERT_EQ(next.m_Downloads.size(), 1u);
    EXPECT_EQ(Wide(next.m_Downloads[0]->m_strName), L"added.torrent");
}

// A damaged backup alone (no list) is the name the next save writes under: it is
// kept aside first.
TEST_F(ListFileDamage, ADamagedLoneBackupIsKeptAsideBeforeItIsRewritten)
{
    const std::vector<RecordSpec> records = {RichRecord(0), RichRecord(1)};
    AddTorrentFiles(records);
    const std::string cut = EncodeList(records).substr(0, 72 + EncodeRecord(records[0]).size() + 9);
    WriteList(cut, true);
    ASSERT_FALSE(m_downloads->LoadList(0));
    EXPECT_EQ(LoadedIds(*m_downloads), std::vector<uint32_t>{records[0].id});

    ASSERT_TRUE(m_downloads->SaveList());
    EXPECT_EQ(KeptAside("qvxDLDs.wbk.damaged-"), cut);
    EXPECT_EQ(ListBytes(), EncodeList({records[0]}));
    EXPECT_FALSE(fs::exists(BackupHost()));
}

// A list that exists but cannot be opened falls back to the backup, and is kept
// aside rather than replaced.
TEST_F(ListFileDamage, AnUnopenableListFallsBackToTheBackupAndIsKeptAside)
{
    const RecordSpec r = RichRecord(2);
    AddTorrentFile(r.name);
    fs::create_directories(ListHost());
    qvx::test::WriteFileBytes(ListHost() / "inside", "x");
    WriteList(EncodeList({r}), true);
    ASSERT_TRUE(m_downloads->LoadList(0));
    EXPECT_EQ(LoadedIds(*m_downloads), std::vector<uint32_t>{r.id});

    ASSERT_TRUE(m_downloads->SaveList());
    const auto kept = DataFiles("qvxDLDs.wsv.damaged-");
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_EQ(qvx::test::ReadFileBytes(kept[0] / "inside"), "x");
    EXPECT_EQ(ListBytes(), EncodeList({r}));
}

// Two unreadable lists within one second are both kept, under different names.
TEST_F(ListFileDamage, EveryUnreadListIsKept)
{
    const std::string first = EncodeHeader(1) + "first";
    const std::string second = EncodeHeader(1) + "second";
    for (const std::string& damaged : {first, second}) {
        WriteList(damaged);
        qvxDownloads& downloads = Restart();
        ASSERT_FALSE(downloads.LoadList(0));
        ASSERT_TRUE(downloads.SaveList());
    }
    const auto kept = DataFiles("qvxDLDs.wsv.damaged-");
    ASSERT_EQ(kept.size(), 2u);
    std::vector<std::string> contents;
    for (const auto& p : kept)
        contents.push_back(qvx::test::ReadFileBytes(p));
    std::sort(contents.begin(), contents.end());
    EXPECT_EQ(contents, (std::vector<std::string>{first, second}));
    EXPECT_EQ(ListBytes(), EncodeHeader(0));
}

}  // namespace
