// One series of the speed graph: its type (which rate it samples), colour,
// legend name, a ring of samples and four pens (the colour and three shades
// toward the background).
#pragma once

#include <afxstr.h>
#include <windows.h>

// Series types.
enum {
    GRAPH_SERIES_GLOBAL_DOWNLOAD = 1,
    GRAPH_SERIES_GLOBAL_UPLOAD = 2,
    GRAPH_SERIES_TORRENT_DOWNLOAD = 3,
    GRAPH_SERIES_TORRENT_UPLOAD = 4,
};

// The current value of a series type in bytes per second (0 for an unknown type).
DWORD GetSeriesValue(int nType);
// The string id of a series type's legend name, 0 for an unknown type.
UINT FindSeriesName(int nType);

class qvGraphItem {
public:
    qvGraphItem(int nType = 0, COLORREF clrLine = 0);
    virtual ~qvGraphItem();

    qvGraphItem(const qvGraphItem&) = delete;
    qvGraphItem& operator=(const qvGraphItem&) = delete;

    // A new type empties the ring and loads the type's name.
    void SetType(int nType);
    void AddSample(DWORD dwValue);
    // Sample i counted back from the newest (0); 0 beyond the ring.
    DWORD GetSample(int i) const;
    // The largest of the samples held, 0 when none.
    DWORD GetMaxSample() const;
    // A ring of nSize samples that keeps the newest ones; with bGrowOnly only
    // ever larger.
    void SetCapacity(int nSize, BOOL bGrowOnly);
    void Clear();
    // Adds the current value of the series' type.
    DWORD TakeSample();
    // Makes the pens again whose colour changed against this background.
    void PreparePens(COLORREF clrBack);

    int m_nType;
    COLORREF m_clrLine;
    CString m_strName;
    HPEN m_Pens[4];
    COLORREF m_PenColors[4];
    DWORD* m_pSamples;
    int m_nCapacity;
    int m_nCount;
    int m_nPos;
};
