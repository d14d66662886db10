// Engine session set-up and settings push: the start sequence of the worker's
// first pass, the apply operations of the settings pages, and the DHT state file.
//
// Each operation applies a pack holding only the keys it is about, so a page's
// change never resets what another operation set (the engine's packs merge into
// its current settings). The engine applies packs in the order they are given.
#include "app/qvxDownloads.h"

#include "app/qvxLogger.h"
#include "app/qvxEngineSession.h"
#include "app/qvxOptions.h"
#include "framework/qvUtils.h"
#include "framework/qvVersionInfo.h"
#include "qvxdevice.h"
#include "wlanstate.h"

#include <libtorrent/bdecode.hpp>
#include <libtorrent/extensions/smart_ban.hpp>
#include <libtorrent/extensions/ut_metadata.hpp>
#include <libtorrent/extensions/ut_pex.hpp>
#include <libtorrent/fingerprint.hpp>
#include <libtorrent/ip_filter.hpp>
#include <libtorrent/session.hpp>
#include <libtorrent/session_params.hpp>

#include <exception>
#include <fstream>
#include <iterator>
#include <string>
#include <tuple>

const char* const QVX_FINGERPRINT_CODE = "Qx";
const char* const QVX_DHT_ROUTERS[3] = {"router.bittorrent.com", "dht.transmissionbt.com", "router.utorrent.com"};

namespace {

const wchar_t* const kDhtStateFile = L"QuorvelixRS.dat.dll";

int AsInt(DWORD value)
{
    return static_cast<int>(value);
}

std::string DhtStateHostPath()
{
    return DeviceToHostPath(GetDataFilePath(kDhtStateFile));
}

// The engine puts peers on local networks and loopback in a class of their own,
// out of the class its overall rate limits apply to: a user who sets a limit on
// a home network would get none. Every address joins the limited class; local
// peers keep their own class too (the engine unchokes them whatever the upload
// slots, and lets them past the connection limit by half).
void LimitLocalPeersToo(lt::session& session)
{
    const std::uint32_t limited = 1u << static_cast<std::uint32_t>(lt::session::global_peer_class_id);
    const lt::ip_filter::filter_tuple_t ranges = session.get_peer_class_filter().export_filter();
    lt::ip_filter classes;
    for (const auto& range : std::get<0>(ranges))
        classes.add_rule(range.first, range.last, range.flags | limited);
    for (const auto& range : std::get<1>(ranges))
        classes.add_rule(range.first, range.last, range.flags | limited);
    session.set_peer_class_filter(classes);
}

}  // namespace

// ---------------------------------------------------------------------------------
// The packs

int EngineRateLimit(DWORD value)
{
    int limit = AsInt(value);
    return limit < 0 ? 0 : limit;
}

lt::settings_pack ConstructionSettings()
{
    lt::settings_pack pack;
    pack.set_str(lt::settings_pack::peer_fingerprint, lt::generate_fingerprint(QVX_FINGERPRINT_CODE, 3, 0, 0, 0));
    pack.set_bool(lt::settings_pack::enable_dht, false);
    pack.set_bool(lt::settings_pack::enable_lsd, false);
    pack.set_bool(lt::settings_pack::enable_upnp, false);
    pack.set_bool(lt::settings_pack::enable_natpmp, false);
    pack.set_str(lt::settings_pack::listen_interfaces, "");
    // A receive buffer of 256 KiB per peer socket in place of the system's
    // self-tuning one. With the latter each read takes in all the socket holds
    // (megabytes on a fast link) into a buffer grown to fit, and the heap keeps
    // what was freed: measured on loopback (bench/transfer, 4 GiB, 1 MiB pieces)
    // 50 MiB of anonymous memory from one seeder and 150-200 MiB from four, where
    // 256 KiB keeps it under 10 MiB, takes about 45% less processor time and
    // transfers faster (up to 1.7 times with four seeders). 128 KiB was slower
    // again, 1 MiB already slower and larger.
    pack.set_int(lt::settings_pack::recv_socket_buffer_size, 256 * 1024);
    // Connections we open go over TCP; peers may still come in over uTP. The
    // engine tries uTP first and waits utp_connect_timeout (3 s) for a peer that
    // does not answer it before trying TCP: measured on loopback against TCP-only
    // seeders, the first byte came 3.9 s later than over TCP.
    pack.set_bool(lt::settings_pack::enable_outgoing_utp, false);
    return pack;
}

