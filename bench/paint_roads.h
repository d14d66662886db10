// The two roads a paint benchmark times, shared by the screen and pane benches:
//   /0  the drawing alone, into one off-screen bitmap kept from frame to frame,
//       copied to the view;
//   /1  the view invalidated and painted through WM_PAINT as the program paints;
//   /2  that road and the host's composition of the frame the display shows.
#pragma once

#include <afxwin.h>

#include "host/detail/host.h"

#include <benchmark/benchmark.h>

#include <string>

namespace bench {

// Road 0: `paint(CDC*, const CRect&)` draws a frame into the kept bitmap.
template <class Paint>
void TimeOffscreenPaints(benchmark::State& state, CWnd& view, Paint paint)
{
    CRect rc;
    view.GetClientRect(&rc);
    CClientDC windowDC(&view);
    CDC memDC;
    memDC.CreateCompatibleDC(&windowDC);
    CBitmap bitmap;
    bitmap.CreateCompatibleBitmap(&windowDC, rc.Width(), rc.Height());
    CBitmap* pOld = memDC.SelectObject(&bitmap);
    for (auto _ : state) {
        paint(&memDC, rc);
        windowDC.BitBlt(0, 0, rc.Width(), rc.Height(), &memDC, 0, 0, SRCCOPY);
    }
    memDC.SelectObject(pOld);
}

// Roads 1 and 2; `paints` is the view's own count of WM_PAINTs, reported per frame.
inline void TimeWindowPaints(benchmark::State& state, CWnd& view, int road, const int& paints)
{
    const int before = paints;
    for (auto _ : state) {
        // As the program's refreshes ask for it: no erase.
        view.InvalidateRect(nullptr, FALSE);
        UpdateWindow(view.m_hWnd);
        if (road == 2)
            benchmark::DoNotOptimize(pl::host::Snapshot());
    }
    state.counters["paints/frame"] = double(paints - before) / double(state.iterations());
}

inline void LabelRoad(benchmark::State& state, int road, CWnd& view)
{
    static const char* kinds[] = {"drawing alone", "WM_PAINT road", "WM_PAINT road and composition"};
    CRect rc;
    view.GetClientRect(&rc);
    state.SetLabel(std::string(kinds[road]) + ", " + std::to_string(rc.Width()) + "x" + std::to_string(rc.Height()));
}

}  // namespace bench
