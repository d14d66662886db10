// The download manager without peers: the list commands (add, duplicates,
// reordering, moving blocks, positions), stop and resume of downloads not in the
// engine, removal on the delete thread, the worker's rhythm on an empty list and
// with a missing .torrent, and the deterministic end (Shutdown waits for the
// worker's final saving and for a running delete worker).
#include "app/qvEngineTorrent.h"
#include "app/qvxEngineSession.h"

#include "descriptor_shortage.h"
#include "engine_test_util.h"
#include "eventually.h"
#include "sandbox.h"

#include <gtest/gtest.h>

#include <wincred.h>


#include <filesystem>
#include <fstream>
#include <functional>
#include <condition_variable>
#include <future>
#include <map>
#include <optional>
#include <mutex>

#include <libtorrent/alert_types.hpp>
#include <libtorrent/extensions.hpp>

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

// The names as the test gave them: the add applies the name rule, which ends
// each in ".torrent".
std::vector<CString> Names(qvxDownloads& manager)
{
    std::vector<CString> names;
    for (int i = 0;; ++i) {
        vqvObjectSPtr<qvDownload> d = manager.GetDownload(i);
        if (!d)
            break;
        CString name = d->m_strName;
        if (name.Right(8) == L".torrent")
            name = name.Left(name.GetLength() - 8);
        names.push_back(name);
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
    EXPECT_EQ(Names(manager), std::vector<CString>{L"keep"});
    ASSERT_TRUE(view.WaitUntilBlocked(30s));
    EXPECT_EQ(manager.m_bDeleteWorkerStarted, 1);
    // A second removal while the first runs is refused.
    manager.DeleteDownloads({keep});
    EXPECT_EQ(Names(manager), std::vector<CString>{L"keep"});
    EXPECT_FALSE(keep->m_bMarkedForDelete);
    view.Release();
    ASSERT_TRUE(Eventually([&] { return manager.m_bDeleteWorkerStarted == 0; }));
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
    ASSERT_TRUE(Eventually([&] { return manager.m_bDeleteWorkerStarted == 0; }));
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
    ASSERT_TRUE(Eventually([&] { return manager.m_bWorkerRunning == 0; }));
    EXPECT_EQ(manager.m_bSessionStarted, 1);
    // General.Transinterval, the start's 2,000 ms, one more pass, and the list is empty.
    EXPECT_EQ(sleeps.Sleeps(), (std::vector<DWORD>{300, 2000, 300}));
    EXPECT_TRUE(fs::exists(dhtFile));
    EXPECT_TRUE(manager.m_pEngine->m_Session.is_listening());

    // A later worker does not start the session again.
    manager.StartWorker();
    ASSERT_TRUE(Eventually([&] { return manager.m_bWorkerRunning == 0; }));
    EXPECT_EQ(sleeps.Sleeps(), (std::vector<DWORD>{300, 2000, 300, 300}));
}

// The Bandwidth page confirmed while the engine starts (the session has read the
// settings, the worker is in its pause after the start): the page only stores the
// limit then, and the engine gets it once the start is over.
TEST_F(EngineManagerTest, ALimitConfirmedWhileTheEngineStartsReachesIt)
{
    const DWORD limit = 30 * 1024;
    qvxDownloads manager;
    std::atomic<bool> confirmed{false};
    SetWorkerPauseForTests([&](DWORD ms) -> DWORD {
        if (ms == 2000 && !confirmed) {
            EXPECT_EQ(manager.m_bSessionStarted, 0);
            g_Options.dwDownloadRateLimit = limit;
            g_Options.dwUploadRateLimit = limit;
            confirmed = true;
        }
        return 0;
    });
    manager.StartWorker();
    ASSERT_TRUE(Eventually([&] { return manager.m_bWorkerRunning == 0; }));
    SetWorkerPauseForTests({});
    ASSERT_TRUE(confirmed);
    const lt::settings_pack live = manager.m_pEngine->m_Session.get_settings();
    EXPECT_EQ(live.get_int(lt::settings_pack::download_rate_limit), static_cast<int>(limit));
    EXPECT_EQ(live.get_int(lt::settings_pack::upload_rate_limit), static_cast<int>(limit));
}

// A torrent of two small files made for a test, with its .torrent copied into
// the torrents folder under the download's name.
struct MadeTorrent {
    CString name;
    std::string hash;  // v1, 40 lowercase hex digits
    fs::path file;     // the .torrent outside the device's torrents folder
};

MadeTorrent MakeStoredTorrent(const std::string& name, bool hybrid = false)
{
    const fs::path dir = Sandbox::Current().MakeDir("made-" + name);
    MakePayload(dir / name, {{"a.bin", 40000}, {"b.bin", 30000}}, 11);
    qvx::test::TorrentOptions options;
    options.hybrid = hybrid;
    MadeTorrent made;
    made.file = dir / (name + ".torrent");
    made.hash = MakeTorrent(dir / name, made.file, options);
    made.name = CString(Utf8ToWString(name.c_str()).c_str()) + L".torrent";
    fs::copy_file(made.file, HostPath(GetTorrentsFolder()) / (name + ".torrent"), fs::copy_options::overwrite_existing);
    return made;
}

vqvObjectSPtr<qvDownload> DownloadOf(const MadeTorrent& made)
{
    auto download = NewDownload(made.name, CString(Utf8ToWString(made.hash.c_str()).c_str()));
    for (int i = 0; i < 2; ++i) {
        DownloadFileEntry entry;
        entry.m_nIndex = i;
        entry.m_nPriority = 4;
        download->m_Files.push_back(entry);
    }
    return download;
}

std::vector<std::string> EventTexts(const vqvObjectSPtr<qvDownload>& d)
{
    std::vector<std::string> texts;
    qvMutexLock lock(d->m_Events.GetLock());
    for (int i = 0; i < d->m_Events.GetCount(); ++i)
        texts.push_back(WideToUtf8(d->m_Events.GetNodeAt(i)->m_Data.m_strText));
    return texts;
}

// The log file as narrow text (its lines here are ASCII).
std::string LogText()
{
    const std::string bytes = ReadFileBytes(HostPath(GetDataFilePath(L"Quorvelix3.log")));
    std::string text;
    for (size_t i = 2; i + 1 < bytes.size(); i += 2)
        text += bytes[i + 1] == 0 ? bytes[i] : '?';
    return text;
}

size_t Count(const std::string& text, const std::string& what)
{
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        ++n;
    return n;
}

// A held download (never started), then one whose stored .torrent goes
// missing, then an ordinary one. The missing one is tried at every step and
// holds the ordinary one back; the log says so once, and the list, which does
// not change, is not saved. Once its .torrent is back, both go to the engine.
TEST_F(EngineManagerTest, MissingTorrentStaysOutIsRetriedAndHoldsBackTheQueue)
{
    ScopedFastSleep sleeps(20);
    g_Options.bDebugLog = 1;
    // The list as a start reads it (adds the user confirms go first, ahead of
    // the queue: these are not such adds).
    const MadeTorrent madeMissing = MakeStoredTorrent("missing");
    const MadeTorrent madeBehind = MakeStoredTorrent("behind");
    {
        ListOnlyManager listing;
        listing.AddDownload(NewDownload(L"held.torrent", HashOf(2)), FALSE);
        listing.AddDownload(DownloadOf(madeMissing), FALSE);
        listing.AddDownload(DownloadOf(madeBehind), FALSE);
    }
    WriteDeviceFile(GetTorrentsFolder() + L"held.torrent", "t");
    g_Options.bCrash = 0;
    CountingView view;
    qvxDownloads manager;
    manager.SetViewHook(&view);
    ASSERT_TRUE(manager.LoadList(0));
    ASSERT_EQ(Names(manager), (std::vector<CString>{L"held", L"missing", L"behind"}));
    auto held = manager.GetDownload(0), missing = manager.GetDownload(1), behind = manager.GetDownload(2);
    held->m_bHold = TRUE;
    // Gone while the program runs.
    const fs::path stored = HostPath(GetTorrentsFolder()) / "missing.torrent";
    fs::remove(stored);
    const fs::path listFile = HostPath(GetDataFilePath(L"qvxDLDs.wsv"));
    const auto saved = fs::last_write_time(listFile);
    manager.StartWorker();
    // Each step tries it again, sleeps 1,000 ms and ends the pass.
    const auto tries = [&] {
        const auto s = sleeps.Sleeps();
        return std::count(s.begin(), s.end(), 1000u);
    };
    ASSERT_TRUE(Eventually([&] { return tries() >= 4; }));
    EXPECT_FALSE(missing->m_bInSession);
    EXPECT_FALSE(held->m_bInSession);
    EXPECT_FALSE(behind->m_bInSession) << "the download behind the missing one was started";
    EXPECT_EQ(fs::last_write_time(listFile), saved) << "the list was saved again while nothing changed";
    EXPECT_EQ(Count(LogText(), "missing.torrent cannot be started: its torrent file \\"), 1u) << LogText();
    EXPECT_EQ(manager.m_bWorkerRunning, 1);
    // The view was asked to repaint about once a second.
    ASSERT_TRUE(Eventually([&] { return view.invalidates > 0; }));

    // Back: the queue goes on, the held one still waits.
    fs::copy_file(madeMissing.file, stored);
    EXPECT_TRUE(Eventually([&] { return missing->m_bInSession && behind->m_bInSession; }));
    EXPECT_FALSE(held->m_bInSession);
    manager.Shutdown();
    EXPECT_EQ(manager.m_bWorkerRunning, 0);
    manager.SetViewHook(nullptr);
    const int paints = view.invalidates;
    std::this_thread::sleep_for(100ms);
    EXPECT_EQ(view.invalidates, paints);
}

// Too many files open when a download is to start: it is not refused as if its
// torrent were damaged (which would wait for the user); the log says why once,
// and the next step starts it once descriptors are to be had.
TEST_F(EngineManagerTest, AStartShortOfDescriptorsIsToldOnceAndGoesOnOnceTheyAreBack)
{
    g_Options.bDebugLog = 1;
    ListOnlyManager manager;
    auto d = DownloadOf(MakeStoredTorrent("Short"));
    manager.AddDownload(d, FALSE);
    {
        DescriptorShortage shortage;
        ASSERT_TRUE(shortage.Short());
        EXPECT_TRUE(manager.StartDownload(d));
        EXPECT_TRUE(manager.StartDownload(d));
    }
    EXPECT_FALSE(d->m_bInSession);
    EXPECT_FALSE(d->m_bStartRefused);
    EXPECT_TRUE(EventTexts(d).empty());
    theApp.Log(LOG_ERROR, L"after the shortage");  // the lines the file could not take go in first
    EXPECT_EQ(Count(LogText(), "Short.torrent cannot be started yet: too many files are open"), 1u) << LogText();

    ASSERT_TRUE(manager.StartDownload(d));
    EXPECT_TRUE(d->m_bInSession);
}

TEST_F(EngineManagerTest, AnAddRacingTheWorkersEndIsServedOrSaved)
{
    ScopedFastSleep sleeps(20);
    const fs::path listFile = HostPath(GetDataFilePath(L"qvxDLDs.wsv"));
    fs::remove(listFile);
    WriteDeviceFile(GetTorrentsFolder() + L"late.torrent", "t");
    WriteDeviceFile(GetTorrentsFolder() + L"later.torrent", "t");

    // The worker finds the list empty and leaves its loop; an add comes in, then
    // the program ends before the worker has finished: the add is in the list file.
    {
        qvxDownloads manager;
        auto late = NewDownload(L"late.torrent", HashOf(1));
        std::atomic<int> leaving{0};
        manager.m_pEngine->m_OnWorkerLeaving = [&] {
            if (leaving++ == 0) {
                manager.AddDownload(late, FALSE);
                manager.RequestStop();
            }
        };
        manager.StartWorker();
        ASSERT_TRUE(Eventually([&] { return leaving > 0 && manager.m_bWorkerRunning == 0; }));
        manager.Shutdown();
        EXPECT_EQ(leaving, 1);
        ASSERT_TRUE(fs::exists(listFile));
        ListOnlyManager restarted;
        ASSERT_TRUE(restarted.LoadList(0));
        EXPECT_EQ(Names(restarted), std::vector<CString>{L"late"});
    }
    // Without the end of the program, the same worker carries on for it.
    {
        qvxDownloads manager;
        auto later = NewDownload(L"later", HashOf(2));
        std::atomic<int> leaving{0};
        manager.m_pEngine->m_OnWorkerLeaving = [&] {
            if (leaving++ == 0)
                manager.AddDownload(later, FALSE);
        };
        manager.StartWorker();
        // The queue step reached it: the name rule was applied on the way in.
        ASSERT_TRUE(Eventually(
            [&] {
                std::lock_guard<std::recursive_mutex> lock(later->m_Lock);
                return later->m_strName == L"later.torrent";
            }));
        EXPECT_EQ(manager.m_bWorkerRunning, 1);
        manager.Shutdown();
    }
}

TEST_F(EngineManagerTest, QuickResumeGivesTheDownloadsSettingsToATorrentStillInTheEngine)
{
    const MadeTorrent made = MakeStoredTorrent("Quick");
    ListOnlyManager manager;  // no worker: nothing takes the stopped torrent out
    auto d = DownloadOf(made);
    manager.AddDownload(d, FALSE);
    ASSERT_TRUE(manager.StartDownload(d));
    const lt::torrent_handle first = d->GetHandle();
    ASSERT_TRUE(first.is_valid());

    manager.StopDownloads({d});
    // Still in the engine, waiting for its resume data, when the user resumes it
    // with other settings.
    ASSERT_EQ(manager.m_pEngine->m_Session.get_torrents().size(), 1u);
    d->m_nDownloadLimit = 12345;
    d->m_nUploadLimit = 23456;
    d->m_bSequential = TRUE;
    d->m_Files[0].m_nPriority = 0;
    d->m_Files[1].m_nPriority = 7;
    manager.ResumeDownloads({d});
    ASSERT_TRUE(manager.StartDownload(d));
    const lt::torrent_handle again = d->GetHandle();
    EXPECT_TRUE(again == first);
    EXPECT_EQ(again.download_limit(), 12345);
    EXPECT_EQ(again.upload_limit(), 23456);
    EXPECT_TRUE(again.flags() & lt::torrent_flags::sequential_download);
    EXPECT_TRUE(again.flags() & lt::torrent_flags::auto_managed);
    // The engine takes new file priorities once its disk threads have seen them.
    const std::vector<lt::download_priority_t> wanted{lt::dont_download, lt::top_priority};
    EXPECT_TRUE(Eventually([&] { return again.get_file_priorities() == wanted; }))
        << "priorities " << static_cast<int>(again.get_file_priorities()[0]) << ", "
        << static_cast<int>(again.get_file_priorities()[1]);

    // And back: no limits, not sequential.
    manager.StopDownloads({d});
    d->m_nDownloadLimit = -1;
    d->m_bSequential = FALSE;
    manager.ResumeDownloads({d});
    ASSERT_TRUE(manager.StartDownload(d));
    EXPECT_LE(d->GetHandle().download_limit(), 0);  // the engine's "none"
    EXPECT_FALSE(d->GetHandle().flags() & lt::torrent_flags::sequential_download);
}

// Two changes of file priorities in flight at once: the engine may finish the
// older one last and keep it. The answer to each is checked against the user's
// choice, so that what the user chose last is what the engine holds.
TEST_F(EngineManagerTest, TheLastOfTwoQuickPriorityChangesIsWhatTheEngineKeeps)
{
    ListOnlyManager manager;
    manager.m_pEngine->m_Session.apply_settings(AlertSettingsPack(g_Options));  // as the worker does
    auto d = DownloadOf(MakeStoredTorrent("Twice"));
    manager.AddDownload(d, FALSE);
    ASSERT_TRUE(manager.StartDownload(d));
    const lt::torrent_handle handle = d->GetHandle();
    ASSERT_TRUE(handle.is_valid());
    // The worker's alert drain, by hand, until the engine holds `wanted`.
    auto settles = [&](const std::vector<lt::download_priority_t>& wanted) {
        const auto deadline = std::chrono::steady_clock::now() + kEventually;
        while (std::chrono::steady_clock::now() < deadline) {
            if (handle.get_file_priorities() == wanted)
                return true;
            manager.m_pEngine->m_Session.wait_for_alert(50ms);
            std::vector<lt::alert*> alerts;
            manager.m_pEngine->m_Session.pop_alerts(&alerts);
            for (lt::alert* alert : alerts)
                manager.HandleAlert(alert);
        }
        return false;
    };
    // Skipping a file moves what it has into the engine's part file, the
    // slower of the two changes: each round races one such change.
    for (int round = 0; round < 20; ++round) {
        SCOPED_TRACE(round);
        const int first[] = {0, 4};
        const int last[] = {4, round % 2 ? 7 : 1};
        d->SetFilePriorities(first, 2);
        d->SetFilePriorities(last, 2);
        ASSERT_TRUE(settles({lt::default_priority, lt::download_priority_t(static_cast<std::uint8_t>(last[1]))}))
            << "held " << static_cast<int>(handle.get_file_priorities()[0]) << ", "
            << static_cast<int>(handle.get_file_priorities()[1]) << "; " << handle.status({}).errc.message();
    }
}

// Holds the engine's network thread in its next tick while asked to, so that a
// test can look at what happens before the engine gets to a posted request.
struct TickBlocker : lt::plugin {
    lt::feature_flags_t implemented_features() override { return tick_feature; }
    void on_tick() override
    {
        std::unique_lock<std::mutex> lock(m_lock);
        if (!m_block)
            return;
        m_blocked = true;
        m_changed.notify_all();
        m_changed.wait(lock, [this] { return !m_block; });
        m_blocked = false;
    }
    bool Block(std::chrono::milliseconds timeout)
    {
        std::unique_lock<std::mutex> lock(m_lock);
        m_block = true;
        return m_changed.wait_for(lock, timeout, [this] { return m_blocked; });
    }
    void Release()
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_block = false;
        m_changed.notify_all();
    }
    std::mutex m_lock;
    std::condition_variable m_changed;
    bool m_block = false;
    bool m_blocked = false;
};

