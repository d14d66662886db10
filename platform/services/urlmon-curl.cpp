// URL download on libcurl, and the URL cache that this layer does not keep.
#include <urlmon.h>
#include <wininet.h>
#include <winkernel.h>

#include <curl/curl.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <unistd.h>

#include "qvxdevice.h"

namespace {

// Takes each WCHAR as one code point and writes one to four UTF-8 bytes depending on its value;
// for example, U+00E9 becomes C3 A9. text must be non-null and terminated.
std::string ToUtf8(LPCWSTR text)
{
    std::string out;
    for (const WCHAR* p = text; *p; ++p) {
        char32_t c = static_cast<char32_t>(*p);
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else if (c < 0x800) {
            out += static_cast<char>(0xC0 | (c >> 6));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            out += static_cast<char>(0xE0 | (c >> 12));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | (c >> 18));
            out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return out;
}

// Bytes an address may not hold as they are (blanks, controls, non-ASCII) go
// escaped; everything else, escapes included, passes unchanged.
std::string EscapeForWire(const std::string& url)
{
    static const char hex[] = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : url) {
        // Example: a space becomes "%20" and byte 0xC3 becomes "%C3". '%' is 0x25 and passes as it
        // is, so escapes already in the address are not escaped twice.
        if (c <= 0x20 || c >= 0x7F) {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        } else {
            out += static_cast<char>(c);
        }
    }
    return out;
}

bool HasWebScheme(const std::string& url)
{
    auto starts = [&](const char* scheme) { return strncasecmp(url.c_str(), scheme, std::strlen(scheme)) == 0; };
    return starts("http://") || starts("https://");
}

// One Transfer is handed to both the body and the header callbacks. The file is closed by
// URLDownloadToFileW, which also reads the flags after the transfer to choose the result.
struct Transfer {
    FILE* file = nullptr;
    curl_off_t written = 0;
    bool tooLarge = false;
    bool writeFailed = false;
    int writeErrno = 0;
    std::string statusLine;  // the last answer's status line, as the server sent it
};

size_t WriteBody(char* data, size_t size, size_t count, void* user)
{
    auto* t = static_cast<Transfer*>(user);
    size_t bytes = size * count;
    // The size cap is checked before writing. Returning 0 instead of bytes makes libcurl stop with
    // a write error, and tooLarge tells ResultOf and CauseOf why.
    if (t->written + static_cast<curl_off_t>(bytes) > static_cast<curl_off_t>(URLMON_MAX_FILE_SIZE)) {
        t->tooLarge = true;
        return 0;
    }
    if (std::fwrite(data, 1, bytes, t->file) != bytes) {
        t->writeFailed = true;
        // errno is saved at once, before any other call can change it.
        t->writeErrno = errno;
        return 0;
    }
    t->written += static_cast<curl_off_t>(bytes);
    return bytes;
}

// Each answer's header lines, one at a time; a redirect's answer comes before
// the final one, whose status line is the one kept.
size_t ReadHeader(char* data, size_t size, size_t count, void* user)
{
    auto* t = static_cast<Transfer*>(user);
    const size_t bytes = size * count;
    // Only lines starting "HTTP/" are status lines. Each answer in a redirect chain overwrites the
    // last, so the final answer's line is kept, line ending included.
    if (bytes >= 5 && std::strncmp(data, "HTTP/", 5) == 0)
        t->statusLine.assign(data, bytes);
    return bytes;
}

// The status and its reason from a status line ("HTTP/1.1 404 Not Found"): the
// server's words, kept to printable ASCII and a short line, since they go into
// the log as they are.
std::wstring StatusText(long status, const std::string& statusLine)
{
    std::string reason;
    const size_t code = statusLine.find(' ');
    // Example: "HTTP/1.1 404 Not Found\r\n" has its first space after "HTTP/1.1" and its second
    // after "404", giving the reason "Not Found". "HTTP/2 404\r\n" has no second space, so there
    // is no reason.
    const size_t space = code == std::string::npos ? code : statusLine.find(' ', code + 1);
    if (space != std::string::npos) {
        for (size_t i = space + 1; i < statusLine.size() && reason.size() < 64; ++i) {
            const unsigned char c = static_cast<unsigned char>(statusLine[i]);
            if (c == '\r' || c == '\n')
                break;
            // Bytes outside printable ASCII become '?', and at most 64 characters are kept.
            reason += c >= 0x20 && c < 0x7F ? static_cast<char>(c) : '?';
        }
        while (!reason.empty() && reason.back() == ' ')
            reason.pop_back();
    }
    std::wstring text = std::to_wstring(status);
    if (reason.empty())
        return L"HTTP status " + text;
    // The reason is plain ASCII by now, so widening it byte by byte is exact.
    return text + L" " + std::wstring(reason.begin(), reason.end());
}

// Why a connection could not be made, from the system's error of the attempt.
const wchar_t* ConnectText(long osErrno)
{
    switch (osErrno) {
    case ECONNREFUSED: return L"connection refused";
    case ETIMEDOUT: return L"no answer to the connection";
    case ENETUNREACH: return L"the network is unreachable";
    case EHOSTUNREACH: return L"the host is unreachable";
    case EMFILE:
    case ENFILE: return L"too many open files";
    default: return L"no connection could be made";
    }
}

// The cause of a failed transfer in words, for the callback's OnStopBinding;
// empty when the result code says all there is.
std::wstring CauseOf(CURLcode code, long status, long osErrno, const Transfer& t)
{
    // The flags come first: when WriteBody stopped the transfer, libcurl only reports a write
    // error, which would hide the real cause.
    if (t.tooLarge)
        return L"the answer is larger than a torrent file can be";
    if (t.writeFailed)
        return t.writeErrno == ENOSPC ? L"the disk is full" : L"the file could not be written";
    switch (code) {
    // A transfer that libcurl counts as done still fails on a status of 400 or above, or on a
    // status of 0 when no answer arrived; ResultOf treats the same cases as failures.
    case CURLE_OK: return status >= 400 ? StatusText(status, t.statusLine) : status == 0 ? L"no answer" : L"";
    case CURLE_UNSUPPORTED_PROTOCOL:
        // The address itself was checked: a redirection's, or an answer
        // without a status line (which this download does not take).
        return t.statusLine.empty() ? L"the answer is not HTTP" : L"a redirection led to a scheme other than http or https";
    case CURLE_COULDNT_RESOLVE_HOST: return L"the host name was not found";
    case CURLE_COULDNT_CONNECT: return ConnectText(osErrno);
    case CURLE_OPERATION_TIMEDOUT: return L"no answer in time";
    case CURLE_TOO_MANY_REDIRECTS: return L"too many redirections";
    case CURLE_FILESIZE_EXCEEDED: return L"the answer is larger than a torrent file can be";
    case CURLE_PARTIAL_FILE: return L"the answer ended before it was complete";
    case CURLE_GOT_NOTHING: return L"the server closed the connection without an answer";
    case CURLE_RECV_ERROR:
    case CURLE_SEND_ERROR: return L"the connection broke off";
    case CURLE_WEIRD_SERVER_REPLY: return L"the answer is not HTTP";
    case CURLE_PEER_FAILED_VERIFICATION: return L"the server's certificate could not be verified";
    case CURLE_SSL_CONNECT_ERROR: return L"the secure connection could not be set up";
    // An empty cause makes Finish pass null to OnStopBinding.
    default: return L"";
    }
}

HRESULT ResultOf(CURLcode code, long status, const Transfer& t)
{
    if (t.tooLarge)
        return INET_E_DOWNLOAD_FAILURE;
    if (t.writeFailed)
        return E_FAIL;
    switch (code) {
    // Same order as CauseOf, so each failure gets a matching code and description.
    case CURLE_OK: return status >= 400 || status == 0 ? INET_E_DOWNLOAD_FAILURE : S_OK;
    case CURLE_UNSUPPORTED_PROTOCOL: return INET_E_UNKNOWN_PROTOCOL;
    case CURLE_URL_MALFORMAT: return INET_E_INVALID_URL;
    case CURLE_COULDNT_RESOLVE_HOST: return INET_E_RESOURCE_NOT_FOUND;
    case CURLE_COULDNT_CONNECT: return INET_E_CANNOT_CONNECT;
    case CURLE_OPERATION_TIMEDOUT: return INET_E_CONNECTION_TIMEOUT;
    case CURLE_TOO_MANY_REDIRECTS: return INET_E_REDIRECT_FAILED;
    case CURLE_FILESIZE_EXCEEDED: return INET_E_DOWNLOAD_FAILURE;
    case CURLE_OUT_OF_MEMORY: return E_OUTOFMEMORY;
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_CIPHER:
    case CURLE_SSL_CACERT_BADFILE: return INET_E_SECURITY_PROBLEM;
    default: return INET_E_DOWNLOAD_FAILURE;
    }
}

ULONG Clamp(curl_off_t n)
{
    if (n < 0)
        return 0;
    // A negative count, such as libcurl's -1 for an unknown content length, becomes 0. Counts past
    // 32 bits stop at 0xFFFFFFFF; a 5 GiB download reports 0xFFFFFFFF.
    return n > 0xFFFFFFFF ? 0xFFFFFFFFu : static_cast<ULONG>(n);
}

// A file that could not be made: out of descriptors or memory said as such.
HRESULT ResultOfErrno(int err)
{
    switch (err) {
    case ENOMEM: return E_OUTOFMEMORY;
    case EMFILE:
    case ENFILE: return HRESULT_FROM_WIN32(ERROR_TOO_MANY_OPEN_FILES);
    case ENOSPC: return HRESULT_FROM_WIN32(ERROR_DISK_FULL);
    case EACCES:
    case EPERM:
    case EROFS: return HRESULT_FROM_WIN32(ERROR_ACCESS_DENIED);
    default: return E_FAIL;
    }
}

// The end of a binding: the callback hears the result and, when there is one,
// its cause in words.
HRESULT Finish(LPBINDSTATUSCALLBACK cb, HRESULT hr, const std::wstring& cause = std::wstring())
{
    if (cb)
        cb->OnStopBinding(hr, cause.empty() ? nullptr : cause.c_str());
    return hr;
}

}  // namespace

