// Helpers of the torrent list's tests: a download manager list filled by the
// test (the worker never runs), downloads made with the values a test needs,
// and an engine session whose torrents give downloads a valid handle, so the
// engine states (read from the cache the test writes) count.
#pragma once

#include "app/qvDownload.h"
#include "app/qvEngineTorrent.h"
#include "app/qvxDownloads.h"
#include "app/qvxOptions.h"
#include "framework/qvUtils.h"
#include "sandbox.h"
#include "swarm.h"
#include "swarm_settings.h"
#include "torrents/CDownloadsWnd.h"

#include <gtest/gtest.h>

#include <libtorrent/add_torrent_params.hpp>
#include <libtorrent/session.hpp>
#include <libtorrent/torrent_info.hpp>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace listtest {

using DL = vqvObjectSPtr<qvDownload>;

// The manager's list as the test sets it (no worker, no engine of its own).
inline void SetManagerList(const std::vector<DL>& downloads)
{
    std::lock_guard<std::recursive_mutex> lock(g_Downloads.m_Lock);
    g_Downloads.m_Downloads = downloads;
}

inline std::vector<DL> ManagerList()
{
    std::lock_guard<std::recursive_mutex> lock(g_Downloads.m_Lock);
    return g_Downloads.m_Downloads;
}

inline DL MakeDownload(const wchar_t* name, INT64 size = 1000, INT64 done = 0)
{
    DL d;
    d.New();
    d->m_strName = name;
    d->m_nTotalSize = size;
    d->m_nTotalDone = done;
    return d;
}

// Names of the rows, joined: "A B C".
inline std::string Names(const std::vector<DL>& rows)
{
    std::string out;
    for (const DL& d : rows) {
        if (!out.empty())
            out += ' ';
        out += WideToUtf8(d->m_strName);
    }
    return out;
}

// Names of the selected rows, joined.
inline std::string Selected(const std::vector<DL>& rows)
{
    std::vector<DL> marked;
    for (const DL& d : rows)
        if (d->m_bSelected)
            marked.push_back(d);
    return Names(marked);
}

// An engine session with small torrents that never find a peer; each Attach
// gives a download the handle of a torrent of its own, running (not paused).
class EngineTorrents {
public:
    EngineTorrents() : m_session(lt::session_params(qvx::test::QuietSettings())) {}

    lt::torrent_handle Attach(const DL& d, lt::torrent_flags_t flags = {})
    {
        lt::torrent_handle h = Add(false, flags);
        d->AttachHandle(h);
        return h;
    }

    // A torrent whose data is complete in its folder, added in seed mode: a
    // seed at once, outside the download queue.
    lt::torrent_handle AttachSeed(const DL& d)
    {
        lt::torrent_handle h = Add(true, lt::torrent_flags::seed_mode | lt::torrent_flags::auto_managed);
        d->DetachHandle();
        d->AttachHandle(h);
        return h;
    }

    lt::session& Session() { return m_session; }

private:
    // A small torrent of its own added to the session: saved beside its data
    // when `complete`, otherwise to an empty folder where it wants its data and
    // never finds it.
    lt::torrent_handle Add(bool complete, lt::torrent_flags_t flags)
    {
        namespace fs = std::filesystem;
        const int n = m_count++;
        fs::path folder = qvx::test::Sandbox::Current().MakeDir("list-engine-" + std::to_string(n));
        qvx::test::MakePayload(folder / "content", {{"f.bin", 20000}}, static_cast<std::uint64_t>(n + 1));
        qvx::test::MakeTorrent(folder / "content", folder / "t.torrent");
        lt::error_code ec;
        lt::add_torrent_params atp;
        atp.ti = std::make_shared<lt::torrent_info>((folder / "t.torrent").string(), ec);
        EXPECT_FALSE(ec) << ec.message();
        atp.save_path = complete ? folder.string() : (folder / "empty").string();
        atp.flags = flags;
        return m_session.add_torrent(std::move(atp));
    }

    lt::session m_session;
    int m_count = 0;
};

// The cached engine status a download's accessors read.
inline lt::torrent_status& Cache(const DL& d)
{
    return d->m_pEngine->m_Status;
}

}  // namespace listtest