TEST_F(EngineManagerTest, AStoppedDownloadGetsNoEventForItsLastResumeData)
{
    ListOnlyManager manager;
    auto blocker = std::make_shared<TickBlocker>();
    manager.m_pEngine->m_Session.add_extension(blocker);
    std::vector<vqvObjectSPtr<qvDownload>> downloads;
    for (int i = 0; i < 4; ++i) {
        auto d = DownloadOf(MakeStoredTorrent("Stopped" + std::to_string(i)));
        manager.AddDownload(d, FALSE);
        ASSERT_TRUE(manager.StartDownload(d));
        downloads.push_back(d);
    }
    manager.StopDownloads(downloads);
    // The worker's alert drain, by hand: every resume-data answer handled.
    size_t answered = 0;
    const auto deadline = std::chrono::steady_clock::now() + kEventually;
    while (answered < downloads.size() && std::chrono::steady_clock::now() < deadline) {
        manager.m_pEngine->m_Session.wait_for_alert(50ms);
        std::vector<lt::alert*> alerts;
        manager.m_pEngine->m_Session.pop_alerts(&alerts);
        // The engine takes a torrent out in its own time: with its thread held,
        // the handles still test valid while the answers are handled.
        ASSERT_TRUE(blocker->Block(30s));
        for (lt::alert* alert : alerts) {
            if (lt::alert_cast<lt::save_resume_data_alert>(alert) ||
                lt::alert_cast<lt::save_resume_data_failed_alert>(alert)) {
                ++answered;
                EXPECT_TRUE(alert->type() != lt::save_resume_data_alert::alert_type ||
                            static_cast<lt::torrent_alert*>(alert)->handle.is_valid());
            }
            manager.HandleAlert(alert);
        }
        blocker->Release();
    }
    ASSERT_EQ(answered, downloads.size());
    for (auto& d : downloads) {
        SCOPED_TRACE(WideToUtf8(d->m_strName));
        EXPECT_FALSE(d->m_ResumeData.empty());  // stored all the same
        EXPECT_TRUE(EventTexts(d).empty());
    }
    EXPECT_TRUE(Eventually([&] { return manager.m_pEngine->m_Session.get_torrents().empty(); }));
}

