// A small chart painted through an off-screen bitmap: the content is drawn into
// a memory device context of the target's size and copied in one BitBlt. The
// bitmap is made again only when the size changes.
#pragma once

#include <afxwin.h>
#include <windows.h>

class qvGraphBase {
public:
    qvGraphBase();
    virtual ~qvGraphBase();

    qvGraphBase(const qvGraphBase&) = delete;
    qvGraphBase& operator=(const qvGraphBase&) = delete;

    virtual void Sample() {}
    virtual void Clear() {}
    virtual void DrawContent(CDC* pDC, const CRect& rect) { (void)pDC; (void)rect; }
    virtual void Paint(CDC* pDC, const CRect& rect);

    HDC m_dcMem;
    HBITMAP m_bmpMem;
    HBITMAP m_hbmOld;
    int m_nWidth;
    int m_nHeight;

protected:
    void FreeBitmap();
};
