// An off-screen drawing surface over a target DC: everything drawn into it goes to
// a bitmap of the target's clip box, which is copied to the target in one go when
// the object is destroyed, so a paint never shows half-drawn. The main view and the
// file selection page paint through it.
//
//   CPaintDC dc(this);
//   CMemDC mem(&dc);            // draw into mem, in the target's coordinates
#pragma once

#include <afxwin.h>

class CMemDC : public CDC {
public:
    explicit CMemDC(CDC* pDC);
    ~CMemDC() override;

    CMemDC(const CMemDC&) = delete;
    CMemDC& operator=(const CMemDC&) = delete;

    CBitmap m_bitmap;
    CBitmap* m_pOldBitmap = nullptr;
    CDC* m_pDC;
    CRect m_rect;
};
