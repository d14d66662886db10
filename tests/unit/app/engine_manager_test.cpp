// The download manager without peers: the list commands (add, duplicates,
// reordering, moving blocks, positions), stop and resume of downloads not in the
// engine, removal on the delete thread, the worker's rhythm on an empty list and
// with a missing .torrent, and the deterministic end (Shutdown waits for the
// worker's final saving and for a running delete worker).
#include "app/qvxEngineSession.h"

#include "engine_test_util.h"
#include "sandbox.h"

#include <gtest/gtest.h>

#include <wincred.h>

#include <filesystem>
#include <fstream>
#include <future>

namespace fs = std::filesystem;
using namespace qvx::test;
using namespace std::chrono_literals;

namespace {

CString HashOf(int n)
{
    CString text;
    text.Format(L"%040x", n);
    return text;
}

class EngineManagerTest : public ::testing::Test {
protected:
    void SetUp() override { UseQuietOptions(); }
};

// A manager whose worker counts as running, so that adds do not start one: for
// tests of the list alone.
struct ListOnlyManager : qvxDownloads {
    ListOnlyManager() { m_bWorkerRunning = 1; }
};

std::vector<CString> Names(qvxDownloads& manager)
{
    std::vector<CString> names;
    for (int i = 0;; ++i) {
        vqvObjectSPtr<qvDownload> d = manager.GetDownload(i);
        if (!d)
            break;
        names.push_back(d->m_strName);
    }
    return names;
}

std::vector<CString> Split(const wchar_t* letters)
{
    std::vector<CString> names;
    for (const wchar_t* p = letters; *p; ++p)
        names.push_back(CString(*p));
    return names;
}

TEST_F(EngineManagerTest, AddGivesIdsFrontOrBackAndRefusesDuplicatesAndShutdown)
{
    ListOnlyManager manager;
    auto a = NewDownload(L"a", HashOf(1));
    auto b = NewDownload(L"b", HashOf(2));
    auto c = NewDownload(L"c", HashOf(3));
    EXPECT_EQ(manager.AddDownload(a, FALSE), 0u);  // the first id of a run is 0
    EXPECT_EQ(manager.AddDownload(b, FALSE), 1u);
    EXPECT_EQ(manager.AddDownload(c, TRUE), 2u);
    EXPECT_EQ(Names(manager), Split(L"cab"));
    EXPECT_NE(a->m_AddedTime.dwLowDateTime | a->m_AddedTime.dwHighDateTime, 0u);

    // The same info-hash in other letter case is refused and changes nothing.
    EXPECT_EQ(manager.AddDownload(NewDownload(L"x", L"00000000000000000000000000000000000000ab"), FALSE), 3u);
    auto again = NewDownload(L"b2", L"00000000000000000000000000000000000000AB");
    EXPECT_TRUE(manager.HasInfoHash(again));
    EXPECT_EQ(manager.AddDownload(again, FALSE), 0u);
    EXPECT_EQ(manager.m_nNextId, 4u);
    EXPECT_EQ(manager.m_Downloads.size(), 4u);

    manager.RequestStop();
    EXPECT_EQ(manager.m_bShutdown, 1);
    EXPECT_EQ(manager.AddDownload(NewDownload(L"late", HashOf(9)), FALSE), 0u);
    EXPECT_EQ(manager.m_Downloads.size(), 4u);
}

TEST_F(EngineManagerTest, PositionsAndHandles)
{
    ListOnlyManager manager;
    auto a = NewDownload(L"a", HashOf(1));
    auto b = NewDownload(L"b", HashOf(2));
    manager.AddDownload(a, FALSE);
    manager.AddDownload(b, FALSE);
    EXPECT_EQ(manager.IndexOf(b, 0), 1);
    EXPECT_EQ(manager.IndexOf(a, 1), -1);
    EXPECT_EQ(manager.IndexOf(NewDownload(L"a", HashOf(1)), 0), -1);  // same object only
    EXPECT_FALSE(manager.GetDownload(2));
    EXPECT_FALSE(manager.GetDownload(-1));
    EXPECT_TRUE(manager.GetDownload(1) == b);
    // No download of the list is in the engine: an empty handle names none of them.
    EXPECT_EQ(manager.IndexOfHandle(lt::torrent_handle()), -1);
}

TEST_F(EngineManagerTest, ApplyOrderPlacesTheSortedDownloads)
{
    struct Case {
        const wchar_t* list;
        const wchar_t* oldOrder;
        const wchar_t* newOrder;
        const wchar_t* expected;
    } cases[] = {
        {L"xyz", L"xyz", L"yzx", L"yzx"},
        {L"axbycz", L"xyz", L"zyx", L"azbycx"},  // other downloads keep their places
        {L"xyz", L"xy", L"yxz", L"xyz"},        // different counts: nothing changes
        {L"xyz", L"xq", L"qx", L"xyz"},         // one not listed: nothing changes
        {L"xyzw", L"zx", L"xz", L"xyzw"},       // searched onwards from the last find only
        {L"xyz", L"zx", L"xz", L"zyx"},         // ... which starts again after the last place
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.list);
        ListOnlyManager manager;
        std::map<wchar_t, vqvObjectSPtr<qvDownload>> byName;
        int n = 0;
        for (const wchar_t* p = c.list; *p; ++p) {
            byName[*p] = NewDownload(CString(*p), HashOf(++n));
            manager.AddDownload(byName[*p], FALSE);
        }
        auto listOf = [&](const wchar_t* text) {
            qvDownloadList list;
            for (const wchar_t* p = text; *p; ++p) {
                if (!byName.count(*p))
                    byName[*p] = NewDownload(CString(*p), HashOf(100 + *p));
                list.push_back(byName[*p]);
            }
            return list;
        };
        manager.ApplyOrder(listOf(c.oldOrder), listOf(c.newOrder), TRUE);
        EXPECT_EQ(Names(manager), Split(c.expected));
    }
    // Without searching from the current place, an order against the list's is found.
    ListOnlyManager manager;
    auto x = NewDownload(L"x", HashOf(1)), y = NewDownload(L"y", HashOf(2)), z = NewDownload(L"z", HashOf(3));
    for (auto& d : {x, y, z})
        manager.AddDownload(d, FALSE);
    manager.ApplyOrder({z, x}, {x, z}, FALSE);
    EXPECT_EQ(Names(manager), Split(L"zyx"));
}

