// URL download into a device file: schemes, redirects, size bound, failure
// codes, progress, abort, and nothing left behind on failure.
#include <gtest/gtest.h>

#include <urlmon.h>
#include <wininet.h>
#include <winkernel.h>

#include <chrono>
#include <filesystem>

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
    HRESULT STDMETHODCALLTYPE OnStopBinding(HRESULT, LPCWSTR) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetBindInfo(DWORD*, BINDINFO*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE OnDataAvailable(DWORD, DWORD, FORMATETC*, STGMEDIUM*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE OnObjectAvailable(REFIID, IUnknown*) override { return E_NOTIMPL; }
    virtual ~RecordingCallback() = default;

    int calls = 0;
    int abortAfter = -1;
    ULONG last = 0;
    ULONG lastMax = 0;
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
