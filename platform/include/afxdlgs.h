// The class library's dialogs: CDialog (modal and modeless, from dialog
// templates), dialog data exchange and validation (DDX_ / DDV_), and
// AfxMessageBox. Included by afxwin.h.
//
//     class CMyDlg : public CDialog {
//     public:
//         CMyDlg() : CDialog(IDD_MY) {}
//         CString m_strName;
//         int m_bSeed = 0;
//     protected:
//         void DoDataExchange(CDataExchange* pDX) override
//         {
//             DDX_Text(pDX, IDC_NAME, m_strName);
//             DDX_Check(pDX, IDC_SEED, m_bSeed);
//         }
//     };
//     CMyDlg dlg;
//     if (dlg.DoModal() == IDOK) ... dlg.m_strName ...
//
// On the device every dialog fills the screen below the task bar
// (m_bFullScreen, set by default): CDialog::OnInitDialog sizes it with
// SHInitDialog, and a soft-key bar made afterwards shortens it to end above
// the bar. A dialog whose controls reach below the screen scrolls. Dialogs
// take their templates from AfxGetResourceHandle().
#pragma once

#include "afxwin.h"

class CDialog : public CWnd {
    DECLARE_DYNAMIC(CDialog)
public:
    CDialog() = default;
    explicit CDialog(UINT nIDTemplate, CWnd* pParentWnd = nullptr);
    explicit CDialog(LPCTSTR lpszTemplateName, CWnd* pParentWnd = nullptr);
    ~CDialog() override;

    // Modeless: makes the dialog (shown when its template says WS_VISIBLE).
    // FALSE when the template is missing or a control cannot be made.
    virtual BOOL Create(LPCTSTR lpszTemplateName, CWnd* pParentWnd = nullptr);
    virtual BOOL Create(UINT nIDTemplate, CWnd* pParentWnd = nullptr);
    using CWnd::Create;

    // Modal: runs the dialog until EndDialog and returns its result (-1 when
    // the dialog could not be made). The owner is pParentWnd's top-level
    // window, or without one the active window of the thread (an open dialog
    // owns the dialogs it opens), else the main window; it is disabled while
    // the dialog runs. Messages of the dialog pass PreTranslateMessage of the
    // dialog's windows (the focused control up to the dialog) before the
    // dialog keyboard (IsDialogMessage).
    virtual INT_PTR DoModal();
    // Ends the dialog with nResult once the current handler returns.
    void EndDialog(int nResult);

    void NextDlgCtrl() const;
    void PrevDlgCtrl() const;
    void GotoDlgCtrl(CWnd* pWndCtrl);
    void SetDefID(UINT nID);
    DWORD GetDefID() const;  // MAKELONG(id, DC_HASDEFID), 0 without a default
    void MapDialogRect(LPRECT lpRect) const;

    // Overridables. The base OnInitDialog fills list and combo boxes from the
    // template's item lists, runs UpdateData(FALSE), makes the dialog full
    // screen (m_bFullScreen) and returns TRUE (the first tab stop gets the
    // focus). The base OnOK runs UpdateData(TRUE) and ends with IDOK when it
    // succeeds; OnCancel ends with IDCANCEL.
    virtual BOOL OnInitDialog();
    virtual void OnOK();
    virtual void OnCancel();
    BOOL PreTranslateMessage(MSG* pMsg) override;
    // A dialog whose controls reach below its window scrolls: its layout
    // (WM_SIZE, WM_SETTINGCHANGE, WM_INITDIALOG) sees the controls unscrolled,
    // then the scroll bar follows their extent.
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

    LPCTSTR m_lpszTemplateName = nullptr;  // an id (MAKEINTRESOURCE) or a name
    UINT m_nIDHelp = 0;
    CWnd* m_pParentWnd = nullptr;
    BOOL m_bFullScreen = TRUE;

protected:
    // Sends the template's item lists (DLGINIT resource) to its controls.
    BOOL ExecuteDlgInit(LPCTSTR lpszResourceName);

    DECLARE_MESSAGE_MAP()

private:
    HWND PreModal();
    CString m_strTemplateName;  // keeps a named template's text
};

// The dialog procedure of every CDialog: WM_INITDIALOG calls OnInitDialog.
INT_PTR CALLBACK AfxDlgProc(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam);

// ---------------------------------------------------------------------------
// Dialog data exchange: pDX->m_bSaveAndValidate TRUE reads the control into
// the value, FALSE shows the value in the control. A text that is not a
// number of the kind asked tells the user (a message box), puts the focus on
// the control and fails the exchange (UpdateData returns FALSE).

void DDX_Text(CDataExchange* pDX, int nIDC, CString& value);
// A decimal number, blanks around it allowed; values outside the type's
// range are refused.
void DDX_Text(CDataExchange* pDX, int nIDC, int& value);
void DDX_Text(CDataExchange* pDX, int nIDC, UINT& value);  // also DWORD: no sign
// A check box's state (BST_UNCHECKED / BST_CHECKED / BST_INDETERMINATE).
void DDX_Check(CDataExchange* pDX, int nIDC, int& value);
// Attaches rControl to the control the first time (its messages then go
// through the object).
void DDX_Control(CDataExchange* pDX, int nIDC, CWnd& rControl);
// On reading only: a value outside minVal..maxVal tells the user the range
// and fails the exchange.
void DDV_MinMaxInt(CDataExchange* pDX, int value, int minVal, int maxVal);
void DDV_MinMaxUInt(CDataExchange* pDX, UINT value, UINT minVal, UINT maxVal);

// ---------------------------------------------------------------------------
// Message boxes of the application: the caption is the application's name
// and the owner the thread's active window (else the main window). A string
// id that the string table lacks shows an empty text.
int AfxMessageBox(LPCTSTR lpszText, UINT nType = MB_OK, UINT nIDHelp = 0);
int AfxMessageBox(UINT nIDPrompt, UINT nType = MB_OK, UINT nIDHelp = static_cast<UINT>(-1));
