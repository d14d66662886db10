/*
 * Keeps each series' recent rates in a ring. TakeSample reads the current rate for the type, and
 * AddSample writes it at m_nPos. GetSample reads backward from the newest value. SetCapacity
 * resizes the ring and keeps the newest values in order.
 */
#include "torrents/qvGraphItem.h"

#include "app/qvxDownloads.h"
#include "framework/qvInterface.h"
#include "torrents/CDownloadsWnd_Base.h"

DWORD GetSeriesValue(int nType)
{
    switch (nType) {
    case GRAPH_SERIES_GLOBAL_DOWNLOAD: return static_cast<DWORD>(g_Downloads.GetDownloadRate());
    case GRAPH_SERIES_GLOBAL_UPLOAD: return static_cast<DWORD>(g_Downloads.GetUploadRate());
    case GRAPH_SERIES_TORRENT_DOWNLOAD: return static_cast<DWORD>(CDownloadsWnd_Base::SelectedRate(FALSE));
    case GRAPH_SERIES_TORRENT_UPLOAD: return static_cast<DWORD>(CDownloadsWnd_Base::SelectedRate(TRUE));
    default: return 0;
    }
}

UINT FindSeriesName(int nType)
{
    if (nType >= GRAPH_SERIES_GLOBAL_DOWNLOAD && nType <= GRAPH_SERIES_TORRENT_UPLOAD)
        return 3142 + static_cast<UINT>(nType);
    return 0;
}

qvGraphItem::qvGraphItem(int nType, COLORREF clrLine)
    : m_nType(0), m_clrLine(clrLine), m_Pens{}, m_PenColors{}, m_pSamples(new DWORD[64]()), m_nCapacity(64),
      m_nCount(0), m_nPos(0)
{
    // m_nType starts at 0, so SetType sees a change and starts an empty ring; type 0 leaves the
    // name empty.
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

void qvGraphItem::SetType(int nType)
{
    if (nType != m_nType) {
        m_nType = nType;
        m_nCount = 0;
        m_nPos = 0;
    }
    UINT id = FindSeriesName(nType);
    m_strName.Empty();
    if (id)
        m_strName.LoadString(id);
}

void qvGraphItem::AddSample(DWORD dwValue)
{
    m_pSamples[m_nPos] = dwValue;
    // m_nCount grows until it reaches the capacity; with capacity 64, after 70 samples m_nPos is 6
    // and m_nCount stays 64.
    if (m_nPos + 1 > m_nCount)
        m_nCount = m_nPos + 1;
    if (++m_nPos >= m_nCapacity)
        m_nPos = 0;
}

DWORD qvGraphItem::GetSample(int i) const
{
    if (i < 0 || i >= m_nCapacity)
        return 0;
    // The newest sample is at m_nPos - 1, wrapped: with capacity 64 and m_nPos 0, sample 0 is slot
    // 63 and sample 1 is slot 62.
    return m_pSamples[(m_nCapacity + m_nPos - i - 1) % m_nCapacity];
}

DWORD qvGraphItem::GetMaxSample() const
{
    DWORD best = 0;
    for (int i = 0; i < m_nCount; ++i) {
        DWORD v = GetSample(i);
        if (v > best)
            best = v;
    }
    return best;
}

void qvGraphItem::SetCapacity(int nSize, BOOL bGrowOnly)
{
    if (nSize <= 0)
        return;
    if (bGrowOnly ? m_nCapacity >= nSize : m_nCapacity == nSize)
        return;
    // Copies the newest min(count, nSize) samples oldest first, then re-adds them to the fresh
    // ring so their order is kept; with 100 held and nSize 50, the 50 newest remain.
    int keep = m_nCount < nSize ? m_nCount : nSize;
    DWORD* kept = new DWORD[keep > 0 ? keep : 1];
    for (int i = 0; i < keep; ++i)
        kept[i] = GetSample(keep - 1 - i);  // oldest first
    delete[] m_pSamples;
    m_pSamples = new DWORD[nSize]();
    m_nCapacity = nSize;
    m_nCount = 0;
    m_nPos = 0;
    for (int i = 0; i < keep; ++i)
        AddSample(kept[i]);
    delete[] kept;
}

void qvGraphItem::Clear()
{
    // Only the counters reset; the ring keeps its size and old values, which GetMaxSample skips
    // because it reads just m_nCount samples.
    m_nCount = 0;
    m_nPos = 0;
}

DWORD qvGraphItem::TakeSample()
{
    DWORD v = GetSeriesValue(m_nType);
    AddSample(v);
    return v;
}

void qvGraphItem::PreparePens(COLORREF clrBack)
{
    static const int kWeights[3] = {102, 153, 204};
    static const int kWeightsOnBlack[3] = {51, 102, 153};
    for (int k = 0; k < 4; ++k) {
        COLORREF clr = m_clrLine;
        if (k > 0)
            clr = BlendColors(m_clrLine, clrBack, clrBack == 0 ? kWeightsOnBlack[k - 1] : kWeights[k - 1]);
        if (m_Pens[k] && m_PenColors[k] == clr)
            continue;
        if (m_Pens[k])
            ::DeleteObject(m_Pens[k]);
        m_Pens[k] = ::CreatePen(PS_SOLID, 1, clr);
        m_PenColors[k] = clr;
    }
}
