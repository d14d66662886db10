// What the user added and removed is what the list file and the torrents folder
// hold: each added download keeps a stored .torrent of its own (two torrents of
// one name included), a copy that cannot be made refuses the add, an accepted add
// and a removal reach the list file at once, and a save that fails says why,
// once while the cause lasts.
#include "eventually.h"
#include "listfile_test_util.h"

#include <wincred.h>

#include <chrono>
#include <csignal>
#include <thread>
#include <sys/resource.h>

using namespace listfile_test;

namespace {

class ListFileAdds : public ListFileTest {
protected:
    void SetUp() override
    {
        ListFileTest::SetUp();
        // The adds start no worker: only the list and its files are looked at.
        m_downloads->m_bWorkerRunning = 1;
    }

    qvxDownloads& Restarted()
    {
        qvxDownloads& next = Restart();
        next.m_bWorkerRunning = 1;
        return next;
    }

    // A .torrent source in the device root; its device path.
    CString Source(const std::string& name, const std::string& bytes)
    {
        const CString device = CString(L"\\") + CString(Utf8ToWString(name.c_str()).c_str());
        qvx::test::WriteFileBytes(DeviceToHostPath(device), bytes);
        return device;
    }

    static vqvObjectSPtr<qvDownload> NewDownload(const wchar_t* name, int n)
    {
        vqvObjectSPtr<qvDownload> d;
        d.New();
        d->m_strName = name;
        d->m_strInfoHash.Format(L"%040x", n);
        d->m_strSavePath = L"\\dl\\";
        return d;
    }

    std::string Stored(const std::string& name) const { return qvx::test::ReadFileBytes(m_torrentsHost / name); }

    // The record count of the list file on disk.
    int32_t SavedCount() const
    {
        const std::string bytes = ListBytes();
        if (bytes.size() < 72)
            return -1;
        return static_cast<int32_t>(static_cast<uint8_t>(bytes[68]) | (static_cast<uint8_t>(bytes[69]) << 8) |
                                    (static_cast<uint8_t>(bytes[70]) << 16) |
                                    (static_cast<uint32_t>(static_cast<uint8_t>(bytes[71])) << 24));
    }

