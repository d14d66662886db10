// The Wi-Fi radio query over a fake sysfs, and the socket start-up.
#include "sandbox.h"
#include "services/detail/winsock.h"
#include "services/detail/wlanstate.h"
#include "winsock.h"
#include "wlanstate.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// One interface folder in the fake sysfs tree: an optional subfolder named by the marker, plus
// optional operstate and type files.
struct Iface {
    const char* name;
    const char* marker;     // "wireless", "phy80211", "device" (an adapter), "tun_flags", or ""
    const char* operstate;  // nullptr: no operstate file
    const char* type = nullptr;  // nullptr: no type file
};

}  // namespace

TEST(WifiRadio, OnWhenAWiredOrWirelessLanAdapterIsUp)
{
    struct Case {
        const char* what;
        std::vector<Iface> ifaces;
        BOOL on;
    };
    // Only four cases count as on: a "device" adapter of type 1 that is up, and wireless or
    // phy80211 interfaces whose operstate is "up", with or without a trailing newline.
    const Case cases[] = {
        {"no interfaces", {}, FALSE},
        {"loopback only", {{"lo", "", "unknown", "772"}}, FALSE},
        {"wired adapter, up", {{"lo", "", "unknown", "772"}, {"eth0", "device", "up", "1"}}, TRUE},
        {"wired adapter, down", {{"eth0", "device", "down", "1"}}, FALSE},
        {"virtual interfaces only, up", {{"ifb0", "", "up", "1"}, {"br0", "bridge", "up", "1"}}, FALSE},
        {"tunnel, up", {{"tun0", "tun_flags", "up", "65534"}, {"wg0", "device", "up", "65534"}}, FALSE},
        {"tunnel with an Ethernet type, up", {{"tap0", "tun_flags", "up", "1"}}, FALSE},
        {"wireless, down", {{"eth0", "", "up"}, {"wlan0", "wireless", "down"}}, FALSE},
        {"wireless, dormant", {{"wlan0", "wireless", "dormant"}}, FALSE},
        {"wireless, no state", {{"wlan0", "wireless", nullptr}}, FALSE},
        {"wireless, up", {{"eth0", "", "down"}, {"wlan0", "wireless", "up\n"}}, TRUE},
        {"phy80211 only, up", {{"wlp2s0", "phy80211", "up\n"}}, TRUE},
        {"one of two up", {{"wlan0", "wireless", "down"}, {"wlan1", "phy80211", "up"}}, TRUE},
    };
    // Numbers each case's root so earlier cases' interfaces never show up in later ones.
    int n = 0;
    for (const Case& c : cases) {
        fs::path root = qvx::test::Sandbox::Current().MakeDir("net" + std::to_string(n++));
        for (const Iface& i : c.ifaces) {
            fs::create_directories(root / i.name);
            if (*i.marker)
                fs::create_directories(root / i.name / i.marker);
            if (i.operstate)
                qvx::test::WriteFileBytes(root / i.name / "operstate", i.operstate);
            if (i.type)
                qvx::test::WriteFileBytes(root / i.name / "type", std::string(i.type) + "\n");
        }
        pl::wlan::SetSysfsNetRootForTests(root.string());
        EXPECT_EQ(IsWifiRadioOn(), c.on) << c.what;
    }
    // A root that does not exist reads as off rather than failing.
    pl::wlan::SetSysfsNetRootForTests((qvx::test::Sandbox::Current().Top() / "missing").string());
    EXPECT_FALSE(IsWifiRadioOn());
    // The real host answers without failing, whatever it has.
    pl::wlan::SetSysfsNetRootForTests("");
    BOOL real = IsWifiRadioOn();
    // Only checks that the answer is one of the two BOOL values.
    EXPECT_TRUE(real == TRUE || real == FALSE);
}

TEST(Sockets, StartUpSucceedsUnlessATestForcesItToFail)
{
    WSADATA data{};
    // Version 1.1 is granted as asked, with 2.2 reported as the highest.
    ASSERT_EQ(WSAStartup(MAKEWORD(1, 1), &data), 0);
    EXPECT_EQ(data.wVersion, MAKEWORD(1, 1));
    EXPECT_EQ(data.wHighVersion, MAKEWORD(2, 2));
    // A request above 2.2 is granted 2.2.
    ASSERT_EQ(WSAStartup(MAKEWORD(3, 0), &data), 0);
    EXPECT_EQ(data.wVersion, MAKEWORD(2, 2));
    // Version 1.0 is refused, and this failed start-up is not counted.
    EXPECT_EQ(WSAStartup(MAKEWORD(1, 0), &data), WSAVERNOTSUPPORTED);
    // Two starts succeeded, so two cleanups succeed and the third fails with WSANOTINITIALISED.
    EXPECT_EQ(WSACleanup(), 0);
    EXPECT_EQ(WSACleanup(), 0);
    EXPECT_EQ(WSACleanup(), SOCKET_ERROR);
    EXPECT_EQ(WSAGetLastError(), WSANOTINITIALISED);

    // Forces the next start-up to fail with this code; the code is returned and also set as the
    // last error.
    pl::winsock::ForceStartupFailureForTests(WSASYSNOTREADY);
    EXPECT_EQ(WSAStartup(MAKEWORD(2, 2), &data), WSASYSNOTREADY);
    EXPECT_EQ(WSAGetLastError(), WSASYSNOTREADY);
    // The failed start-up counts for nothing, so cleanup has nothing to undo.
    EXPECT_EQ(WSACleanup(), SOCKET_ERROR);
    // Zero turns the forced failure off again.
    pl::winsock::ForceStartupFailureForTests(0);
    EXPECT_EQ(WSAStartup(MAKEWORD(2, 2), &data), 0);
    EXPECT_EQ(WSACleanup(), 0);
}
