// Helpers shared by the download manager's unit and integration tests: settings
// that keep every engine service on 127.0.0.1, a faster worker clock, a view that
// counts repaint requests, and downloads made for a test. Waits go through
// qvx::test::Eventually (eventually.h, included here).
#pragma once

#include "app/qvxLogger.h"
#include "app/qvDownload.h"
#include "app/qvxDownloads.h"
#include "app/qvxEngineSession.h"
#include "app/qvxOptions.h"
#include "dialogs/CAddNewBtDownloadDlg.h"
#include "eventually.h"
#include "framework/qvUtils.h"
#include "kernel/detail/clock.h"
#include "qvxdevice.h"
#include "swarm.h"

#include <libtorrent/torrent_info.hpp>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace qvx::test {

// The settings a test manager runs with: defaults, then listening on 127.0.0.1 on
// a free port, and DHT, LSD, UPnP and NAT-PMP off. Every manager test starts here:
// the defaults would start the DHT with its public routers.
inline void UseQuietOptions()
{
    g_Options.SetDefaults();
    ResetFolderCachesForTests();
    g_Options.bDHT = 0;
    g_Options.bUpnp = 0;
    g_Options.bNatPmp = 0;
    g_Options.bLSD = 0;
    g_Options.strLPAddress = L"127.0.0.1";
    g_Options.dwLP = static_cast<DWORD>(FreeLoopbackPort(true));
    g_Options.dwAQLimit = 10000;
}

// Replaces the platform's Sleep and the worker's pauses for the test's life: every
// sleep and pause the manager asks for is recorded and lasts 1/divisor of its
// length.
class ScopedFastSleep {
public:
    explicit ScopedFastSleep(DWORD divisor = 10)
    {
        pl::SetSleepForTests([this, divisor](DWORD ms) {
            Record(ms);
            std::this_thread::sleep_for(std::chrono::milliseconds(ms / divisor));
        });
        SetWorkerPauseForTests([this, divisor](DWORD ms) {
            Record(ms);
            return ms / divisor;
        });
    }
    ~ScopedFastSleep()
    {
        SetWorkerPauseForTests({});
        pl::SetSleepForTests({});
    }
    ScopedFastSleep(const ScopedFastSleep&) = delete;
    ScopedFastSleep& operator=(const ScopedFastSleep&) = delete;

    std::vector<DWORD> Sleeps()
    {
        std::lock_guard<std::mutex> lock(m_lock);
        return m_sleeps;
    }

private:
    void Record(DWORD ms)
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_sleeps.push_back(ms);
    }

    std::mutex m_lock;
    std::vector<DWORD> m_sleeps;
};

// A view that counts what the manager asks of it. BlockWaitCursor makes the
// delete worker stop in BeginWaitCursor until Release.
class CountingView : public qvxViewHook {
public:
    void Invalidate() override { ++invalidates; }
    void BeginWaitCursor() override
    {
        ++waitCursors;
        std::unique_lock<std::mutex> lock(m_lock);
        m_entered = true;
        m_changed.notify_all();
        m_changed.wait(lock, [this] { return !m_blocked; });
    }
    void EndWaitCursor() override { --waitCursors; }

    void BlockWaitCursor()
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_blocked = true;
        m_entered = false;
    }
    bool WaitUntilBlocked(std::chrono::milliseconds timeout)
    {
        std::unique_lock<std::mutex> lock(m_lock);
        return m_changed.wait_for(lock, timeout, [this] { return m_entered; });
    }
    void Release()
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_blocked = false;
        m_changed.notify_all();
    }

    std::atomic<int> invalidates{0};
    std::atomic<int> waitCursors{0};

private:
    std::mutex m_lock;
    std::condition_variable m_changed;
    bool m_blocked = false;
    bool m_entered = false;
};

inline vqvObjectSPtr<qvDownload> NewDownload(const CString& name, const CString& infoHash,
                                             const CString& savePath = L"\\Downloads\\")
{
    vqvObjectSPtr<qvDownload> download;
    download.New();
    download->m_strName = name;
    download->m_strInfoHash = infoHash;
    download->m_strSavePath = savePath;
    return download;
}

// Gives `download` the torrent's files (each at `priority`), total size and
// pieces, as the add dialog does.
inline void FillFromTorrent(qvDownload& download, const lt::torrent_info& info, int priority)
{
    CAddNewBtDownloadDlg::FillFileEntries(download, info);
    for (DownloadFileEntry& entry : download.m_Files)
        entry.m_nPriority = priority;
    download.m_nTotalSize = info.total_size();
    download.m_nNumPieces = info.num_pieces();
    download.m_nPieceLength = info.piece_length();
    download.m_PieceMap.assign(static_cast<size_t>(info.num_pieces()), 0);
}

inline std::filesystem::path HostPath(const CString& devicePath)
{
    return std::filesystem::path(DeviceToHostPath(devicePath));
}

}  // namespace qvx::test
