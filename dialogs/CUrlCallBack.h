// The bind-status callback of the URL download: passes progress to the
// dialog, aborts the download on a cancel request or after its deadline, and
// keeps the cause of a failure the download names in words.
// Lives on the download thread's stack for one download.
#pragma once

#include <afxstr.h>
#include <urlmon.h>

class CTorrentURLDlg;

class CUrlCallBack : public IBindStatusCallback {
public:
    CUrlCallBack();
    virtual ~CUrlCallBack() = default;

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppv) override;
    ULONG STDMETHODCALLTYPE AddRef() override;
    ULONG STDMETHODCALLTYPE Release() override;
    HRESULT STDMETHODCALLTYPE OnStartBinding(DWORD dwReserved, IBinding* pib) override;
    HRESULT STDMETHODCALLTYPE GetPriority(LONG* pnPriority) override;
    HRESULT STDMETHODCALLTYPE OnLowResource(DWORD reserved) override;
    HRESULT STDMETHODCALLTYPE OnProgress(ULONG ulProgress, ULONG ulProgressMax, ULONG ulStatusCode,
                                         LPCWSTR szStatusText) override;
    HRESULT STDMETHODCALLTYPE OnStopBinding(HRESULT hresult, LPCWSTR szError) override;
    HRESULT STDMETHODCALLTYPE GetBindInfo(DWORD* grfBINDF, BINDINFO* pbindinfo) override;
    HRESULT STDMETHODCALLTYPE OnDataAvailable(DWORD grfBSCF, DWORD dwSize, FORMATETC* pformatetc,
                                              STGMEDIUM* pstgmed) override;
    HRESULT STDMETHODCALLTYPE OnObjectAvailable(REFIID riid, IUnknown* punk) override;

    CTorrentURLDlg* m_pDialog;
    // The time limit runs from m_dwStart for m_dwLimit ms. Elapsed time is
    // compared, never a tick sum: the 32-bit tick count wraps every 49.7
    // days, and a sum taken near the wrap would abort at once.
    DWORD m_dwStart;
    DWORD m_dwLimit;
    BOOL m_bDeadline;
    // The cause the download named when it ended ("404 Not Found", "connection
    // refused"); empty when it named none.
    CString m_strCause;
};
