// The engine side of the download manager, for the manager's own files and its
// tests: the session, the map from info-hash text to torrent handle, the alert
// record, and the settings packs each apply operation passes to the engine.
// Costly to compile (the engine's session header): include it only there.
#pragma once

#include <libtorrent/session.hpp>
#include <libtorrent/settings_pack.hpp>
#include <libtorrent/torrent_handle.hpp>

#include <chrono>
#include <functional>
#include <map>
#include <string>

#include "app/qvxDownloads.h"
#include "app/qvxOptions.h"

// One engine alert of interest, as HandleAlert classified it.
struct AlertEvent {
    int m_nType = 0;           // ALERT_EVENT_*
    std::string m_strMessage;  // the alert's message, UTF-8
    std::string m_pszUrl;      // the web seed's address (ALERT_EVENT_URL_SEED)
    bool m_bTrackerFailed = false;  // ALERT_EVENT_TRACKER from a tracker error
    lt::error_code m_FileError;     // ALERT_EVENT_FILE_ERROR: what went wrong
    lt::torrent_handle m_Handle;
};

struct qvxEngineSession {
    explicit qvxEngineSession(lt::session_params params) : m_Session(std::move(params)) {}

    // Passes a pack to the session (and to the test observer, when set).
    void Apply(const lt::settings_pack& pack)
    {
        if (m_OnApply)
            m_OnApply(pack);
        m_Session.apply_settings(pack);
    }

    lt::session m_Session;
    // Info-hash text (40 lowercase hex digits) of every download in the engine's
    // work, with its handle. Guarded by qvxDownloads::m_Lock.
    std::map<std::string, lt::torrent_handle> m_Handles;

    // ---- knobs and observers for tests ----
    // How long the final collection of resume data waits for the next alert.
    std::chrono::milliseconds m_ResumeDataWait{30000};
    // How long the delete worker waits for a removed torrent to let go of its
    // files before it deletes them.
    std::chrono::milliseconds m_ReleaseWait{10000};
    // Sees every pack the manager applies, in order (set before the worker runs).
    std::function<void(const lt::settings_pack&)> m_OnApply;
    // Called on the worker thread when it has left its loop, before its final
    // saving (set before the worker runs).
    std::function<void()> m_OnWorkerLeaving;
};

// Test seam of every manager's worker: while set, each of its pauses calls `hook`
// with the pause's length in ms and then waits the length the hook returns (still
// ended early by an add or the stop request). An empty function restores.
void SetWorkerPauseForTests(std::function<DWORD(DWORD)> hook);

// ---- what the manager passes to the engine (pure functions of the settings) ----

// The client code and version in the peer id: "-Qx3000-".
extern const char* const QVX_FINGERPRINT_CODE;
// The DHT bootstrap routers; each is contacted on the listen port setting.
extern const char* const QVX_DHT_ROUTERS[3];

// A limit from the settings as the engine's rate and count keys want it: the
// settings' "none" (-1, stored as 0xFFFFFFFF) is the engine's 0.
int EngineRateLimit(DWORD value);

// The session's construction: the fingerprint, no DHT, LSD, UPnP or NAT-PMP, no
// listen socket, the socket receive buffer the transfers are tuned for, and
// outgoing connections over TCP only.
lt::settings_pack ConstructionSettings();
// What the session is built from: ConstructionSettings(), the disk back end and
// no plug-ins (StartSession adds the extensions the settings ask for).
lt::session_params EngineSessionParams();
// user_agent, urlseed_wait_retry, use_dht_as_fallback, outgoing ports and the
// active limits (the cache keys have no engine counterpart any more).
lt::settings_pack SessionSettingsPack(const qvxOptions& options);
lt::settings_pack EncryptionSettingsPack(const qvxOptions& options);
lt::settings_pack MaxConnectionsPack(int connections);
lt::settings_pack MaxUploadsPack(int uploads);
lt::settings_pack DownloadRateLimitPack(int bytesPerSecond);
lt::settings_pack UploadRateLimitPack(int bytesPerSecond);
lt::settings_pack PortMappingPack(const qvxOptions& options);
lt::settings_pack ProxySettingsPack(const qvxOptions& options);
// "iface:port" with ten more ports to try; an empty interface is every IPv4 one.
lt::settings_pack ListenSettingsPack(const qvxOptions& options);
lt::settings_pack DhtRoutersPack(const qvxOptions& options);
lt::settings_pack AlertSettingsPack(const qvxOptions& options);
