/*
 * Writes the engine settings that keep a test session on one loopback address, with only TCP peers
 * and no discovery or port mapping; QuietSettings applies the same keys to an empty pack. Keys a
 * caller set before MakeQuiet stay as they were, unless they are among the keys written here.
 */
#include "swarm_settings.h"

#include <libtorrent/alert.hpp>

namespace qvx::test {

void MakeQuiet(lt::settings_pack& pack, const std::string& address)
{
    using sp = lt::settings_pack;
    // Port 0 lets the system choose, which lets several sessions share one address.
    pack.set_str(sp::listen_interfaces, address + ":0");
    // Connections to peers leave from the same address, or the kernel picks
    // 127.0.0.1 for every loopback destination (see SeederOptions::address).
    pack.set_str(sp::outgoing_interfaces, address);
    // With the fallback off, a failed bind does not move the session to some other port.
    pack.set_bool(sp::listen_system_port_fallback, false);
    pack.set_bool(sp::enable_dht, false);
    pack.set_str(sp::dht_bootstrap_nodes, "");
    pack.set_bool(sp::enable_lsd, false);
    pack.set_bool(sp::enable_upnp, false);
    pack.set_bool(sp::enable_natpmp, false);
    pack.set_bool(sp::enable_ip_notifier, false);
    pack.set_bool(sp::enable_incoming_utp, false);
    pack.set_bool(sp::enable_outgoing_utp, false);
    pack.set_bool(sp::allow_multiple_connections_per_ip, true);
    pack.set_int(sp::stop_tracker_timeout, 1);
    // This replaces the whole mask, so alert categories not named here are off.
    pack.set_int(sp::alert_mask,
                 static_cast<int>(lt::alert_category::error | lt::alert_category::status |
                                  lt::alert_category::storage | lt::alert_category::tracker |
                                  lt::alert_category::port_mapping));
}

lt::settings_pack QuietSettings(const std::string& address)
{
    lt::settings_pack pack;
    MakeQuiet(pack, address);
    return pack;
}

}  // namespace qvx::test
