// Settings that must take effect, checked where they show: on the wire, as a
// peer on 127.0.0.1 meets the running program, and in the pages a user opens
// after the speed guide. The program seeds nothing and finds no peers: the
// download's tracker is a socket of the test's own, whose first announce tells
// that the download runs in the engine (so a refused connection cannot come
// from a download not yet there), and the test connects to the program's
// listening port with a plain handshake.
#include "program_driver.h"
#include "sandbox.h"
#include "swarm.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <regex>
#include <string>
#include <thread>

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using qvx::test::CentreOf;
using qvx::test::Program;
using qvx::test::TreeLine;

using Clock = std::chrono::steady_clock;

int ListenOnLoopback(int* port)
{
    int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t n = sizeof a;
    if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || ::listen(fd, 16) != 0 ||
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &n) != 0) {
        if (fd >= 0)
            ::close(fd);
        return -1;
    }
    *port = ntohs(a.sin_port);
    return fd;
}

// Up to `want` bytes, until `deadline`; fewer when the peer closed (then *closed).
std::string ReadUpTo(int fd, size_t want, Clock::time_point deadline, bool* closed)
{
    std::string got;
    *closed = false;
    while (got.size() < want) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (left <= 0)
            break;
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, static_cast<int>(std::min<long long>(left, 200))) != 1)
            continue;
        char buf[4096];
        const ssize_t n = ::recv(fd, buf, std::min(sizeof buf, want - got.size()), 0);
        if (n <= 0) {
            *closed = true;
            break;
        }
        got.append(buf, size_t(n));
    }
    return got;
}

// The download's tracker: answers announces with no peers until one comes that
// says the download runs (not the "stopped" of a run that ended: the program
// sends it at exit, and it waits in the socket's queue for the next run).
// True when one came within `limit`.
bool AwaitAnnounce(int tracker, std::chrono::seconds limit)
{
    const auto end = Clock::now() + limit;
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now()).count();
        pollfd p{tracker, POLLIN, 0};
        if (left <= 0 || ::poll(&p, 1, int(left)) != 1)
            return false;
        const int c = ::accept4(tracker, nullptr, nullptr, SOCK_CLOEXEC);
        if (c < 0)
            return false;
        std::string request;
        const auto deadline = Clock::now() + qvx::test::kEventually;
        bool closed = false;
        while (request.find("\r\n\r\n") == std::string::npos && !closed && Clock::now() < deadline)
            request += ReadUpTo(c, 1, deadline, &closed);
        const std::string body = "d8:intervali1800e5:peers0:e";
        const std::string answer = "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(body.size()) +
                                   "\r\nConnection: close\r\n\r\n" + body;
        ::send(c, answer.data(), answer.size(), MSG_NOSIGNAL);
        ::close(c);
        const std::string line = request.substr(0, request.find("\r\n"));
        if (line.rfind("GET /announce?", 0) == 0 && line.find("event=stopped") == std::string::npos)
            return true;
    }
}

std::string HexToBytes(const std::string& hex)
{
    std::string out;
    for (size_t i = 0; i + 1 < hex.size(); i += 2)
        out += char(std::stoi(hex.substr(i, 2), nullptr, 16));
    return out;
}

struct Meeting {
    bool answered = false;   // the program sent its handshake for the download
    bool refused = false;    // it closed the connection without one
    std::string extensions;  // its extension handshake (bencoded), when it sent one
};