    size_t LogCount(const std::wstring& text) const
    {
        const std::wstring log = LogText();
        size_t n = 0;
        for (size_t at = log.find(text); at != std::wstring::npos; at = log.find(text, at + 1))
            ++n;
        return n;
    }
};

// The copy keeps the download's name when no file and no other download has it,
// else takes the first free " (n)" before its ".torrent" ending; a file already
// there is never written over, and the download names the copy it got.
TEST_F(ListFileAdds, EachDownloadGetsAStoredTorrentOfItsOwn)
{
    struct Case {
        const char* what;
        const wchar_t* name;
        std::vector<std::string> files;        // already in the torrents folder
        std::vector<const wchar_t*> others;    // names of listed downloads
        const char* stored;
    };
    const Case cases[] = {
        {"a free name", L"same.bin", {}, {}, "same.bin.torrent"},
        {"a file of that name", L"same.bin", {"same.bin.torrent"}, {}, "same.bin (2).torrent"},
        {"two taken", L"same.bin", {"same.bin.torrent", "same.bin (2).torrent"}, {}, "same.bin (3).torrent"},
        {"a download whose copy is missing", L"same.bin", {}, {L"same.bin.torrent"}, "same.bin (2).torrent"},
        {"a download named without the ending, in other case", L"same.bin", {}, {L"SAME.BIN"},
         "same.bin (2).torrent"},
        {"a name with the ending", L"movie.torrent", {"movie.torrent"}, {}, "movie (2).torrent"},
        {"an ending without a dot", L"xtorrent", {"xtorrent"}, {}, "xtorrent (2).torrent"},
        {"an ending in capitals, free", L"Movie.TORRENT", {}, {}, "Movie.TORRENT"},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(m_torrentsHost);
        fs::create_directories(m_torrentsHost);
        Emptied();
        for (const std::string& f : c.files)
            qvx::test::WriteFileBytes(m_torrentsHost / f, "another download's torrent " + f);
        for (const wchar_t* other : c.others)
            m_downloads->m_Downloads.push_back(NewDownload(other, 1000 + n++));
        vqvObjectSPtr<qvDownload> d = NewDownload(c.name, n++);
        DWORD error = 1;
        ASSERT_TRUE(m_downloads->StoreTorrentCopy(d, Source("source.torrent", "the new torrent"), &error));
        EXPECT_EQ(error, 0u);
        EXPECT_EQ(WideToUtf8(d->m_strName), c.stored);
        EXPECT_EQ(Stored(c.stored), "the new torrent");
        for (const std::string& f : c.files)
            EXPECT_EQ(Stored(f), "another download's torrent " + f);
        // The name rule finds the copy under the record's name.
        EXPECT_TRUE(d->TorrentFileExists());
        EXPECT_EQ(WideToUtf8(d->m_strName), c.stored);
    }
}

// Two torrents of one name: after a restart each record finds its own torrent.
TEST_F(ListFileAdds, TwoTorrentsOfOneNameComeBackWithTheirOwnTorrents)
{
    qvxAddRefusal refusal;
    ASSERT_TRUE(m_downloads->AddDownloadFromFile(NewDownload(L"same.bin", 1), Source("a.torrent", "first"), FALSE,
                                                 &refusal));
    ASSERT_TRUE(m_downloads->AddDownloadFromFile(NewDownload(L"same.bin", 2), Source("b.torrent", "second"), FALSE,
                                                 &refusal));
    qvxDownloads& next = Restarted();
    ASSERT_TRUE(next.LoadList(0));
    ASSERT_EQ(next.m_Downloads.size(), 2u);
    EXPECT_EQ(Stored(WideToUtf8(next.m_Downloads[0]->m_strName)), "first");
    EXPECT_EQ(Stored(WideToUtf8(next.m_Downloads[1]->m_strName)), "second");
    EXPECT_EQ(WideToUtf8(next.m_Downloads[1]->m_strInfoHash), WideToUtf8(NewDownload(L"x", 2)->m_strInfoHash));

    // The same torrent again is refused as before, and nothing is copied.
    const size_t files = std::distance(fs::directory_iterator(m_torrentsHost), fs::directory_iterator());
    EXPECT_FALSE(next.AddDownloadFromFile(NewDownload(L"same.bin", 2), Source("c.torrent", "second"), FALSE, &refusal));
    EXPECT_EQ(refusal.dwCopyError, 0u);
    EXPECT_EQ(refusal.dwSaveError, 0u);
    EXPECT_EQ(std::distance(fs::directory_iterator(m_torrentsHost), fs::directory_iterator()),
              static_cast<std::ptrdiff_t>(files));
}

// Without its stored copy a download could never start: when the copy cannot be
// made, nothing is added and the reason comes back; the next add goes through
// once the folder is usable again.
TEST_F(ListFileAdds, ACopyThatCannotBeMadeRefusesTheAdd)
{
    const CString source = Source("a.torrent", "torrent");
    fs::remove_all(m_torrentsHost);
    qvx::test::WriteFileBytes(m_torrentsHost, "a plain file where the folder belongs");
    qvxAddRefusal refusal;
    EXPECT_FALSE(m_downloads->AddDownloadFromFile(NewDownload(L"first", 1), source, FALSE, &refusal));
    EXPECT_NE(refusal.dwCopyError, 0u);
    EXPECT_EQ(std::wstring(qvxDownloads::FileErrorText(refusal.dwCopyError)),
              L"the folder does not exist or is not a folder");
    EXPECT_TRUE(m_downloads->m_Downloads.empty());
    EXPECT_FALSE(fs::exists(ListHost()));

    // A source that is gone: refused with its own reason.
    fs::remove(m_torrentsHost);
    fs::create_directories(m_torrentsHost);
    EXPECT_FALSE(m_downloads->AddDownloadFromFile(NewDownload(L"first", 1), L"\\gone.torrent", FALSE, &refusal));
    EXPECT_EQ(std::wstring(qvxDownloads::FileErrorText(refusal.dwCopyError)), L"the file does not exist");
    EXPECT_TRUE(m_downloads->m_Downloads.empty());

    EXPECT_TRUE(m_downloads->AddDownloadFromFile(NewDownload(L"second", 2), source, FALSE, &refusal));
    EXPECT_EQ(SavedCount(), 1);
}

// Every reason a file operation gives reads in a user's words, and an error
// without words of its own by its number.
TEST(FileErrorText, EachErrorReadsInAUsersWords)
{
    const struct {
        DWORD error;
        const wchar_t* text;
    } cases[] = {
        {ERROR_DISK_FULL, L"the disk is full"},
        {ERROR_ACCESS_DENIED, L"access was denied"},
        {ERROR_FILE_NOT_FOUND, L"the file does not exist"},
        {ERROR_PATH_NOT_FOUND, L"the folder does not exist or is not a folder"},
        {ERROR_DIRECTORY, L"the folder does not exist or is not a folder"},
        {ERROR_FILE_EXISTS, L"no free file name was found"},
        {ERROR_ALREADY_EXISTS, L"no free file name was found"},
        {ERROR_FILENAME_EXCED_RANGE, L"the name is too long or not allowed"},
        {ERROR_INVALID_NAME, L"the name is too long or not allowed"},
        {ERROR_TOO_MANY_OPEN_FILES, L"too many files are open"},
        {ERROR_NOT_ENOUGH_MEMORY, L"there is not enough memory"},
        {ERROR_OUTOFMEMORY, L"there is not enough memory"},
        {1234, L"error 1234"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(std::wstring(qvxDownloads::FileErrorText(c.error)), c.text) << c.error;
}

// The list on disk follows every accepted add and every removal at once, not
// only the worker's next save: with every download removed it names none.
TEST_F(ListFileAdds, AddsAndRemovalsReachTheListFileAtOnce)
{
    qvxAddRefusal refusal;
    std::vector<vqvObjectSPtr<qvDownload>> added;
    for (int i = 0; i < 3; ++i) {
        added.push_back(NewDownload((L"d" + std::to_wstring(i)).c_str(), i + 1));
        ASSERT_TRUE(m_downloads->AddDownloadFromFile(added.back(), Source("s.torrent", "t"), i == 2, &refusal));
        EXPECT_EQ(SavedCount(), i + 1);
    }
    {
        qvxDownloads& peek = Restarted();
        ASSERT_TRUE(peek.LoadList(0));
        ASSERT_EQ(peek.m_Downloads.size(), 3u);
        EXPECT_EQ(WideToUtf8(peek.m_Downloads[0]->m_strName), "d2.torrent");  // added at the front
    }
    qvxDownloads& manager = Restarted();
    ASSERT_TRUE(manager.LoadList(0));
    auto deleteWorkerDone = [&] {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (manager.m_bDeleteWorkerStarted && std::chrono::steady_clock::now() < end)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        return !manager.m_bDeleteWorkerStarted;
    };
    manager.DeleteDownloads({manager.m_Downloads[1]});
    EXPECT_EQ(SavedCount(), 2);
    ASSERT_TRUE(deleteWorkerDone());
    manager.DeleteDownloads(manager.m_Downloads);
    EXPECT_EQ(SavedCount(), 0);
    ASSERT_TRUE(deleteWorkerDone());
    qvxDownloads& after = Restarted();
    ASSERT_TRUE(after.LoadList(0));
    EXPECT_TRUE(after.m_Downloads.empty());
}

// A save that fails for want of room says so, once while the disk stays full;
// a good save ends the episode, and another cause is told when it comes. A
// file-size limit stands in for the full disk (the platform reports it as one).
TEST_F(ListFileAdds, AFailedSaveIsNamedOnceWhileItsCauseLasts)
{
    vqvObjectSPtr<qvDownload> d = NewDownload(L"big", 1);
    d->m_strComment = CString(L'x', 60000);  // about 120 KB in the file
    m_downloads->m_Downloads.push_back(d);
    ASSERT_TRUE(m_downloads->SaveList());
    const std::string before = ListBytes();
    const std::wstring full = L"Your downloads could not be saved: writing " +
                              Wide(GetDataFilePath(L"qvxDLDs.wbk")) + L" failed: the disk is full";

    struct rlimit saved;
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
    auto* oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    auto limit = [&](bool on) {
        struct rlimit r = saved;
        if (on)
            r.rlim_cur = 64 * 1024;  // the log file stays far below it
        ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &r), 0);
    };
    limit(true);
    for (int i = 0; i < 3; ++i)
        EXPECT_FALSE(m_downloads->SaveList());
    limit(false);
    EXPECT_EQ(LogCount(full), 1u) << WideToUtf8(CString(LogText().c_str()));
    EXPECT_EQ(ListBytes(), before);  // the list on disk stays whole

    // Room again: the save goes through without a word; full again: told again.
    EXPECT_TRUE(m_downloads->SaveList());
    limit(true);
    EXPECT_FALSE(m_downloads->SaveList());
    EXPECT_FALSE(m_downloads->SaveList());
    limit(false);
    EXPECT_EQ(LogCount(full), 2u);

    // Another cause while failing: told when it comes, and the full disk again
    // when it is back.
    fs::create_directories(BackupHost() / "in the way");
    for (int i = 0; i < 3; ++i)
        EXPECT_FALSE(m_downloads->SaveList());
    EXPECT_EQ(LogCount(L"failed: access was denied"), 1u);
    fs::remove_all(BackupHost());
    limit(true);
    EXPECT_FALSE(m_downloads->SaveList());
    limit(false);
    std::signal(SIGXFSZ, oldHandler);
    EXPECT_EQ(LogCount(full), 3u);
    EXPECT_TRUE(m_downloads->SaveList());
}

// Two downloads writing one set of files overwrite each other: an add whose
// data path (save folder and the torrent's top entry, compared as the disk
// resolves paths) is a listed download's, lies beneath it or holds it is
// refused with that download named, and nothing is copied or saved. A complete
// download counts as any other (a seed beside it would write into its files
// after a failed piece), and a move under way counts at its target.
TEST_F(ListFileAdds, TwoDownloadsNeverShareADataPath)
{
    auto withFiles = [](vqvObjectSPtr<qvDownload> d, const wchar_t* folder, std::vector<const wchar_t*> paths) {
        d->m_strSavePath = folder;
        for (const wchar_t* path : paths) {
            DownloadFileEntry entry;
            entry.m_strPath = path;
            d->m_Files.push_back(entry);
        }
        return d;
    };
    struct Case {
        const char* what;
        const wchar_t* folder;
        std::vector<const wchar_t*> files;
        BOOL listedComplete;
        bool refused;
    };
    const Case cases[] = {
        {"one folder, one name", L"\\dl\\", {L"same\\data.bin"}, FALSE, true},
        {"other files under the same top folder", L"\\dl\\", {L"same\\x.bin", L"same\\y\\z.bin"}, FALSE, true},
        {"another case, no final backslash", L"\\DL", {L"SAME\\Data.bin"}, FALSE, true},
        {"one file in place of the folder", L"\\dl\\", {L"same"}, FALSE, true},
        {"a folder inside the other's", L"\\dl\\same\\", {L"same\\data.bin"}, FALSE, true},
        {"one file inside the other's folder", L"\\dl\\same\\", {L"data.bin"}, TRUE, true},
        {"a folder holding the other's", L"\\", {L"dl\\same\\data.bin"}, TRUE, true},
        {"another folder", L"\\other\\", {L"same\\data.bin"}, FALSE, false},
        {"another name", L"\\dl\\", {L"same2\\data.bin"}, FALSE, false},
        {"the other name in full width", L"\\dl\\", {L"ｓａｍｅ\\data.bin"}, FALSE, false},
        {"the moving one's target", L"\\moved\\", {L"same\\data.bin"}, FALSE, true},
        {"beneath the moving one's target", L"\\moved\\same\\", {L"x.bin"}, FALSE, true},
        {"over a complete one's files", L"\\dl\\", {L"same\\data.bin"}, TRUE, true},
    };
    int n = 10;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(m_torrentsHost);
        fs::create_directories(m_torrentsHost);
        Emptied();
        vqvObjectSPtr<qvDownload> first = withFiles(NewDownload(L"same", n++), L"\\dl\\", {L"same\\data.bin"});
        first->m_bCompleted = c.listedComplete;
        qvxAddRefusal refusal;
        ASSERT_TRUE(m_downloads->AddDownloadFromFile(first, Source("a.torrent", "first"), FALSE, &refusal));
        // A move the engine is making counts at its target too.
        vqvObjectSPtr<qvDownload> moving =
            withFiles(NewDownload(L"moving", n++), L"\\dl\\", {L"same2\\data.bin"});
        ASSERT_TRUE(m_downloads->AddDownloadFromFile(moving, Source("m.torrent", "moving"), FALSE, &refusal));
        moving->m_Files.front().m_strPath = L"same\\data.bin";
        moving->m_strSavePath = L"\\elsewhere\\";
        moving->m_strMoveTarget = L"\\moved\\";
        ASSERT_TRUE(m_downloads->SaveList());
        const std::string before = ListBytes();

        vqvObjectSPtr<qvDownload> second = withFiles(NewDownload(L"same", n++), c.folder, c.files);
        const BOOL added = m_downloads->AddDownloadFromFile(second, Source("b.torrent", "second"), FALSE, &refusal);
        EXPECT_EQ(added, c.refused ? FALSE : TRUE);
        if (c.refused) {
            ASSERT_TRUE(refusal.spDataPathUser);
            EXPECT_EQ(refusal.spDataPathUser.m_pObject,
                      std::string(c.what).find("moving") != std::string::npos ? moving.m_pObject : first.m_pObject);
            EXPECT_FALSE(refusal.bDataPathUserRemoving);
            EXPECT_EQ(refusal.dwCopyError, 0u);
            EXPECT_EQ(m_downloads->m_Downloads.size(), 2u);
            EXPECT_EQ(ListBytes(), before);
            EXPECT_EQ(std::distance(fs::directory_iterator(m_torrentsHost), fs::directory_iterator()), 2);
        } else {
            EXPECT_FALSE(refusal.spDataPathUser);
            EXPECT_EQ(m_downloads->m_Downloads.size(), 3u);
            EXPECT_EQ(SavedCount(), 3);
        }
    }
}