lt::session_params EngineSessionParams()
{
    // No plug-ins yet: the session is built before the settings are loaded, and
    // which extensions it runs is the user's choice (StartSession adds them). The
    // engine's defaults would advertise peer exchange and metadata exchange even
    // with both switched off, and a plug-in cannot be taken out again.
    lt::session_params params(ConstructionSettings(), {});
    // The engine's default disk back end, files mapped into memory, rather than
    // plain reads and writes. Plain I/O runs on the network thread: on a quiet
    // machine (bench/transfer, 4 GiB, 1 MiB pieces, one seeder on loopback) that
    // thread sat at 98% of a core and the download reached 304 MB/s against
    // 558 MB/s for an engine client with default settings. Mapped files moved the
    // reads and writes to the disk threads: 617 MB/s (1.15 times that client),
    // busiest thread 55%, processor time per GiB 1.02 times the client's, and
    // anonymous memory 7 MiB against its 115 MiB (mapped pages are the files'
    // own, which the system can drop). With four seeders under load both back ends
    // reached 181 MB/s. The bytes of a skipped file that share a piece with a
    // wanted one go into the engine's part file, "." + info-hash + ".parts" in
    // the save folder, which the download's removal and file-by-file move take
    // care of.
    params.disk_io_constructor = lt::default_disk_io_constructor;
    return params;
}

lt::settings_pack SessionSettingsPack(const qvxOptions& options)
{
    lt::settings_pack pack;
    pack.set_str(lt::settings_pack::user_agent, WideToUtf8(GetUserAgent().c_str()));
    pack.set_int(lt::settings_pack::urlseed_wait_retry, AsInt(options.dwWR));
    pack.set_bool(lt::settings_pack::use_dht_as_fallback, options.bfbDHT != 0);
    // Torrents.dwC and Torrents.dwCE (cache size and expiry) stay in the settings:
    // the engine leaves disk caching to the operating system now.
    const int first = AsInt(options.dwBPS);
    const int last = AsInt(options.dwBPE);
    pack.set_int(lt::settings_pack::outgoing_port, first);
    pack.set_int(lt::settings_pack::num_outgoing_ports, last >= first ? last - first + 1 : 0);
    pack.set_int(lt::settings_pack::active_downloads, AsInt(options.dwMaxDlds));
    pack.set_int(lt::settings_pack::active_seeds, AsInt(options.dwMaxSeeding));
    pack.set_int(lt::settings_pack::active_limit, AsInt(options.dwMaxActives));
    return pack;
}

lt::settings_pack EncryptionSettingsPack(const qvxOptions& options)
{
    // Policies 0 forced, 1 enabled, 2 disabled and levels 1 plaintext, 2 RC4,
    // 3 both are the engine's own numbers.
    lt::settings_pack pack;
    pack.set_int(lt::settings_pack::out_enc_policy, AsInt(options.dwOutEncPolicy));
    pack.set_int(lt::settings_pack::in_enc_policy, AsInt(options.dwInEncPolicy));
    pack.set_int(lt::settings_pack::allowed_enc_level, AsInt(options.dwOutEncMethod));
    pack.set_bool(lt::settings_pack::prefer_rc4, false);
    return pack;
}

lt::settings_pack MaxConnectionsPack(int connections)
{
    // The engine takes 0 as "as many as it can open".
    lt::settings_pack pack;
    pack.set_int(lt::settings_pack::connections_limit, connections < 0 ? 0 : connections);
    return pack;
}

lt::settings_pack MaxUploadsPack(int uploads)
{
    // Unchoke slots: the engine's "none" is -1 (0 would unchoke nobody).
    lt::settings_pack pack;
    pack.set_int(lt::settings_pack::unchoke_slots_limit, uploads < 0 ? -1 : uploads);
    return pack;
}

lt::settings_pack DownloadRateLimitPack(int bytesPerSecond)
{
    lt::settings_pack pack;
    pack.set_int(lt::settings_pack::download_rate_limit, bytesPerSecond < 0 ? 0 : bytesPerSecond);
    return pack;
}

lt::settings_pack UploadRateLimitPack(int bytesPerSecond)
{
    lt::settings_pack pack;
    pack.set_int(lt::settings_pack::upload_rate_limit, bytesPerSecond < 0 ? 0 : bytesPerSecond);
    return pack;
}

