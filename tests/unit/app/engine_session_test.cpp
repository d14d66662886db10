// What the download manager passes to the engine: the construction settings, the
// packs of each apply operation, the start sequence with and without Wi-Fi, and
// the DHT state file. Sessions here listen on 127.0.0.1 only and start no DHT
// that could reach a public router.
#include "app/qvxEngineSession.h"

#include "engine_test_util.h"
#include "sandbox.h"
#include "services/detail/wlanstate.h"
#include "wlanstate.h"

#include <gtest/gtest.h>

#include <libtorrent/bdecode.hpp>
#include <libtorrent/session_params.hpp>

#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;
using lt::settings_pack;
using namespace qvx::test;
using namespace std::chrono_literals;

namespace {

// Each test gets quiet options and its own empty interface directory, so IsWifiRadioOn sees only
// the interfaces the test adds with AddInterface and nothing of the real machine.
class EngineSessionTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // This must run before the tests' own g_Options writes: it resets every option to its
        // defaults, then sets loopback listening on a free port with DHT, LSD, UPnP and NAT-PMP
        // off, and each test overrides single fields on top of that.
        UseQuietOptions();
        // A host without wireless interfaces, whatever this machine has.
        const fs::path net = Sandbox::Current().MakeDir("sysnet-" + std::to_string(++s_counter));
        // The pre-incremented counter gives the first test "sysnet-1" and the next "sysnet-2", so
        // interfaces added by one test never appear in another.
        pl::wlan::SetSysfsNetRootForTests(net.string());
        m_net = net;
    }
    // Undoes SetUp's override of the interface root, so the sandbox directory is not consulted
    // once the test ends.
    void TearDown() override { pl::wlan::SetSysfsNetRootForTests(""); }

    // `kind`: "wireless" for a wireless card, "device" for a wired adapter.
    void AddInterface(const std::string& name, const std::string& kind, const std::string& state)
    {
        // Builds <root>/<name>/<kind> and an operstate file holding the state. For example,
        // AddInterface("wlan0", "wireless", "down") leaves IsWifiRadioOn false, and
        // AddInterface("eth0", "device", "up") makes it true.
        fs::create_directories(m_net / name / kind);
        std::ofstream(m_net / name / "operstate") << state << "\n";
    }

    fs::path m_net;
    // Static, so it keeps counting across every test of the fixture in one process.
    static int s_counter;
};
int EngineSessionTest::s_counter = 0;

// The keys a list of packs sets, in order, with the last value each took.
struct Applied {
    std::vector<settings_pack> packs;
    // Returns the position of the first pack that carries the key, or -1 if no pack does. With
    // packs {user_agent}, {out_enc_policy}, IndexOf(out_enc_policy) is 1, and a key set twice
    // reports its first pack.
    int IndexOf(int key) const
    {
        for (size_t i = 0; i < packs.size(); ++i)
            if (packs[i].has_val(key))
                return static_cast<int>(i);
        return -1;
    }
};

TEST_F(EngineSessionTest, ConstructionStartsNothingAndListensNowhere)
{
    const settings_pack pack = ConstructionSettings();
    EXPECT_FALSE(pack.get_bool(settings_pack::enable_dht));
    EXPECT_FALSE(pack.get_bool(settings_pack::enable_lsd));
    EXPECT_FALSE(pack.get_bool(settings_pack::enable_upnp));
    EXPECT_FALSE(pack.get_bool(settings_pack::enable_natpmp));
    EXPECT_EQ(pack.get_str(settings_pack::listen_interfaces), "");
    EXPECT_EQ(pack.get_str(settings_pack::peer_fingerprint), "-Qx3000-");

    // Constructing the manager builds the engine session from the construction settings. No listen
    // interface is given, so nothing listens until StartSession.
    qvxDownloads manager;
    lt::session& session = manager.m_pEngine->m_Session;
    const settings_pack live = session.get_settings();
    EXPECT_FALSE(live.get_bool(settings_pack::enable_dht));
    EXPECT_FALSE(live.get_bool(settings_pack::enable_lsd));
    EXPECT_FALSE(live.get_bool(settings_pack::enable_upnp));
    EXPECT_FALSE(live.get_bool(settings_pack::enable_natpmp));
    EXPECT_EQ(live.get_str(settings_pack::peer_fingerprint), "-Qx3000-");
    EXPECT_FALSE(session.is_listening());
    EXPECT_EQ(manager.m_bSessionStarted, 0);
    // The figures read 0 until the worker's first copy.
    EXPECT_EQ(manager.GetTotalDownload(), 0);
    EXPECT_EQ(manager.GetTotalUpload(), 0);
    EXPECT_FALSE(manager.HasIncomingConnections());
    EXPECT_EQ(manager.GetDownloadRate(), 0.0f);
    EXPECT_EQ(manager.GetUploadRate(), 0.0f);
    EXPECT_EQ(manager.GetDhtNodes(), 0);
}