TEST_F(EngineManagerTest, AnUnreadableTorrentIsToldOnceAndTheQueueGoesOn)
{
    ScopedFastSleep sleeps(20);
    g_Options.bDebugLog = 1;
    const MadeTorrent good = MakeStoredTorrent("Behind");
    const MadeTorrent later = MakeStoredTorrent("Repaired");
    WriteDeviceFile(GetTorrentsFolder() + L"Broken.torrent", "d4:infoi1ee");  // the engine refuses it
    qvxDownloads manager;
    auto broken = NewDownload(L"Broken.torrent", HashOf(7));
    auto behind = DownloadOf(good);
    manager.AddDownload(broken, FALSE);
    manager.AddDownload(behind, FALSE);
    ASSERT_TRUE(Eventually([&] { return behind->m_bInSession != FALSE; }));
    // Several more passes: the bad one is not tried again meanwhile.
    const size_t passes = sleeps.Sleeps().size();
    ASSERT_TRUE(Eventually([&] { return sleeps.Sleeps().size() > passes + 10; }));
    EXPECT_FALSE(broken->m_bInSession);
    const std::vector<std::string> events = EventTexts(broken);
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].rfind("Torrent file unreadable: ", 0), 0u) << events[0];
    EXPECT_EQ(Count(LogText(), "Broken.torrent could not be started"), 1u) << LogText();

    // Its file replaced by a good one: tried again, and added. (Once running, it
    // may have its resume data saved, another event, at any time.)
    const auto unreadable = [&] {
        const std::vector<std::string> texts = EventTexts(broken);
        return std::count_if(texts.begin(), texts.end(),
                             [](const std::string& t) { return t.rfind("Torrent file unreadable: ", 0) == 0; });
    };
    fs::copy_file(later.file, HostPath(GetTorrentsFolder()) / "Broken.torrent", fs::copy_options::overwrite_existing);
    ASSERT_TRUE(Eventually([&] { return broken->m_bInSession != FALSE; }));
    EXPECT_EQ(unreadable(), 1);

    // A download resumed by the user is tried again at once too.
    manager.StopDownloads({broken});
    WriteDeviceFile(GetTorrentsFolder() + L"Broken.torrent", "garbage");
    manager.ResumeDownloads({broken});
    ASSERT_TRUE(Eventually([&] { return unreadable() == 2; }));
    {
        std::lock_guard<std::recursive_mutex> lock(manager.m_Lock);
        broken->m_Events.Clear();
        manager.ResumeDownloads({broken});
    }
    ASSERT_TRUE(Eventually([&] { return unreadable() == 1; }));
    manager.Shutdown();
}

