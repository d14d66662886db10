// What the screen container routes to but does not own: the torrent list
// g_DownloadsWnd and the eight detail panes. Each comes from its own header
// once that exists; until then a stand-in of the same shape, which draws and
// takes nothing, lets the container and its screens build and run. The
// stand-ins live in a namespace of their own, so they never clash with the
// real classes in another translation unit.
#pragma once

#include <afxwin.h>

#include "app/qvDownload.h"
#include "framework/vqvObject.h"

#if __has_include("torrents/CDownloadsWnd.h")
#include "torrents/CDownloadsWnd.h"
#define QVX_HAVE_DOWNLOADS_WND 1
#else
#define QVX_HAVE_DOWNLOADS_WND 0
#endif

#if __has_include("torrents/CDownloadsWnd_Base.h") && __has_include("torrents/CDownloadsWnd_General.h") && \
    __has_include("torrents/CDownloadsWnd_Transfers.h") && __has_include("torrents/CDownloadsWnd_Files.h") &&  \
    __has_include("torrents/CDownloadsWnd_Peers.h") && __has_include("torrents/CDownloadsWnd_Pieces.h") &&     \
    __has_include("torrents/CDownloadsWnd_Speed.h") && __has_include("torrents/CDownloadsWnd_Logs.h") &&       \
    __has_include("torrents/CDownloadsWnd_Trackers.h")
#include "torrents/CDownloadsWnd_Base.h"
#include "torrents/CDownloadsWnd_Files.h"
#include "torrents/CDownloadsWnd_General.h"
#include "torrents/CDownloadsWnd_Logs.h"
#include "torrents/CDownloadsWnd_Peers.h"
#include "torrents/CDownloadsWnd_Pieces.h"
#include "torrents/CDownloadsWnd_Speed.h"
#include "torrents/CDownloadsWnd_Trackers.h"
#include "torrents/CDownloadsWnd_Transfers.h"
#define QVX_HAVE_DETAIL_PANES 1
#else
#define QVX_HAVE_DETAIL_PANES 0
#endif

namespace qvxstandin {

#if !QVX_HAVE_DOWNLOADS_WND
// The torrent list, empty: no rows, nothing selected, nothing drawn.
class CDownloadsWnd {
public:
    virtual ~CDownloadsWnd() = default;

    int m_bDetail = 0;
    int m_nDetailTab = 0;
    int m_nFocus = -1;

    void OnPaint(CDC*, LPCRECT) {}
    void OnSize(UINT, int, int) {}
    BOOL OnSettingChange(UINT, LPCTSTR) { return 1; }
    BOOL OnLButtonDown(UINT, int, int) { return 0; }
    BOOL OnLButtonUp(UINT, int, int) { return 1; }
    BOOL OnMouseMove(UINT, int, int) { return 1; }
    BOOL OnTapAndHold(int, int) { return 0; }
    BOOL OnKeyDown(UINT, UINT, UINT) { return 0; }
    void OnInitMenuPopup(CMenu*, UINT, BOOL) {}
    void Rebuild() {}
    void OnSortCommand(UINT) {}
    void OnDownloadsCommand(UINT) {}
    void ShowDetailTab(UINT) {}
    void OnFilterCommand(UINT) {}
    void OnQueueCommand(UINT) {}
    void SetRateLimit(int) {}
    void MoveStorage() {}
    void EditComment() {}
    vqvObjectSPtr<qvDownload> GetSelectedDownload() { return vqvObjectSPtr<qvDownload>(); }
};

inline CDownloadsWnd g_DownloadsWnd;
#endif

#if !QVX_HAVE_DETAIL_PANES
// The pane base: the operations the container calls, drawing and taking nothing.
class CDownloadsWnd_Base {
public:
    virtual ~CDownloadsWnd_Base() = default;
    virtual void Paint(CDC*, LPCRECT) {}
    virtual void OnSize(UINT, int, int) {}
    virtual BOOL OnSettingChange(UINT, LPCTSTR) { return 1; }
    virtual BOOL OnLButtonDown(UINT, int, int) { return 0; }
    virtual BOOL OnVScroll(UINT, UINT, CScrollBar*) { return 1; }
    virtual BOOL OnKeyDown(UINT, UINT, UINT) { return 0; }
    virtual void OnInitMenuPopup(CMenu*, UINT, BOOL) {}
};

class CDownloadsWnd_General : public CDownloadsWnd_Base {};
class CDownloadsWnd_Transfers : public CDownloadsWnd_Base {};
class CDownloadsWnd_Files : public CDownloadsWnd_Base {
public:
    BOOL OnLButtonUp(UINT, int, int) { return 0; }
    BOOL OnMouseMove(UINT, int, int) { return 0; }
    BOOL OnTapAndHold(int, int) { return 0; }
    void OnCommand(UINT) {}
};
class CDownloadsWnd_Trackers : public CDownloadsWnd_Base {
public:
    BOOL OnTapAndHold(int, int) { return 0; }
};
class CDownloadsWnd_Pieces : public CDownloadsWnd_Base {};
class CDownloadsWnd_Peers : public CDownloadsWnd_Base {
public:
    BOOL OnTapAndHold(int, int) { return 0; }
    void OnSortCommand(UINT) {}
};
class CDownloadsWnd_Speed : public CDownloadsWnd_Base {};
class CDownloadsWnd_Logs : public CDownloadsWnd_Base {
public:
    BOOL OnTapAndHold(int, int) { return 0; }
};
#endif

}  // namespace qvxstandin

#if !QVX_HAVE_DOWNLOADS_WND
using qvxstandin::CDownloadsWnd;
using qvxstandin::g_DownloadsWnd;
#endif
#if !QVX_HAVE_DETAIL_PANES
using qvxstandin::CDownloadsWnd_Base;
using qvxstandin::CDownloadsWnd_Files;
using qvxstandin::CDownloadsWnd_General;
using qvxstandin::CDownloadsWnd_Logs;
using qvxstandin::CDownloadsWnd_Peers;
using qvxstandin::CDownloadsWnd_Pieces;
using qvxstandin::CDownloadsWnd_Speed;
using qvxstandin::CDownloadsWnd_Trackers;
using qvxstandin::CDownloadsWnd_Transfers;
#endif