TEST_F(EngineSessionTest, SessionSettingsPackCarriesTheNamedKeysOnly)
{
    g_Options.dwWR = 9;
    g_Options.bfbDHT = 1;
    g_Options.dwBPS = 6000;
    g_Options.dwBPE = 6010;
    g_Options.dwMaxDlds = 4;
    g_Options.dwMaxSeeding = 2;
    g_Options.dwMaxActives = 0xFFFFFFFF;
    const settings_pack pack = SessionSettingsPack(g_Options);
    EXPECT_EQ(pack.get_int(settings_pack::urlseed_wait_retry), 9);
    EXPECT_TRUE(pack.get_bool(settings_pack::use_dht_as_fallback));
    EXPECT_EQ(pack.get_int(settings_pack::outgoing_port), 6000);
    // The outgoing port range is counted inclusively: 6010 - 6000 + 1 = 11 ports, starting at
    // dwBPS.
    EXPECT_EQ(pack.get_int(settings_pack::num_outgoing_ports), 11);
    EXPECT_EQ(pack.get_int(settings_pack::active_downloads), 4);
    EXPECT_EQ(pack.get_int(settings_pack::active_seeds), 2);
    EXPECT_EQ(pack.get_int(settings_pack::active_limit), -1);
    const std::string agent = pack.get_str(settings_pack::user_agent);
    // rfind with position 0 only matches at the start, so this checks that the user agent begins
    // with the product name followed by two spaces.
    EXPECT_EQ(agent.rfind("Quorvelix  ", 0), 0u) << agent;
    // Nothing else: a settings page's push never resets what others set.
    EXPECT_FALSE(pack.has_val(settings_pack::connections_limit));
    EXPECT_FALSE(pack.has_val(settings_pack::enable_dht));
    EXPECT_FALSE(pack.has_val(settings_pack::listen_interfaces));
    EXPECT_FALSE(pack.has_val(settings_pack::alert_mask));
}