TEST_F(EngineManagerTest, TheHandleMapIsKeyedByTheV1InfoHash)
{
    const MadeTorrent made = MakeStoredTorrent("Hybrid", true);
    ListOnlyManager manager;
    auto d = DownloadOf(made);
    manager.AddDownload(d, FALSE);
    ASSERT_TRUE(manager.StartDownload(d));
    std::lock_guard<std::recursive_mutex> lock(manager.m_Lock);
    ASSERT_EQ(manager.m_pEngine->m_Handles.size(), 1u);
    EXPECT_EQ(manager.m_pEngine->m_Handles.begin()->first, made.hash);
    EXPECT_EQ(CString(Utf8ToWString(made.hash.c_str()).c_str()), d->m_strInfoHash);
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
    ASSERT_TRUE(Eventually([&] { return manager->m_bSessionStarted == 1; }));

    view.BlockWaitCursor();
    manager->DeleteDownloads({removed});
    ASSERT_TRUE(view.WaitUntilBlocked(30s));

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

// The worker's pauses seen from outside: each pause is recorded with whether
// another thread could take the manager's lock during it and whether `watched`
// was in the engine then. A pause of the length armed runs `during` on another
// thread while the worker is held inside it, once, and notes whether that
// finished before the pause ended (it could not if the worker held the lock).
class PauseProbe {
public:
    struct Pause {
        DWORD ms;
        bool lockFree;
        bool watchedInEngine;
    };

    explicit PauseProbe(qvxDownloads& manager) : m_manager(manager)
    {
        SetWorkerPauseForTests([this](DWORD ms) { return OnPause(ms); });
    }
    ~PauseProbe() { SetWorkerPauseForTests({}); }
    PauseProbe(const PauseProbe&) = delete;
    PauseProbe& operator=(const PauseProbe&) = delete;

    void Watch(vqvObjectSPtr<qvDownload> download)
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_watched = std::move(download);
    }
    void Arm(DWORD ms, std::function<void()> during)
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_armedMs = ms;
        m_during = std::move(during);
        m_action = {};
    }
    // True once the armed action ran; *inPause tells whether it ended inside the pause.
    bool Ran(bool* inPause)
    {
        std::lock_guard<std::mutex> lock(m_lock);
        *inPause = m_ranInPause;
        return m_action.valid() && m_action.wait_for(0s) == std::future_status::ready;
    }
    std::vector<Pause> Pauses()
    {
        std::lock_guard<std::mutex> lock(m_lock);
        return m_pauses;
    }

private:
    // Whether the worker (this thread, pausing) has let go of the manager's lock.
    // The lock is recursive, so this thread taking it proves nothing alone; but
    // when this thread cannot take it another one holds it, and when this thread
    // can and, having let it go again, another thread then cannot, this thread
    // still holds it (or a third thread took it in between: asked again, that
    // one shows as held elsewhere). Decided at once either way, so a worker that
    // holds the lock shows at the check that looks at the pauses, not as a
    // worker slowed to a crawl.
    bool WorkerLetGo()
    {
        for (int round = 0; round < 20; ++round) {
            if (!m_manager.m_Lock.try_lock())
                return true;
            m_manager.m_Lock.unlock();
            const bool otherTakes = std::async(std::launch::async, [this] {
                                        if (!m_manager.m_Lock.try_lock())
                                            return false;
                                        m_manager.m_Lock.unlock();
                                        return true;
                                    }).get();
            if (otherTakes)
                return true;
            std::this_thread::sleep_for(1ms);
        }
        return false;
    }

    DWORD OnPause(DWORD ms)
    {
        // Only the worker pauses here; the session start's pause comes before any
        // download reaches the engine.
        const bool lockFree = WorkerLetGo();
        std::function<void()> during;
        vqvObjectSPtr<qvDownload> watched;
        {
            std::lock_guard<std::mutex> lock(m_lock);
            watched = m_watched;
            m_pauses.push_back({ms, lockFree, watched && watched->m_bInSession});
            if (m_during && ms == m_armedMs) {
                during = std::move(m_during);
                m_during = nullptr;
            }
        }
        if (during) {
            // The action runs on another thread while the worker stays in here.
            // When the worker holds the lock the action cannot end before the
            // pause does: it is left to end after it, and counts as not in it.
            // Otherwise the worker waits for it however long a loaded machine takes.
            std::future<void> done = std::async(std::launch::async, std::move(during));
            const bool inPause = lockFree && done.wait_for(qvx::test::kEventually) == std::future_status::ready;
            std::lock_guard<std::mutex> lock(m_lock);
            m_ranInPause = inPause;
            m_action = std::move(done);
        }
        return ms / 20;
    }

    qvxDownloads& m_manager;
    std::mutex m_lock;
    std::vector<Pause> m_pauses;
    vqvObjectSPtr<qvDownload> m_watched;
    DWORD m_armedMs = 0;
    std::function<void()> m_during;
    std::future<void> m_action;  // the armed action once started
    bool m_ranInPause = false;
};

bool CachedStatusEmpty(const vqvObjectSPtr<qvDownload>& d)
{
    std::lock_guard<std::recursive_mutex> lock(d->m_Lock);
    return !d->m_pEngine->m_Status.handle.is_valid();
}

void ForgetCachedStatus(const vqvObjectSPtr<qvDownload>& d)
{
    std::lock_guard<std::recursive_mutex> lock(d->m_Lock);
    d->m_pEngine->m_Status = lt::torrent_status();
}

TEST_F(EngineManagerTest, TheQueueStepPausesWithoutTheManagersLockAndGoesOnInTheListAsItStands)
{
    CountingView view;
    qvxDownloads manager;
    manager.SetViewHook(&view);
    PauseProbe probe(manager);
    // Torrents without peers: each stays in the engine, downloading nothing.
    std::vector<vqvObjectSPtr<qvDownload>> d;
    for (const char* name : {"PA", "PB", "PC", "PD"}) {
        d.push_back(DownloadOf(MakeStoredTorrent(name)));
        manager.AddDownload(d.back(), FALSE);
    }
    ASSERT_TRUE(Eventually([&] { return std::all_of(d.begin(), d.end(), [](auto& x) { return x->m_bInSession != 0; }); }));

    // In one of the worker's pauses the user removes the third
    // download and moves the last to the top; every cached status is forgotten, so
    // that the refreshes after the pause show.
    probe.Arm(g_Options.Transinterval, [&] {
        manager.DeleteDownloads({d[2]});
        manager.MoveDownloads({d[3]}, d[0], TRUE);
        for (auto& x : d)
            ForgetCachedStatus(x);
    });
    bool inPause = false;
    ASSERT_TRUE(Eventually([&] { return probe.Ran(&inPause); }));
    EXPECT_TRUE(inPause) << "the commands waited for the worker's pause to end";
    EXPECT_EQ(Names(manager), (std::vector<CString>{L"PD", L"PA", L"PB"}));

    // The walk goes on: the three that stay are refreshed again; the removed one
    // never is, and the engine lets go of it.
    ASSERT_TRUE(Eventually([&] { return !CachedStatusEmpty(d[0]) && !CachedStatusEmpty(d[1]) && !CachedStatusEmpty(d[3]); }));
    ASSERT_TRUE(Eventually([&] { return manager.m_bDeleteWorkerStarted == 0 && manager.m_bDeleting == 0; }));
    const size_t pausesNow = probe.Pauses().size();
    ASSERT_TRUE(Eventually([&] { return probe.Pauses().size() > pausesNow + 8; }));
    EXPECT_TRUE(CachedStatusEmpty(d[2]));
    {
        std::lock_guard<std::recursive_mutex> lock(manager.m_Lock);
        EXPECT_EQ(manager.m_pEngine->m_Handles.size(), 3u);
    }
    EXPECT_EQ(manager.m_bWorkerRunning, 1);

    // Not one pause, of any kind, was taken with the manager's lock held.
    const auto pauses = probe.Pauses();
    ASSERT_GT(pauses.size(), 10u);
    for (size_t i = 0; i < pauses.size(); ++i)
        EXPECT_TRUE(pauses[i].lockFree) << "pause " << i << " of " << pauses[i].ms << " ms held the lock";
    manager.Shutdown();
    manager.SetViewHook(nullptr);
}

