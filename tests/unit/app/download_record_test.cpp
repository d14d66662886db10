// The download record without an engine session: construction, the accessors and
// predicates with an invalid handle, the stored .torrent's name rule, moving and
// deleting files on the device, progress and piece-map arithmetic.
#include "app/qvDownload.h"

#include "app/qvEngineTorrent.h"
#include "app/qvxOptions.h"
#include "framework/qvUtils.h"
#include "qvxdevice.h"
#include "sandbox.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sys/resource.h>

namespace fs = std::filesystem;
using qvx::test::Sandbox;

namespace {

// A device folder "\<name>\" and its host path, made empty for the test.
struct DeviceFolder {
    explicit DeviceFolder(const std::string& name)
    {
        host = Sandbox::Current().DeviceRoot() / name;
        fs::remove_all(host);
        fs::create_directories(host);
        device = CString(L"\\") + CString(name.c_str()) + L"\\";
    }
    fs::path host;
    CString device;
};

void WriteFile(const fs::path& path, const std::string& bytes)
{
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
}

std::string ReadFile(const fs::path& path)
{
    return qvx::test::ReadFileBytes(path);
}

DownloadFileEntry Entry(LPCWSTR path, INT64 size, int pieces, int priority = 3)
{
    DownloadFileEntry entry;
    entry.m_strPath = path;
    entry.m_nSize = size;
    entry.m_nPieces = pieces;
    entry.m_nPriority = priority;
    return entry;
}

TEST(DownloadRecordTest, ConstructionDefaults)
{
    DWORD saved = g_Options.dwAT;
    for (DWORD mode : {0u, 1u, 2u}) {
        g_Options.dwAT = mode;
        vqvObjectSPtr<qvDownload> d;
        d.New();
        EXPECT_EQ(d->GetRefCount(), 1);
        EXPECT_EQ(d->m_dwStorageMode, mode);
        EXPECT_FALSE(d->m_bSequential || d->m_bInSession || d->m_bCompleted || d->m_bSelected ||
                     d->m_bMarkedForDelete || d->m_bPaused || d->m_bStopped || d->m_bHold);
        EXPECT_EQ(d->m_nUploadLimit, -1);
        EXPECT_EQ(d->m_nDownloadLimit, -1);
        EXPECT_EQ(d->m_nId, 0u);
        EXPECT_EQ(d->m_AddedTime.dwLowDateTime | d->m_AddedTime.dwHighDateTime, 0u);
        EXPECT_EQ(d->m_nTotalSize | d->m_nTotalDone | d->m_nTotalDownloaded | d->m_nTotalUploaded, 0);
        EXPECT_TRUE(d->m_strName.IsEmpty() && d->m_strSavePath.IsEmpty());
        EXPECT_TRUE(d->m_Files.empty() && d->m_ResumeData.empty() && d->m_PieceMap.empty());
        EXPECT_EQ(d->m_Events.m_nCount, 0);
        EXPECT_FALSE(d->GetHandle().is_valid());
    }
    g_Options.dwAT = saved;
}

TEST(DownloadRecordTest, AttachingAnInvalidHandleChangesNothing)
{
    qvDownload d;
    d.AttachHandle(lt::torrent_handle());
    EXPECT_FALSE(d.m_bInSession);
    EXPECT_FALSE(d.GetHandle().is_valid());
    // Refresh without a handle leaves the record alone.
    d.m_nPiecesHave = 9;
    d.Refresh();
    EXPECT_EQ(d.m_nPiecesHave, 9);
}

// A download never added to the engine (or stopped) answers from its own members.
// Its cached status still holds what the last refresh left (rates, active time).
TEST(DownloadRecordTest, AccessorsWithInvalidHandle)
{
    qvDownload d;
    d.m_nTotalSize = 1000;
    d.m_nTotalDone = 250;
    d.m_nTotalDownloaded = 300;
    d.m_nTotalUploaded = 40;
    d.m_nPiecesHave = 7;
    d.m_nDownloadLimit = 5000;
    d.m_nUploadLimit = -1;
    d.m_strCurrentTracker = L"http://127.0.0.1:1/announce";
    d.m_Files = {Entry(L"a", 10, 1), Entry(L"b\\c", 20, 1), Entry(L"d", 30, 1)};
    lt::torrent_status& cached = d.m_pEngine->m_Status;
    cached.list_peers = 11;
    cached.list_seeds = 12;
    cached.num_peers = 13;
    cached.num_seeds = 14;
    cached.num_pieces = 15;
    cached.total_done = 999;
    cached.total_payload_download = 888;
    cached.total_payload_upload = 777;
    cached.progress = 0.75f;
    cached.download_payload_rate = 1234;
    cached.upload_payload_rate = 567;
    cached.active_duration = std::chrono::seconds(89);
    cached.state = lt::torrent_status::downloading;
    cached.current_tracker = "http://127.0.0.1:2/announce";
    cached.next_announce = std::chrono::seconds(3725);

    struct Row {
        const char* name;
        long long got;
        long long expected;
    } rows[] = {
        {"GetListPeers", d.GetListPeers(), 0},
        {"GetListSeeds", d.GetListSeeds(), 0},
        {"GetNumPeers", d.GetNumPeers(), 0},
        {"GetNumSeeds", d.GetNumSeeds(), 0},
        {"GetPiecesHave", d.GetPiecesHave(), 0},
        {"GetLastPiecesHave", d.GetLastPiecesHave(), 7},
        {"GetTotalSize", d.GetTotalSize(), 1000},
        {"GetTotalDone", d.GetTotalDone(), 250},
        {"GetTotalDownloaded", d.GetTotalDownloaded(), 300},
        {"GetTotalUploaded", d.GetTotalUploaded(), 40},
        {"GetDownloadRate (last cached)", static_cast<long long>(d.GetDownloadRate()), 1234},
        {"GetUploadRate (last cached)", static_cast<long long>(d.GetUploadRate()), 567},
        {"GetActiveTime (last cached)", d.GetActiveTime(), 89},
        {"GetDownloadLimit", d.GetDownloadLimit(), 5000},
        {"GetUploadLimit", d.GetUploadLimit(), -1},
        {"GetQueuePosition", d.GetQueuePosition(), 0},
        {"GetState", d.GetState(), 0},
        {"GetFileCount (own entries)", d.GetFileCount(), 3},
    };
    for (const Row& row : rows)
        EXPECT_EQ(row.got, row.expected) << row.name;
    EXPECT_FLOAT_EQ(d.GetProgress(), 0.25f);
    EXPECT_STREQ(d.GetCurrentTracker(), L"http://127.0.0.1:1/announce");
    EXPECT_STREQ(d.GetNextAnnounceText(), L"");
    EXPECT_STREQ(d.GetFilePath(1), L"b\\c");
    EXPECT_STREQ(d.GetFilePath(3), L"");  // index equal to the number of files
    EXPECT_STREQ(d.GetFilePath(-1), L"");

    // Nothing to do on the engine, and no exception either.
    d.ApplyDownloadLimit();
    d.ApplyUploadLimit();
    d.MoveQueuePosition(1);

    qvDownload empty;
    EXPECT_FLOAT_EQ(empty.GetProgress(), 0.0f);  // no size: no division
}

// Predicates of a download out of the engine, by its flags and its last rates.
TEST(DownloadRecordTest, PredicatesWithInvalidHandleTable)
{
    struct Row {
        const char* name;
        BOOL stopped, paused, completed, marked;
        int rate;  // last cached download and upload rate
        BOOL runnable, isCompleted, finishedOrSeeding, active, inactive, queued;
    } rows[] = {
        {"new", 0, 0, 0, 0, 0, /**/ 1, 0, 0, 0, 0, 0},
        {"stopped with last rates", 1, 0, 0, 0, 500, /**/ 0, 0, 0, 0, 1, 0},
        {"paused", 0, 1, 0, 0, 0, /**/ 0, 0, 0, 0, 0, 0},
        {"paused and stopped", 1, 1, 0, 0, 0, /**/ 0, 0, 0, 0, 1, 0},
        {"completed idle", 0, 0, 1, 0, 0, /**/ 0, 1, 0, 0, 1, 0},
        {"completed uploading", 0, 0, 1, 0, 300, /**/ 0, 1, 0, 0, 0, 0},
        {"marked for delete", 0, 0, 0, 1, 0, /**/ 1, 0, 0, 0, 0, 0},
    };
    for (const Row& row : rows) {
        qvDownload d;
        d.m_bStopped = row.stopped;
        d.m_bPaused = row.paused;
        d.m_bCompleted = row.completed;
        d.m_bMarkedForDelete = row.marked;
        d.m_pEngine->m_Status.download_payload_rate = row.rate;
        d.m_pEngine->m_Status.upload_payload_rate = row.rate;
        // The cached state does not count while the handle is invalid.
        d.m_pEngine->m_Status.state = lt::torrent_status::seeding;
        EXPECT_EQ(!!d.IsRunnable(), !!row.runnable) << row.name;
        EXPECT_EQ(!!d.IsCompleted(), !!row.isCompleted) << row.name;
        EXPECT_EQ(!!d.IsFinishedOrSeeding(), !!row.finishedOrSeeding) << row.name;
        EXPECT_EQ(!!d.IsActive(), !!row.active) << row.name;
        EXPECT_EQ(!!d.IsInactive(), !!row.inactive) << row.name;
        EXPECT_EQ(!!d.IsQueued(), !!row.queued) << row.name;
    }
}

TEST(DownloadRecordTest, TorrentNameRuleTable)
{
    struct Row {
        LPCWSTR name;
        LPCWSTR stored;
    } rows[] = {
        {L"linux.iso", L"linux.iso.torrent"},
        {L"Linux.TORRENT", L"Linux.TORRENT"},
        {L"a.torrent", L"a.torrent"},
        {L"mytorrent", L"mytorrent"},  // ends in "torrent": no second ending
        {L"torrent", L"torrent"},
        {L"rent", L"rent.torrent"},
        {L"", L".torrent"},
    };
    for (const Row& row : rows) {
        qvDownload d;
        d.m_strName = row.name;
        CString path = d.GetTorrentFilePath();
        EXPECT_STREQ(d.m_strName, row.stored) << row.name;
        EXPECT_STREQ(path, GetTorrentsFolder() + row.stored) << row.name;
        // Applying the rule again changes nothing.
        d.GetTorrentFilePath();
        EXPECT_STREQ(d.m_strName, row.stored) << row.name;
    }
}

TEST(DownloadRecordTest, StoredTorrentExistsAndDelete)
{
    CString folder = GetTorrentsFolder();
    fs::path hostFolder = DeviceToHostPath(folder);

    qvDownload missing;
    missing.m_strName = L"gone.iso";
    EXPECT_FALSE(missing.TorrentFileExists());
    EXPECT_STREQ(missing.m_strName, L"gone.iso.torrent");
    EXPECT_TRUE(missing.DeleteTorrentFile());  // already missing counts as gone

    // A read-only, hidden copy is still deleted.
    WriteFile(hostFolder / "kept.iso.torrent", "d4:infoe");
    qvDownload d;
    d.m_strName = L"kept.iso";
    EXPECT_TRUE(d.TorrentFileExists());
    ASSERT_TRUE(SetFileAttributesW(folder + L"kept.iso.torrent", FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN));
    EXPECT_TRUE(d.DeleteTorrentFile());
    EXPECT_FALSE(fs::exists(hostFolder / "kept.iso.torrent"));
    EXPECT_FALSE(d.TorrentFileExists());

    // A name that is a path would lead out of the torrents folder: never looked at.
    WriteFile(hostFolder.parent_path() / "outside.torrent", "x");
    qvDownload escaping;
    escaping.m_strName = L"..\\outside.torrent";
    EXPECT_FALSE(escaping.TorrentFileExists());
    EXPECT_FALSE(escaping.DeleteTorrentFile());
    EXPECT_TRUE(fs::exists(hostFolder.parent_path() / "outside.torrent"));
}

// Moving a download out of the engine file by file.
class MoveStorageTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        src = std::make_unique<DeviceFolder>("move-src");
        dst = std::make_unique<DeviceFolder>("move-dst");
        const LPCWSTR names[] = {L"t\\one.bin", L"t\\two.bin", L"t\\sub\\three.bin", L"t\\four.bin", L"t\\five.bin"};
        for (int i = 0; i < 5; ++i) {
            d.m_Files.push_back(Entry(names[i], 4, 1));
            d.m_Files.back().m_nIndex = i;
        }
        d.m_strSavePath = src->device;
    }

    fs::path HostPath(const fs::path& folder, int i)
    {
        std::string name = WideToUtf8(d.m_Files[i].m_strPath);
        std::replace(name.begin(), name.end(), '\\', '/');
        return folder / name;
    }

    void WriteAll()
    {
        for (int i = 0; i < 5; ++i)
            WriteFile(HostPath(src->host, i), "file" + std::to_string(i));
    }

    std::unique_ptr<DeviceFolder> src;
    std::unique_ptr<DeviceFolder> dst;
    qvDownload d;
};

