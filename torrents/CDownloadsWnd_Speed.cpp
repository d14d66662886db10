/*
 * Shows a line graph of the selected download's rates. The pane owns one qvGraphLine, which each
 * UpdateScroll deletes and rebuilds with its series, legend, labels and colours. Paint draws the
 * graph below the header and then calls Sample.
 */
#include "torrents/CDownloadsWnd_Speed.h"

#include "framework/qvInterface.h"
#include "framework/qvScreenMetrics.h"
#include "torrents/qvGraphLine.h"

CDownloadsWnd_Speed::CDownloadsWnd_Speed() : m_pGraph(nullptr) {}

CDownloadsWnd_Speed::~CDownloadsWnd_Speed()
{
    delete m_pGraph;
}

void CDownloadsWnd_Speed::UpdateScroll(int left, int top, int right, int bottom)
{
    m_pDownload = SelectedDownload();
    CDownloadsWnd_Base::UpdateScroll(left, top, right, bottom);
    // Each relayout replaces the graph with a fresh qvGraphLine.
    delete m_pGraph;
    m_pGraph = new qvGraphLine();
    m_pGraph->AddTorrentSeries();
    m_pGraph->m_bShowLegend = 1;
    m_pGraph->m_bShowLabels = 1;
    m_pGraph->m_clrBack = BlendColors(g_Interface.m_clrFace, g_Interface.m_clrAccent, 75);
    m_pGraph->m_clrGrid = BlendColors(g_Interface.m_clrFace, g_Interface.m_clrAccent, 0);
}

CRect CDownloadsWnd_Speed::GetGraphRect(const CRect& client, int nRowHeight)
{
    // With a 200 × 300 client at scale 1 and a row height of 20, the rectangle spans 0..200 by
    // 20..276, deflates to 8..192 by 28..268, and then starts at 12, 32.
    CRect rc(client.left, client.top + nRowHeight, client.right, client.bottom - ScaleY(24));
    rc.DeflateRect(ScaleX(8), ScaleY(8));
    rc.left += ScaleX(4);
    rc.top += ScaleX(4);
    return rc;
}

void CDownloadsWnd_Speed::Paint(CDC* pDC, const CRect& rect)
{
    CDownloadsWnd_Base::Paint(pDC, rect);
    CRect header(rect.left, rect.top, rect.right, rect.top + m_nRowHeight);
    DrawHeader(pDC, header, TRUE, TRUE);
    if (m_pGraph) {
        m_pGraph->Paint(pDC, GetGraphRect(rect, m_nRowHeight));
        m_pGraph->Sample();
    }
}

BOOL CDownloadsWnd_Speed::HitTestRow(int x, int y, int* pnRow)
{
    (void)x;
    (void)y;
    (void)pnRow;
    // The graph has no rows, so no point ever hits one.
    return FALSE;
}

BOOL CDownloadsWnd_Speed::OnLButtonDown(UINT nFlags, int x, int y)
{
    return CDownloadsWnd_Base::OnLButtonDown(nFlags, x, y) ? 1 : 0;
}

BOOL CDownloadsWnd_Speed::OnKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags)
{
    (void)nRepCnt;
    (void)nFlags;
    m_nRows = 1;
    return KeyA(nChar);
}

void CDownloadsWnd_Speed::OnInitMenuPopup(CMenu* pPopupMenu, UINT nIndex, BOOL bSysMenu)
{
    (void)bSysMenu;
    if (BeginPaneMenu(pPopupMenu, nIndex))
        EndPaneMenu(pPopupMenu, 5);
}