TEST_F(EngineManagerTest, ADownloadTheUserAddsGoesToTheEngineWithoutWaitingForTheOthersPauses)
{
    qvxDownloads manager;
    PauseProbe probe(manager);
    std::vector<vqvObjectSPtr<qvDownload>> running;
    for (const char* name : {"RA", "RB", "RC"}) {
        running.push_back(DownloadOf(MakeStoredTorrent(name)));
        manager.AddDownload(running.back(), FALSE);
    }
    ASSERT_TRUE(Eventually(
        [&] { return std::all_of(running.begin(), running.end(), [](auto& x) { return x->m_bInSession != 0; }); }));

    // Added during one of the pauses of the worker's rhythm, at the end of the list.
    auto added = DownloadOf(MakeStoredTorrent("RNew"));
    probe.Watch(added);
    const size_t before = probe.Pauses().size();
    probe.Arm(g_Options.Transinterval, [&] { EXPECT_NE(manager.AddDownload(added, FALSE), 0u); });
    ASSERT_TRUE(Eventually([&] { return added->m_bInSession != 0; }));
    // The worker's rhythm comes back once it is in the engine: one pause per pass
    // and per running download.
    ASSERT_TRUE(Eventually(
        [&] {
            const auto p = probe.Pauses();
            return std::count_if(p.begin() + static_cast<std::ptrdiff_t>(before), p.end(), [](const PauseProbe::Pause& x) {
                       return x.watchedInEngine && x.ms == g_Options.Transinterval;
                   }) >= 8;
        }));
    manager.Shutdown();

    // From the pause it was added in to its start, the worker paused for nothing.
    const auto pauses = probe.Pauses();
    size_t armed = before;
    while (armed < pauses.size() && pauses[armed].ms != g_Options.Transinterval)
        ++armed;
    ASSERT_LT(armed, pauses.size());
    std::vector<DWORD> waiting;
    size_t i = armed + 1;
    for (; i < pauses.size() && !pauses[i].watchedInEngine; ++i)
        waiting.push_back(pauses[i].ms);
    EXPECT_EQ(waiting, std::vector<DWORD>{}) << "pauses while the new download waited for the engine";
    ASSERT_LT(i, pauses.size());
    EXPECT_EQ(pauses[i].ms, g_Options.Transinterval);  // no pause of its own after the add
}

// Lists written before two downloads were kept apart may hold two that share
// their data. Removing one with its files leaves every file the other uses (also
// one beneath its folder, and at a move's target), and says so in the log; the
// files of a download that shares nothing go.
TEST_F(EngineManagerTest, RemovingWithFilesLeavesWhatAnotherListedDownloadUses)
{
    g_Options.bDebugLog = 1;
    ListOnlyManager manager;
    auto make = [](const wchar_t* name, int n, const wchar_t* folder, std::vector<const wchar_t*> paths) {
        auto d = NewDownload(name, HashOf(n), folder);
        for (const wchar_t* path : paths) {
            DownloadFileEntry entry;
            entry.m_strPath = path;
            d->m_Files.push_back(entry);
        }
        return d;
    };
    auto kept = make(L"kept", 40, L"\\Data\\", {L"same\\data.bin", L"same\\sub\\deep.bin"});
    auto moving = make(L"moving", 41, L"\\Old\\", {L"there\\m.bin"});
    moving->m_strMoveTarget = L"\\Data\\";
    auto removed = make(L"removed", 42, L"\\data", {L"SAME\\data.bin", L"same\\sub\\deep.bin", L"same\\own.bin",
                                                    L"there\\m.bin"});
    auto alone = make(L"alone", 43, L"\\Data\\", {L"alone\\a.bin"});
    for (const wchar_t* file : {L"\\Data\\same\\data.bin", L"\\Data\\same\\sub\\deep.bin", L"\\Data\\same\\own.bin",
                                L"\\Data\\there\\m.bin", L"\\Data\\alone\\a.bin"})
        WriteDeviceFile(file, "bytes");
    for (auto& d : {kept, moving, removed, alone})
        manager.m_Downloads.push_back(d);

    manager.DeleteDownloads({removed, alone});
    ASSERT_TRUE(Eventually([&] { return manager.m_bDeleteWorkerStarted == 0; }));
    EXPECT_TRUE(fs::exists(HostPath(L"\\Data\\same\\data.bin")));
    EXPECT_TRUE(fs::exists(HostPath(L"\\Data\\same\\sub\\deep.bin")));
    EXPECT_TRUE(fs::exists(HostPath(L"\\Data\\same\\own.bin")));  // beneath the other's top folder
    EXPECT_TRUE(fs::exists(HostPath(L"\\Data\\there\\m.bin")));   // where a move goes
    EXPECT_FALSE(fs::exists(HostPath(L"\\Data\\alone\\a.bin")));
    EXPECT_EQ(Count(LogText(), "The files of removed at \\data\\SAME are kept: kept uses them"), 1u) << LogText();
    EXPECT_EQ(Count(LogText(), "The files of alone"), 0u);
}

}  // namespace

// Notes when each torrent starts (leaves the paused state), on the engine's thread.
struct StartWatch : lt::plugin {
    using Clock = std::chrono::steady_clock;
    struct Torrent : lt::torrent_plugin {
        Torrent(StartWatch& watch, lt::torrent_handle handle) : m_watch(watch), m_handle(std::move(handle)) {}
        bool on_resume() override
        {
            std::lock_guard<std::mutex> lock(m_watch.m_lock);
            m_watch.m_started.emplace(m_handle.id(), Clock::now());
            m_watch.m_changed.notify_all();
            return false;
        }
        StartWatch& m_watch;
        lt::torrent_handle m_handle;
    };
    std::shared_ptr<lt::torrent_plugin> new_torrent(const lt::torrent_handle& handle, lt::client_data_t) override
    {
        return std::make_shared<Torrent>(*this, handle);
    }
    // When the torrent started; nothing when it did not within the timeout.
    std::optional<Clock::time_point> Started(const lt::torrent_handle& handle, std::chrono::milliseconds timeout)
    {
        std::unique_lock<std::mutex> lock(m_lock);
        if (!m_changed.wait_for(lock, timeout, [&] { return m_started.count(handle.id()) > 0; }))
            return std::nullopt;
        return m_started[handle.id()];
    }
    std::mutex m_lock;
    std::condition_variable m_changed;
    std::map<std::uint32_t, Clock::time_point> m_started;
};

TEST_F(EngineManagerTest, AnAddedTorrentStartsAtOnceWhenTheQueueHasRoomAndWaitsWhenItIsFull)
{
    ListOnlyManager manager;
    auto watch = std::make_shared<StartWatch>();
    manager.m_pEngine->m_Session.add_extension(watch);
    // The engine's own queue pass for an added torrent comes with its next tick:
    // one every three seconds here, so that waiting for it shows. A start that
    // waited for a tick would come anywhere in those three seconds; one made at
    // once comes within a second even on a loaded machine.
    lt::settings_pack pack;
    pack.set_int(lt::settings_pack::active_downloads, 3);
    pack.set_int(lt::settings_pack::tick_interval, 3000);
    manager.m_pEngine->m_Session.apply_settings(pack);
    // The torrents have no peers and no files on disk yet: each stays a download.
    auto add = [&](const std::string& name) {
        auto d = DownloadOf(MakeStoredTorrent(name));
        manager.AddDownload(d, FALSE);
        return d;
    };

    // Room in the queue: each of three starts at once, not up to a second later.
    for (int i = 0; i < 3; ++i) {
        auto d = add("Room" + std::to_string(i));
        ASSERT_TRUE(manager.StartDownload(d));
        const auto added = StartWatch::Clock::now();
        const auto started = watch->Started(d->GetHandle(), 10s);
        ASSERT_TRUE(started) << "download " << i << " not started";
        EXPECT_LT(*started - added, 1000ms) << "download " << i << " waited for the engine's tick";
    }

    // Three downloads run: a fourth stays queued, now and at the engine's own
    // passes, as the queue decides.
    auto queued = add("Full");
    ASSERT_TRUE(manager.StartDownload(queued));
    EXPECT_FALSE(watch->Started(queued->GetHandle(), 3500ms));
    EXPECT_TRUE(queued->GetHandle().flags() & lt::torrent_flags::paused);
}

