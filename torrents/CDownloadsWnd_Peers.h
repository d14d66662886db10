// Detail tab 3: the peers the engine knows for the shown download, one
// two-line row each, sorted by one of ten columns in either direction. The
// list is asked of the engine on the user-interface thread at most once every
// 5,000 ms, when the pane paints; the column is remembered in
// Torrents.dwPeerSort.
#pragma once

#include <libtorrent/fwd.hpp>

#include <mutex>
#include <vector>

#include "torrents/CDownloadsWnd_Base.h"

class CDownloadsWnd_Peers : public CDownloadsWnd_Base {
public:
    CDownloadsWnd_Peers();
    ~CDownloadsWnd_Peers() override;

    void Paint(CDC* pDC, const CRect& rect) override;
    void UpdateScroll(int left, int top, int right, int bottom) override;
    BOOL OnLButtonDown(UINT nFlags, int x, int y) override;
    void ActivateRow(int nRow) override;
    BOOL OnKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags) override;
    void OnInitMenuPopup(CMenu* pPopupMenu, UINT nIndex, BOOL bSysMenu) override;
    virtual void DrawList(CDC* pDC, const CRect& rect);

    // Asks the engine again when 5,000 ms have passed since the last time.
    void RefreshPeers();
    void SortPeers();
    void SwapPeers(int i, int j);
    // The texts the text columns compare: client names (column 1), letters
    // (column 9), else addresses.
    void GetColumnTexts(const lt::peer_info& a, const lt::peer_info& b, CString& textA, CString& textB);
    void DrawPeerRow(CDC* pDC, const CRect& rect, BOOL bSeparator, BOOL bFocused, int nPeer);
    // The texts and column widths of a transferring peer's second line.
    struct PeerRateLine {
        CString client, down, up;
        int clientColumn = 0, downColumn = 0;
    };
    static PeerRateLine LayOutRateLine(CDC* pDC, const CString& client, INT64 down, INT64 downTotal, INT64 up,
                                       INT64 upTotal, int nRoom);
    static CString GetSourceText(int nSource);
    static CString GetEncryptionText(unsigned int nFlags);
    static CString GetExtensionText(unsigned int nFlags);
    static CString GetUploadOnlyText(unsigned int nFlags);
    static CString GetFlagsText(unsigned int nFlags);
    // The four letter texts of a peer run together.
    static CString GetPeerLetters(const lt::peer_info& peer);
    static CString GetAddressText(const lt::peer_info& peer);
    // The first line's text after the address: letters, request queues,
    // progress, and the peer's own download rate when the engine gives one.
    static CString GetPeerInfoText(const lt::peer_info& peer);
    // Sort commands 32847-32856.
    void OnSortCommand(UINT nId);
    BOOL OnTapAndHold(int x, int y);

    // Takes the sort column from Torrents.dwPeerSort. The pane is built before
    // the settings are loaded, so the first paint after loading calls it.
    void LoadSortColumn();

    std::vector<lt::peer_info> m_Peers;
    int m_nSortColumn;
    int m_nSortDirection;
    std::recursive_mutex m_Lock;
    DWORD m_dwLastRefresh;
    // The download m_Peers was asked for (empty before the first refresh).
    vqvObjectSPtr<qvDownload> m_pPeersOf;

private:
    // Whether neighbours a, b (in this order) must be exchanged.
    bool NeedsSwap(const lt::peer_info& a, const lt::peer_info& b);
    void BuildSortMenu(CMenu& menu);

    BOOL m_bSortLoaded;
};