TEST_F(MoveStorageTest, RefusesEmptyFolders)
{
    WriteAll();
    EXPECT_FALSE(d.MoveStorage(L""));
    d.m_strSavePath = L"";
    EXPECT_FALSE(d.MoveStorage(dst->device));
    for (int i = 0; i < 5; ++i)
        EXPECT_TRUE(fs::exists(HostPath(src->host, i)));
}

TEST_F(MoveStorageTest, MovesEveryFileAndCountsNeverWrittenOnesAsDone)
{
    WriteAll();
    fs::remove(HostPath(src->host, 3));  // a skipped file that was never written
    CString target = dst->device;
    target.Delete(target.GetLength() - 1);  // no trailing "\": one is added
    EXPECT_TRUE(d.MoveStorage(target));
    EXPECT_STREQ(d.m_strSavePath, dst->device);
    for (int i = 0; i < 5; ++i) {
        EXPECT_FALSE(fs::exists(HostPath(src->host, i))) << i;
        if (i != 3) {
            EXPECT_EQ(ReadFile(HostPath(dst->host, i)), "file" + std::to_string(i)) << i;
        }
    }
}

TEST_F(MoveStorageTest, ThirdOfFiveFailingMovesTheFirstTwoBack)
{
    WriteAll();
    // The move never replaces: a file in the way makes the third move fail while
    // its source still exists.
    WriteFile(HostPath(dst->host, 2), "in the way");
    d.m_strName = L"five.torrent";
    CString failure;
    EXPECT_FALSE(d.MoveStorage(dst->device, &failure));
    // Said as a failed move the engine made is said: which target, and why.
    CString target = dst->device;
    target.Delete(target.GetLength() - 1);
    EXPECT_STREQ(failure, L"five.torrent was not moved to " + target +
                              L": files of the same names are there already.\n\nIts files stay where they were, "
                              L"and it goes on from there.");
    EXPECT_STREQ(d.m_strSavePath, src->device);
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(ReadFile(HostPath(src->host, i)), "file" + std::to_string(i)) << i;
    EXPECT_FALSE(fs::exists(HostPath(dst->host, 0)));
    EXPECT_FALSE(fs::exists(HostPath(dst->host, 1)));
    EXPECT_EQ(ReadFile(HostPath(dst->host, 2)), "in the way");
}