// A save folder that is a link leading outside the device is refused at the start
// as the folder's fault: the log and the event name it, nothing is written out
// there, and the download behind it goes on.
TEST_F(EngineManagerTest, ASaveFolderLeadingOutsideIsRefusedByItsNameAndTheQueueGoesOn)
{
    ScopedFastSleep sleeps(20);
    g_Options.bDebugLog = 1;
    const fs::path outside = Sandbox::Current().MakeDir("outside-save");
    fs::create_directory_symlink(outside, Sandbox::Current().DeviceRoot() / "Outward");
    const MadeTorrent out = MakeStoredTorrent("Outward");
    const MadeTorrent good = MakeStoredTorrent("Onward");
    qvxDownloads manager;
    auto refused = DownloadOf(out);
    refused->m_strSavePath = L"\\Outward\\";
    auto behind = DownloadOf(good);
    manager.AddDownload(refused, FALSE);
    manager.AddDownload(behind, FALSE);
    ASSERT_TRUE(Eventually([&] { return behind->m_bInSession != FALSE; }));
    const size_t passes = sleeps.Sleeps().size();
    ASSERT_TRUE(Eventually([&] { return sleeps.Sleeps().size() > passes + 10; }));
    EXPECT_FALSE(refused->m_bInSession);
    EXPECT_EQ(EventTexts(refused), std::vector<std::string>{"Save folder refused: \\Outward\\"});
    const std::string log = LogText();
    EXPECT_EQ(Count(log, "Outward.torrent could not be started: its save folder \\Outward\\ leads outside the device"),
              1u)
        << log;
    EXPECT_EQ(Count(log, "torrent file cannot be read"), 0u) << log;
    EXPECT_TRUE(fs::is_empty(outside));
    manager.Shutdown();
}

// A link where the torrent's files go (its own folder, a folder or a file beneath
// it) refuses the start as a save folder leading outside does: the event and the
// log name the link, and the engine never sees the torrent.
TEST_F(EngineManagerTest, ALinkWhereTheTorrentsFilesGoRefusesTheStartByItsName)
{
    g_Options.bDebugLog = 1;
    const fs::path root = fs::canonical(Sandbox::Current().DeviceRoot());
    const fs::path outside = Sandbox::Current().MakeDir("outside-files");
    struct Case {
        const char* name;
        std::function<void(const fs::path& top)> plant;  // top: where the torrent's folder goes
        std::string link;                                // the link as the device names it
    } cases[] = {
        {"OwnFolder", [&](const fs::path& top) { fs::create_directory_symlink(outside, top); }, "\\Files\\OwnFolder"},
        {"OneFile",
         [&](const fs::path& top) {
             fs::create_directories(top);
             fs::create_symlink(outside / "b.bin", top / "b.bin");
         },
         "\\Files\\OneFile\\b.bin"},
        {"InsideToo", [&](const fs::path& top) { fs::create_directory_symlink(root / "Files", top); },
         "\\Files\\InsideToo"},
    };
    fs::create_directories(root / "Files");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const MadeTorrent made = MakeStoredTorrent(c.name);
        c.plant(root / "Files" / c.name);
        ListOnlyManager manager;
        auto d = DownloadOf(made);
        d->m_strSavePath = L"\\Files\\";
        manager.AddDownload(d, FALSE);
        EXPECT_FALSE(manager.StartDownload(d));
        EXPECT_FALSE(d->m_bInSession);
        EXPECT_TRUE(manager.m_pEngine->m_Session.get_torrents().empty());
        EXPECT_EQ(EventTexts(d), std::vector<std::string>{"Save folder refused: " + c.link});
        EXPECT_EQ(Count(LogText(), std::string(c.name) + ".torrent could not be started: " + c.link +
                                       ", where its files go, is a link"),
                  1u)
            << LogText();
    }
    EXPECT_TRUE(fs::is_empty(outside));
}

// The look for links at each pass, before a resume and before a move fails
// closed: a save folder the look cannot walk (here one the engine keeps outside
// the device) is no "no link", and the log says why.
TEST_F(EngineManagerTest, TheEnginesFolderLookFailsClosedAndNamesWhatItFound)
{
    g_Options.bDebugLog = 1;
    const fs::path root = fs::canonical(Sandbox::Current().DeviceRoot());
    const fs::path outside = Sandbox::Current().MakeDir("outside-look");
    const MadeTorrent made = MakeStoredTorrent("Looked");
    fs::create_directories(root / "Look");
    ListOnlyManager manager;
    auto d = DownloadOf(made);
    d->m_strSavePath = L"\\Look\\";
    manager.AddDownload(d, FALSE);
    ASSERT_TRUE(manager.StartDownload(d));
    const std::string folder = (root / "Look").string();
    struct Case {
        const char* name;
        std::string enginePath;
        std::function<void()> plant;
        bool holds;
        std::string line;  // after "Looked.torrent was paused: "
    } cases[] = {
        {"nothing planted", folder, [] {}, true, ""},
        {"the torrent's folder",
         folder,
         [&] {
             fs::remove_all(root / "Look" / "Looked");
             fs::create_directory_symlink(outside, root / "Look" / "Looked");
         },
         false,
         "\\Look\\Looked, where its files go, is now a link"},
        {"outside the device", outside.string(), [] {}, false,
         "its save folder \\Look\\ could not be looked at for links (the folder does not exist or is not a folder)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.plant();
        EXPECT_EQ(d->EngineFolderHoldsNoLink(c.enginePath, qvDownload::kLinkPaused), c.holds ? TRUE : FALSE);
        if (!c.line.empty()) {
            EXPECT_EQ(Count(LogText(), "Looked.torrent was paused: " + c.line), 1u) << LogText();
        }
        fs::remove(root / "Look" / "Looked");
    }

    // A move to a folder where a link waits in place of the torrent's own folder
    // is refused by the link's name before the engine is asked.
    fs::create_directories(root / "Target");
    fs::create_directory_symlink(outside, root / "Target" / "Looked");
    EXPECT_FALSE(d->MoveStorage(L"\\Target"));
    EXPECT_TRUE(d->m_strMoveTarget.IsEmpty());
    EXPECT_EQ(Count(LogText(), "Looked.torrent was not moved: \\Target\\Looked, where its files go, is now a link"), 1u)
        << LogText();
    EXPECT_TRUE(fs::is_empty(outside));
}

// The engine opens files beneath its save folder by path: it is given the folder
// with the links on the way taken by where they lead, so a link changed later
// cannot redirect it.
TEST_F(EngineManagerTest, TheEngineIsGivenTheSaveFolderWithItsLinksResolved)
{
    const fs::path root = fs::canonical(Sandbox::Current().DeviceRoot());
    fs::create_directories(root / "Real" / "Inner");
    fs::create_directory_symlink(root / "Real", root / "Via");
    struct Case {
        const wchar_t* savePath;
        fs::path engine;
    } cases[] = {
        {L"\\Via\\", root / "Real"},
        {L"\\Via\\Inner\\", root / "Real" / "Inner"},
        {L"\\Via\\Later\\", root / "Real" / "Later"},  // made by the engine when it writes
        {L"\\Real\\", root / "Real"},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(WideToUtf8(c.savePath));
        const MadeTorrent made = MakeStoredTorrent("Resolved" + std::to_string(++n));
        ListOnlyManager manager;
        auto d = DownloadOf(made);
        d->m_strSavePath = c.savePath;
        manager.AddDownload(d, FALSE);
        ASSERT_TRUE(manager.StartDownload(d));
        const std::string given = d->GetHandle().status(lt::torrent_handle::query_save_path).save_path;
        EXPECT_EQ(fs::path(given).lexically_normal(), c.engine.lexically_normal());
        EXPECT_EQ(d->m_strSavePath, c.savePath);  // the record keeps what the user chose
    }
}

namespace {

using qvx::test::Eventually;

// Sets the worker's pause seam for a test's life.
class ScopedPauseHook {
public:
    explicit ScopedPauseHook(std::function<DWORD(DWORD)> hook) { SetWorkerPauseForTests(std::move(hook)); }
    ~ScopedPauseHook() { SetWorkerPauseForTests({}); }
    ScopedPauseHook(const ScopedPauseHook&) = delete;
    ScopedPauseHook& operator=(const ScopedPauseHook&) = delete;
};

bool AllInEngine(const std::vector<vqvObjectSPtr<qvDownload>>& downloads)
{
    return std::all_of(downloads.begin(), downloads.end(), [](const auto& d) { return d->m_bInSession != FALSE; });
}

// The engine's download queue position of each download (-1 outside it).
std::vector<int> EnginePositions(const std::vector<vqvObjectSPtr<qvDownload>>& downloads)
{
    std::vector<int> positions;
    for (const auto& d : downloads)
        positions.push_back(static_cast<int>(d->GetHandle().queue_position()));
    return positions;
}

// Notes the order in which torrents reach the engine, on the engine's thread.
struct AddOrder : lt::plugin {
    std::shared_ptr<lt::torrent_plugin> new_torrent(const lt::torrent_handle& handle, lt::client_data_t) override
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_ids.push_back(handle.id());
        return nullptr;
    }
    // Where `download` came among the torrents added; -1 when it did not.
    int Place(const vqvObjectSPtr<qvDownload>& download)
    {
        std::lock_guard<std::mutex> lock(m_lock);
        const auto it = std::find(m_ids.begin(), m_ids.end(), download->GetHandle().id());
        return it == m_ids.end() ? -1 : static_cast<int>(it - m_ids.begin());
    }
    std::mutex m_lock;
    std::vector<std::uint32_t> m_ids;
};

}  // namespace

