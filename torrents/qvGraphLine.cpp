#include "torrents/qvGraphLine.h"

qvGraphLine::qvGraphLine()
    : m_bShowLabels(1), m_bShowGrid(1), m_bShowLegend(1), m_clrBack(0), m_clrGrid(0x800000), m_nGridSpacing(32),
      m_nStep(2), m_nMax(0), m_nSampleCount(0), m_dwLastRescan(0), m_penGrid(nullptr)
{
}

qvGraphLine::~qvGraphLine()
{
    DeleteAllSeries();
    if (m_penGrid)
        ::DeleteObject(m_penGrid);
}

void qvGraphLine::Sample() {}
void qvGraphLine::Clear() {}
void qvGraphLine::DrawContent(CDC* pDC, const CRect& rect) { pDC->FillSolidRect(&rect, m_clrBack); }
void qvGraphLine::AddSessionSeries() {}
void qvGraphLine::AddTorrentSeries() {}
void qvGraphLine::RescanMax(BOOL bClear) { (void)bClear; }
void qvGraphLine::DeleteAllSeries()
{
    for (qvGraphItem* item : m_Series)
        delete item;
    m_Series.clear();
}
void qvGraphLine::DrawScale(CDC* pDC, const CRect& rect) { (void)pDC; (void)rect; }
void qvGraphLine::DrawLegend(CDC* pDC, const CRect& rect) { (void)pDC; (void)rect; }
int qvGraphLine::GetFirstGridX(int nRight) const { return nRight; }
