#include "torrents/qvGraphItem.h"

#include "torrents/CDownloadsWnd_Base.h"

qvGraphItem::qvGraphItem(int nType, COLORREF clrLine)
    : m_nType(0), m_clrLine(clrLine), m_Pens{}, m_PenColors{}, m_pSamples(new DWORD[64]()), m_nCapacity(64),
      m_nCount(0), m_nPos(0)
{
    if (nType)
        SetType(nType);
}

qvGraphItem::~qvGraphItem()
{
    for (HPEN pen : m_Pens) {
        if (pen)
            ::DeleteObject(pen);
    }
    delete[] m_pSamples;
}

void qvGraphItem::SetType(int nType) { m_nType = nType; }
void qvGraphItem::AddSample(DWORD dwValue) { (void)dwValue; }
DWORD qvGraphItem::GetSample(int i) const { (void)i; return 0; }
DWORD qvGraphItem::GetMaxSample() const { return 0; }
void qvGraphItem::SetCapacity(int nSize, BOOL bGrowOnly) { (void)nSize; (void)bGrowOnly; }
void qvGraphItem::Clear() { m_nCount = 0; m_nPos = 0; }
DWORD qvGraphItem::TakeSample() { return 0; }
void qvGraphItem::PreparePens(COLORREF clrBack) { (void)clrBack; }

DWORD GetSeriesValue(int nType) { (void)nType; return 0; }
UINT FindSeriesName(int nType) { (void)nType; return 0; }
