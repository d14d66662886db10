// Radio state from the kernel's view of the network interfaces. The device's radio
// stands for "the device is on its local network": on a desktop that is as often a
// cable as a wireless card. So the radio counts as on when a LAN adapter's link is
// up: an Ethernet-type interface (sysfs "type" 1, which wireless cards share) that
// is a real adapter (a "device" entry, or the wireless marks "wireless" or
// "phy80211") and not a tunnel ("tun_flags"). Loopback (type 772), tunnels and
// virtual interfaces without an adapter (ifb, veth, bridges, dummies) never count.
#include "services/detail/wlanstate.h"
#include "wlanstate.h"

#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>

namespace pl::wlan {
namespace {

std::mutex g_lock;
std::string g_root;

std::string Root()
{
    std::lock_guard guard(g_lock);
    return g_root.empty() ? std::string("/sys/class/net") : g_root;
}

bool LinkUp(const std::filesystem::path& iface)
{
    std::ifstream in(iface / "operstate");
    std::string state;
    in >> state;
    return state == "up";
}

// The interface's hardware type; Ethernet (1) when sysfs does not say.
int LinkType(const std::filesystem::path& iface)
{
    std::ifstream in(iface / "type");
    int type = 1;
    in >> type;
    return in ? type : 1;
}

bool Has(const std::filesystem::path& iface, const char* entry)
{
    std::error_code ec;
    return std::filesystem::exists(iface / entry, ec);
}

bool AnyLanUp()
{
    namespace fs = std::filesystem;
    std::error_code ec;
    fs::directory_iterator it(Root(), ec), end;
    for (; !ec && it != end; it.increment(ec)) {
        const fs::path iface = it->path();
        const bool adapter = Has(iface, "device") || Has(iface, "wireless") || Has(iface, "phy80211");
        if (adapter && LinkType(iface) == 1 && !Has(iface, "tun_flags") && LinkUp(iface))
            return true;
    }
    return false;
}

}  // namespace

void SetSysfsNetRootForTests(std::string root)
{
    std::lock_guard guard(g_lock);
    g_root = std::move(root);
}

}  // namespace pl::wlan

BOOL IsWifiRadioOn()
{
    return pl::wlan::AnyLanUp() ? TRUE : FALSE;
}
