// The download manager's life (construction with its engine session, the stop
// request, the wait at the end of the program), its view hook and the session
// figures the screens read.
#include "app/qvxDownloads.h"

#include "app/qvxLogger.h"
#include "app/qvxEngineSession.h"

namespace {
using Guard = std::lock_guard<std::recursive_mutex>;
}

qvxDownloads::qvxDownloads()
    : m_bSessionStarted(0),
      m_nNextId(0),
      m_bDeleting(0),
      m_bWorkerRunning(0),
      m_bDeleteWorkerStarted(0),
      m_bShutdown(0),
      m_pViewHook(nullptr),
      m_hWorkerThread(NULL),
      m_hDeleteThread(NULL)
{
    // Nothing listens or starts until the worker's first pass (StartSession).
    m_pEngine = std::make_unique<qvxEngineSession>(EngineSessionParams());
}

qvxDownloads::~qvxDownloads()
{
    End();
}

void qvxDownloads::End()
{
    if (m_bEnded.exchange(1))
        return;
    theApp.Log(LOG_INFO, L"Shutdown");
    Shutdown();
    // Destroying the session sends the "stopped" announces (bounded by the
    // engine's stop_tracker_timeout).
    m_pEngine.reset();
    Guard lock(m_Lock);
    m_DeleteQueue.clear();
    m_AddsWaiting.clear();
    m_Downloads.clear();
}

void qvxDownloads::RequestStop()
{
    int expected = 0;
    if (m_bShutdown.compare_exchange_strong(expected, 1)) {
        m_bWorkerRunning = 0;
        WakeWorker();
    }
}

void qvxDownloads::Shutdown()
{
    RequestStop();
    // A delete worker may have been started by a command that came in while we
    // waited, so go on until neither thread is left.
    for (;;) {
        HANDLE hThread = NULL;
        {
            std::lock_guard<std::mutex> threads(m_ThreadLock);
            if (m_hWorkerThread) {
                hThread = m_hWorkerThread;
                m_hWorkerThread = NULL;
            } else if (m_hDeleteThread) {
                hThread = m_hDeleteThread;
                m_hDeleteThread = NULL;
            }
        }
        if (!hThread)
            return;
        WaitForSingleObject(hThread, INFINITE);
        CloseHandle(hThread);
    }
}

// ---------------------------------------------------------------------------------
// The main view

void qvxDownloads::SetViewHook(qvxViewHook* pHook)
{
    std::lock_guard<std::mutex> lock(m_ViewLock);
    m_pViewHook = pHook;
}

void qvxDownloads::InvalidateView()
{
    std::lock_guard<std::mutex> lock(m_ViewLock);
    if (m_pViewHook)
        m_pViewHook->Invalidate();
}

void qvxDownloads::TellView(const CString& text)
{
    std::lock_guard<std::mutex> lock(m_ViewLock);
    if (m_pViewHook)
        m_pViewHook->Tell(text);
}

void qvxDownloads::BeginViewWaitCursor()
{
    std::lock_guard<std::mutex> lock(m_ViewLock);
    if (m_pViewHook)
        m_pViewHook->BeginWaitCursor();
}

void qvxDownloads::EndViewWaitCursor()
{
    std::lock_guard<std::mutex> lock(m_ViewLock);
    if (m_pViewHook)
        m_pViewHook->EndWaitCursor();
}

// ---------------------------------------------------------------------------------
// Downloads by position and session figures

int qvxDownloads::IndexOf(vqvObjectSPtr<qvDownload> download, int nStart)
{
    Guard lock(m_Lock);
    for (int i = nStart < 0 ? 0 : nStart; i < static_cast<int>(m_Downloads.size()); ++i) {
        if (m_Downloads[i].m_pObject == download.m_pObject)
            return i;
    }
    return -1;
}

int qvxDownloads::IndexOfHandle(const lt::torrent_handle& handle)
{
    // An empty handle is equal to the handle of every download never added to the
    // engine: it names none of them.
    if (handle == lt::torrent_handle())
        return -1;
    Guard lock(m_Lock);
    for (int i = 0; i < static_cast<int>(m_Downloads.size()); ++i) {
        if (m_Downloads[i]->GetHandle() == handle)
            return i;
    }
    return -1;
}

vqvObjectSPtr<qvDownload> qvxDownloads::GetDownload(int index)
{
    Guard lock(m_Lock);
    if (index < 0 || index >= static_cast<int>(m_Downloads.size()))
        return vqvObjectSPtr<qvDownload>();
    return m_Downloads[index];
}

qvxSessionStatus qvxDownloads::GetSessionStatus()
{
    std::lock_guard<std::mutex> lock(m_StatusLock);
    return m_Status;
}

INT64 qvxDownloads::GetTotalDownload()
{
    return GetSessionStatus().total_download;
}

INT64 qvxDownloads::GetTotalUpload()
{
    return GetSessionStatus().total_upload;
}

BOOL qvxDownloads::HasIncomingConnections()
{
    return GetSessionStatus().has_incoming_connections;
}

float qvxDownloads::GetUploadRate()
{
    return GetSessionStatus().upload_rate;
}

float qvxDownloads::GetDownloadRate()
{
    return GetSessionStatus().download_rate;
}

int qvxDownloads::GetDhtNodes()
{
    return GetSessionStatus().dht_nodes;
}

CString qvxDownloads::InfoHashToHex(const BYTE* infoHash)
{
    CString text;
    if (!infoHash)
        return text;
    for (int i = 0; i < 20; ++i)
        text.AppendFormat(L"%02x", infoHash[i]);
    return text;
}