// A removal still running holds its download's data path: the delete worker
// deletes the files with the lock released, so an add there meanwhile is
// refused, naming that download as still being removed. Once the worker is
// done the same add goes through. The worker is kept from its queue by the
// manager's lock, held here while the add is tried.
TEST_F(ListFileAdds, ARemovalStillRunningHoldsItsDataPath)
{
    auto inDl = [](vqvObjectSPtr<qvDownload> d) {
        DownloadFileEntry entry;
        entry.m_strPath = L"same\\data.bin";
        d->m_Files.push_back(entry);
        return d;
    };
    qvxAddRefusal refusal;
    vqvObjectSPtr<qvDownload> leaving = inDl(NewDownload(L"leaving", 1));
    ASSERT_TRUE(m_downloads->AddDownloadFromFile(leaving, Source("l.torrent", "leaving"), FALSE, &refusal));
    vqvObjectSPtr<qvDownload> next = inDl(NewDownload(L"next", 2));
    {
        std::lock_guard<std::recursive_mutex> hold(m_downloads->m_Lock);
        m_downloads->DeleteDownloads({leaving});
        ASSERT_TRUE(m_downloads->IsDeleteBusy());
        EXPECT_TRUE(m_downloads->m_Downloads.empty());
        EXPECT_FALSE(m_downloads->AddDownloadFromFile(next, Source("n.torrent", "next"), FALSE, &refusal));
        EXPECT_EQ(refusal.spDataPathUser.m_pObject, leaving.m_pObject);
        EXPECT_TRUE(refusal.bDataPathUserRemoving);
        EXPECT_TRUE(m_downloads->m_Downloads.empty());
        EXPECT_FALSE(fs::exists(m_torrentsHost / "next.torrent"));
    }
    ASSERT_TRUE(qvx::test::Eventually([&] { return !m_downloads->IsDeleteBusy(); }));
    EXPECT_TRUE(m_downloads->AddDownloadFromFile(next, Source("n.torrent", "next"), FALSE, &refusal));
    EXPECT_FALSE(refusal.spDataPathUser);
    EXPECT_EQ(SavedCount(), 1);
}

