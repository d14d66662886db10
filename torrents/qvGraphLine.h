// The rate graph: series drawn right to left from the newest sample, scaled to
// a running maximum that only grows between rescans (every 10,000 ms it falls
// back to the largest sample still held), with a grid that scrolls with the
// samples, scale labels and a legend. Sizes inside are device pixels.
#pragma once

#include <list>

#include "torrents/qvGraphBase.h"
#include "torrents/qvGraphItem.h"

class qvGraphLine : public qvGraphBase {
public:
    qvGraphLine();
    ~qvGraphLine() override;

    void Sample() override;
    void Clear() override;
    void DrawContent(CDC* pDC, const CRect& rect) override;
    virtual void AddSessionSeries();
    virtual void AddTorrentSeries();

    void RescanMax(BOOL bClear);
    void DeleteAllSeries();
    void DrawScale(CDC* pDC, const CRect& rect);
    void DrawLegend(CDC* pDC, const CRect& rect);

    // Samples a ring must hold to fill a width: width / step + 2.
    int GetFitCount(int nWidth) const { return nWidth / m_nStep + 2; }
    // x of the first vertical grid line for a graph whose right edge is nRight.
    int GetFirstGridX(int nRight) const;

    BOOL m_bShowLabels;
    BOOL m_bShowGrid;
    BOOL m_bShowLegend;
    COLORREF m_clrBack;
    COLORREF m_clrGrid;
    int m_nGridSpacing;
    int m_nStep;
    DWORD m_nMax;
    DWORD m_nSampleCount;
    DWORD m_dwLastRescan;
    std::list<qvGraphItem*> m_Series;
    HPEN m_penGrid;
};
