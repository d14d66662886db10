// The engine settings every engine session in a test or benchmark starts from, so
// that nothing leaves 127.0.0.1 and loopback transfers run at full speed. Kept apart
// from swarm.h because it needs an engine header.
#pragma once

#include <libtorrent/settings_pack.hpp>

#include <string>

namespace qvx::test {

// Writes the quiet keys into `pack`, leaving its other keys as they are:
// - listen on `address` only, on a port the system picks (the session's
//   listen_port() tells which), and connect to peers from that address too;
// - DHT (with no bootstrap nodes), local service discovery, UPnP and NAT-PMP off,
//   and no watching of the host's network interfaces;
// - TCP only: uTP on loopback runs dozens of times slower than TCP;
// - several connections from one IP allowed: every peer here is on loopback;
// - the alerts the client handles (errors, status, storage, trackers, port mapping);
// - at most 1 s spent on "stopped" announces when a session goes away.
void MakeQuiet(lt::settings_pack& pack, const std::string& address = "127.0.0.1");

// A pack holding only the quiet keys.
lt::settings_pack QuietSettings(const std::string& address = "127.0.0.1");

}  // namespace qvx::test
