// Loopback swarm for engine tests and benchmarks: deterministic payloads, torrents
// made by the engine's own creator, a real tracker (opentracker), a tracker of our
// own that records logins, and a seeding engine session. Everything binds to
// 127.0.0.1 and stops by itself: objects stop what they started when destroyed,
// child processes die with the thread that started them and after a life time.
//
// This header carries no engine header, so tests that only need the fixture stay
// cheap to compile; the engine settings helper lives in swarm_settings.h.
//
// A typical swarm (link `qvx_swarm`):
//
//     const auto dir = Sandbox::Current().MakeDir("swarm");
//     MakePayload(dir / "seed/Album", layout, 7);
//     Tracker tracker(dir / "tracker");
//     TorrentOptions options;
//     options.trackers = {tracker.AnnounceUrl()};
//     const std::string hash = MakeTorrent(dir / "seed/Album", dir / "album.torrent", options);
//     tracker.Allow(hash);
//     Seeder seeder(dir / "album.torrent", dir / "seed");   // seeding and announced
//     ... a session built from QuietSettings() downloads album.torrent ...
//     EXPECT_EQ(PayloadMismatchOnceWritten(saveDir / "Album", layout, 7), "");
#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace qvx::test {

// ---------------------------------------------------------------------------------
// Payloads and torrents

struct PayloadFile {
    std::string path;    // relative to the payload folder, '/'-separated
    std::uint64_t size;  // bytes
};

// Writes the files of `layout` under `folder` (created as needed). The bytes are a
// pseudo-random function of `seed`, the file's index and the offset, so the same
// call always gives the same content and two files never share it.
void MakePayload(const std::filesystem::path& folder, const std::vector<PayloadFile>& layout,
                 std::uint64_t seed);

// Checks files under `folder` against what MakePayload(folder, layout, seed) wrote.
// Returns an empty text when every file matches byte for byte, otherwise what
// differs first (missing file, size, first differing offset).
std::string PayloadMismatch(const std::filesystem::path& folder, const std::vector<PayloadFile>& layout,
                            std::uint64_t seed);

// PayloadMismatch once the engine's writes have landed, waiting up to `bound` for
// the files to match. The engine calls a download finished when every piece has
// passed its check, and checks a piece from the blocks it still holds in memory:
// on a busy machine its disk threads may write the last blocks after that.
std::string PayloadMismatchOnceWritten(const std::filesystem::path& folder,
                                       const std::vector<PayloadFile>& layout, std::uint64_t seed,
                                       std::chrono::milliseconds bound = std::chrono::seconds(30));

struct TorrentOptions {
    int pieceSize = 16 * 1024;          // a power of two, at least 16 KiB
    std::vector<std::string> trackers;  // announce URLs, one tier each, in order
    bool isPrivate = false;
    std::string comment;
    std::string creator;
    bool hybrid = false;  // v1 and v2 hashes (pad files between files); else v1 only
};

// Creates a torrent (v1 only unless options.hybrid) of `content` (a file, or a folder for a multi-file
// torrent whose name is the folder's), hashing the files as they are now, and
// writes it to `torrentFile`. Returns the info-hash as 40 lowercase hex digits.
// Throws std::runtime_error when the content is empty or cannot be read.
std::string MakeTorrent(const std::filesystem::path& content, const std::filesystem::path& torrentFile,
                        const TorrentOptions& options = {});

// ---------------------------------------------------------------------------------
// Child processes

// A program run under a watchdog. The watchdog is a forked copy of this process that
// leads a new process group holding the program. It kills the group with SIGKILL
// when this process's starting thread dies (PR_SET_PDEATHSIG: the signal is tied to
// the thread that forked, so start fixtures on a thread that outlives them), when
// the life time runs out, or when Stop() or the destructor asks. The watchdog is
// needed because a program that changes its user id (opentracker does when started
// as root) loses its own parent-death signal.
class ChildProcess {
public:
    ChildProcess() = default;
    // Starts `argv` (argv[0] is looked up in PATH) in `workDir`, stdin from
    // /dev/null, stdout and stderr appended to `logFile` (or discarded when empty).
    // Throws std::runtime_error when the program cannot be found or forking fails.
    ChildProcess(const std::vector<std::string>& argv, const std::filesystem::path& workDir,
                 const std::filesystem::path& logFile, std::chrono::seconds lifetime);
    ~ChildProcess();
    ChildProcess(ChildProcess&&) noexcept;
    ChildProcess& operator=(ChildProcess&&) noexcept;

    // True while the program runs (its watchdog waits for it).
    bool Running();
    // Sends SIGHUP, SIGUSR1 or SIGUSR2 to the program itself (the watchdog passes it
    // on); other signals are refused. Returns false when not running.
    bool Signal(int sig);
    // Kills the whole process group and reaps the watchdog. Idempotent.
    void Stop();
    // The process group id (also the watchdog's pid); 0 when nothing was started.
    pid_t Group() const { return m_watchdog; }
    // The program's exit code once it ended by itself (-1 otherwise, or when killed).
    int ExitCode() const { return m_exitCode; }

private:
    pid_t m_watchdog = 0;
    int m_exitCode = -1;
    bool m_reaped = false;
};

// A TCP port on 127.0.0.1 that was free a moment ago (also free for UDP when asked).
// Another process may take it before the caller binds it: callers retry.
int FreeLoopbackPort(bool alsoUdp = false);