// A sort or a queue move gives the engine the list's order without waiting for the
// engine's thread: with that thread held, both return, and the engine takes the
// positions once it runs again. A seed keeps its place outside the download queue.
TEST_F(EngineManagerTest, AReorderingWaitsForNoEngineAnswerAndTheEngineTakesTheListsOrder)
{
    ListOnlyManager manager;
    auto blocker = std::make_shared<TickBlocker>();
    manager.m_pEngine->m_Session.add_extension(blocker);
    std::vector<vqvObjectSPtr<qvDownload>> d;
    for (const char* name : {"Order0", "Order1", "Order2", "Order3"}) {
        d.push_back(DownloadOf(MakeStoredTorrent(name)));
        manager.AddDownload(d.back(), FALSE);
        ASSERT_TRUE(manager.StartDownload(d.back()));
    }
    // The seed's files are complete in a folder of the device; the worker's copy of
    // its status shows it outside the download queue.
    const MadeTorrent seedMade = MakeStoredTorrent("OrderSeed");
    fs::create_directories(HostPath(L"\\Seeds"));
    fs::copy(seedMade.file.parent_path() / "OrderSeed", HostPath(L"\\Seeds\\OrderSeed"), fs::copy_options::recursive);
    auto seed = DownloadOf(seedMade);
    seed->m_strSavePath = L"\\Seeds\\";
    seed->BuildSeedResumeData(lt::torrent_info(seedMade.file.string()), L"\\Seeds\\");
    manager.AddDownload(seed, FALSE);
    ASSERT_TRUE(manager.StartDownload(seed));
    ASSERT_TRUE(Eventually([&] {
        seed->Refresh();
        std::lock_guard<std::recursive_mutex> lock(seed->m_Lock);
        return static_cast<int>(seed->m_pEngine->m_Status.queue_position) < 0;
    }));

    // Order0 Order1 Order2 Order3 OrderSeed; with the engine's thread held, Order3 and
    // the seed move to the top, then the three behind them are sorted.
    ASSERT_TRUE(blocker->Block(30s));
    auto reordered = std::async(std::launch::async, [&] {
        manager.MoveDownloads({d[3], seed}, d[0], TRUE);
        manager.ApplyOrder({d[0], d[1], d[2]}, {d[2], d[0], d[1]}, TRUE);
    });
    const bool returned = Eventually([&] { return reordered.wait_for(0s) == std::future_status::ready; });
    blocker->Release();
    reordered.wait();
    EXPECT_TRUE(returned) << "the reordering waited for the engine's thread";
    EXPECT_EQ(Names(manager), (std::vector<CString>{L"Order3", L"OrderSeed", L"Order2",
                                                    L"Order0", L"Order1"}));
    const std::vector<vqvObjectSPtr<qvDownload>> listed{d[3], seed, d[2], d[0], d[1]};
    EXPECT_TRUE(Eventually([&] { return EnginePositions(listed) == std::vector<int>{0, -1, 1, 2, 3}; }))
        << ::testing::PrintToString(EnginePositions(listed));
}

// The download the user just confirmed reaches the engine at the worker's next turn,
// ahead of twenty that a start's load put in the list before it and that still wait
// for the engine; its place in the engine's queue is still the list's.
TEST_F(EngineManagerTest, ADownloadTheUserConfirmsGoesToTheEngineAheadOfTheOnesWaitingForIt)
{
    qvxDownloads manager;
    auto order = std::make_shared<AddOrder>();
    manager.m_pEngine->m_Session.add_extension(order);
    PauseProbe probe(manager);
    auto first = DownloadOf(MakeStoredTorrent("Front"));
    manager.AddDownload(first, FALSE);
    ASSERT_TRUE(Eventually([&] { return first->m_bInSession != FALSE; }));

    std::vector<vqvObjectSPtr<qvDownload>> ahead;
    for (int i = 0; i < 20; ++i)
        ahead.push_back(DownloadOf(MakeStoredTorrent("Ahead" + std::to_string(i))));
    auto confirmed = DownloadOf(MakeStoredTorrent("Confirmed"));
    probe.Arm(g_Options.Transinterval, [&] {
        {
            std::lock_guard<std::recursive_mutex> lock(manager.m_Lock);
            for (const auto& a : ahead)
                manager.m_Downloads.push_back(a);
        }
        EXPECT_NE(manager.AddDownload(confirmed, FALSE), 0u);
    });
    std::vector<vqvObjectSPtr<qvDownload>> all{first};
    all.insert(all.end(), ahead.begin(), ahead.end());
    all.push_back(confirmed);
    ASSERT_TRUE(Eventually([&] { return AllInEngine(all); }));
    EXPECT_EQ(order->Place(confirmed), 1) << "the confirmed download waited for the ones ahead of it";
    std::vector<int> listOrder(all.size());
    for (size_t i = 0; i < all.size(); ++i)
        listOrder[i] = static_cast<int>(i);
    EXPECT_TRUE(Eventually([&] { return EnginePositions(all) == listOrder; }))
        << ::testing::PrintToString(EnginePositions(all));
    manager.Shutdown();
}