TEST_F(MoveStorageTest, TheEnginesPartFileGoesAlongAndComesBackWithTheRest)
{
    // The part file holds the pieces skipped files share with wanted ones: left
    // behind, they would be fetched again.
    d.m_strInfoHash = L"0123456789abcdef0123456789abcdef01234567";
    const std::string part = ".0123456789abcdef0123456789abcdef01234567.parts";
    WriteAll();
    WriteFile(src->host / part, "pieces");
    EXPECT_TRUE(d.MoveStorage(dst->device));
    EXPECT_STREQ(d.m_strSavePath, dst->device);
    EXPECT_FALSE(fs::exists(src->host / part));
    EXPECT_EQ(ReadFile(dst->host / part), "pieces");

    // Back, where a part file is now in the way: every file returns to the target.
    WriteFile(src->host / part, "other");
    EXPECT_FALSE(d.MoveStorage(src->device));
    EXPECT_STREQ(d.m_strSavePath, dst->device);
    EXPECT_EQ(ReadFile(dst->host / part), "pieces");
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(ReadFile(HostPath(dst->host, i)), "file" + std::to_string(i)) << i;
}

TEST(DownloadRecordTest, StorableNamesAreThoseTheDeviceCanHold)
{
    std::wstring cjk;
    for (int i = 0; i < 100; ++i)
        cjk += static_cast<wchar_t>(0x4E2D + i % 40);
    struct Case {
        std::wstring name;
        BOOL storable;
    } cases[] = {
        {L"Album", TRUE},
        {cjk, TRUE},  // 108 characters with its ending, 308 bytes in UTF-8
        {std::wstring(247, L'a'), TRUE},   // 255 with ".torrent"
        {std::wstring(248, L'a'), FALSE},  // 256
        {std::wstring(255, L'a').replace(248, 7, L"torrent"), TRUE},  // no ending added
        {L"", FALSE},
        {L"a/b", FALSE},
        {L"a\\b", FALSE},
        {L"a:b", FALSE},
        {L"tab\there", FALSE},
    };
    for (const Case& c : cases)
        EXPECT_EQ(qvDownload::IsStorableName(CString(c.name.c_str())), c.storable) << c.name.size();
}