TEST_F(EngineSessionTest, LimitsTurnNoneIntoTheEnginesForm)
{
    // Each row: the input value, then the expected engine value for download rate, upload rate,
    // connections and upload slots. -1 becomes 0 for the first three but stays -1 for upload
    // slots, and 0 and 5000 pass through unchanged.
    struct Case {
        int value;
        int download, upload, connections, uploads;
    } cases[] = {
        {-1, 0, 0, 0, -1},
        {0, 0, 0, 0, 0},
        {5000, 5000, 5000, 5000, 5000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(DownloadRateLimitPack(c.value).get_int(settings_pack::download_rate_limit), c.download);
        EXPECT_EQ(UploadRateLimitPack(c.value).get_int(settings_pack::upload_rate_limit), c.upload);
        EXPECT_EQ(MaxConnectionsPack(c.value).get_int(settings_pack::connections_limit), c.connections);
        EXPECT_EQ(MaxUploadsPack(c.value).get_int(settings_pack::unchoke_slots_limit), c.uploads);
    }
    EXPECT_EQ(EngineRateLimit(0xFFFFFFFF), 0);
    EXPECT_EQ(EngineRateLimit(2048), 2048);
}

TEST_F(EngineSessionTest, ListenInterfaceAndPortRange)
{
    struct Case {
        const wchar_t* address;
        DWORD port;
        const char* expected;
    } cases[] = {
        {L"", 6881, "0.0.0.0:6881"},
        {L"127.0.0.1", 7000, "127.0.0.1:7000"},
        {L"::1", 7000, "[::1]:7000"},
        {L"[::1]", 7001, "[::1]:7001"},
    };
    // An empty address becomes 0.0.0.0. A bare IPv6 address is bracketed, and an already bracketed
    // one is not bracketed twice.
    for (const Case& c : cases) {
        g_Options.strLPAddress = c.address;
        g_Options.dwLP = c.port;
        const settings_pack pack = ListenSettingsPack(g_Options);
        EXPECT_EQ(pack.get_str(settings_pack::listen_interfaces), c.expected);
        EXPECT_EQ(pack.get_int(settings_pack::max_retry_port_bind), 10);
    }
    g_Options.dwLP = 7000;
    // Every router of QVX_DHT_ROUTERS is paired with the listen port dwLP, not a fixed one, and
    // the three entries are joined by commas in table order.
    const std::string nodes = DhtRoutersPack(g_Options).get_str(settings_pack::dht_bootstrap_nodes);
    EXPECT_EQ(nodes, std::string(QVX_DHT_ROUTERS[0]) + ":7000," + QVX_DHT_ROUTERS[1] + ":7000," +
                         QVX_DHT_ROUTERS[2] + ":7000");
}

TEST_F(EngineSessionTest, ProxyRecord)
{
    g_Options.dwPT = 2;
    g_Options.strProxyHost = L"";
    g_Options.strProxyName = L"user";
    g_Options.strProxyPass = L"secret";
    g_Options.dwPP = 1080;
    // With an empty host the type is still passed on, but hostname, user, password and port all
    // come out cleared. Peer and tracker connections go through the proxy either way.
    settings_pack pack = ProxySettingsPack(g_Options);
    EXPECT_EQ(pack.get_int(settings_pack::proxy_type), 2);
    EXPECT_EQ(pack.get_str(settings_pack::proxy_hostname), "");
    EXPECT_EQ(pack.get_str(settings_pack::proxy_username), "");
    EXPECT_EQ(pack.get_str(settings_pack::proxy_password), "");
    EXPECT_EQ(pack.get_int(settings_pack::proxy_port), 0);
    EXPECT_TRUE(pack.get_bool(settings_pack::proxy_peer_connections));
    EXPECT_TRUE(pack.get_bool(settings_pack::proxy_tracker_connections));

    g_Options.dwPT = 5;
    g_Options.strProxyHost = L"proxy.example";
    pack = ProxySettingsPack(g_Options);
    EXPECT_EQ(pack.get_int(settings_pack::proxy_type), 5);
    EXPECT_EQ(pack.get_str(settings_pack::proxy_hostname), "proxy.example");
    EXPECT_EQ(pack.get_str(settings_pack::proxy_username), "user");
    EXPECT_EQ(pack.get_str(settings_pack::proxy_password), "secret");
    EXPECT_EQ(pack.get_int(settings_pack::proxy_port), 1080);

    // An out-of-range type falls back to 0 instead of reaching the engine as given.
    g_Options.dwPT = 6;  // not a type the settings offer
    EXPECT_EQ(ProxySettingsPack(g_Options).get_int(settings_pack::proxy_type), 0);
}

TEST_F(EngineSessionTest, EncryptionAndAlerts)
{
    g_Options.dwOutEncPolicy = 0;
    g_Options.dwInEncPolicy = 2;
    g_Options.dwOutEncMethod = 3;
    const settings_pack pack = EncryptionSettingsPack(g_Options);
    EXPECT_EQ(pack.get_int(settings_pack::out_enc_policy), 0);
    EXPECT_EQ(pack.get_int(settings_pack::in_enc_policy), 2);
    EXPECT_EQ(pack.get_int(settings_pack::allowed_enc_level), 3);
    EXPECT_FALSE(pack.get_bool(settings_pack::prefer_rc4));

    g_Options.dwAQLimit = 250;
    const settings_pack alerts = AlertSettingsPack(g_Options);
    EXPECT_EQ(alerts.get_int(settings_pack::alert_queue_size), 250);
    // The mask must include error, status, storage, tracker and port-mapping alerts but leave out
    // peer_log.
    const auto mask = static_cast<std::uint32_t>(alerts.get_int(settings_pack::alert_mask));
    for (auto category : {lt::alert_category::error, lt::alert_category::status, lt::alert_category::storage,
                          lt::alert_category::tracker, lt::alert_category::port_mapping})
        EXPECT_NE(mask & static_cast<std::uint32_t>(category), 0u);
    EXPECT_EQ(mask & static_cast<std::uint32_t>(lt::alert_category::peer_log), 0u);
}

TEST_F(EngineSessionTest, StartWithoutWifiLeavesPortMappingOffPushesEncryptionAndListensOnLoopback)
{
    g_Options.bUpnp = 1;
    g_Options.bNatPmp = 1;
    g_Options.bLSD = 1;
    g_Options.bUpex = 0;
    g_Options.dwOutEncPolicy = 2;  // differs from the engine's default
    g_Options.dwDownloadRateLimit = 50000;
    g_Options.dwUploadRateLimit = 0xFFFFFFFF;
    g_Options.dwUploadSlotLimit = 8;
    AddInterface("wlan0", "wireless", "down");
    // A guard on the premise: a wireless interface that is down must count as no Wi-Fi, or the
    // rest of the test checks the wrong sequence.
    ASSERT_FALSE(IsWifiRadioOn());

    qvxDownloads manager;
    Applied applied;
    // The hook receives every pack Apply passes to the engine, in call order, so the test sees the
    // start sequence pack by pack.
    manager.m_pEngine->m_OnApply = [&](const settings_pack& p) { applied.packs.push_back(p); };
    manager.StartSession();

    // The options ask for UPnP and LSD, yet without Wi-Fi no pack touches these keys.
    EXPECT_EQ(applied.IndexOf(settings_pack::enable_upnp), -1);
    EXPECT_EQ(applied.IndexOf(settings_pack::enable_lsd), -1);
    // The order of the start sequence.
    // Encryption reaches the engine with peer exchange off too.
    const int order[] = {applied.IndexOf(settings_pack::user_agent),
                         applied.IndexOf(settings_pack::out_enc_policy),
                         applied.IndexOf(settings_pack::unchoke_slots_limit),
                         applied.IndexOf(settings_pack::download_rate_limit),
                         applied.IndexOf(settings_pack::upload_rate_limit),
                         applied.IndexOf(settings_pack::proxy_type),
                         applied.IndexOf(settings_pack::listen_interfaces),
                         applied.IndexOf(settings_pack::dht_bootstrap_nodes),
                         applied.IndexOf(settings_pack::enable_dht),
                         applied.IndexOf(settings_pack::alert_mask)};
    // Each key must appear, and each key's first pack must come strictly after the previous key's.
    // Because IndexOf reports first packs, two of these keys sharing one pack would fail the
    // check, so every step arrives in its own, later pack.
    for (size_t i = 0; i < std::size(order); ++i) {
        EXPECT_GE(order[i], 0) << i;
        if (i > 0) {
            EXPECT_LT(order[i - 1], order[i]) << i;
        }
    }

    lt::session& session = manager.m_pEngine->m_Session;
    const settings_pack live = session.get_settings();
    EXPECT_FALSE(live.get_bool(settings_pack::enable_upnp));
    EXPECT_FALSE(live.get_bool(settings_pack::enable_natpmp));
    EXPECT_FALSE(live.get_bool(settings_pack::enable_lsd));
    EXPECT_FALSE(live.get_bool(settings_pack::enable_dht));
    EXPECT_EQ(live.get_int(settings_pack::out_enc_policy), 2);
    EXPECT_EQ(live.get_int(settings_pack::download_rate_limit), 50000);
    EXPECT_EQ(live.get_int(settings_pack::upload_rate_limit), 0);
    EXPECT_EQ(live.get_int(settings_pack::unchoke_slots_limit), 8);
    EXPECT_EQ(live.get_str(settings_pack::listen_interfaces), "127.0.0.1:" + std::to_string(g_Options.dwLP));
    // Listening begins asynchronously after the listen pack is applied, so the check polls instead
    // of reading once.
    EXPECT_TRUE(Eventually([&] { return session.is_listening(); }));
    EXPECT_GE(session.listen_port(), g_Options.dwLP);
    EXPECT_LE(session.listen_port(), g_Options.dwLP + 10);
}

TEST_F(EngineSessionTest, StartOnALocalNetworkAppliesPortMappingAndEncryptionWithPeerExchange)
{
    // The settings are off, so the engine starts no mapping on this machine; what
    // counts is that the start sequence passes them. A cable counts as much as a
    // wireless card.
    AddInterface("eth0", "device", "up");
    // Any interface that is up counts, including a wired one; the fixture starts with none, so
    // this one alone decides the result.
    ASSERT_TRUE(IsWifiRadioOn());
    g_Options.bUpex = 1;
    g_Options.dwOutEncPolicy = 2;

    qvxDownloads manager;
    Applied applied;
    manager.m_pEngine->m_OnApply = [&](const settings_pack& p) { applied.packs.push_back(p); };
    manager.StartSession();
    const int mapping = applied.IndexOf(settings_pack::enable_upnp);
    ASSERT_GE(mapping, 0);
    // UPnP, NAT-PMP and LSD travel together in a single pack, the first one that sets enable_upnp.
    EXPECT_TRUE(applied.packs[mapping].has_val(settings_pack::enable_natpmp));
    EXPECT_TRUE(applied.packs[mapping].has_val(settings_pack::enable_lsd));
    EXPECT_LT(applied.IndexOf(settings_pack::user_agent), mapping);
    const int encryption = applied.IndexOf(settings_pack::out_enc_policy);
    // With a local network, encryption is applied only after port mapping. The earlier test checks
    // that it is still pushed when peer exchange is off.
    ASSERT_GT(encryption, mapping);
    EXPECT_EQ(applied.packs[encryption].get_int(settings_pack::out_enc_policy), 2);
    EXPECT_EQ(manager.m_pEngine->m_Session.get_settings().get_int(settings_pack::out_enc_policy), 2);
}

TEST_F(EngineSessionTest, DhtStateFileRoundTrip)
{
    const fs::path file = HostPath(GetDataFilePath(L"QuorvelixRS.dat.dll"));
    // Removing the file makes the first StartDht start without stored state.
    fs::remove(file);
    std::string firstState;
    {
        qvxDownloads manager;
        // A DHT bound to 127.0.0.1 with no routers: it has a node id and nobody
        // to talk to.
        manager.ApplyListenSettings();
        lt::settings_pack noRouters;
        noRouters.set_str(settings_pack::dht_bootstrap_nodes, "");
        manager.m_pEngine->Apply(noRouters);
        manager.StartDht();  // no file yet: an empty state
        EXPECT_TRUE(manager.m_pEngine->m_Session.get_settings().get_bool(settings_pack::enable_dht));
        ASSERT_TRUE(Eventually([&] { return manager.m_pEngine->m_Session.is_dht_running(); }));
        // The saved state is read back from disk while this manager still lives; StopDht must
        // afterwards turn enable_dht off in the live settings.
        manager.SaveDhtState();
        firstState = ReadFileBytes(file);
        manager.StopDht();
        EXPECT_FALSE(manager.m_pEngine->m_Session.get_settings().get_bool(settings_pack::enable_dht));
    }
    ASSERT_FALSE(firstState.empty());
    lt::error_code ec;
    const lt::bdecode_node node = lt::bdecode(firstState, ec);
    ASSERT_FALSE(ec);
    // The file is read as session params restricted to DHT state. A non-empty nids means a node id
    // was written.
    const lt::dht::dht_state state = lt::read_session_params(node, lt::session::save_dht_state).dht_state;
    ASSERT_FALSE(state.nids.empty());

    // A second run starts from the file and keeps the node id.
    {
        qvxDownloads manager;
        manager.ApplyListenSettings();
        lt::settings_pack noRouters;
        noRouters.set_str(settings_pack::dht_bootstrap_nodes, "");
        manager.m_pEngine->Apply(noRouters);
        // The file from the first run now exists, so StartDht starts from it.
        manager.StartDht();
        ASSERT_TRUE(Eventually([&] { return manager.m_pEngine->m_Session.is_dht_running(); }));
        manager.SaveDhtState();
    }
    const std::string second = ReadFileBytes(file);
    const lt::bdecode_node node2 = lt::bdecode(second, ec);
    ASSERT_FALSE(ec);
    const lt::dht::dht_state state2 = lt::read_session_params(node2, lt::session::save_dht_state).dht_state;
    ASSERT_FALSE(state2.nids.empty());
    // Each nids entry pairs an address with a node id. Equal ids in .second show the second run
    // reused the stored id instead of drawing a new one.
    EXPECT_EQ(state2.nids.front().second, state.nids.front().second);
}

TEST_F(EngineSessionTest, DhtStateWithoutDhtAndFromAMalformedFile)
{
    const fs::path file = HostPath(GetDataFilePath(L"QuorvelixRS.dat.dll"));
    {
        qvxDownloads manager;
        manager.SaveDhtState();  // the DHT never ran: the engine's empty state
    }
    const std::string empty = ReadFileBytes(file);
    lt::error_code ec;
    const lt::bdecode_node node = lt::bdecode(empty, ec);
    ASSERT_FALSE(ec) << empty;
    EXPECT_TRUE(lt::read_session_params(node, lt::session::save_dht_state).dht_state.nids.empty());

    WriteFileBytes(file, "d4:this is no bencoding");
    qvxDownloads manager;
    manager.ApplyListenSettings();
    lt::settings_pack noRouters;
    noRouters.set_str(settings_pack::dht_bootstrap_nodes, "");
    manager.m_pEngine->Apply(noRouters);
    // A state file that does not decode must not keep the DHT from starting; the test only
    // requires that it ends up running.
    manager.StartDht();
    EXPECT_TRUE(Eventually([&] { return manager.m_pEngine->m_Session.is_dht_running(); }));
}

}  // namespace
