// URL download: URLDownloadToFileW fetches an http or https address into a
// file on the calling thread, reporting progress to a bind-status callback
// whose answer can abort it, and the end of the download with its cause.
// Only the callback's OnProgress and OnStopBinding are called.
//
//     struct CB : IBindStatusCallback { ... OnProgress returns E_ABORT to stop ... };
//     HRESULT hr = URLDownloadToFileW(nullptr, L"https://host/a.torrent", L"\\My Documents\\a.torrent", 0, &cb);
//
// What this layer's download does:
// - schemes http and https only; https certificates and host names are verified;
// - redirects are followed, at most URLMON_MAX_REDIRECTS of them, never to
//   another scheme than http or https;
// - an answer larger than URLMON_MAX_FILE_SIZE is refused (a .torrent is small);
// - the file is written under a temporary name beside the target and renamed
//   when complete, so a failed or aborted download leaves nothing behind;
// - a status of 400 and above fails with INET_E_DOWNLOAD_FAILURE.
#pragma once

#include "objbase.h"
#include "wintypes.h"

#define URLMON_MAX_REDIRECTS 10
#define URLMON_MAX_FILE_SIZE (16u * 1024u * 1024u)

// Failure codes of the URL download.
#define INET_E_INVALID_URL ((HRESULT)0x800C0002L)
#define INET_E_CANNOT_CONNECT ((HRESULT)0x800C0004L)
#define INET_E_RESOURCE_NOT_FOUND ((HRESULT)0x800C0005L)
#define INET_E_DOWNLOAD_FAILURE ((HRESULT)0x800C0008L)
#define INET_E_REDIRECT_FAILED ((HRESULT)0x800C0014L)
#define INET_E_SECURITY_PROBLEM ((HRESULT)0x800C000EL)
#define INET_E_CANNOT_REPLACE_SFP_FILE ((HRESULT)0x800C0300L)
#define INET_E_UNKNOWN_PROTOCOL ((HRESULT)0x800C000DL)
#define INET_E_DATA_NOT_AVAILABLE ((HRESULT)0x800C0007L)
#define INET_E_CONNECTION_TIMEOUT ((HRESULT)0x800C000BL)

// Status codes of OnProgress.
#define BINDSTATUS_FINDINGRESOURCE 1
#define BINDSTATUS_CONNECTING 2
#define BINDSTATUS_REDIRECTING 3
#define BINDSTATUS_BEGINDOWNLOADDATA 4
#define BINDSTATUS_DOWNLOADINGDATA 5
#define BINDSTATUS_ENDDOWNLOADDATA 6

struct IBinding;
struct FORMATETC;
struct STGMEDIUM;
struct BINDINFO;

// {79EAC9C1-BAF9-11CE-8C82-00AA004BA90B}
inline constexpr IID IID_IBindStatusCallback = {0x79EAC9C1, 0xBAF9, 0x11CE, {0x8C, 0x82, 0x00, 0xAA, 0x00, 0x4B, 0xA9, 0x0B}};

struct IBindStatusCallback : public IUnknown {
    STDMETHOD(OnStartBinding)(DWORD dwReserved, IBinding* pib) = 0;
    STDMETHOD(GetPriority)(LONG* pnPriority) = 0;
    STDMETHOD(OnLowResource)(DWORD reserved) = 0;
    // ulProgress / ulProgressMax: bytes so far and expected (0 when unknown).
    // Any answer other than S_OK aborts the download with E_ABORT.
    STDMETHOD(OnProgress)(ULONG ulProgress, ULONG ulProgressMax, ULONG ulStatusCode, LPCWSTR szStatusText) = 0;
    // Called once when the download has ended (also when it could not start
    // after its arguments were taken): hresult is what URLDownloadToFileW
    // returns; szError, when not null, the cause of a failure in words: the
    // final answer's status and reason for a status of 400 and above ("404 Not
    // Found", the reason as the server sent it, printable ASCII only), or what
    // went wrong on the way ("connection refused", "the answer ended before it
    // was complete", ...). Valid only during the call; the answer is ignored.
    STDMETHOD(OnStopBinding)(HRESULT hresult, LPCWSTR szError) = 0;
    STDMETHOD(GetBindInfo)(DWORD* grfBINDF, BINDINFO* pbindinfo) = 0;
    STDMETHOD(OnDataAvailable)(DWORD grfBSCF, DWORD dwSize, FORMATETC* pformatetc, STGMEDIUM* pstgmed) = 0;
    STDMETHOD(OnObjectAvailable)(REFIID riid, IUnknown* punk) = 0;

protected:
    ~IBindStatusCallback() = default;
};
typedef IBindStatusCallback* LPBINDSTATUSCALLBACK;

// S_OK when the file is complete. E_ABORT when the callback stopped it,
// E_OUTOFMEMORY, E_INVALIDARG (no address or file), INET_E_* as above,
// HRESULT_FROM_WIN32 of ERROR_TOO_MANY_OPEN_FILES, ERROR_DISK_FULL or
// ERROR_ACCESS_DENIED when the file cannot be made, E_FAIL otherwise.
// The callback is called on the calling thread at least every 250 ms while
// the transfer runs, so that a deadline it keeps is honoured even on a server
// that sends nothing.
HRESULT URLDownloadToFileW(LPUNKNOWN pCaller, LPCWSTR szURL, LPCWSTR szFileName, DWORD dwReserved,
                           LPBINDSTATUSCALLBACK lpfnCB);
