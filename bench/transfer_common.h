// Pieces shared by bench/transfer's programs: the monotonic clock every program
// reports in (so that one program's times can be laid over another's samples), the
// transfer report a downloader writes, and a tracker that names exactly the peers a
// file lists.
#pragma once

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace qvx::bench {

// CLOCK_MONOTONIC in nanoseconds: the same clock in every process.
inline std::int64_t MonoNs()
{
    timespec t{};
    ::clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<std::int64_t>(t.tv_sec) * 1000000000 + t.tv_nsec;
}

// What a downloader tells bench/transfer about its transfer: when it started, when
// the torrent went to the engine, when the first and the last payload byte came
// (the last: every wanted piece checked), and how many payload bytes it received.
struct TransferReport {
    std::int64_t startNs = 0;
    std::int64_t addNs = 0;
    std::int64_t firstNs = 0;
    std::int64_t lastNs = 0;
    std::int64_t bytes = 0;

    void Write(const std::filesystem::path& file) const
    {
        const std::filesystem::path tmp = file.string() + ".new";
        {
            std::ofstream out(tmp, std::ios::trunc);
            out << "start_ns=" << startNs << " add_ns=" << addNs << " first_ns=" << firstNs << " last_ns=" << lastNs
                << " bytes=" << bytes << "\n";
        }
        std::filesystem::rename(tmp, file);
    }
};

// Follows a download for its report and gives up when it stalls: Poll() is called
// every few milliseconds with the payload received so far and whether every wanted
// piece is there.
class ProgressWatch {
public:
    explicit ProgressWatch(std::chrono::seconds stall) : m_stall(stall) { m_report.startNs = MonoNs(); }

    void Added() { m_report.addNs = MonoNs(); m_lastProgress = m_report.addNs; }
    // False once nothing arrived for the stall time.
    bool Poll(std::int64_t payload, bool complete)
    {
        const std::int64_t now = MonoNs();
        if (payload > 0 && m_report.firstNs == 0)
            m_report.firstNs = now;
        if (payload != m_report.bytes) {
            m_report.bytes = payload;
            m_lastProgress = now;
        }
        if (complete && m_report.lastNs == 0)
            m_report.lastNs = now;
        return complete || now - m_lastProgress < std::chrono::nanoseconds(m_stall).count();
    }
    const TransferReport& Report() const { return m_report; }

private:
    std::chrono::seconds m_stall;
    TransferReport m_report;
    std::int64_t m_lastProgress = 0;
};

// An HTTP tracker on 127.0.0.1 that answers every announce with the peers listed
// in a file ("ADDRESS:PORT" lines), read again for each announce, and nothing
// else: no peer that announced is remembered, so a download never hears of a
// client of an earlier run. One thread, one connection at a time.
class ListTracker {
public:
    explicit ListTracker(std::filesystem::path peersFile) : m_peersFile(std::move(peersFile))
    {
        m_fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t len = sizeof a;
        if (m_fd < 0 || ::bind(m_fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || ::listen(m_fd, 64) != 0 ||
            ::getsockname(m_fd, reinterpret_cast<sockaddr*>(&a), &len) != 0)
            throw std::runtime_error(std::string("tracker: cannot listen on 127.0.0.1: ") + std::strerror(errno));
        m_port = ntohs(a.sin_port);
        m_thread = std::thread([this] { Serve(); });
    }
    ~ListTracker()
    {
        m_stop = true;
        m_thread.join();
        ::close(m_fd);
    }
    ListTracker(const ListTracker&) = delete;
    ListTracker& operator=(const ListTracker&) = delete;

    std::string AnnounceUrl() const { return "http://127.0.0.1:" + std::to_string(m_port) + "/announce"; }
    long Announces() const { return m_announces; }

private:
    std::string CompactPeers() const
    {
        std::ifstream in(m_peersFile);
        std::string line, out;
        while (std::getline(in, line)) {
            const auto colon = line.rfind(':');
            in_addr addr{};
            if (colon == std::string::npos || ::inet_pton(AF_INET, line.substr(0, colon).c_str(), &addr) != 1)
                continue;
            const int port = std::atoi(line.c_str() + colon + 1);
            if (port <= 0 || port > 65535)
                continue;
            out.append(reinterpret_cast<const char*>(&addr.s_addr), 4);
            out += static_cast<char>(port >> 8);
            out += static_cast<char>(port & 0xff);
        }
        return out;
    }

    void Serve()
    {
        while (!m_stop) {
            pollfd p{m_fd, POLLIN, 0};
            if (::poll(&p, 1, 200) <= 0)
                continue;
            const int c = ::accept4(m_fd, nullptr, nullptr, SOCK_CLOEXEC);
            if (c < 0)
                continue;
            std::string head;
            char buf[2048];
            const std::int64_t deadline = MonoNs() + 2000000000;
            while (head.find("\r\n\r\n") == std::string::npos && head.size() < 16384 && MonoNs() < deadline) {
                pollfd q{c, POLLIN, 0};
                if (::poll(&q, 1, 200) <= 0)
                    continue;
                const ssize_t n = ::recv(c, buf, sizeof buf, 0);
                if (n <= 0)
                    break;
                head.append(buf, static_cast<std::size_t>(n));
            }
            std::string status = "404 Not Found", body;
            if (head.rfind("GET /announce", 0) == 0) {
                const std::string peers = CompactPeers();
                body = "d8:completei" + std::to_string(peers.size() / 6) + "e10:incompletei0e8:intervali1800e5:peers" +
                       std::to_string(peers.size()) + ":" + peers + "e";
                status = "200 OK";
                ++m_announces;
            }
            const std::string resp = "HTTP/1.1 " + status + "\r\nContent-Type: text/plain\r\nContent-Length: " +
                                     std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n" + body;
            std::size_t done = 0;
            while (done < resp.size()) {
                const ssize_t n = ::send(c, resp.data() + done, resp.size() - done, MSG_NOSIGNAL);
                if (n <= 0)
                    break;
                done += static_cast<std::size_t>(n);
            }
            ::close(c);
        }
    }

    std::filesystem::path m_peersFile;
    int m_fd = -1;
    int m_port = 0;
    std::atomic<bool> m_stop{false};
    std::atomic<long> m_announces{0};
    std::thread m_thread;
};

}  // namespace qvx::bench