lt::settings_pack PortMappingPack(const qvxOptions& options)
{
    lt::settings_pack pack;
    pack.set_bool(lt::settings_pack::enable_upnp, options.bUpnp != 0);
    pack.set_bool(lt::settings_pack::enable_natpmp, options.bNatPmp != 0);
    pack.set_bool(lt::settings_pack::enable_lsd, options.bLSD != 0);
    return pack;
}

lt::settings_pack ProxySettingsPack(const qvxOptions& options)
{
    // One proxy for peers, web seeds, trackers and (SOCKS5 only carries UDP) the
    // DHT. Types 0 none, 1 SOCKS4, 2 SOCKS5, 3 SOCKS5 with password, 4 HTTP,
    // 5 HTTP with password are the engine's numbers; anything else is none.
    lt::settings_pack pack;
    const int type = options.dwPT <= 5 ? AsInt(options.dwPT) : 0;
    pack.set_int(lt::settings_pack::proxy_type, type);
    if (!options.strProxyHost.IsEmpty()) {
        pack.set_str(lt::settings_pack::proxy_hostname, WideToUtf8(options.strProxyHost));
        pack.set_str(lt::settings_pack::proxy_username, WideToUtf8(options.strProxyName));
        pack.set_str(lt::settings_pack::proxy_password, WideToUtf8(options.strProxyPass));
        pack.set_int(lt::settings_pack::proxy_port, AsInt(options.dwPP));
    } else {
        pack.set_str(lt::settings_pack::proxy_hostname, "");
        pack.set_str(lt::settings_pack::proxy_username, "");
        pack.set_str(lt::settings_pack::proxy_password, "");
        pack.set_int(lt::settings_pack::proxy_port, 0);
    }
    pack.set_bool(lt::settings_pack::proxy_peer_connections, true);
    pack.set_bool(lt::settings_pack::proxy_tracker_connections, true);
    return pack;
}

lt::settings_pack ListenSettingsPack(const qvxOptions& options)
{
    std::string address = WideToUtf8(options.strLPAddress);
    if (address.empty())
        address = "0.0.0.0";
    else if (address.find(':') != std::string::npos && address.front() != '[')
        address = "[" + address + "]";  // an IPv6 address
    lt::settings_pack pack;
    pack.set_str(lt::settings_pack::listen_interfaces, address + ":" + std::to_string(options.dwLP));
    // The port range is the setting and the ten ports above it.
    pack.set_int(lt::settings_pack::max_retry_port_bind, 10);
    return pack;
}

lt::settings_pack DhtRoutersPack(const qvxOptions& options)
{
    std::string nodes;
    for (const char* router : QVX_DHT_ROUTERS) {
        if (!nodes.empty())
            nodes += ",";
        nodes += std::string(router) + ":" + std::to_string(options.dwLP);
    }
    lt::settings_pack pack;
    pack.set_str(lt::settings_pack::dht_bootstrap_nodes, nodes);
    return pack;
}

lt::settings_pack AlertSettingsPack(const qvxOptions& options)
{
    // Every category the alert handling and the final saving use; peer and block
    // logging would flood the queue. Resume-data alerts come whatever the mask.
    lt::settings_pack pack;
    pack.set_int(lt::settings_pack::alert_mask,
                 static_cast<int>(static_cast<std::uint32_t>(lt::alert_category::error | lt::alert_category::status |
                                                            lt::alert_category::storage | lt::alert_category::tracker |
                                                            lt::alert_category::port_mapping)));
    pack.set_int(lt::settings_pack::alert_queue_size, AsInt(options.dwAQLimit));
    return pack;
}

// ---------------------------------------------------------------------------------
// Start and apply operations

void qvxDownloads::StartSession()
{
    ApplySessionSettings();
    if (IsWifiRadioOn())
        ApplyPortMappingSettings();
    // Encryption is pushed whatever the extensions: "forced" must hold with peer
    // exchange off too. The plug-ins reach the downloads the worker adds after
    // this pass, which is every download of the run.
    if (g_Options.bUpex)
        m_pEngine->m_Session.add_extension(&lt::create_ut_pex_plugin);
    ApplyEncryptionSettings();
    if (g_Options.bMetaData)
        m_pEngine->m_Session.add_extension(&lt::create_ut_metadata_plugin);
    if (g_Options.bBan)
        m_pEngine->m_Session.add_extension(&lt::create_smart_ban_plugin);
    SetMaxUploads(AsInt(g_Options.dwUploadSlotLimit));
    LimitLocalPeersToo(m_pEngine->m_Session);
    SetDownloadRateLimit(AsInt(g_Options.dwDownloadRateLimit));
    SetMaxHalfOpen(AsInt(g_Options.dwHalfOpen));
    SetUploadRateLimit(AsInt(g_Options.dwUploadRateLimit));
    ApplyProxySettings();
    ApplyListenSettings();
    m_pEngine->Apply(DhtRoutersPack(g_Options));
    if (g_Options.bDHT)
        StartDht();
    else
        StopDht();
    m_pEngine->Apply(AlertSettingsPack(g_Options));
}

