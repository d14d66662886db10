// The seeding engine session of the loopback swarm.
#include "swarm.h"
#include "eventually.h"
#include "swarm_settings.h"

#include <libtorrent/add_torrent_params.hpp>
#include <libtorrent/alert_types.hpp>
#include <libtorrent/ip_filter.hpp>
#include <libtorrent/session.hpp>
#include <libtorrent/torrent_info.hpp>
#include <libtorrent/torrent_status.hpp>

#include <stdexcept>
#include <thread>

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace qvx::test {

namespace {

// The engine puts peers of local networks (127.0.0.1 among them) in a class of
// their own that the session's rate limits do not reach; every peer here is on
// loopback, so for a limit to hold they go in the global class it applies to.
void LimitLoopback(lt::session& session)
{
    lt::ip_filter classes;
    // The rule spans the whole IPv4 range, and its value is a bit mask of classes, so each IPv4
    // peer gets the global class alone. set_peer_class_filter swaps in this filter in place of the
    // session's current one.
    classes.add_rule(lt::make_address("0.0.0.0"), lt::make_address("255.255.255.255"),
                     1u << static_cast<std::uint32_t>(lt::session::global_peer_class_id));
    session.set_peer_class_filter(classes);
}

}  // namespace

// Holds the options, the engine session and the port it listens on; port stays 0 until the
// constructor reads it.
struct Seeder::Impl {
    SeederOptions options;
    std::unique_ptr<lt::session> session;
    int port = 0;
};

Seeder::Seeder(SeederOptions options) : m_impl(std::make_unique<Impl>())
{
    m_impl->options = options;
    lt::settings_pack pack = lt::high_performance_seed();
    if (options.address.rfind("127.", 0) != 0)
        throw std::runtime_error("Seeder: " + options.address + " is not a loopback address");
    MakeQuiet(pack, options.address);
    // A limit of 0 means no limit to the engine, so only a positive limit needs the class filter
    // below.
    pack.set_int(lt::settings_pack::upload_rate_limit, options.uploadRateLimit);
    m_impl->session = std::make_unique<lt::session>(lt::session_params(std::move(pack)));
    if (options.uploadRateLimit > 0)
        LimitLoopback(*m_impl->session);
    // MakeQuiet asks for port 0, so listen_port() reads 0 until the system has bound a socket; the
    // lambda stores each read, keeping the last nonzero one.
    if (!Eventually([&] { return (m_impl->port = m_impl->session->listen_port()) != 0; }))
        throw std::runtime_error("Seeder: no listen socket on " + options.address);
}

// The target constructor has already finished, so if Seed throws, ~Seeder runs and the session is
// torn down.
Seeder::Seeder(const fs::path& torrentFile, const fs::path& savePath, SeederOptions options) : Seeder(options)
{
    Seed(torrentFile, savePath);
}

Seeder::~Seeder() = default;

void Seeder::Seed(const fs::path& torrentFile, const fs::path& savePath)
{
    lt::error_code ec;
    auto info = std::make_shared<lt::torrent_info>(torrentFile.string(), ec);
    if (ec)
        throw std::runtime_error("Seeder: " + torrentFile.string() + ": " + ec.message());
    // Only a torrent with trackers can ever see a tracker reply, so waiting for one is skipped
    // otherwise.
    const bool announces = m_impl->options.waitForAnnounce && !info->trackers().empty();

    lt::add_torrent_params atp;
    atp.ti = info;
    atp.save_path = fs::absolute(savePath).string();
    // Started at once, outside the engine's queue, so any number of torrents seeds.
    atp.flags &= ~(lt::torrent_flags::paused | lt::torrent_flags::auto_managed);
    // In seed mode the engine takes the files as complete instead of hashing them first.
    if (m_impl->options.seedMode)
        atp.flags |= lt::torrent_flags::seed_mode;
    lt::torrent_handle handle = m_impl->session->add_torrent(std::move(atp), ec);
    if (ec)
        throw std::runtime_error("Seeder: cannot add " + torrentFile.string() + ": " + ec.message());

    bool announced = false;
    std::string problem;
    const auto deadline = std::chrono::steady_clock::now() + m_impl->options.readyTimeout;
    std::vector<lt::alert*> alerts;
    // Each pass waits up to 50 ms for alerts, then polls the status; a finished torrent can still
    // time out while its announce is pending.
    while (std::chrono::steady_clock::now() < deadline) {
        m_impl->session->wait_for_alert(50ms);
        m_impl->session->pop_alerts(&alerts);
        for (lt::alert* a : alerts) {
            if (auto* r = lt::alert_cast<lt::tracker_reply_alert>(a); r && r->handle == handle)
                announced = true;
            else if (auto* t = dynamic_cast<lt::torrent_alert*>(a);
                     t && t->handle == handle && (a->category() & lt::alert_category::error))
                problem = a->message();
        }
        const lt::torrent_status st = handle.status();
        // A torrent error ends the wait at once instead of at the deadline.
        if (st.errc)
            throw std::runtime_error("Seeder: " + torrentFile.string() + ": " + st.errc.message());
        if (st.state == lt::torrent_status::seeding && (announced || !announces))
            return;
    }
    throw std::runtime_error("Seeder: " + torrentFile.string() + " not seeding/announced in time" +
                             (problem.empty() ? std::string() : ": " + problem));
}

int Seeder::Port() const
{
    return m_impl->port;
}

std::string Seeder::Endpoint() const
{
    return m_impl->options.address + ":" + std::to_string(m_impl->port);
}

// The pack holds only this key, so the session's other settings are left as they are; a zero limit
// leaves any earlier class filter in place.
void Seeder::SetUploadRateLimit(int bytesPerSecond)
{
    lt::settings_pack pack;
    pack.set_int(lt::settings_pack::upload_rate_limit, bytesPerSecond);
    m_impl->session->apply_settings(std::move(pack));
    if (bytesPerSecond > 0)
        LimitLoopback(*m_impl->session);
}

// Sums payload bytes only (protocol overhead excluded) over every torrent in the session.
std::int64_t Seeder::TotalUploaded() const
{
    std::int64_t total = 0;
    for (const auto& h : m_impl->session->get_torrents())
        total += h.status().total_payload_upload;
    return total;
}

}  // namespace qvx::test