// An add that the list on disk cannot hold (no room for the save) is refused
// with the cause: nothing listed, the stored copy removed, the list on disk as
// it was, no password left in credential storage. With room the same add goes
// through. A file-size limit stands in for the full disk.
TEST_F(ListFileAdds, AnAddTheListCannotHoldIsRefusedAndLeavesNothing)
{
    vqvObjectSPtr<qvDownload> big = NewDownload(L"big", 1);
    big->m_strComment = CString(L'x', 60000);  // about 120 KB in the file
    m_downloads->m_Downloads.push_back(big);
    ASSERT_TRUE(m_downloads->SaveList());
    const std::string before = ListBytes();

    struct rlimit saved;
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
    auto* oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit limited = saved;
    limited.rlim_cur = 64 * 1024;  // the copy and the log file stay far below it
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &limited), 0);
    vqvObjectSPtr<qvDownload> d = NewDownload(L"refused", 2);
    d->m_strTrackerUser = L"user";
    d->m_strTrackerPassword = L"secret";
    qvxAddRefusal refusal;
    const BOOL added = m_downloads->AddDownloadFromFile(d, Source("r.torrent", "torrent"), FALSE, &refusal);
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &saved), 0);
    std::signal(SIGXFSZ, oldHandler);

    EXPECT_FALSE(added);
    EXPECT_EQ(refusal.dwSaveError, static_cast<DWORD>(ERROR_DISK_FULL));
    EXPECT_EQ(refusal.dwCopyError, 0u);
    EXPECT_FALSE(refusal.spDataPathUser);
    EXPECT_EQ(m_downloads->m_Downloads.size(), 1u);
    EXPECT_EQ(ListBytes(), before);
    EXPECT_FALSE(fs::exists(m_torrentsHost / "refused.torrent"));
    PCREDENTIALW credential = nullptr;
    EXPECT_FALSE(CredReadW(L"Quorvelix/tracker/" + d->m_strInfoHash, CRED_TYPE_GENERIC, 0, &credential));

    // With room the same add goes through.
    EXPECT_TRUE(m_downloads->AddDownloadFromFile(d, Source("r.torrent", "torrent"), FALSE, &refusal));
    EXPECT_EQ(SavedCount(), 2);
    EXPECT_EQ(Stored("refused.torrent"), "torrent");
}

