/*
 * Receives the URL download's status calls on the download thread. It passes progress to the
 * dialog and ends the transfer by returning E_ABORT from OnProgress; only OnProgress and
 * OnStopBinding do anything.
 */
#include "dialogs/CUrlCallBack.h"

#include <winkernel.h>

#include "app/qvxOptions.h"
#include "dialogs/CTorrentURLDlg.h"

CUrlCallBack::CUrlCallBack() : m_pDialog(nullptr), m_dwStart(0), m_dwLimit(0), m_bDeadline(FALSE) {}

HRESULT CUrlCallBack::QueryInterface(REFIID, void**) { return E_NOTIMPL; }
ULONG CUrlCallBack::AddRef() { return 0; }
ULONG CUrlCallBack::Release() { return 0; }
HRESULT CUrlCallBack::OnStartBinding(DWORD, IBinding*) { return E_NOTIMPL; }
HRESULT CUrlCallBack::GetPriority(LONG*) { return E_NOTIMPL; }
HRESULT CUrlCallBack::OnLowResource(DWORD) { return E_NOTIMPL; }
HRESULT CUrlCallBack::OnStopBinding(HRESULT, LPCWSTR szError)
{
    m_strCause = szError ? szError : L"";
    return S_OK;
}
HRESULT CUrlCallBack::GetBindInfo(DWORD*, BINDINFO*) { return E_NOTIMPL; }
HRESULT CUrlCallBack::OnDataAvailable(DWORD, DWORD, FORMATETC*, STGMEDIUM*) { return E_NOTIMPL; }
HRESULT CUrlCallBack::OnObjectAvailable(REFIID, IUnknown*) { return E_NOTIMPL; }

HRESULT CUrlCallBack::OnProgress(ULONG ulProgress, ULONG ulProgressMax, ULONG, LPCWSTR)
{
    if (g_Options.m_bCancelUrlDownload) {
        // The shared cancel request is cleared as it is honoured, so the next download does not
        // abort at its first progress call.
        g_Options.m_bCancelUrlDownload = FALSE;
        return E_ABORT;
    }
    // Unsigned subtraction keeps the elapsed time right across the wrap: start 0xFFFFFF00 and now
    // 0x100 give 0x200, which is 512 ms.
    if (m_bDeadline && GetTickCount() - m_dwStart > m_dwLimit)
        return E_ABORT;
    if (m_pDialog)
        m_pDialog->SetProgress(ulProgress, ulProgressMax);
    return S_OK;
}
