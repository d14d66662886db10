// The settings pages and the speed guide on the real program, driven as a user
// drives them: the Options screen reached from the soft-key menu, a page
// opened with the keys, fields typed, boxes tapped, OK or Cancel on the soft
// keys; the stored settings read from the registry after Exit. Port mapping,
// discovery and DHT are only ever switched off here, so the running engine
// starts no service that would leave the machine.
#include "program_driver.h"
#include "sandbox.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <thread>

namespace {

using qvx::test::CentreOf;
using qvx::test::Program;
using qvx::test::TreeLine;

// The TCP addresses ("127.0.0.1:6881") a process listens on, from the kernel's
// socket tables and the process's open descriptors.
std::set<std::string> ListeningOn(pid_t pid)
{
    std::set<std::string> inodes;
    std::error_code ec;
    for (const auto& fd : std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/fd", ec)) {
        const std::string target = std::filesystem::read_symlink(fd.path(), ec).string();
        if (!ec && target.rfind("socket:[", 0) == 0)
            inodes.insert(target.substr(8, target.size() - 9));
    }
    std::set<std::string> out;
    for (const char* table : {"/proc/net/tcp", "/proc/net/tcp6"}) {
        std::ifstream in(table);
        std::string line;
        std::getline(in, line);  // the heading
        while (std::getline(in, line)) {
            std::istringstream f(line);
            std::string slot, local, remote, state, queues, timer, retr, uid, timeout, inode;
            f >> slot >> local >> remote >> state >> queues >> timer >> retr >> uid >> timeout >> inode;
            if (state != "0A" || !inodes.count(inode))
                continue;
            const size_t colon = local.find(':');
            const unsigned port = std::stoul(local.substr(colon + 1), nullptr, 16);
            std::string address = local.substr(0, colon);
            if (address.size() == 8) {
                in_addr a{static_cast<in_addr_t>(std::stoul(address, nullptr, 16))};
                address = inet_ntoa(a);
            }
            out.insert(address + ":" + std::to_string(port));
        }
    }
    return out;
}

// What `pid` listens on once it listens on anything (bounded wait).
std::set<std::string> WhenListening(pid_t pid, const std::string& wanted = "")
{
    std::set<std::string> on;
    qvx::test::Eventually([&] {
        on = ListeningOn(pid);
        return !on.empty() && (wanted.empty() || on.count(wanted));
    });
    return on;
}

// A loopback port nobody listens on now.
int FreePort()
{
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t n = sizeof a;
    int port = 0;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 &&
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &n) == 0)
        port = ntohs(a.sin_port);
    ::close(fd);
    return port;
}

class SettingsE2E : public ::testing::Test {
protected:
    // The Options screen, focus on its icon bar.
    void GoToOptions(Program& app)
    {
        ASSERT_EQ(app.Do("softkey right"), "");
        ASSERT_EQ(app.Do("wait-idle"), "");
        ASSERT_EQ(app.Do("pick Views"), "");
        ASSERT_EQ(app.Do("wait-idle"), "");
        ASSERT_EQ(app.Do("pick Options"), "");
        ASSERT_EQ(app.Do("wait-idle"), "");
        m_row = -1;
    }
    // Moves the focus down to the row and opens its page.
    void OpenRow(Program& app, int row, const std::string& title)
    {
        for (; m_row < row; ++m_row) {
            ASSERT_EQ(app.Do("key DOWN"), "");
            ASSERT_EQ(app.Do("wait-idle"), "");
        }
        ASSERT_EQ(app.Do("key RETURN"), "");
        ASSERT_EQ(app.Do("wait-idle"), "");
        // On a loaded machine an Enter pressed just after a page closed is now and
        // then lost (seen about once in ten runs with three programs at once):
        // the page is waited for, and Enter pressed once more if it never came.
        const std::string page = "class=\"#32770\" id=0 text=\"" + title + "\"";
        for (int attempt = 0; attempt < 2 && TreeLine(app.Tree(), page).empty(); ++attempt) {
            if (attempt > 0 && TreeLine(app.Tree(), "class=\"#32770\"").empty()) {
                ASSERT_EQ(app.Do("key RETURN"), "");
                ASSERT_EQ(app.Do("wait-idle"), "");
            }
            qvx::test::Eventually([&] { return !TreeLine(app.Tree(), page).empty(); });
        }
        ASSERT_NE(TreeLine(app.Tree(), page), "") << app.Tree() << app.Shot("not-opened-" + title);
    }
    void Tap(Program& app, int id)
    {
        const std::string line = TreeLine(app.Tree(), " id=" + std::to_string(id) + " ");
        ASSERT_NE(line, "") << id;
        ASSERT_EQ(app.Do("tap " + CentreOf(line)), "");
        ASSERT_EQ(app.Do("wait-idle"), "");
    }
    // Taps the field, empties it and types the text.
    void Type(Program& app, int id, const std::string& text)
    {
        Tap(app, id);
        ASSERT_EQ(app.Do("key END"), "");
        for (int i = 0; i < 12; ++i)
            ASSERT_EQ(app.Do("key BACK"), "");
        ASSERT_EQ(app.Do("wait-idle"), "");
        ASSERT_EQ(FieldText(app, id), "");
        if (!text.empty()) {
            ASSERT_EQ(app.Do("text " + text), "");
        }
        ASSERT_EQ(app.Do("wait-idle"), "");
    }
    std::string FieldText(Program& app, int id)
    {
        const std::string line = TreeLine(app.Tree(), " id=" + std::to_string(id) + " ");
        const size_t at = line.find("text=\"");
        return at == std::string::npos ? "" : line.substr(at + 6, line.find('"', at + 6) - at - 6);
    }
    void Close(Program& app, bool ok)
    {
        ASSERT_EQ(app.Do(ok ? "softkey right" : "softkey left"), "");
        ASSERT_EQ(app.Do("wait-idle"), "");
        ASSERT_EQ(TreeLine(app.Tree(), "class=\"#32770\""), "");
    }