TEST_F(MoveStorageTest, RefusesPathsLeavingTheSaveFolder)
{
    WriteAll();
    d.m_Files[4].m_strPath = L"..\\outside.bin";
    EXPECT_FALSE(d.MoveStorage(dst->device));
    EXPECT_STREQ(d.m_strSavePath, src->device);
    EXPECT_TRUE(fs::exists(HostPath(src->host, 0)));
}

TEST(DownloadRecordTest, DeleteDownloadedFilesKeepsFoldersAndRemovesPartFile)
{
    DeviceFolder save("delete-save");
    qvDownload d;
    d.m_strSavePath = save.device;
    d.m_strInfoHash = L"0123456789abcdef0123456789abcdef01234567";
    d.m_Files = {Entry(L"t\\a.bin", 1, 1), Entry(L"t\\sub\\b.bin", 1, 1), Entry(L"t\\never-written.bin", 1, 1, 0),
                 Entry(L"..\\delete-outside.bin", 1, 1)};
    WriteFile(save.host / "t/a.bin", "a");
    WriteFile(save.host / "t/sub/b.bin", "b");
    WriteFile(save.host / ".0123456789abcdef0123456789abcdef01234567.parts", "p");
    WriteFile(save.host / "unrelated.bin", "u");
    fs::path outside = save.host.parent_path() / "delete-outside.bin";
    WriteFile(outside, "o");

    d.DeleteDownloadedFiles();
    EXPECT_FALSE(fs::exists(save.host / "t/a.bin"));
    EXPECT_FALSE(fs::exists(save.host / "t/sub/b.bin"));
    EXPECT_FALSE(fs::exists(save.host / ".0123456789abcdef0123456789abcdef01234567.parts"));
    EXPECT_TRUE(fs::is_directory(save.host / "t/sub"));
    EXPECT_TRUE(fs::exists(save.host / "unrelated.bin"));
    EXPECT_TRUE(fs::exists(outside));
}