void qvxDownloads::ApplyPageSettings()
{
    // What the General, Connection and Bandwidth pages push once the session
    // has started.
    ApplySessionSettings();
    if (IsWifiRadioOn())
        ApplyPortMappingSettings();
    SetMaxUploads(AsInt(g_Options.dwUploadSlotLimit));
    SetDownloadRateLimit(AsInt(g_Options.dwDownloadRateLimit));
    SetUploadRateLimit(AsInt(g_Options.dwUploadRateLimit));
}

void qvxDownloads::ApplySessionSettings()
{
    m_pEngine->Apply(SessionSettingsPack(g_Options));
}

void qvxDownloads::ApplyEncryptionSettings()
{
    m_pEngine->Apply(EncryptionSettingsPack(g_Options));
}

void qvxDownloads::ApplyMaxConnections()
{
    m_pEngine->Apply(MaxConnectionsPack(AsInt(g_Options.dwMaxConns)));
}

void qvxDownloads::SetDownloadRateLimit(int bytesPerSecond)
{
    m_pEngine->Apply(DownloadRateLimitPack(bytesPerSecond));
}

void qvxDownloads::SetUploadRateLimit(int bytesPerSecond)
{
    m_pEngine->Apply(UploadRateLimitPack(bytesPerSecond));
}

void qvxDownloads::SetMaxUploads(int count)
{
    m_pEngine->Apply(MaxUploadsPack(count));
}

void qvxDownloads::SetMaxHalfOpen(int)
{
    // The engine has no limit on half-open connections any more: it paces
    // connection attempts itself.
}

void qvxDownloads::ApplyPortMappingSettings()
{
    m_pEngine->Apply(PortMappingPack(g_Options));
}

void qvxDownloads::ApplyProxySettings()
{
    m_pEngine->Apply(ProxySettingsPack(g_Options));
}

void qvxDownloads::ApplyListenSettings()
{
    m_pEngine->Apply(ListenSettingsPack(g_Options));
}

void qvxDownloads::ApplyDhtSetting()
{
    if (g_Options.bDHT)
        StartDht();
    else
        StopDht();
}

// ---------------------------------------------------------------------------------
// DHT and its state file

void qvxDownloads::StartDht()
{
    theApp.Log(LOG_DEBUG, L"Start DHT");
    lt::dht::dht_state state;
    try {
        std::ifstream in(DhtStateHostPath(), std::ios::binary);
        std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        if (!bytes.empty()) {
            lt::error_code ec;
            lt::bdecode_node node = lt::bdecode(bytes, ec);
            if (!ec)
                state = lt::read_session_params(node, lt::session::save_dht_state).dht_state;
        }
    } catch (const std::exception&) {
        state = lt::dht::dht_state();
    }
    try {
        // The state is taken when the DHT starts, so it goes first.
        m_pEngine->m_Session.set_dht_state(std::move(state));
        lt::settings_pack pack;
        pack.set_bool(lt::settings_pack::enable_dht, true);
        m_pEngine->Apply(pack);
    } catch (const std::exception&) {
    }
}

void qvxDownloads::StopDht()
{
    theApp.Log(LOG_DEBUG, L"Stop DHT");
    lt::settings_pack pack;
    pack.set_bool(lt::settings_pack::enable_dht, false);
    m_pEngine->Apply(pack);
}

void qvxDownloads::SaveDhtState()
{
    std::vector<char> bytes;
    try {
        // Without a running DHT the engine gives its empty state.
        lt::session_params params = m_pEngine->m_Session.session_state(lt::session::save_dht_state);
        bytes = lt::write_session_params_buf(params, lt::session::save_dht_state);
    } catch (const std::exception&) {
        return;
    }
    std::ofstream out(DhtStateHostPath(), std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}
