// Radio state from the kernel's view of the network interfaces: an interface is
// a wireless one when sysfs gives it a "wireless" or "phy80211" entry, and its
// radio counts as on when the link is up.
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

bool AnyWirelessUp()
{
    namespace fs = std::filesystem;
    std::error_code ec;
    fs::directory_iterator it(Root(), ec), end;
    for (; !ec && it != end; it.increment(ec)) {
        const fs::path iface = it->path();
        std::error_code e1, e2;
        const bool wireless = fs::exists(iface / "wireless", e1) || fs::exists(iface / "phy80211", e2);
        if (wireless && LinkUp(iface))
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
    return pl::wlan::AnyWirelessUp() ? TRUE : FALSE;
}
