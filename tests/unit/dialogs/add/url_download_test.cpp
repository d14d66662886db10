// URL download into a device file: schemes, redirects, size bound, failure
// codes, progress, abort, and nothing left behind on failure.
#include <gtest/gtest.h>

#include <urlmon.h>
#include <wininet.h>
#include <winkernel.h>

#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "eventually.h"
#include "http_test_server.h"
#include "sandbox.h"

namespace fs = std::filesystem;
using qvx::test::HttpRoute;
using qvx::test::HttpTestServer;
using qvx::test::Sandbox;

namespace {

struct RecordingCallback : IBindStatusCallback {
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID, void**) override { return E_NOTIMPL; }
    ULONG STDMETHODCALLTYPE AddRef() override { return 0; }
    ULONG STDMETHODCALLTYPE Release() override { return 0; }
    HRESULT STDMETHODCALLTYPE OnStartBinding(DWORD, IBinding*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetPriority(LONG*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE OnLowResource(DWORD) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE OnProgress(ULONG now, ULONG max, ULONG, LPCWSTR) override
    {
        ++calls;
        last = now;
        lastMax = max;
        if (abortAfter >= 0 && calls > abortAfter)
            return E_ABORT;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE OnStopBinding(HRESULT hr, LPCWSTR error) override
    {
        ++stops;
        stopResult = hr;
        cause = error ? error : L"(null)";
        return E_NOTIMPL;  // not heard
    }
    HRESULT STDMETHODCALLTYPE GetBindInfo(DWORD*, BINDINFO*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE OnDataAvailable(DWORD, DWORD, FORMATETC*, STGMEDIUM*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE OnObjectAvailable(REFIID, IUnknown*) override { return E_NOTIMPL; }
    virtual ~RecordingCallback() = default;

    int calls = 0;
    int abortAfter = -1;
    ULONG last = 0;
    ULONG lastMax = 0;
    int stops = 0;
    HRESULT stopResult = S_OK;
    std::wstring cause;
};

class UrlDownload : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_dir = Sandbox::Current().DeviceRoot() / "fetch";
        fs::remove_all(m_dir);
        fs::create_directories(m_dir);
    }
    // Only the named files are in the folder (no partial files left over).
    std::vector<std::string> Listing() const
    {
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(m_dir))
            names.push_back(e.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }
    HRESULT Fetch(const std::string& url, IBindStatusCallback* cb = nullptr, const wchar_t* file = L"\\fetch\\a.torrent")
    {
        std::wstring w(url.begin(), url.end());
        return URLDownloadToFileW(nullptr, w.c_str(), file, 0, cb);
    }
    fs::path m_dir;
    HttpTestServer m_server;
};

TEST_F(UrlDownload, AnswersAndTheirCodes)
{
    const std::string body = "d8:announce4:abcde";
    m_server.Route("/a.torrent", HttpRoute{200, "", body});
    m_server.Route("/redirect", HttpRoute{302, "Location: /a.torrent\r\n", ""});
    m_server.Route("/loop", HttpRoute{302, "Location: /loop\r\n", ""});
    m_server.Route("/to-file", HttpRoute{302, "Location: file:///etc/passwd\r\n", ""});
    m_server.Route("/error", HttpRoute{500, "", "oops"});
    HttpRoute big;
    big.announcedLength = URLMON_MAX_FILE_SIZE + 1;
    big.streamBytes = URLMON_MAX_FILE_SIZE + 1;
    m_server.Route("/big", big);
    HttpRoute bigUnannounced;
    bigUnannounced.announcedLength = -2;
    bigUnannounced.streamBytes = URLMON_MAX_FILE_SIZE + 100000;
    m_server.Route("/big-unannounced", bigUnannounced);

    struct Case {
        std::string url;
        HRESULT result;
    } cases[] = {
        {m_server.Url("/a.torrent"), S_OK},
        {m_server.Url("/redirect"), S_OK},
        {m_server.Url("/missing"), INET_E_DOWNLOAD_FAILURE},
        {m_server.Url("/error"), INET_E_DOWNLOAD_FAILURE},
        {m_server.Url("/loop"), INET_E_REDIRECT_FAILED},
        {m_server.Url("/to-file"), INET_E_UNKNOWN_PROTOCOL},
        {m_server.Url("/big"), INET_E_DOWNLOAD_FAILURE},
        {m_server.Url("/big-unannounced"), INET_E_DOWNLOAD_FAILURE},
        {"ftp://127.0.0.1/a.torrent", INET_E_UNKNOWN_PROTOCOL},
        {"file:///etc/passwd", INET_E_UNKNOWN_PROTOCOL},
        {"http://127.0.0.1:1/a.torrent", INET_E_CANNOT_CONNECT},
        {"https://127.0.0.1:" + std::to_string(m_server.Port()) + "/a.torrent", INET_E_SECURITY_PROBLEM},
    };
    for (const auto& c : cases) {
        fs::remove_all(m_dir);
        fs::create_directories(m_dir);
        EXPECT_EQ(Fetch(c.url), c.result) << c.url;
        if (c.result == S_OK) {
            EXPECT_EQ(qvx::test::ReadFileBytes(m_dir / "a.torrent"), body) << c.url;
            EXPECT_EQ(Listing(), std::vector<std::string>{"a.torrent"}) << c.url;
        } else {
            EXPECT_TRUE(Listing().empty()) << c.url;
        }
    }
}

// The end of every download reaches the callback once, with the result and the
// cause of a failure in words: the server's status line, a refused connection,
// an answer cut short. The server's words are kept to printable ASCII.
TEST_F(UrlDownload, TheEndNamesTheCauseInWords)
{
    HttpRoute gone{404, "", "<html>gone</html>"};
    gone.reason = "Not Found";
    m_server.Route("/gone", gone);
    HttpRoute odd{503, "", "busy"};
    odd.reason = "Busy \x01%s\xff now   ";
    m_server.Route("/odd", odd);
    HttpRoute bare{410, "", ""};
    bare.reason = "";
    m_server.Route("/bare", bare);
    HttpRoute cut{200, "", "d8:announce"};
    cut.announcedLength = 5000;  // the server closes after the first bytes
    m_server.Route("/cut", cut);
    m_server.Route("/page", HttpRoute{200, "Content-Type: text/html\r\n", "<html>a page</html>"});
    m_server.Route("/moved", HttpRoute{302, "Location: /gone\r\n", ""});
    m_server.Route("/to-file", HttpRoute{302, "Location: file:///etc/passwd\r\n", ""});

    struct Case {
        std::string url;
        HRESULT result;
        const wchar_t* cause;
    } cases[] = {
        {m_server.Url("/gone"), INET_E_DOWNLOAD_FAILURE, L"404 Not Found"},
        {m_server.Url("/moved"), INET_E_DOWNLOAD_FAILURE, L"404 Not Found"},  // the final answer's
        {m_server.Url("/odd"), INET_E_DOWNLOAD_FAILURE, L"503 Busy ?%s? now"},
        {m_server.Url("/bare"), INET_E_DOWNLOAD_FAILURE, L"HTTP status 410"},
        {m_server.Url("/cut"), INET_E_DOWNLOAD_FAILURE, L"the answer ended before it was complete"},
        {"http://127.0.0.1:1/a.torrent", INET_E_CANNOT_CONNECT, L"connection refused"},
        {m_server.Url("/to-file"), INET_E_UNKNOWN_PROTOCOL, L"a redirection led to a scheme other than http or https"},
        // What the answer holds is the caller's to judge.
        {m_server.Url("/page"), S_OK, L"(null)"},
    };
    for (const auto& c : cases) {
        fs::remove_all(m_dir);
        fs::create_directories(m_dir);
        RecordingCallback cb;
        EXPECT_EQ(Fetch(c.url, &cb), c.result) << c.url;
        EXPECT_EQ(cb.stops, 1) << c.url;
        EXPECT_EQ(cb.stopResult, c.result) << c.url;
        EXPECT_EQ(cb.cause, c.cause) << c.url;
        if (c.result != S_OK)
            EXPECT_TRUE(Listing().empty()) << c.url;
    }

    // A cancel is no failure to explain.
    HttpRoute stall{200, "", "d4:"};
    stall.announcedLength = 100;
    stall.stall = true;
    m_server.Route("/stall", stall);
    RecordingCallback stopper;
    stopper.abortAfter = 2;
    EXPECT_EQ(Fetch(m_server.Url("/stall"), &stopper), E_ABORT);
    EXPECT_EQ(stopper.stops, 1);
    EXPECT_EQ(stopper.cause, L"(null)");
}

// Out of descriptors, the file of the download cannot be made: said as such,
// not as a failure without a name.
TEST_F(UrlDownload, OutOfDescriptorsIsSaidAsSuch)
{
    m_server.Route("/a.torrent", HttpRoute{200, "", "d8:announce4:abcde"});
    // The same road once with descriptors to spare: the sanitizer's checks of
    // virtual calls need a pipe the first time they meet a type, which they
    // could not make below.
    RecordingCallback warm;
    ASSERT_EQ(Fetch(m_server.Url("/a.torrent"), &warm), S_OK);
    fs::remove(m_dir / "a.torrent");
    // The server's end of that connection is closed on its own thread: closed
    // after the descriptors below were taken, it would free one for the
    // download's socket and leave the server none to accept it with.
    ASSERT_TRUE(qvx::test::Eventually([&] { return m_server.OpenConnections() == 0; }));
    std::vector<int> held;
    RecordingCallback cb;
    HRESULT hr = S_OK;
    {
        rlimit old{};
        ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &old), 0);
        // Every descriptor under a low limit is taken, then the download runs.
        rlimit low = old;
        low.rlim_cur = 256;
        ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &low), 0);
        for (int fd; (fd = ::open("/dev/null", O_RDONLY)) >= 0;)
            held.push_back(fd);
        hr = Fetch(m_server.Url("/a.torrent"), &cb);
        for (int fd : held)
            ::close(fd);
        ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &old), 0);
    }
    EXPECT_EQ(hr, HRESULT_FROM_WIN32(ERROR_TOO_MANY_OPEN_FILES));
    EXPECT_EQ(cb.stops, 1);
    EXPECT_TRUE(Listing().empty());
}