TEST_F(EngineManagerTest, MoveDownloadsAsABlock)
{
    struct Case {
        const wchar_t* block;
        wchar_t anchor;
        BOOL before;
        const wchar_t* expected;
    } cases[] = {
        {L"bd", L'c', TRUE, L"abdce"},  {L"bd", L'c', FALSE, L"acbde"}, {L"e", L'a', TRUE, L"eabcd"},
        {L"a", L'e', FALSE, L"bcdea"},  {L"bc", L'b', TRUE, L"abcde"},  {L"bq", L'd', FALSE, L"acdbe"},
        {L"ab", L'q', TRUE, L"cdeab"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.block);
        ListOnlyManager manager;
        std::map<wchar_t, vqvObjectSPtr<qvDownload>> byName;
        int n = 0;
        for (const wchar_t* p = L"abcde"; *p; ++p) {
            byName[*p] = NewDownload(CString(*p), HashOf(++n));
            manager.AddDownload(byName[*p], FALSE);
        }
        byName[L'q'] = NewDownload(L"q", HashOf(99));
        qvDownloadList block;
        for (const wchar_t* p = c.block; *p; ++p)
            block.push_back(byName[*p]);
        manager.MoveDownloads(block, byName[c.anchor], c.before);
        EXPECT_EQ(Names(manager), Split(c.expected));
    }
}

TEST_F(EngineManagerTest, StopAndResumeOfADownloadOutsideTheEngine)
{
    ListOnlyManager manager;
    auto d = NewDownload(L"d", HashOf(1));
    d->m_bPaused = TRUE;
    manager.AddDownload(d, FALSE);
    manager.StopDownloads({d});
    EXPECT_TRUE(d->m_bStopped);
    EXPECT_FALSE(d->m_bPaused);
    EXPECT_FALSE(d->m_bInSession);
    manager.ResumeDownloads({d});
    EXPECT_FALSE(d->m_bStopped);
    EXPECT_FALSE(d->m_bPaused);
    manager.PauseDownloads({d});
    EXPECT_TRUE(d->m_bPaused);
}

// Writes a file under a device path, creating its folders.
void WriteDeviceFile(const CString& devicePath, const std::string& bytes)
{
    const fs::path host = HostPath(devicePath);
    fs::create_directories(host.parent_path());
    WriteFileBytes(host, bytes);
}

