// A small HTTP/1.0 server on 127.0.0.1 for the URL download tests: each path
// answers as its route says (status, headers, body, or a stall).
#pragma once

#include <atomic>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace qvx::test {

struct HttpRoute {
    int status = 200;
    std::string headers;         // extra header lines, each ending in "\r\n"
    std::string body;
    long long announcedLength = -1;  // Content-Length; -1: the body's size; -2: none
    long long streamBytes = 0;   // after the body, this many more bytes of filler
    bool stall = false;          // after the headers and body, send nothing until stopped
    std::string reason = "X";    // the status line's reason phrase
};

class HttpTestServer {
public:
    HttpTestServer();
    ~HttpTestServer();

    void Route(const std::string& path, const HttpRoute& route);
    // A path whose answer depends on the request: `answer` gets the request
    // target (path and query) and returns the route to answer with.
    void Route(const std::string& path, std::function<HttpRoute(const std::string& target)> answer);
    int Port() const { return m_port; }
    std::string Url(const std::string& path) const;
    int Requests() const { return m_requests.load(); }
    // Connections accepted and not yet closed.
    int OpenConnections() const { return m_open.load(); }

private:
    void AcceptLoop();
    void Serve(int fd);

    int m_listen = -1;
    int m_port = 0;
    std::atomic<bool> m_stop{false};
    std::atomic<int> m_requests{0};
    std::atomic<int> m_open{0};
    std::mutex m_lock;
    std::map<std::string, HttpRoute> m_routes;
    std::map<std::string, std::function<HttpRoute(const std::string&)>> m_answers;
    std::thread m_acceptor;
    std::vector<std::thread> m_workers;
};

}  // namespace qvx::test