    int m_row = -1;
};

TEST_F(SettingsE2E, PagesStoreWhatIsTypedAndTappedAndCancelKeepsIt)
{
    Program app("settings-pages");
    ASSERT_TRUE(app.Start());
    GoToOptions(app);

    OpenRow(app, 0, "General Settings");
    Tap(app, 1009);  // big cache
    app.Shot("settings-general");
    Close(app, true);

    OpenRow(app, 1, "Connection Settings");
    EXPECT_EQ(FieldText(app, 1005), "6881");
    Type(app, 1005, "5999");
    // Port mapping and local discovery stay off (the tests keep to loopback):
    // each box is tapped on and off again.
    for (int box : {1006, 1007, 1017}) {
        Tap(app, box);
        Tap(app, box);
    }
    Close(app, true);
    // The focus stays on the row: Enter opens the same page again.
    OpenRow(app, 1, "Connection Settings");
    EXPECT_EQ(FieldText(app, 1005), "6881");  // 5999 was dropped
    Type(app, 1005, "7x0-00");                // digits only: 7000
    EXPECT_EQ(FieldText(app, 1005), "7000");
    Close(app, true);

    OpenRow(app, 2, "Bandwidth Settings");
    Type(app, 1013, "1001");
    Type(app, 1014, "1000");
    Type(app, 1017, "150");
    app.Shot("settings-bandwidth");
    Close(app, true);

    OpenRow(app, 3, "Advanced Settings");
    Tap(app, 1033);  // DHT on and off again: it stays off, as the tests keep to loopback
    Tap(app, 1033);
    Close(app, true);

    OpenRow(app, 5, "Proxy Settings");
    Type(app, 1038, "127.0.0.1");
    Type(app, 1005, "3128");
    Close(app, true);

    OpenRow(app, 6, "Logs Settings");
    Tap(app, 1019);  // Debug To File turns Debug on too
    Close(app, true);

    OpenRow(app, 7, "Limits");
    Type(app, 1025, "500");
    Type(app, 1023, "0");
    Close(app, true);
    OpenRow(app, 7, "Limits");
    EXPECT_EQ(FieldText(app, 1025), "300");
    EXPECT_EQ(FieldText(app, 1023), "1");
    Type(app, 1025, "40");
    Close(app, false);  // Cancel

    EXPECT_EQ(app.Exit(), 0);
    EXPECT_EQ(app.Setting("Torrents", "dwC"), "dword:00000200");
    EXPECT_EQ(app.Setting("Torrents", "dwLP"), "dword:00001b58");
    EXPECT_EQ(app.Setting("Torrents", "bUpnp"), "dword:00000000");
    EXPECT_EQ(app.Setting("Torrents", "bNatPmp"), "dword:00000000");
    EXPECT_EQ(app.Setting("Torrents", "bLSD"), "dword:00000000");
    EXPECT_EQ(app.Setting("Torrents", "dwUploadRateLimit"), "dword:ffffffff");
    EXPECT_EQ(app.Setting("Torrents", "dwDownloadRateLimit"), "dword:000fa000");
    EXPECT_EQ(app.Setting("Torrents", "dwUploadSlotLimit"), "dword:00000064");
    EXPECT_EQ(app.Setting("Torrents", "bDHT"), "dword:00000000");
    EXPECT_EQ(app.Setting("Torrents", "strProxyHost"), "\"127.0.0.1\"");
    EXPECT_EQ(app.Setting("Torrents", "dwPP"), "dword:00000c38");
    EXPECT_EQ(app.Setting("Torrents", "dwPT"), "dword:00000000");
    EXPECT_EQ(app.Setting("General", "bDebug"), "dword:00000001");
    EXPECT_EQ(app.Setting("General", "bDebugLog"), "dword:00000001");
    EXPECT_EQ(app.Setting("Torrents", "dwMaxConns"), "dword:0000012c");  // 300, the Cancel kept it
    EXPECT_EQ(app.Setting("Torrents", "dwMaxDlds"), "dword:00000001");
}