TEST_F(EngineManagerTest, DeleteWorkerRemovesFilesUnlessCompletedAndRefusesASecondRemovalMeanwhile)
{
    ListOnlyManager manager;
    CountingView view;
    manager.SetViewHook(&view);

    auto keep = NewDownload(L"keep.torrent", HashOf(1), L"\\Data\\");
    auto gone = NewDownload(L"gone", HashOf(2), L"\\Data\\");
    auto done = NewDownload(L"done.torrent", HashOf(3), L"\\Data\\");
    done->m_bCompleted = TRUE;
    for (auto* d : {&gone, &done}) {
        DownloadFileEntry entry;
        entry.m_strPath = (*d)->m_strName == L"gone" ? L"Gone\\a.bin" : L"Done\\b.bin";
        (*d)->m_Files.push_back(entry);
    }
    WriteDeviceFile(L"\\Data\\Gone\\a.bin", "a");
    WriteDeviceFile(L"\\Data\\Done\\b.bin", "b");
    WriteDeviceFile(L"\\Data\\." + HashOf(2) + L".parts", "p");
    WriteDeviceFile(GetTorrentsFolder() + L"gone.torrent", "t");
    WriteDeviceFile(GetTorrentsFolder() + L"done.torrent", "t");
    for (auto& d : {keep, gone, done})
        manager.AddDownload(d, FALSE);
    // The list file keeps tracker passwords in credential storage.
    gone->m_strTrackerUser = L"user";
    gone->m_strTrackerPassword = L"secret";
    ASSERT_TRUE(manager.SaveList());
    const CString target = L"Quorvelix/tracker/" + HashOf(2);
    PCREDENTIALW credential = nullptr;
    ASSERT_TRUE(CredReadW(target, CRED_TYPE_GENERIC, 0, &credential));
    CredFree(credential);

    view.BlockWaitCursor();
    manager.DeleteDownloads({gone, done});
    // Off the list at once.
    EXPECT_EQ(Names(manager), std::vector<CString>{L"keep.torrent"});
    ASSERT_TRUE(view.WaitUntilBlocked(5s));
    EXPECT_EQ(manager.m_bDeleteWorkerStarted, 1);
    // A second removal while the first runs is refused.
    manager.DeleteDownloads({keep});
    EXPECT_EQ(Names(manager), std::vector<CString>{L"keep.torrent"});
    EXPECT_FALSE(keep->m_bMarkedForDelete);
    view.Release();
    ASSERT_TRUE(WaitFor([&] { return manager.m_bDeleteWorkerStarted == 0; }, 10s));
    EXPECT_EQ(manager.m_bDeleting, 0);
    EXPECT_EQ(view.waitCursors, 0);
    EXPECT_TRUE(manager.m_DeleteQueue.empty());

    EXPECT_FALSE(fs::exists(HostPath(L"\\Data\\Gone\\a.bin")));
    EXPECT_FALSE(fs::exists(HostPath(L"\\Data\\." + HashOf(2) + L".parts")));
    EXPECT_TRUE(fs::exists(HostPath(L"\\Data\\Gone")));  // folders stay
    EXPECT_TRUE(fs::exists(HostPath(L"\\Data\\Done\\b.bin")));  // completed: kept
    EXPECT_FALSE(fs::exists(HostPath(GetTorrentsFolder() + L"gone.torrent")));
    EXPECT_FALSE(fs::exists(HostPath(GetTorrentsFolder() + L"done.torrent")));
    EXPECT_EQ(gone->m_strName, L"gone.torrent");
    // The removed download's password left credential storage with it.
    EXPECT_FALSE(CredReadW(target, CRED_TYPE_GENERIC, 0, &credential));

    // Once it has finished, the next removal gets its own run.
    manager.DeleteDownloads({keep});
    ASSERT_TRUE(WaitFor([&] { return manager.m_bDeleteWorkerStarted == 0; }, 10s));
    EXPECT_TRUE(manager.m_Downloads.empty());
    manager.SetViewHook(nullptr);
}