// A save that fails takes the add back only while the list a start reads does
// not hold the download. The list's renames are stood in for: the rename to
// the list's name refused before it is done; done, with the flush after it
// failing; and an unreadable list set aside, with the flush after that
// failing (the list is gone, and the complete backup is read in its place).
// Whatever AddDownloadFromFile answered, the next start lists the download
// exactly when it was kept, and then with its stored .torrent.
TEST_F(ListFileAdds, AnAddIsTakenBackOnlyWhileTheListOnDiskDoesNotHoldIt)
{
    struct Case {
        const char* what;
        bool unreadList;   // the list on disk could not be read at the start
        bool renameDone;   // the stand-in's rename is done before it fails
        bool asideFails;   // the failure is the setting aside's, not the list's rename
        bool kept;
    };
    const Case cases[] = {
        {"rename refused", false, false, false, false},
        {"renamed, flush failed", false, true, false, true},
        {"unread list set aside, flush failed", true, true, true, true},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        qvxDownloads& downloads = Restarted();
        fs::remove(BackupHost());
        if (c.unreadList) {
            WriteList("not a list of downloads");
            ASSERT_FALSE(downloads.LoadList(0));
        } else {
            ASSERT_TRUE(downloads.SaveList());
        }
        const bool aside = c.asideFails;
        const bool done = c.renameDone;
        SetListRenameForTests([aside, done](LPCWSTR from, LPCWSTR to, DWORD flags) -> BOOL {
            const bool isAside = CString(to).Find(L".damaged-") >= 0;
            if (isAside != aside)
                return MoveFileExW(from, to, flags);
            if (done && !MoveFileExW(from, to, flags & ~MOVEFILE_WRITE_THROUGH))
                return FALSE;
            SetLastError(ERROR_WRITE_FAULT);
            return FALSE;
        });
        const std::string name = "case" + std::to_string(++n);
        vqvObjectSPtr<qvDownload> d = NewDownload(CString(Utf8ToWString(name.c_str()).c_str()), 100 + n);
        qvxAddRefusal refusal;
        const BOOL added =
            downloads.AddDownloadFromFile(d, Source(name + ".torrent", "torrent " + name), FALSE, &refusal);
        SetListRenameForTests({});
        EXPECT_EQ(added != FALSE, c.kept);
        EXPECT_EQ(downloads.IndexOf(d, 0) >= 0, c.kept);
        EXPECT_EQ(refusal.dwSaveError, c.kept ? 0u : static_cast<DWORD>(ERROR_WRITE_FAULT));
        EXPECT_EQ(Stored(name + ".torrent"), c.kept ? "torrent " + name : "");

        qvxDownloads& next = Restarted();
        next.LoadList(0);
        bool listed = false;
        for (int i = 0; vqvObjectSPtr<qvDownload> got = next.GetDownload(i); ++i)
            listed = listed || got->m_strInfoHash == d->m_strInfoHash;
        EXPECT_EQ(listed, c.kept) << "the next start " << (listed ? "lists" : "does not list") << " it";
    }
}

}  // namespace