TEST(DownloadRecordTest, FileProgressOfAThreeGibFile)
{
    const INT64 GiB = 1024LL * 1024 * 1024;
    qvDownload d;
    d.m_Files = {Entry(L"big.iso", 3 * GiB, static_cast<int>(3 * GiB / (256 * 1024))), Entry(L"empty", 0, 1),
                 Entry(L"small", 100, 3), Entry(L"no count", 50, 2)};
    d.m_Files[1].m_nPiecesDone = 1;
    // Three counts for four entries: the last entry keeps what it had.
    d.ApplyFileProgress({5 * GiB / 2, 0, 99});
    EXPECT_EQ(d.m_Files[0].m_nDone, 5 * GiB / 2);
    EXPECT_EQ(d.m_Files[0].m_nPiecesDone, 10240);  // 12288 * 2.5 / 3
    EXPECT_EQ(d.m_Files[1].m_nPiecesDone, 1);      // size 0: pieces left alone
    EXPECT_EQ(d.m_Files[2].m_nPiecesDone, 2);      // 3 * 99 / 100 truncated
    EXPECT_EQ(d.m_Files[3].m_nDone, 0);
}

TEST(DownloadRecordTest, PieceBitsSetButNeverClearTheMap)
{
    qvDownload d;
    d.m_PieceMap.assign(12, 0);
    d.m_PieceMap[5] = 1;  // held from an earlier refresh
    const BYTE bits[] = {0xA0, 0x11};  // pieces 0, 2, 11 and 15
    d.ApplyPieceBits(bits, 16);        // piece 15 lies beyond the map
    EXPECT_EQ(d.m_PieceMap, (std::vector<int>{1, 0, 1, 0, 0, 1, 0, 0, 0, 0, 0, 1}));

    qvDownload shortBits;
    shortBits.m_PieceMap.assign(8, 0);
    const BYTE all[] = {0xFF};
    shortBits.ApplyPieceBits(all, 3);  // a bitfield shorter than the map
    EXPECT_EQ(shortBits.m_PieceMap, (std::vector<int>{1, 1, 1, 0, 0, 0, 0, 0}));

    qvDownload completed;
    completed.m_bCompleted = TRUE;
    completed.m_PieceMap.assign(4, 0);
    completed.UpdatePieceMap();
    EXPECT_EQ(completed.m_PieceMap, (std::vector<int>{1, 1, 1, 1}));
}

