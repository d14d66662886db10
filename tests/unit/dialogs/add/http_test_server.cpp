#include "http_test_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstring>

namespace qvx::test {

HttpTestServer::HttpTestServer()
{
    // Port 0 lets the kernel pick a free port, which getsockname then reads back into m_port.
    m_listen = ::socket(AF_INET, SOCK_STREAM, 0);
    int one = 1;
    ::setsockopt(m_listen, SOL_SOCKET, SO_REUSEADDR, &one, sizeof(one));
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addr.sin_port = 0;
    ::bind(m_listen, reinterpret_cast<sockaddr*>(&addr), sizeof(addr));
    ::listen(m_listen, 16);
    socklen_t len = sizeof(addr);
    ::getsockname(m_listen, reinterpret_cast<sockaddr*>(&addr), &len);
    m_port = ntohs(addr.sin_port);
    // The thread starts only after the socket is listening and m_port is known.
    m_acceptor = std::thread([this] { AcceptLoop(); });
}

HttpTestServer::~HttpTestServer()
{
    // The listener is shut and closed so the accept loop's poll returns. The acceptor is joined
    // before the workers, so no new worker can be added to m_workers while it is being iterated.
    m_stop = true;
    ::shutdown(m_listen, SHUT_RDWR);
    ::close(m_listen);
    m_acceptor.join();
    for (auto& t : m_workers)
        t.join();
}

void HttpTestServer::Route(const std::string& path, const HttpRoute& route)
{
    std::lock_guard<std::mutex> g(m_lock);
    m_routes[path] = route;
}

// For the same path a callback takes precedence over a fixed route, and it receives the whole
// target including the query.
void HttpTestServer::Route(const std::string& path, std::function<HttpRoute(const std::string& target)> answer)
{
    std::lock_guard<std::mutex> g(m_lock);
    m_answers[path] = std::move(answer);
}

std::string HttpTestServer::Url(const std::string& path) const
{
    return "http://127.0.0.1:" + std::to_string(m_port) + path;
}

void HttpTestServer::AcceptLoop()
{
    while (!m_stop) {
        pollfd p{m_listen, POLLIN, 0};
        // The 100 ms timeout makes m_stop be checked about ten times a second.
        if (::poll(&p, 1, 100) <= 0)
            continue;
        int fd = ::accept(m_listen, nullptr, nullptr);
        if (fd < 0)
            continue;
        // The connection is counted before its worker exists, so the count never misses a live
        // connection.
        ++m_open;
        std::lock_guard<std::mutex> g(m_lock);
        m_workers.emplace_back([this, fd] { Serve(fd); });
    }
}

namespace {

bool SendAll(int fd, const char* data, size_t n)
{
    while (n > 0) {
        // MSG_NOSIGNAL makes a closed peer produce a failed send instead of SIGPIPE, and the loop
        // resends whatever part was not yet sent.
        ssize_t k = ::send(fd, data, n, MSG_NOSIGNAL);
        if (k <= 0)
            return false;
        data += k;
        n -= static_cast<size_t>(k);
    }
    return true;
}

}  // namespace

void HttpTestServer::Serve(int fd)
{
    std::string request;
    char buf[4096];
    // Reading stops at the blank line ending the head or once 64 KiB has arrived, and any request
    // body is ignored.
    while (request.find("\r\n\r\n") == std::string::npos && request.size() < 65536) {
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, 100) <= 0) {
            if (m_stop)
                break;
            continue;
        }
        ssize_t k = ::recv(fd, buf, sizeof(buf), 0);
        if (k <= 0)
            break;
        request.append(buf, static_cast<size_t>(k));
        if (static_cast<unsigned char>(request[0]) == 0x16)
            break;  // a TLS handshake: this server speaks plain HTTP only
    }
    if (!request.empty() && static_cast<unsigned char>(request[0]) == 0x16) {
        ::close(fd);
        --m_open;
        return;
    }
    // Every connection that is not TLS counts, including one that sent nothing.
    ++m_requests;
    std::string path;
    size_t sp = request.find(' ');
    // The target lies between the first two spaces of the request line, so "GET /a?x=1 HTTP/1.0"
    // gives "/a?x=1" and the route key "/a".
    if (sp != std::string::npos)
        path = request.substr(sp + 1, request.find(' ', sp + 1) - sp - 1);
    const std::string target = path;
    path = path.substr(0, path.find('?'));
    HttpRoute route;
    std::function<HttpRoute(const std::string&)> answer;
    {
        std::lock_guard<std::mutex> g(m_lock);
        auto it = m_routes.find(path);
        auto at = m_answers.find(path);
        if (at != m_answers.end())
            answer = at->second;
        else if (it == m_routes.end())
            route.status = 404, route.reason = "Not Found", route.body = "not here";
        else
            route = it->second;
    }
    if (answer)
        route = answer(target);
    // route.headers is copied as is, so each header in it must already end in "\r\n".
    std::string head = "HTTP/1.0 " + std::to_string(route.status) + " " + route.reason + "\r\n" + route.headers;
    // -1 means the real body size. Any other value is sent unchanged, so 1000 with a 10-byte body
    // announces 1000, and a different negative value leaves Content-Length out.
    long long length = route.announcedLength == -1 ? static_cast<long long>(route.body.size()) : route.announcedLength;
    if (length >= 0)
        head += "Content-Length: " + std::to_string(length) + "\r\n";
    head += "Connection: close\r\n\r\n";
    bool ok = SendAll(fd, head.data(), head.size()) && SendAll(fd, route.body.data(), route.body.size());
    std::string filler(65536, 'f');
    // The filler follows the body in chunks of at most 64 KiB: 150000 bytes go as 65536, 65536 and
    // 18928.
    for (long long left = route.streamBytes; ok && left > 0 && !m_stop;) {
        size_t n = static_cast<size_t>(std::min<long long>(left, static_cast<long long>(filler.size())));
        ok = SendAll(fd, filler.data(), n);
        left -= static_cast<long long>(n);
    }
    // A stalled route keeps the connection open, draining input, until the client closes, a send
    // has failed or m_stop is set.
    while (ok && route.stall && !m_stop) {
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, 50) > 0) {
            if (::recv(fd, buf, sizeof(buf), 0) <= 0)
                break;  // the client went away
        }
    }
    ::shutdown(fd, SHUT_RDWR);
    ::close(fd);
    --m_open;
}

}  // namespace qvx::test
