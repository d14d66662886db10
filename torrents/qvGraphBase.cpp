/*
 * Keeps a memory DC with a selected bitmap between paints. Paint rebuilds them when the size
 * changes or none is selected, lets the subclass draw in bitmap coordinates, then copies the
 * result out. FreeBitmap undoes this and zeroes the size, which forces the next Paint to rebuild.
 */
#include "torrents/qvGraphBase.h"

qvGraphBase::qvGraphBase() : m_dcMem(nullptr), m_bmpMem(nullptr), m_hbmOld(nullptr), m_nWidth(0), m_nHeight(0) {}

qvGraphBase::~qvGraphBase()
{
    FreeBitmap();
}

void qvGraphBase::FreeBitmap()
{
    // The original bitmap goes back into the DC before the DC and the memory bitmap are deleted.
    if (m_dcMem && m_hbmOld)
        ::SelectObject(m_dcMem, m_hbmOld);
    m_hbmOld = nullptr;
    if (m_dcMem)
        ::DeleteDC(m_dcMem);
    m_dcMem = nullptr;
    if (m_bmpMem)
        ::DeleteObject(m_bmpMem);
    m_bmpMem = nullptr;
    m_nWidth = 0;
    m_nHeight = 0;
}

void qvGraphBase::Paint(CDC* pDC, const CRect& rect)
{
    int w = rect.right - rect.left;
    int h = rect.bottom - rect.top;
    if (w < 0 || h < 0)
        return;
    HDC target = pDC->GetSafeHdc();
    if (w != m_nWidth || h != m_nHeight || !m_hbmOld) {
        FreeBitmap();
        // Made compatible with the target, not with the memory DC, whose default bitmap is
        // monochrome.
        m_bmpMem = ::CreateCompatibleBitmap(target, w, h);
        m_dcMem = ::CreateCompatibleDC(target);
        if (!m_bmpMem || !m_dcMem) {
            FreeBitmap();
            return;
        }
        m_hbmOld = static_cast<HBITMAP>(::SelectObject(m_dcMem, m_bmpMem));
        m_nWidth = w;
        m_nHeight = h;
    }
    CDC* pMem = CDC::FromHandle(m_dcMem);
    DrawContent(pMem, CRect(0, 0, w, h));
    ::BitBlt(target, rect.left, rect.top, w, h, m_dcMem, 0, 0, SRCCOPY);
}