// A plain (unencrypted) handshake to the program's port, offering the extension
// protocol; what the program answers within a bounded time.
Meeting PlainHandshake(int port, const std::string& infoHash)
{
    Meeting m;
    int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(static_cast<uint16_t>(port));
    if (::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
        ::close(fd);
        m.refused = true;
        return m;
    }
    static std::mt19937 rng(std::random_device{}());
    std::string peerId = "-QT0001-";
    while (peerId.size() < 20)
        peerId += char('a' + rng() % 26);
    std::string hello = std::string(1, char(19)) + "BitTorrent protocol" + std::string(8, '\0');
    hello[1 + 19 + 5] = char(0x10);  // the extension protocol
    hello += HexToBytes(infoHash) + peerId;
    ::send(fd, hello.data(), hello.size(), MSG_NOSIGNAL);

    const auto deadline = Clock::now() + qvx::test::kEventually;
    bool closed = false;
    const std::string reply = ReadUpTo(fd, 68, deadline, &closed);
    if (reply.size() < 68) {
        m.refused = closed;
        ::close(fd);
        return m;
    }
    m.answered = reply.compare(0, 20, hello, 0, 20) == 0 && reply.compare(28, 20, HexToBytes(infoHash)) == 0;
    // Messages until the extension handshake (message 20, extended id 0).
    while (m.answered && Clock::now() < deadline) {
        const std::string len = ReadUpTo(fd, 4, deadline, &closed);
        if (len.size() < 4)
            break;
        const uint32_t n = (uint32_t(uint8_t(len[0])) << 24) | (uint32_t(uint8_t(len[1])) << 16) |
                           (uint32_t(uint8_t(len[2])) << 8) | uint32_t(uint8_t(len[3]));
        if (n > (1u << 20))
            break;
        const std::string body = ReadUpTo(fd, n, deadline, &closed);
        if (body.size() < n)
            break;
        if (n >= 2 && body[0] == char(20) && body[1] == char(0)) {
            m.extensions = body.substr(2);
            break;
        }
    }
    ::close(fd);
    return m;
}

bool Advertises(const Meeting& m, const std::string& extension)
{
    return m.extensions.find(std::to_string(extension.size()) + ":" + extension) != std::string::npos;
}

// Prepares the downloads list of `app`'s home with the helper of the Torrents
// screen's tests (quiet loopback settings, listening on `port`): one download
// of `torrent` into \dl\. True when the helper succeeded.
bool PrepareDownload(const Program& app, int port, const fs::path& torrent)
{
    int status = -1;
    qvx::test::RunInEnvironment(app, QVX_TORRENTS_SETUP,
                                {std::to_string(port), "4", "probe", torrent.string(), "\\dl\\"}, &status);
    fs::create_directories(app.DeviceRoot() / "dl");
    return status == 0;
}

class SettingsEffectE2E : public ::testing::Test {
protected:
    void Act(Program& app, const std::string& command)
    {
        ASSERT_EQ(app.Do(command), "") << command;
        ASSERT_EQ(app.Do("wait-idle"), "");
    }
    void GoToOptions(Program& app)
    {
        Act(app, "softkey right");
        Act(app, "pick Views");
        Act(app, "pick Options");
        m_row = -1;
    }
    // Moves the focus down to the row and opens its page (waits for it).
    void OpenRow(Program& app, int row, const std::string& title)
    {
        for (; m_row < row; ++m_row)
            Act(app, "key DOWN");
        Act(app, "key RETURN");
        const std::string page = "class=\"#32770\" id=0 text=\"" + title + "\"";
        ASSERT_TRUE(Shows(app, page)) << app.Tree() << app.Shot("not-opened-" + title);
    }
    // Whether a line of the window tree matches `pattern` within the bound.
    bool Shows(Program& app, const std::string& pattern)
    {
        return qvx::test::Eventually([&] { return !TreeLine(app.Tree(), pattern).empty(); });
    }
    void Tap(Program& app, int id)
    {
        const std::string line = TreeLine(app.Tree(), " id=" + std::to_string(id) + " ");
        ASSERT_NE(line, "") << id << "\n" << app.Tree();
        Act(app, "tap " + CentreOf(line));
    }
    std::string FieldText(Program& app, int id)
    {
        const std::string line = TreeLine(app.Tree(), " id=" + std::to_string(id) + " ");
        const size_t at = line.find("text=\"");
        return at == std::string::npos ? "" : line.substr(at + 6, line.find('"', at + 6) - at - 6);
    }
    // Picks row `row` of the three of a policy list by pen: the list is
    // opened, and the row tapped in the drop-down.
    void PickPolicy(Program& app, int id, int row)
    {
        Tap(app, id);
        const std::string list = TreeLine(app.Tree(), "class=\"QvxComboList\"");
        std::smatch m;
        ASSERT_TRUE(std::regex_search(list, m, std::regex("rect=(\\d+),(\\d+),(\\d+),(\\d+)"))) << app.Tree();
        const int left = std::stoi(m[1]), top = std::stoi(m[2]), right = std::stoi(m[3]), bottom = std::stoi(m[4]);
        Act(app, "tap " + std::to_string((left + right) / 2) + " " +
                     std::to_string(top + (bottom - top) * (2 * row + 1) / 6));
        ASSERT_EQ(TreeLine(app.Tree(), "class=\"QvxComboList\""), "");
    }
    void Ok(Program& app)
    {
        Act(app, "softkey right");
        ASSERT_EQ(TreeLine(app.Tree(), "class=\"#32770\""), "");
    }