TEST_F(UrlDownload, ReplacesAnOlderFileOnlyWhenComplete)
{
    qvx::test::WriteFileBytes(m_dir / "a.torrent", "old");
    EXPECT_EQ(Fetch(m_server.Url("/missing")), INET_E_DOWNLOAD_FAILURE);
    EXPECT_EQ(qvx::test::ReadFileBytes(m_dir / "a.torrent"), "old");
    m_server.Route("/a.torrent", HttpRoute{200, "", "new"});
    EXPECT_EQ(Fetch(m_server.Url("/a.torrent")), S_OK);
    EXPECT_EQ(qvx::test::ReadFileBytes(m_dir / "a.torrent"), "new");
}

TEST_F(UrlDownload, ProgressReachesTheCallbackAndItsAnswerAborts)
{
    HttpRoute route;
    route.body = std::string(300000, 'x');
    m_server.Route("/a.torrent", route);
    RecordingCallback cb;
    EXPECT_EQ(Fetch(m_server.Url("/a.torrent"), &cb), S_OK);
    EXPECT_GE(cb.calls, 2);
    EXPECT_EQ(cb.last, 300000u);
    EXPECT_EQ(cb.lastMax, 300000u);

    fs::remove(m_dir / "a.torrent");
    HttpRoute stall;
    stall.body = "partial";
    stall.announcedLength = 1000;
    stall.stall = true;
    m_server.Route("/stall", stall);
    RecordingCallback stopper;
    stopper.abortAfter = 4;
    auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(Fetch(m_server.Url("/stall"), &stopper), E_ABORT);
    // A silent server still lets the callback speak several times a second.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
    EXPECT_TRUE(Listing().empty());
}

TEST_F(UrlDownload, BadArgumentsAndTheEmptyCache)
{
    EXPECT_EQ(URLDownloadToFileW(nullptr, L"", L"\\fetch\\a", 0, nullptr), E_INVALIDARG);
    EXPECT_EQ(URLDownloadToFileW(nullptr, L"http://127.0.0.1/", nullptr, 0, nullptr), E_INVALIDARG);
    EXPECT_EQ(URLDownloadToFileW(nullptr, L"http://127.0.0.1/", L"\\..\\..\\x", 0, nullptr), E_INVALIDARG);
    std::vector<BYTE> buffer(4096);
    DWORD size = 4096;
    EXPECT_FALSE(GetUrlCacheEntryInfoW(L"http://127.0.0.1/a", reinterpret_cast<LPINTERNET_CACHE_ENTRY_INFOW>(buffer.data()),
                                       &size));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
    EXPECT_FALSE(DeleteUrlCacheEntryW(L"http://127.0.0.1/a"));
}

}  // namespace