TEST_F(EngineManagerTest, WorkerOnAnEmptyListStartsTheSessionSavesTheDhtStateAndEnds)
{
    ScopedFastSleep sleeps;
    const fs::path dhtFile = HostPath(GetDataFilePath(L"QuorvelixRS.dat.dll"));
    fs::remove(dhtFile);
    qvxDownloads manager;
    EXPECT_TRUE(manager.StartWorker());
    EXPECT_EQ(manager.m_bWorkerRunning, 1);
    EXPECT_TRUE(manager.StartWorker());  // one worker only
    ASSERT_TRUE(WaitFor([&] { return manager.m_bWorkerRunning == 0; }, 10s));
    EXPECT_EQ(manager.m_bSessionStarted, 1);
    // General.Transinterval, the start's 2,000 ms, one more pass, and the list is empty.
    EXPECT_EQ(sleeps.Sleeps(), (std::vector<DWORD>{300, 2000, 300}));
    EXPECT_TRUE(fs::exists(dhtFile));
    EXPECT_TRUE(manager.m_pEngine->m_Session.is_listening());

    // A later worker does not start the session again.
    manager.StartWorker();
    ASSERT_TRUE(WaitFor([&] { return manager.m_bWorkerRunning == 0; }, 10s));
    EXPECT_EQ(sleeps.Sleeps(), (std::vector<DWORD>{300, 2000, 300, 300}));
}

TEST_F(EngineManagerTest, MissingTorrentStaysOutIsRetriedAndHoldsBackTheQueue)
{
    ScopedFastSleep sleeps(20);
    CountingView view;
    qvxDownloads manager;
    manager.SetViewHook(&view);
    auto missing = NewDownload(L"missing", HashOf(1));
    auto held = NewDownload(L"held.torrent", HashOf(2));
    held->m_bHold = TRUE;
    manager.AddDownload(held, FALSE);
    manager.AddDownload(missing, FALSE);
    // Each step tries it again, sleeps 1,000 ms and ends the pass.
    ASSERT_TRUE(WaitFor(
        [&] {
            const auto s = sleeps.Sleeps();
            return std::count(s.begin(), s.end(), 1000u) >= 3;
        },
        20s));
    EXPECT_FALSE(missing->m_bInSession);
    EXPECT_EQ(missing->m_strName, L"missing.torrent");  // the name rule, in the download
    EXPECT_FALSE(held->m_bInSession);
    EXPECT_EQ(manager.m_bWorkerRunning, 1);
    // The view was asked to repaint about once a second.
    ASSERT_TRUE(WaitFor([&] { return view.invalidates > 0; }, 10s));
    manager.Shutdown();
    EXPECT_EQ(manager.m_bWorkerRunning, 0);
    manager.SetViewHook(nullptr);
    const int paints = view.invalidates;
    std::this_thread::sleep_for(100ms);
    EXPECT_EQ(view.invalidates, paints);
}

TEST_F(EngineManagerTest, ShutdownWaitsForTheWorkersFinalSavingAndARunningDeleteWorker)
{
    ScopedFastSleep sleeps(20);
    CountingView view;
    const fs::path dhtFile = HostPath(GetDataFilePath(L"QuorvelixRS.dat.dll"));
    fs::remove(dhtFile);
    auto manager = std::make_unique<qvxDownloads>();
    manager->SetViewHook(&view);
    auto waiting = NewDownload(L"waiting", HashOf(1));
    auto removed = NewDownload(L"removed", HashOf(2));
    manager->AddDownload(waiting, FALSE);
    manager->AddDownload(removed, FALSE);
    ASSERT_TRUE(WaitFor([&] { return manager->m_bSessionStarted == 1; }, 10s));

    view.BlockWaitCursor();
    manager->DeleteDownloads({removed});
    ASSERT_TRUE(view.WaitUntilBlocked(5s));

    auto stopped = std::async(std::launch::async, [&] { manager->Shutdown(); });
    // The worker leaves and saves; the delete worker is still held.
    EXPECT_EQ(stopped.wait_for(1s), std::future_status::timeout);
    EXPECT_EQ(manager->m_bShutdown, 1);
    view.Release();
    ASSERT_EQ(stopped.wait_for(30s), std::future_status::ready);
    EXPECT_EQ(manager->m_bWorkerRunning, 0);
    EXPECT_EQ(manager->m_bDeleteWorkerStarted, 0);
    EXPECT_TRUE(fs::exists(dhtFile));
    EXPECT_EQ(manager->AddDownload(NewDownload(L"late", HashOf(3)), FALSE), 0u);
    manager->StartWorker();
    EXPECT_EQ(manager->m_bWorkerRunning, 0);

    manager->SetViewHook(nullptr);
    const auto before = std::chrono::steady_clock::now();
    manager.reset();  // logs "Shutdown" and destroys the session
    EXPECT_LT(std::chrono::steady_clock::now() - before, 10s);
}

}  // namespace
