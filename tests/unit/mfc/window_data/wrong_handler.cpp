// Must not compile: OnSize has the wrong signature for ON_WM_SIZE (the build
// test expects the message of the map's signature check).
#include "afxwin.h"

class CWrongWnd : public CWnd {
protected:
    afx_msg void OnSize(int cx, int cy);
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CWrongWnd, CWnd)
    ON_WM_SIZE()
END_MESSAGE_MAP()
