// The off-screen drawing surface.
#include "drawing/CMemDC.h"

CMemDC::CMemDC(CDC* pDC) : m_pDC(pDC)
{
    pDC->GetClipBox(&m_rect);
    CreateCompatibleDC(pDC);
    m_bitmap.CreateCompatibleBitmap(pDC, m_rect.Width(), m_rect.Height());
    m_pOldBitmap = SelectObject(&m_bitmap);
    // Moving the window origin to the clip box's corner lets callers draw in the target's
    // coordinates while landing at 0,0 of the bitmap.
    SetWindowOrg(m_rect.left, m_rect.top);
    FillSolidRect(&m_rect, ::GetBkColor(pDC->m_hAttribDC));
}

CMemDC::~CMemDC()
{
    // The copy to the target happens here, so this object must be destroyed before the target DC.
    m_pDC->BitBlt(m_rect.left, m_rect.top, m_rect.Width(), m_rect.Height(), this, m_rect.left, m_rect.top, SRCCOPY);
    SelectObject(m_pOldBitmap);
    m_bitmap.DeleteObject();
    DeleteDC();
}