// ---------------------------------------------------------------------------------
// Trackers

// Debian's opentracker on 127.0.0.1, TCP and UDP on one free port. The Debian build
// only serves whitelisted torrents: the whitelist file lives in `folder`, which is
// the tracker's chroot when the test runs as root (opentracker then drops to
// `nobody`, so the folder and file are made world-readable) and its working folder
// otherwise (opentracker only changes directory when it is not root). Either way
// the whitelist is passed by a relative name. The process lives under a
// ChildProcess watchdog: create the tracker on the thread that outlives it.
class Tracker {
public:
    explicit Tracker(const std::filesystem::path& folder, const std::vector<std::string>& infoHashes = {},
                     std::chrono::seconds lifetime = std::chrono::seconds(600));
    ~Tracker();
    Tracker(const Tracker&) = delete;
    Tracker& operator=(const Tracker&) = delete;

    int Port() const { return m_port; }
    std::string AnnounceUrl() const;     // http://127.0.0.1:PORT/announce
    std::string UdpAnnounceUrl() const;  // udp://127.0.0.1:PORT/announce
    bool Running() { return m_process.Running(); }

    // Adds an info-hash (hex) to the whitelist, makes opentracker reload it and
    // waits until the tracker serves it. Throws std::runtime_error on time-out.
    void Allow(const std::string& infoHashHex);

private:
    void WriteWhitelist() const;
    bool Serves(const std::string& infoHashHex, std::chrono::milliseconds timeout) const;

    std::filesystem::path m_folder;
    std::vector<std::string> m_hashes;
    ChildProcess m_process;
    int m_port = 0;
};

struct TrackerRequest {
    std::string target;         // request target: path and query as sent
    std::string authorization;  // the Authorization header's value, empty when absent
};

// A minimal HTTP tracker of our own on 127.0.0.1 (one thread, one connection at a
// time). It records every request and answers each announce with a compact peer
// list holding `peer`, an "ADDRESS:PORT" such as Seeder::Endpoint() (nothing when
// empty). Used to see what a client sends to a tracker, such as its login.
class LoginTracker {
public:
    explicit LoginTracker(const std::string& peer, int intervalSeconds = 1800);
    ~LoginTracker();
    LoginTracker(const LoginTracker&) = delete;
    LoginTracker& operator=(const LoginTracker&) = delete;

    int Port() const { return m_port; }
    std::string AnnounceUrl() const;  // http://127.0.0.1:PORT/announce
    // The same URL with the login as user information. The engine sends user
    // information verbatim as Basic credentials, without percent-decoding, so only
    // letters, digits and "-._~" are accepted (std::invalid_argument otherwise).
    std::string AnnounceUrl(const std::string& user, const std::string& password) const;

    std::vector<TrackerRequest> Requests() const;
    // Waits until some request satisfies `pred`; false on time-out.
    bool WaitForRequest(const std::function<bool(const TrackerRequest&)>& pred,
                        std::chrono::milliseconds timeout) const;

    // The Authorization value HTTP Basic authentication sends for a login.
    static std::string BasicCredentials(const std::string& user, const std::string& password);

private:
    struct State;
    std::unique_ptr<State> m_state;
    int m_port = 0;
};

// ---------------------------------------------------------------------------------
// Seeder

struct SeederOptions {
    // Seed at once and verify pieces as they are read (the engine's seed mode);
    // when false the seeder checks the files first.
    bool seedMode = true;
    int uploadRateLimit = 0;  // bytes/s, 0 = none
    // Seed() also waits for the first successful announce when the torrent has
    // trackers; clear it for a torrent whose trackers are meant to fail.
    bool waitForAnnounce = true;
    // Upper bound for Seed() to see the torrent seeding (and announced).
    std::chrono::milliseconds readyTimeout = std::chrono::seconds(30);
    // The loopback address it listens on, announces from and connects from. Not
    // the 127.0.0.1 of the engine under test: a tracker hands that engine its own
    // address too, and an engine that meets itself bans the address, refusing
    // from then on every peer that shares it. Whether it met itself before the
    // seeder came is a matter of timing, so a shared address fails only at times.
    std::string address = "127.0.0.2";
};

// A second engine session in this process, tuned to seed fast on loopback: built
// from the engine's high-performance seed preset, on one loopback address only (see
// SeederOptions::address), no DHT/LSD/UPnP/NAT-PMP, TCP only (uTP on loopback is
// many times slower), several peers per IP allowed (every peer here is on loopback).
class Seeder {
public:
    explicit Seeder(SeederOptions options = {});
    Seeder(const std::filesystem::path& torrentFile, const std::filesystem::path& savePath,
           SeederOptions options = {});
    ~Seeder();
    Seeder(const Seeder&) = delete;
    Seeder& operator=(const Seeder&) = delete;

    // Seeds a torrent whose files are complete under `savePath`; returns once it
    // seeds and has announced (see SeederOptions::readyTimeout). Throws
    // std::runtime_error when the torrent cannot be added or is not ready in time.
    void Seed(const std::filesystem::path& torrentFile, const std::filesystem::path& savePath);

    int Port() const;
    std::string Endpoint() const;  // "ADDRESS:PORT"
    void SetUploadRateLimit(int bytesPerSecond);  // 0 = none
    std::int64_t TotalUploaded() const;           // payload bytes sent, all torrents

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};

}  // namespace qvx::test