HRESULT URLDownloadToFileW(LPUNKNOWN, LPCWSTR szURL, LPCWSTR szFileName, DWORD, LPBINDSTATUSCALLBACK lpfnCB)
{
    // These early failures, like the scheme and path checks below, return without calling
    // OnStopBinding; only failures after the temporary file is made go through Finish.
    if (!szURL || !*szURL || !szFileName || !*szFileName)
        return E_INVALIDARG;
    // The address is converted and escaped before the scheme check, so the check sees what will be
    // sent.
    std::string url = EscapeForWire(ToUtf8(szURL));
    if (!HasWebScheme(url))
        return INET_E_UNKNOWN_PROTOCOL;
    std::string target = DeviceToHostPath(szFileName);
    // An empty result from DeviceToHostPath is taken as a file name that cannot be used.
    if (target.empty())
        return E_INVALIDARG;

    static std::once_flag once;
    // libcurl's global set-up runs once, on the first download, and call_once keeps concurrent
    // first calls from racing.
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });

    // The body goes to a temporary file beside the target; only a complete
    // answer takes the target's name.
    std::string partial = target + ".partXXXXXX";
    // mkstemp fills in the XXXXXX and creates the file; keeping it in the target's folder lets the
    // final rename stay within one directory.
    int fd = ::mkstemp(partial.data());
    if (fd < 0)
        return Finish(lpfnCB, ResultOfErrno(errno));
    Transfer t;
    // When fdopen succeeds, the FILE owns the descriptor and fclose closes it; when it fails, the
    // descriptor is closed by hand.
    t.file = ::fdopen(fd, "wb");
    if (!t.file) {
        const int err = errno;
        ::close(fd);
        ::unlink(partial.c_str());
        return Finish(lpfnCB, ResultOfErrno(err));
    }

    CURL* easy = curl_easy_init();
    CURLM* multi = curl_multi_init();
    if (!easy || !multi) {
        if (easy)
            curl_easy_cleanup(easy);
        if (multi)
            curl_multi_cleanup(multi);
        std::fclose(t.file);
        ::unlink(partial.c_str());
        return Finish(lpfnCB, E_OUTOFMEMORY);
    }
    curl_easy_setopt(easy, CURLOPT_URL, url.c_str());
    // The same two schemes are allowed for the first request and for redirects; a redirect to any
    // other scheme ends with CURLE_UNSUPPORTED_PROTOCOL.
    curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(easy, CURLOPT_MAXREDIRS, static_cast<long>(URLMON_MAX_REDIRECTS));
    curl_easy_setopt(easy, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(easy, CURLOPT_SSL_VERIFYHOST, 2L);
    curl_easy_setopt(easy, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(URLMON_MAX_FILE_SIZE));
    // libcurl is told not to use signals, which matters in a program with several threads.
    curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(easy, CURLOPT_PROXY, "");  // the device has no proxy for URL downloads
    curl_easy_setopt(easy, CURLOPT_USERAGENT, "Mozilla/4.0 (compatible; MSIE 6.0; Windows CE)");
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, WriteBody);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, &t);
    curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, ReadHeader);
    curl_easy_setopt(easy, CURLOPT_HEADERDATA, &t);
    // Without a callback, a transfer under 1 byte per second for 120 seconds is ended with
    // CURLE_OPERATION_TIMEDOUT, which gives INET_E_CONNECTION_TIMEOUT.
    if (!lpfnCB) {
        // Without a callback nothing else would end a server that stops answering.
        curl_easy_setopt(easy, CURLOPT_LOW_SPEED_LIMIT, 1L);
        curl_easy_setopt(easy, CURLOPT_LOW_SPEED_TIME, 120L);
    }
    // The multi interface lets the loop below return to the caller's OnProgress between waits and
    // stop when it asks.
    curl_multi_add_handle(multi, easy);

    HRESULT hr = S_OK;
    std::wstring cause;
    bool aborted = false;
    // Any answer other than S_OK, S_FALSE included, aborts before a request is made.
    if (lpfnCB && lpfnCB->OnProgress(0, 0, BINDSTATUS_CONNECTING, szURL) != S_OK)
        aborted = true;
    int running = 1;
    while (!aborted && running) {
        CURLMcode mc = curl_multi_perform(multi, &running);
        // If perform fails, the loop ends without a done message; code stays CURLE_OK and the
        // status stays 0, so the result is INET_E_DOWNLOAD_FAILURE with "no answer".
        if (mc != CURLM_OK)
            break;
        if (running)
            curl_multi_poll(multi, nullptr, 0, 250, nullptr);
        if (lpfnCB) {
            curl_off_t now = 0, total = 0;
            curl_easy_getinfo(easy, CURLINFO_SIZE_DOWNLOAD_T, &now);
            curl_easy_getinfo(easy, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &total);
            if (lpfnCB->OnProgress(Clamp(now), Clamp(total), BINDSTATUS_DOWNLOADINGDATA, szURL) != S_OK)
                aborted = true;
        }
    }
    if (aborted) {
        hr = E_ABORT;
    } else {
        CURLcode code = CURLE_OK;
        int left = 0;
        // Every message is drained; there is only one handle, so the done message carries its
        // result.
        while (CURLMsg* msg = curl_multi_info_read(multi, &left))
            if (msg->msg == CURLMSG_DONE)
                code = msg->data.result;
        long status = 0, osErrno = 0;
        curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &status);
        // The system error of the connection attempt lets ConnectText name the reason.
        curl_easy_getinfo(easy, CURLINFO_OS_ERRNO, &osErrno);
        hr = ResultOf(code, status, t);
        if (hr != S_OK)
            cause = CauseOf(code, status, osErrno, t);
    }
    // The handle is taken out of the multi handle before either is cleaned up.
    curl_multi_remove_handle(multi, easy);
    curl_easy_cleanup(easy);
    curl_multi_cleanup(multi);

    // fclose flushes the last buffered bytes, so it can still fail here; that failure changes only
    // a successful result, and errno is read right after it.
    if (std::fclose(t.file) != 0 && hr == S_OK) {
        hr = ResultOfErrno(errno);
        cause = L"the file could not be written";
    }
    // The target's name is taken only by a complete, successful answer; rename replaces any file
    // already there.
    if (hr == S_OK && std::rename(partial.c_str(), target.c_str()) != 0)
        hr = ResultOfErrno(errno);
    // Every failure, an abort included, removes the partial file and leaves the target as it was.
    if (hr != S_OK)
        ::unlink(partial.c_str());
    else if (lpfnCB)
        lpfnCB->OnProgress(Clamp(t.written), Clamp(t.written), BINDSTATUS_ENDDOWNLOADDATA, szURL);
    // Each path after the temporary file is made ends here, so the callback always hears the
    // result.
    return Finish(lpfnCB, hr, cause);
}

BOOL GetUrlCacheEntryInfoW(LPCWSTR, LPINTERNET_CACHE_ENTRY_INFOW, LPDWORD)
{
    // No cache is kept, so every lookup reports file not found and the buffer and size arguments
    // are left untouched.
    SetLastError(ERROR_FILE_NOT_FOUND);
    return FALSE;
}

BOOL DeleteUrlCacheEntryW(LPCWSTR)
{
    // There is never an entry to delete, so this also reports file not found.
    SetLastError(ERROR_FILE_NOT_FOUND);
    return FALSE;
}