TEST(DownloadRecordTest, FilePrioritiesAndStorageMode)
{
    qvDownload d;
    d.m_dwStorageMode = 2;
    d.m_Files = {Entry(L"a", 1, 1), Entry(L"b", 1, 1)};
    const int values[] = {0, 7, 1};  // the third value has no entry
    d.SetFilePriorities(values, 3);
    EXPECT_EQ(d.m_Files[0].m_nPriority, 0);
    EXPECT_EQ(d.m_Files[1].m_nPriority, 7);
    EXPECT_TRUE(d.HasSkippedFiles());
    // Not in the engine: priorities are only stored.
    EXPECT_EQ(d.m_dwStorageMode, 2u);
    // Applying them switches to sparse for the next add, handle or not.
    d.ApplyFilePriorities();
    EXPECT_EQ(d.m_dwStorageMode, 1u);

    qvDownload none;
    none.m_dwStorageMode = 0;
    none.m_Files = {Entry(L"a", 1, 1, 3)};
    none.ApplyFilePriorities();
    EXPECT_FALSE(none.HasSkippedFiles());
    EXPECT_EQ(none.m_dwStorageMode, 0u);
}

TEST(DownloadRecordTest, PauseAndResumeOutOfTheEngineOnlyChangeFlags)
{
    qvDownload d;
    d.Pause();
    EXPECT_TRUE(d.m_bPaused);
    d.m_bStopped = TRUE;
    d.Resume();
    EXPECT_FALSE(d.m_bPaused);
    EXPECT_FALSE(d.m_bStopped);
    d.ApplyTrackerLogin();  // nothing to send to
}