// An add ends the pause the worker is in, whatever pause it is: each is made ten
// minutes long here, and the download still reaches the engine. The stop request
// ends one too.
TEST_F(EngineManagerTest, AnAddOrTheStopEndsThePauseTheWorkerIsIn)
{
    const DWORD kLong = 600000;
    struct Case {
        const char* name;
        DWORD pause;     // the pause made long
        bool running;    // a download is in the engine before the add
        bool missing;    // a download whose .torrent is missing is listed
    } cases[] = {
        {"after the engine's start", 2000, false, false},
        {"after a missing .torrent", 1000, false, true},
        {"after a running download", 300, true, false},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ++n;
        std::atomic<DWORD> armed{0};
        std::atomic<bool> allLong{false};
        std::atomic<int> longPauses{0};
        std::future<DWORD> add;
        std::unique_ptr<qvxDownloads> manager = std::make_unique<qvxDownloads>();
        auto user = DownloadOf(MakeStoredTorrent("Cut" + std::to_string(n)));
        ScopedPauseHook hook([&](DWORD ms) -> DWORD {
            if (allLong) {
                ++longPauses;
                return kLong;
            }
            DWORD expected = ms;
            if (ms == c.pause && armed.compare_exchange_strong(expected, 0)) {
                add = std::async(std::launch::async, [&] { return manager->AddDownload(user, FALSE); });
                return kLong;
            }
            return ms / 20;
        });
        if (c.missing) {
            CString absent;
            absent.Format(L"Absent%d", n);
            manager->AddDownload(NewDownload(absent, HashOf(70 + n)), FALSE);
        }
        vqvObjectSPtr<qvDownload> running;
        if (c.running) {
            running = DownloadOf(MakeStoredTorrent("CutRunning" + std::to_string(n)));
            manager->AddDownload(running, FALSE);
            ASSERT_TRUE(Eventually([&] { return running->m_bInSession != FALSE; }));
        }
        armed = c.pause;
        if (!c.missing && !c.running)
            manager->StartWorker();
        EXPECT_TRUE(Eventually([&] { return user->m_bInSession != FALSE; })) << "the add waited out the pause";
        EXPECT_EQ(armed.load(), 0u);

        // Every pause long from now: the stop ends the one the worker is in.
        allLong = true;
        ASSERT_TRUE(Eventually([&] { return longPauses > 0; }));
        auto stopped = std::async(std::launch::async, [&] { manager->Shutdown(); });
        EXPECT_TRUE(Eventually([&] { return stopped.wait_for(0s) == std::future_status::ready; }))
            << "the stop waited out the pause";
        allLong = false;
        stopped.wait();
        if (add.valid())
            add.wait();
        manager.reset();
    }
}

// The downloads a start loads go to the engine in the worker's first pass, with no
// pause between them: only the pass's own pause, the one after the engine's start
// and the next pass's come before every one of them is in. The engine's queue
// holds them in the list's order.
TEST_F(EngineManagerTest, TheDownloadsAStartLoadsGoToTheEngineInItsFirstPass)
{
    std::vector<vqvObjectSPtr<qvDownload>> loaded;
    for (int i = 0; i < 20; ++i)
        loaded.push_back(DownloadOf(MakeStoredTorrent("Loaded" + std::to_string(i))));
    std::mutex lock;
    std::vector<DWORD> beforeAllIn;
    ScopedPauseHook hook([&](DWORD ms) {
        if (!AllInEngine(loaded)) {
            std::lock_guard<std::mutex> guard(lock);
            beforeAllIn.push_back(ms);
        }
        return ms / 20;
    });
    qvxDownloads manager;
    {
        // As the list file's load puts them there, before the worker starts.
        std::lock_guard<std::recursive_mutex> guard(manager.m_Lock);
        for (const auto& d : loaded)
            manager.m_Downloads.push_back(d);
    }
    manager.StartWorker();
    ASSERT_TRUE(Eventually([&] { return AllInEngine(loaded); }));
    std::vector<int> listOrder(loaded.size());
    for (size_t i = 0; i < loaded.size(); ++i)
        listOrder[i] = static_cast<int>(i);
    EXPECT_TRUE(Eventually([&] { return EnginePositions(loaded) == listOrder; }))
        << ::testing::PrintToString(EnginePositions(loaded));
    manager.Shutdown();
    std::lock_guard<std::mutex> guard(lock);
    EXPECT_EQ(beforeAllIn, (std::vector<DWORD>{g_Options.Transinterval, 2000, g_Options.Transinterval}));
}

// The user's stop and resume racing the worker's walk, and the worker's pause of a
// download whose save folder became a link: however they interleave, the record
// and the engine end agreed, and a stopped download is not marked paused as well.
// (The thread sanitizer build runs this to find what no lock orders in the walk.)
TEST_F(EngineManagerTest, CommandsRacingTheWalkAndItsLinkPauseLeaveTheRecordAndTheEngineAgreed)
{
    ScopedFastSleep sleeps(100);
    const fs::path outside = Sandbox::Current().MakeDir("racing-outside");
    const fs::path folder = HostPath(L"\\Racing");
    const fs::path aside = HostPath(L"\\Racing-aside");
    fs::create_directories(folder);
    const auto toLink = [&] {
        fs::rename(folder, aside);
        fs::create_directory_symlink(outside, folder);
    };
    const auto toFolder = [&] {
        fs::remove(folder);
        fs::rename(aside, folder);
    };
    qvxDownloads manager;
    auto linked = DownloadOf(MakeStoredTorrent("Linked"));
    linked->m_strSavePath = L"\\Racing\\";
    auto other = DownloadOf(MakeStoredTorrent("Other"));
    manager.AddDownload(linked, FALSE);
    manager.AddDownload(other, FALSE);
    ASSERT_TRUE(Eventually([&] { return AllInEngine({linked, other}); }));
    // Out of the engine's queue and paused there, or in its queue.
    const auto flagsOf = [](const vqvObjectSPtr<qvDownload>& d) {
        try {
            return d->GetHandle().flags();
        } catch (const std::exception&) {
            return lt::torrent_flags_t{};
        }
    };
    const auto engineHolds = [&](const vqvObjectSPtr<qvDownload>& d) {
        const lt::torrent_flags_t flags = flagsOf(d);
        return (flags & lt::torrent_flags::paused) && !(flags & lt::torrent_flags::auto_managed);
    };
    const auto engineQueues = [&](const vqvObjectSPtr<qvDownload>& d) {
        return static_cast<bool>(flagsOf(d) & lt::torrent_flags::auto_managed);
    };
    // Two more steps of the worker have passed (each step pauses at least twice).
    const auto twoSteps = [&] {
        const size_t now = sleeps.Sleeps().size();
        return Eventually([&] { return sleeps.Sleeps().size() > now + 4; });
    };

    for (int round = 0; round < 6; ++round) {
        SCOPED_TRACE(round);
        // The folder becomes a link while the other download is stopped and
        // resumed under the walk: the worker pauses the linked one.
        toLink();
        manager.StopDownloads({other});
        manager.ResumeDownloads({other});
        ASSERT_TRUE(Eventually([&] { return linked->m_bPaused != FALSE; }));
        EXPECT_TRUE(Eventually([&] { return engineHolds(linked); }));
        EXPECT_FALSE(linked->m_bStopped);
        toFolder();
        manager.ResumeDownloads({linked});
        EXPECT_FALSE(linked->m_bPaused);
        EXPECT_TRUE(Eventually([&] { return engineQueues(linked); }));

        // The link again, and at once the user's stop, racing the worker's pause.
        toLink();
        manager.StopDownloads({linked});
        // Out of the engine once its resume data came.
        ASSERT_TRUE(Eventually([&] { return manager.m_pEngine->m_Session.get_torrents().size() == 1; }));
        ASSERT_TRUE(twoSteps());
        EXPECT_TRUE(linked->m_bStopped);
        EXPECT_FALSE(linked->m_bPaused) << "stopped and marked paused as well";
        EXPECT_FALSE(linked->m_bInSession);
        toFolder();
        manager.ResumeDownloads({linked});
        ASSERT_TRUE(Eventually([&] { return linked->m_bInSession != FALSE && engineQueues(linked); }));
        EXPECT_FALSE(linked->m_bPaused);
        EXPECT_FALSE(linked->m_bStopped);
        ASSERT_TRUE(Eventually([&] { return other->m_bInSession != FALSE && engineQueues(other); }));
    }
    manager.Shutdown();
}