// A field reached with the keys (the first one when the page opens, the next
// ones with Tab) has its value selected: what the user types replaces the
// value instead of being stuck in front of it ("50" typed over "0" must not
// become "500").
TEST_F(SettingsE2E, AFieldEnteredWithTheKeysIsTypedOverNotAddedTo)
{
    Program app("settings-type-over");
    ASSERT_TRUE(app.Start({"--screen=240x320@96"}));
    GoToOptions(app);
    auto press = [&](const std::string& key) {
        ASSERT_EQ(app.Do("key " + key + " down"), "");
        ASSERT_EQ(app.Do("wait-idle"), "");
        std::this_thread::sleep_for(std::chrono::milliseconds(120));
        ASSERT_EQ(app.Do("key " + key + " up"), "");
        ASSERT_EQ(app.Do("wait-idle"), "");
    };
    OpenRow(app, 7, "Limits");
    ASSERT_EQ(FieldText(app, 1019), "0");
    ASSERT_EQ(FieldText(app, 1025), "100");
    ASSERT_EQ(app.Do("text 12"), "");  // the first field has the focus
    press("TAB");
    ASSERT_EQ(app.Do("text 200"), "");
    ASSERT_EQ(app.Do("wait-idle"), "");
    EXPECT_EQ(FieldText(app, 1019), "12");
    EXPECT_EQ(FieldText(app, 1025), "200") << app.Shot("type-over-limits");
    Close(app, true);
    OpenRow(app, 7, "Limits");
    EXPECT_EQ(FieldText(app, 1025), "200");
    EXPECT_EQ(FieldText(app, 1019), "10");  // an entry above 10 is stored as 10
    Close(app, false);
    EXPECT_EQ(app.Exit(), 0);
    EXPECT_EQ(app.Setting("Torrents", "dwMaxConns"), "dword:000000c8");
    EXPECT_EQ(app.Setting("Torrents", "dwHalfOpen"), "dword:0000000a");
}

// The listen port typed on the Connection page reaches the engine: not at once
// (the engine keeps the port it is listening on), but at the next start, on
// loopback only.
TEST_F(SettingsE2E, TheListenPortTypedIsWhereTheEngineListensAfterTheNextStart)
{
    const std::filesystem::path home = qvx::test::Sandbox::Current().MakeDir("settings-port");
    const int port = FreePort();
    ASSERT_GE(port, 6000);  // the page drops ports below 6000
    std::set<std::string> before;
    {
        Program app(home, true);
        ASSERT_TRUE(app.Start());
        before = WhenListening(app.Pid());
        ASSERT_FALSE(before.empty());
        for (const auto& on : before)
            EXPECT_EQ(on.rfind("127.0.0.1:", 0), 0u) << on;
        GoToOptions(app);
        OpenRow(app, 1, "Connection Settings");
        Type(app, 1005, std::to_string(port));
        Close(app, true);
        EXPECT_EQ(ListeningOn(app.Pid()), before);
        EXPECT_EQ(app.Exit(), 0);
    }
    Program app(home, true);
    ASSERT_TRUE(app.Start());
    const std::string wanted = "127.0.0.1:" + std::to_string(port);
    const std::set<std::string> after = WhenListening(app.Pid(), wanted);
    EXPECT_EQ(after, std::set<std::string>{wanted});
    EXPECT_EQ(app.Exit(), 0);
}