    int m_row = -1;
};

// The extensions and the encryption policy, each as a peer meets them: the
// extension handshake after the restart the Advanced page promises (peer
// exchange and metadata exchange each by its own setting), and a plain
// handshake refused once incoming encryption is forced, with peer exchange
// off, from the page at once and from the stored settings at start.
TEST_F(SettingsEffectE2E, ExtensionsAndForcedEncryptionAsAPeerMeetsThem)
{
    const fs::path home = qvx::test::Sandbox::Current().MakeDir("settings-wire");
    int trackerPort = 0;
    const int tracker = ListenOnLoopback(&trackerPort);
    ASSERT_GE(tracker, 0);
    qvx::test::MakePayload(home / "content", {{"probe.bin", 200000}}, 3);
    qvx::test::TorrentOptions options;
    options.trackers = {"http://127.0.0.1:" + std::to_string(trackerPort) + "/announce"};
    const std::string hash = qvx::test::MakeTorrent(home / "content" / "probe.bin", home / "probe.torrent", options);
    const int port = qvx::test::FreeLoopbackPort(true);

    {
        Program app(home, true);
        ASSERT_TRUE(PrepareDownload(app, port, home / "probe.torrent"));
        ASSERT_TRUE(app.Start());
        ASSERT_TRUE(AwaitAnnounce(tracker, 120s)) << "the download never announced";
        // The defaults: both extensions advertised, a plain handshake answered.
        Meeting first = PlainHandshake(port, hash);

        ASSERT_TRUE(first.answered);
        EXPECT_TRUE(Advertises(first, "ut_pex")) << first.extensions;
        EXPECT_TRUE(Advertises(first, "ut_metadata")) << first.extensions;

        GoToOptions(app);
        OpenRow(app, 3, "Advanced Settings");
        Tap(app, 1034);  // Peer Exchange off
        Ok(app);
        OpenRow(app, 4, "Protocol Encryption");
        PickPolicy(app, 1027, 2);  // incoming: Forced
        app.Shot("encryption-forced");
        Ok(app);
        Meeting forced = PlainHandshake(port, hash);
        EXPECT_TRUE(forced.refused && !forced.answered) << "a plain handshake was answered with Forced chosen";
        EXPECT_EQ(app.Exit(), 0);
        EXPECT_EQ(app.Setting("Torrents", "bUpex"), "dword:00000000");
        EXPECT_EQ(app.Setting("Torrents", "dwInEncPolicy"), "dword:00000000");
    }

    {
        Program app(home, true);
        ASSERT_TRUE(app.Start());
        ASSERT_TRUE(AwaitAnnounce(tracker, 120s)) << "the download never announced after the restart";
        Meeting atStart = PlainHandshake(port, hash);
        EXPECT_TRUE(atStart.refused && !atStart.answered) << "Forced from the stored settings did not hold";

        // Incoming back to Enabled: answered again, and the restart left out peer
        // exchange alone.
        GoToOptions(app);
        OpenRow(app, 4, "Protocol Encryption");
        PickPolicy(app, 1027, 1);
        app.Shot("encryption-enabled");
        Ok(app);
        // The engine takes new settings on its own thread, and a connection it
        // was already closing under Forced may still be on its way out: the
        // handshake is offered until answered.
        Meeting enabled;
        ASSERT_TRUE(qvx::test::Eventually([&] {
            enabled = PlainHandshake(port, hash);
            return enabled.answered;
        })) << "refused " << enabled.refused;
        EXPECT_FALSE(Advertises(enabled, "ut_pex")) << enabled.extensions;
        EXPECT_TRUE(Advertises(enabled, "ut_metadata")) << enabled.extensions;
        EXPECT_EQ(app.Exit(), 0);
    }

    // Metadata exchange off and peer exchange on again, as the registry can
    // hold them: each extension follows its own setting.
    const fs::path hive = home / "config" / "hkcu.reg";
    std::string text;
    {
        std::ifstream in(hive);
        text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    for (const auto& [from, to] : {std::pair<std::string, std::string>{"\"bMetaData\"=dword:00000001",
                                                                       "\"bMetaData\"=dword:00000000"},
                                   {"\"bUpex\"=dword:00000000", "\"bUpex\"=dword:00000001"}}) {
        const size_t at = text.find(from);
        ASSERT_NE(at, std::string::npos) << from;
        text.replace(at, from.size(), to);
    }
    std::ofstream(hive, std::ios::trunc) << text;
    Program app(home, true);
    ASSERT_TRUE(app.Start());
    ASSERT_TRUE(AwaitAnnounce(tracker, 120s)) << "the download never announced after the second restart";
    Meeting third = PlainHandshake(port, hash);
    ASSERT_TRUE(third.answered);
    EXPECT_TRUE(Advertises(third, "ut_pex")) << third.extensions;
    EXPECT_FALSE(Advertises(third, "ut_metadata")) << third.extensions;
    EXPECT_EQ(app.Exit(), 0);
    ::close(tracker);
}

// The speed guide chosen with the keys: the values on show follow every
// step, OK applies them, and the Limits page closed with OK keeps them.
TEST_F(SettingsEffectE2E, DialUpFromTheSpeedGuideSurvivesTheLimitsPage)
{
    Program app("settings-guide");
    ASSERT_TRUE(app.Start());
    // Home: row 3 is the speed guide.
    for (int i = 0; i < 3; ++i)
        Act(app, "key DOWN");
    Act(app, "key RETURN");
    ASSERT_TRUE(Shows(app, "class=\"#32770\" id=0 text=\"Speed Guide\"")) << app.Tree();
    EXPECT_EQ(FieldText(app, 1052), "5");  // "1Mbit", the stored row
    // The list has the focus: Up five times reaches "Dial up", one row a press.
    const char* active[] = {"3", "2", "1", "1", "1"};
    const char* connections[] = {"170", "130", "80", "75", "30"};
    for (int i = 0; i < 5; ++i) {
        Act(app, "key UP");
        EXPECT_EQ(FieldText(app, 1052), active[i]) << i;
        EXPECT_EQ(FieldText(app, 1050), connections[i]) << i;
    }
    EXPECT_EQ(FieldText(app, 1046), "1");
    EXPECT_EQ(FieldText(app, 1048), "20");
    EXPECT_EQ(FieldText(app, 1053), "1");
    app.Shot("speed-guide-dial-up");
    Ok(app);

    GoToOptions(app);
    OpenRow(app, 7, "Limits");
    EXPECT_EQ(FieldText(app, 1027), "1");
    EXPECT_EQ(FieldText(app, 1023), "1");
    EXPECT_EQ(FieldText(app, 1025), "30");
    app.Shot("limits-after-dial-up");
    Ok(app);
    EXPECT_EQ(app.Exit(), 0);
    EXPECT_EQ(app.Setting("Torrents", "dwMaxActives"), "dword:00000001");
    EXPECT_EQ(app.Setting("Torrents", "dwMaxDlds"), "dword:00000001");
    EXPECT_EQ(app.Setting("Torrents", "dwMaxConns"), "dword:0000001e");
    EXPECT_EQ(app.Setting("Torrents", "dwUploadSlotLimit"), "dword:00000001");
    EXPECT_EQ(app.Setting("Torrents", "dwSG"), "dword:00000000");
}

}  // namespace