TEST(DownloadRecordTest, CreationDateText)
{
    qvDownload d;
    EXPECT_STREQ(d.GetCreationDateText(), L"");  // no date recorded

    d.m_CreationDate = {2009, 3, 0, 7, 14, 5, 9, 0};
    CString text = d.GetCreationDateText();
    // The clock's offset is 0 in the sandbox: the time, one blank, then the date.
    SYSTEMTIME st = d.m_CreationDate;
    WCHAR date[FORMAT_TIME_BUFFER];
    WCHAR time[FORMAT_TIME_BUFFER];
    ASSERT_GT(GetTimeFormatW(LOCALE_USER_DEFAULT, 0, &st, nullptr, time, FORMAT_TIME_BUFFER), 0);
    ASSERT_GT(GetDateFormatW(LOCALE_USER_DEFAULT, DATE_SHORTDATE, &st, nullptr, date, FORMAT_TIME_BUFFER), 0);
    EXPECT_STREQ(text, CString(time) + L" " + date);
    EXPECT_GE(text.Find(L"05:09"), 0);
    EXPECT_GE(text.Find(L"2009"), 0);
}

// What stopped a download's files, from the engine's error and what the device
// says: the mapped files turn both a full disk and a size limit into "invalid
// argument" or "bad address" too, which may come before the plain error.
TEST(DownloadRecordTest, FileFailureCauseFromTheErrorTheRoomAndTheSizeLimit)
{
    using boost::system::errc::make_error_code;
    namespace errc = boost::system::errc;
    struct rlimit saved = {};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
    const rlim_t limit = 1ull << 40;  // 1 TiB: far above any file this process writes
    ASSERT_TRUE(saved.rlim_max == RLIM_INFINITY || saved.rlim_max >= limit);
    struct rlimit lowered = {limit, saved.rlim_max};
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &lowered), 0);

    const DeviceFolder folder("failure");
    const struct {
        const char* what;
        errc::errc_t first;
        INT64 largest;
        int seen;  // the cause kept before this error
        int want;
    } cases[] = {
        {"no space", errc::no_space_on_device, 100, FILE_FAILURE_OTHER, FILE_FAILURE_NO_ROOM},
        {"too large", errc::file_too_large, 100, FILE_FAILURE_OTHER, FILE_FAILURE_TOO_LARGE},
        {"a mapping after no space", errc::invalid_argument, 100, FILE_FAILURE_NO_ROOM, FILE_FAILURE_NO_ROOM},
        {"a mapping after too large", errc::invalid_argument, 100, FILE_FAILURE_TOO_LARGE, FILE_FAILURE_TOO_LARGE},
        {"a mapping first, a file above the limit", errc::invalid_argument, 2 * static_cast<INT64>(limit),
         FILE_FAILURE_OTHER, FILE_FAILURE_TOO_LARGE},
        {"a page first, a file above the limit", errc::bad_address, static_cast<INT64>(limit) + 1, FILE_FAILURE_OTHER,
         FILE_FAILURE_TOO_LARGE},
        {"a mapping first, every file within the limit and room", errc::invalid_argument, static_cast<INT64>(limit),
         FILE_FAILURE_OTHER, FILE_FAILURE_OTHER},
        {"another error", errc::permission_denied, 2 * static_cast<INT64>(limit), FILE_FAILURE_OTHER,
         FILE_FAILURE_OTHER},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        qvDownload d;
        d.m_strSavePath = folder.device;
        d.m_nPieceLength = 16 * 1024;
        d.m_Files = {Entry(L"small.bin", 10, 1), Entry(L"big.bin", c.largest, 1)};
        d.m_nWriteFailure = c.seen;
        EXPECT_EQ(FileFailureOf(d, make_error_code(c.first)), c.want);
    }
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &saved), 0);
}

}  // namespace