// Prepares the downloads list of `app`'s home with the helper of the Torrents
// screen's tests (quiet loopback settings, listening on `port`): one download
// of `torrent` into \dl\. True when the helper succeeded.
bool PrepareDownload(const Program& app, int port, const std::filesystem::path& torrent)
{
    const pid_t pid = fork();
    if (pid == 0) {
        for (const auto& kv : app.Environment())
            putenv(strdup(kv.c_str()));
        std::string exe = QVX_TORRENTS_SETUP, listen = std::to_string(port), max = "4", name = "proxied",
                    path = torrent.string(), save = "\\dl\\";
        char* argv[] = {exe.data(), listen.data(), max.data(), name.data(), path.data(), save.data(), nullptr};
        execv(exe.c_str(), argv);
        _exit(127);
    }
    int status = 0;
    return pid > 0 && waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// The proxy typed on the Proxy page reaches the running engine at once: the
// next announce of a download goes to the proxy, as a proxy request for the
// tracker's address. The proxy is a listening socket of the test's own; the
// tracker's port has nobody behind it, so nothing but the proxy could answer.
TEST_F(SettingsE2E, TheProxyTypedCarriesTheRunningEnginesNextAnnounce)
{
    const std::filesystem::path home = qvx::test::Sandbox::Current().MakeDir("settings-proxy");
    const int tracker = FreePort();  // nobody answers there: the direct announce fails
    const std::string announce = "http://127.0.0.1:" + std::to_string(tracker) + "/announce";
    const std::string info = "d6:lengthi5e4:name5:a.bin12:piece lengthi16384e6:pieces20:" + std::string(20, 'a') + "e";
    const std::filesystem::path torrent = home / "proxied.torrent";
    std::ofstream(torrent, std::ios::binary)
        << "d8:announce" << announce.size() << ":" << announce << "4:info" << info << "e";

    int proxy = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t n = sizeof a;
    ASSERT_EQ(::bind(proxy, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
    ASSERT_EQ(::listen(proxy, 8), 0);
    ASSERT_EQ(::getsockname(proxy, reinterpret_cast<sockaddr*>(&a), &n), 0);
    const int proxyPort = ntohs(a.sin_port);

    Program app(home, true);
    ASSERT_TRUE(PrepareDownload(app, FreePort(), torrent));
    ASSERT_TRUE(app.Start());
    GoToOptions(app);
    OpenRow(app, 5, "Proxy Settings");
    // The type from the drop-down list: HTTP, its last item.
    Tap(app, 1036);
    const std::string list = TreeLine(app.Tree(), "class=\"QvxComboList\"");
    std::smatch m;
    ASSERT_TRUE(std::regex_search(list, m, std::regex("rect=(\\d+),(\\d+),(\\d+),(\\d+)"))) << app.Tree();
    const int top = std::stoi(m[2]), bottom = std::stoi(m[4]);
    ASSERT_EQ(app.Do("tap " + std::to_string((std::stoi(m[1]) + std::stoi(m[3])) / 2) + " " +
                     std::to_string(bottom - (bottom - top) / 8)),
              "");
    ASSERT_EQ(app.Do("wait-idle"), "");
    Type(app, 1038, "127.0.0.1");
    Type(app, 1005, std::to_string(proxyPort));
    Close(app, true);

    // The download's tracker did not answer at the start; the engine tries it
    // again on its own (after some 17 s, then some 55 s more), now through the proxy.
    pollfd p{proxy, POLLIN, 0};
    ASSERT_EQ(::poll(&p, 1, 120000), 1) << "the engine never reached the proxy";
    int peer = ::accept4(proxy, nullptr, nullptr, SOCK_CLOEXEC);
    ASSERT_GE(peer, 0);
    std::string request;
    char buf[2048];
    for (int i = 0; i < 50 && request.find("\r\n") == std::string::npos; ++i) {
        pollfd q{peer, POLLIN, 0};
        if (::poll(&q, 1, 100) == 1) {
            const ssize_t got = ::recv(peer, buf, sizeof buf, 0);
            if (got <= 0)
                break;
            request.append(buf, size_t(got));
        }
    }
    ::close(peer);
    ::close(proxy);
    EXPECT_EQ(request.rfind("GET " + announce + "?", 0), 0u) << request.substr(0, 200);

    EXPECT_EQ(app.Exit(), 0);
    EXPECT_EQ(app.Setting("Torrents", "dwPT"), "dword:00000004");  // HTTP without a password
    EXPECT_EQ(app.Setting("Torrents", "strProxyHost"), "\"127.0.0.1\"");
    char port[32];
    std::snprintf(port, sizeof port, "dword:%08x", proxyPort);
    EXPECT_EQ(app.Setting("Torrents", "dwPP"), port);
}

}  // namespace
