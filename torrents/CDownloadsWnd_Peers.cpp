/*
 * Keeps a copy of the engine's peer list for the shown download and draws it as two-line rows
 * under a header. Paint calls UpdateScroll, which takes the selected download and calls
 * RefreshPeers. RefreshPeers refills m_Peers from the torrent handle at most every five seconds,
 * or at once when the download has changed, then sorts the list by the chosen column. DrawList
 * draws rows from the scroll position, and DrawPeerRow and LayOutRateLine fit each row's texts
 * into its width. m_Lock must be recursive, because SortPeers and SwapPeers lock it again while
 * RefreshPeers or SortPeers already holds it.
 */
#include "torrents/CDownloadsWnd_Peers.h"

// The pane reads two peer fields the engine keeps only for old callers: the
// queued state bit (never set) and the peer's estimated download rate (0).
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"

#include <libtorrent/peer_info.hpp>
#include <libtorrent/torrent_handle.hpp>

#include <cstdint>
#include <exception>

#include "app/qvxLogger.h"
#include "app/qvxOptions.h"
#include "framework/qvBase64Coder.h"
#include "framework/qvInterface.h"
#include "framework/qvScreenMetrics.h"
#include "framework/qvUtils.h"
#include "res/resource.h"
#include "torrents/CDownloadsWnd_Text.h"

namespace {

// This is the shortest time between two engine queries for the same download.
constexpr DWORD REFRESH_INTERVAL_MS = 5000;

std::uint32_t Bits(lt::peer_flags_t flags)
{
    // peer_flags_t is a strong type; turning it into a plain integer lets the text tables test its
    // bits with &.
    return static_cast<std::uint32_t>(flags);
}

CString FromNarrow(const std::string& text)
{
    if (text.empty())
        return CString();
    // The first call asks for the wide length and the second writes exactly that many characters.
    // The input has no terminator, so ReleaseBuffer(n) sets the length explicitly. A failed
    // conversion gives an empty string.
    int n = MultiByteToWideChar(CP_ACP, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    if (n <= 0)
        return CString();
    CString out;
    LPWSTR buffer = out.GetBuffer(n);
    MultiByteToWideChar(CP_ACP, 0, text.data(), static_cast<int>(text.size()), buffer, n);
    out.ReleaseBuffer(n);
    return out;
}

CString ClientName(const lt::peer_info& peer)
{
    if (peer.client.empty())
        return CString();
    // These are the same two steps as FromNarrow, but the client name is decoded as UTF-8 instead
    // of the system code page.
    int n = MultiByteToWideChar(CP_UTF8, 0, peer.client.data(), static_cast<int>(peer.client.size()), nullptr, 0);
    if (n <= 0)
        return CString();
    CString out;
    LPWSTR buffer = out.GetBuffer(n);
    MultiByteToWideChar(CP_UTF8, 0, peer.client.data(), static_cast<int>(peer.client.size()), buffer, n);
    out.ReleaseBuffer(n);
    return out;
}

}  // namespace

CDownloadsWnd_Peers::CDownloadsWnd_Peers()
    // The settings object may not be built yet: start from the setting's
    // default (download speed) and take the stored column after loading.
    : m_nSortColumn(2),
      m_nSortDirection(0),
      m_dwLastRefresh(GetTickCount()),
      m_bSortLoaded(FALSE)
{
}

CDownloadsWnd_Peers::~CDownloadsWnd_Peers()
{
    std::lock_guard<std::recursive_mutex> lock(m_Lock);
    m_Peers.clear();
}

void CDownloadsWnd_Peers::LoadSortColumn()
{
    // UpdateScroll calls this only while m_bSortLoaded is false and the options are loaded;
    // setting the flag keeps it from being called again.
    m_nSortColumn = static_cast<int>(g_Options.dwPeerSort);
    m_bSortLoaded = TRUE;
}

// ---- texts ----

CString CDownloadsWnd_Peers::GetSourceText(int nSource)
{
    // Only the first listed source the peer has is shown, so a peer found by both tracker and DHT
    // shows "T". With no listed bit set, the text is empty.
    static const struct {
        int bit;
        LPCWSTR text;
    } kSources[] = {
        {static_cast<int>(static_cast<std::uint8_t>(lt::peer_info::tracker)), L"T"},
        {static_cast<int>(static_cast<std::uint8_t>(lt::peer_info::dht)), L"H"},
        {static_cast<int>(static_cast<std::uint8_t>(lt::peer_info::pex)), L"X"},
        {static_cast<int>(static_cast<std::uint8_t>(lt::peer_info::lsd)), L"L"},
        {static_cast<int>(static_cast<std::uint8_t>(lt::peer_info::resume_data)), L"B"},
        {static_cast<int>(static_cast<std::uint8_t>(lt::peer_info::incoming)), L"I"},
    };
    for (const auto& source : kSources) {
        if (nSource & source.bit)
            return source.text;
    }
    return CString();
}

CString CDownloadsWnd_Peers::GetEncryptionText(unsigned int nFlags)
{
    // RC4 is tested first, so "R" wins when both bits are set; "N" means neither bit is set.
    if (nFlags & Bits(lt::peer_info::rc4_encrypted))
        return L"R";
    if (nFlags & Bits(lt::peer_info::plaintext_encrypted))
        return L"P";
    return L"N";
}

CString CDownloadsWnd_Peers::GetExtensionText(unsigned int nFlags)
{
    return (nFlags & Bits(lt::peer_info::supports_extensions)) ? CString(L"xt") : CString();
}

CString CDownloadsWnd_Peers::GetUploadOnlyText(unsigned int nFlags)
{
    return (nFlags & Bits(lt::peer_info::upload_only)) ? CString(L"U") : CString();
}

CString CDownloadsWnd_Peers::GetFlagsText(unsigned int nFlags)
{
    static const struct {
        std::uint32_t bit;
        UINT text;
    } kStates[] = {
        {Bits(lt::peer_info::connecting), 3118},
        {Bits(lt::peer_info::interesting), 3120},
        {Bits(lt::peer_info::choked), 3119},
        {Bits(lt::peer_info::remote_interested), 3122},
        {Bits(lt::peer_info::remote_choked), 3121},
        {Bits(lt::peer_info::handshake), 3117},
        {Bits(lt::peer_info::queued), 3123},
        {Bits(lt::peer_info::on_parole), 3129},
        {Bits(lt::peer_info::seed), 3130},
        {Bits(lt::peer_info::optimistic_unchoke), 3131},
        {Bits(lt::peer_info::snubbed), 3132},
    };
    // Only the first set state in the table's order is shown; for example, a peer that is both
    // connecting and choked shows only the connecting text. Each text is loaded from the string
    // resources by its id.
    for (const auto& state : kStates) {
        if (nFlags & state.bit) {
            CString text;
            text.LoadString(state.text);
            return text;
        }
    }
    return CString();
}

CString CDownloadsWnd_Peers::GetPeerLetters(const lt::peer_info& peer)
{
    unsigned int flags = Bits(peer.flags);
    // A tracker peer using RC4 that supports extensions and is not upload-only gives "TRxt".
    return GetSourceText(static_cast<int>(static_cast<std::uint8_t>(peer.source))) + GetEncryptionText(flags) +
           GetExtensionText(flags) + GetUploadOnlyText(flags);
}

CString CDownloadsWnd_Peers::GetPeerInfoText(const lt::peer_info& peer)
{
    CString info;
    // For that peer with queue lengths 3 and 1 and progress 0.5, the text is "TRxt  3|1  P:50%";
    // the percentage is truncated.
    info.Format(L"%s  %d|%d  P:%d%%", (LPCWSTR)GetPeerLetters(peer), peer.download_queue_length,
                peer.upload_queue_length, static_cast<int>(peer.progress * 100));
    // The engine estimates a peer's own download rate only when the peer
    // reports it; 0 means "not known", which a "0 B/s" would misstate.
    if (peer.remote_dl_rate > 0) {
        CString rate;
        rate.Format(L"  %s/s", (LPCWSTR)FormatByteSize(static_cast<INT64>(peer.remote_dl_rate)));
        info += rate;
    }
    return info;
}

CString CDownloadsWnd_Peers::GetAddressText(const lt::peer_info& peer)
{
    return FromNarrow(peer.ip.address().to_string());
}

void CDownloadsWnd_Peers::GetColumnTexts(const lt::peer_info& a, const lt::peer_info& b, CString& textA,
                                         CString& textB)
{
    // Only the text columns reach this from NeedsSwap: column 1 compares client names, column 9
    // the letters, and column 0 (the default) the addresses.
    switch (m_nSortColumn) {
    case 1:
        textA = FromNarrow(a.client);
        textB = FromNarrow(b.client);
        break;
    case 9:
        textA = GetPeerLetters(a);
        textB = GetPeerLetters(b);
        break;
    default:
        textA = GetAddressText(a);
        textB = GetAddressText(b);
        break;
    }
}

// ---- the list ----

void CDownloadsWnd_Peers::RefreshPeers()
{
    DWORD now = GetTickCount();
    // The list belongs to the download it was asked for: another download
    // shown empties it and asks the engine at once, whatever the interval.
    const bool otherDownload = m_pPeersOf.m_pObject != m_pDownload.m_pObject;
    // The unsigned difference survives tick wraparound. For example, a refresh at 1000 followed by
    // a call at 4000 gives 3000 < 5000, so the call returns early.
    if (!otherDownload && now - m_dwLastRefresh < REFRESH_INTERVAL_MS)
        return;
    m_dwLastRefresh = now;
    theApp.Log(LOG_DEBUG, L"Peers Refreshed");
    std::lock_guard<std::recursive_mutex> lock(m_Lock);
    // The list is emptied and m_pPeersOf is set before the engine is asked. A null download, an
    // invalid handle or a throwing call therefore leaves an empty list, which then waits the full
    // interval before the next try.
    m_Peers.clear();
    m_pPeersOf = m_pDownload;
    qvDownload* dl = m_pDownload.m_pObject;
    if (!dl)
        return;
    try {
        lt::torrent_handle handle = dl->GetHandle();
        if (!handle.is_valid())
            return;
        std::vector<lt::peer_info> peers;
        handle.get_peer_info(peers);
        for (const lt::peer_info& peer : peers)
            m_Peers.push_back(peer);
    } catch (const std::exception&) {
        // The torrent left the engine between the check and the call: the pane
        // shows no peers until the next refresh.
        m_Peers.clear();
        return;
    }
    // The list is sorted only after a successful query.
    SortPeers();
}

bool CDownloadsWnd_Peers::NeedsSwap(const lt::peer_info& a, const lt::peer_info& b)
{
    // Direction 1 swaps when a is smaller, moving larger values up the list; direction 0 puts
    // smaller values first.
    const bool largestFirst = m_nSortDirection == 1;
    auto numeric = [largestFirst](auto x, auto y) { return largestFirst ? x < y : x > y; };
    switch (m_nSortColumn) {
    case 2: return numeric(static_cast<float>(a.down_speed), static_cast<float>(b.down_speed));
    case 3: return numeric(static_cast<long long>(a.total_download), static_cast<long long>(b.total_download));
    case 4: return numeric(static_cast<float>(a.up_speed), static_cast<float>(b.up_speed));
    case 5: return numeric(static_cast<long long>(a.total_upload), static_cast<long long>(b.total_upload));
    case 6: return numeric(a.progress, b.progress);
    case 7: {
        // Sorted by the figure shown: a peer whose rate the engine does not
        // give shows none and goes after those that show one, either way.
        const bool shownA = a.remote_dl_rate > 0, shownB = b.remote_dl_rate > 0;
        if (shownA != shownB)
            return !shownA;
        // Two peers without a rate never swap, so they keep their order among themselves.
        return shownA && numeric(a.remote_dl_rate, b.remote_dl_rate);
    }
    case 8: return numeric(a.download_queue_length, b.download_queue_length);
    case 0:
    case 1:
    case 9: {
        CString textA, textB;
        GetColumnTexts(a, b, textA, textB);
        // A length of -1 means the strings are null-terminated. A failed comparison returns 0,
        // which matches neither result, so the peers are not swapped.
        int order = CompareStringW(LOCALE_SYSTEM_DEFAULT, NORM_IGNORECASE | NORM_IGNOREKANATYPE | NORM_IGNOREWIDTH,
                                   textA, -1, textB, -1);
        return largestFirst ? order == CSTR_GREATER_THAN : order == CSTR_LESS_THAN;
    }
    default: return false;
    }
}

void CDownloadsWnd_Peers::SortPeers()
{
    std::lock_guard<std::recursive_mutex> lock(m_Lock);
    const int n = static_cast<int>(m_Peers.size());
    // With fewer than two peers, or a column outside 0 to 9, the engine's order stays.
    if (n < 2 || m_nSortColumn < 0 || m_nSortColumn > 9)
        return;
    // This is a bubble sort. Each pass ends one element further from the end, and a pass without
    // an exchange stops the sort early. Peers swap only when NeedsSwap says so strictly, so equal
    // peers keep the engine's order. For 3 peers, the first pass compares positions 0–1 and 1–2,
    // the second only 0–1.
    for (int pass = 0; pass < n - 1; ++pass) {
        bool exchanged = false;
        for (int j = 0; j <= n - 2 - pass; ++j) {
            if (NeedsSwap(m_Peers[static_cast<size_t>(j)], m_Peers[static_cast<size_t>(j + 1)])) {
                SwapPeers(j, j + 1);
                exchanged = true;
            }
        }
        if (!exchanged)
            break;
    }
}

void CDownloadsWnd_Peers::SwapPeers(int i, int j)
{
    std::lock_guard<std::recursive_mutex> lock(m_Lock);
    std::swap(m_Peers[static_cast<size_t>(i)], m_Peers[static_cast<size_t>(j)]);
}

void CDownloadsWnd_Peers::OnSortCommand(UINT nId)
{
    // Only the ten sort commands, 32847 to 32856, are handled; they map to columns 0 to 9.
    if (nId < 32847 || nId > 32856)
        return;
    m_nSortColumn = static_cast<int>(nId - 32847);
    // The chosen column is written to the options, which LoadSortColumn reads back.
    g_Options.dwPeerSort = static_cast<DWORD>(m_nSortColumn);
    m_bSortLoaded = TRUE;
    // Every pick flips the direction, whether it is the same column or another. Starting from 0,
    // the first pick sorts largest first and the second smallest first.
    m_nSortDirection = m_nSortDirection ? 0 : 1;
    // What is on screen takes the new order now, not at the next refresh.
    SortPeers();
    InvalidateView();
}

// ---- painting ----

void CDownloadsWnd_Peers::UpdateScroll(int left, int top, int right, int bottom)
{
    if (!m_bSortLoaded && g_Options.m_bLoaded)
        LoadSortColumn();
    // The shown download follows the selection on every call; RefreshPeers compares it with
    // m_pPeersOf.
    m_pDownload = SelectedDownload();
    RefreshPeers();
    {
        std::lock_guard<std::recursive_mutex> lock(m_Lock);
        // m_nRows is set from the refreshed list before the base class's UpdateScroll runs.
        m_nRows = static_cast<int>(m_Peers.size());
    }
    CDownloadsWnd_Base::UpdateScroll(left, top, right, bottom);
}

void CDownloadsWnd_Peers::Paint(CDC* pDC, const CRect& rect)
{
    // The refresh runs inside Paint, so any paint after the interval has passed queries the
    // engine.
    UpdateScroll(rect.left, rect.top, rect.right, rect.bottom);
    CDownloadsWnd_Base::Paint(pDC, rect);
    // The header takes the first row height, and DrawList starts its rows one row below it.
    CRect header(rect.left, rect.top, rect.right, rect.top + m_nRowHeight);
    DrawHeader(pDC, header, TRUE, TRUE);
    DrawList(pDC, rect);
}

void CDownloadsWnd_Peers::DrawList(CDC* pDC, const CRect& rect)
{
    std::lock_guard<std::recursive_mutex> lock(m_Lock);
    const int count = static_cast<int>(m_Peers.size());
    // The bottom ScaleY(24) band is kept clear: a row that would reach into it ends the loop.
    const int barTop = rect.bottom - ScaleY(24);
    CRect row(rect.left, rect.top + m_nRowHeight, rect.right, rect.top + 2 * m_nRowHeight);
    int n = GetScrollPosition();
    for (int i = 0; i < count; ++i) {
        // Peers above the scroll position are counted off without moving row, so peer n lands in
        // the first row.
        if (n > 0) {
            --n;
            continue;
        }
        if (row.bottom > barTop)
            break;
        // Every row gets a separator except the last peer's row, and even that one gets it when
        // another row would fit below.
        BOOL separator = i < count - 1 || row.bottom + m_nRowHeight <= barTop;
        DrawPeerRow(pDC, row, separator, i == m_nFocus, i);
        row.OffsetRect(0, m_nRowHeight);
    }
}

// The second line of a transferring peer in the room it has (pixels from the
// client name's left edge to the row's right margin). The full line is the
// client name in a column of at least X(50), "D rate (total)" in one of at
// least X(60), then "U rate (total)". When that is too wide for the row, room
// is given up in this order, each step only when the one before is not
// enough: the client name ends in "..."; the columns lose their minimum
// widths; the totals are left out (the rates stay); the upload text ends in
// "...".
CDownloadsWnd_Peers::PeerRateLine CDownloadsWnd_Peers::LayOutRateLine(CDC* pDC, const CString& client, INT64 down,
                                                                       INT64 downTotal, INT64 up, INT64 upTotal,
                                                                       int nRoom)
{
    // Labels are measured in the small bold font and values in the small font, matching how
    // DrawPeerRow draws them. The DC's old font is put back before returning.
    CFont* pOld = pDC->SelectObject(&g_Interface.m_fontSmallBold);
    const int downLabel = pDC->GetTextExtent(CString(L"D ")).cx;
    const int upLabel = pDC->GetTextExtent(CString(L"U ")).cx;
    pDC->SelectObject(&g_Interface.m_fontSmall);
    const int ellipsis = pDC->GetTextExtent(CString(L"...")).cx;
    auto rateText = [](INT64 rate, INT64 total, bool withTotal) {
        CString text;
        if (withTotal)
            text.Format(L"%s/s (%s)", (LPCWSTR)FormatByteSize(rate), (LPCWSTR)FormatByteSize(total));
        else
            text.Format(L"%s/s", (LPCWSTR)FormatByteSize(rate));
        return text;
    };
    PeerRateLine line;
    bool placed = false;
    // Steps 0 to 3 try, in order: totals with minimum widths, totals without them, rates only with
    // minimums, rates only without. At each step the whole client name is used when it fits;
    // otherwise it is cut, as long as at least "..." fits beside the rates and X(4).
    for (int step = 0; step < 4 && !placed; ++step) {
        const bool withTotal = step < 2;
        const bool minimums = step % 2 == 0;
        line.down = rateText(down, downTotal, withTotal);
        line.up = rateText(up, upTotal, withTotal);
        const int downWidth = downLabel + pDC->GetTextExtent(line.down).cx + ScaleX(2);
        line.downColumn = minimums && downWidth < ScaleX(60) ? ScaleX(60) : downWidth;
        const int rates = line.downColumn + upLabel + pDC->GetTextExtent(line.up).cx;
        const int clientWidth = pDC->GetTextExtent(client).cx + ScaleX(4);
        const int clientColumn = minimums && clientWidth < ScaleX(50) ? ScaleX(50) : clientWidth;
        // For example, with nRoom 200, rates 150 and a client column of 60: 210 > 200, but 200 -
        // 150 - 4 = 46 is enough for "...". The client is then cut to 46 pixels and its column
        // becomes 50.
        if (clientColumn + rates <= nRoom) {
            line.client = client;
            line.clientColumn = clientColumn;
            placed = true;
        } else if (nRoom - rates - ScaleX(4) >= ellipsis) {
            line.client = FitRowName(pDC, client, nRoom - rates - ScaleX(4));
            line.clientColumn = nRoom - rates;
            placed = true;
        }
    }
    if (!placed) {
        // Too narrow even for the two rates beside "...": the upload rate
        // gives up what is left.
        line.client = L"...";
        // line.down and downColumn come from the last step: no totals and no minimums. The upload
        // text is cut to what remains, and it is dropped when nothing remains or when even its cut
        // form is still too wide.
        line.clientColumn = ellipsis + ScaleX(4);
        const int upRoom = nRoom - line.clientColumn - line.downColumn - upLabel;
        line.up = upRoom > 0 ? FitRowName(pDC, line.up, upRoom) : CString();
        if (upRoom <= 0 || pDC->GetTextExtent(line.up).cx > upRoom)
            line.up.Empty();
    }
    pDC->SelectObject(pOld);
    return line;
}

void CDownloadsWnd_Peers::DrawPeerRow(CDC* pDC, const CRect& rect, BOOL bSeparator, BOOL bFocused, int nPeer)
{
    // An index outside the list draws nothing. The caller shown, DrawList, holds m_Lock while this
    // reads m_Peers.
    if (nPeer < 0 || nPeer >= static_cast<int>(m_Peers.size()))
        return;
    const lt::peer_info& peer = m_Peers[static_cast<size_t>(nPeer)];
    if (bFocused)
        DrawRowBox(pDC, rect, TRUE);
    COLORREF oldColor = pDC->SetTextColor(RGB(255, 255, 255));
    int oldMode = pDC->SetBkMode(TRANSPARENT);
    CFont* pOld = pDC->SelectObject(&g_Interface.m_fontNormal);
    const int h = rect.Height();
    // The two lines are centred at one quarter and three quarters of the row height.
    const int upper = rect.top + h / 4;
    const int lower = rect.bottom - h / 4;

    // Whatever does not fit gives up room inside the row, never past its
    // right edge: the address stays whole as long as it can (it is the only
    // name a peer has: a long IPv6 address takes the small font before it
    // loses characters), the letters and counts after it end in "...".
    const int right = rect.right - ScaleX(4);
    int x = rect.left + ScaleX(4);
    CString address = GetAddressText(peer);
    CSize addressSize = pDC->GetTextExtent(address);
    const int y1 = upper - addressSize.cy / 2;
    int yAddress = y1;
    if (x + addressSize.cx > right) {
        pDC->SelectObject(&g_Interface.m_fontSmall);
        address = FitRowName(pDC, address, right - x);
        addressSize = pDC->GetTextExtent(address);
        yAddress = upper - addressSize.cy / 2;
    }
    pDC->ExtTextOut(x, yAddress, ETO_CLIPPED, &rect, address, nullptr);
    x += addressSize.cx + ScaleX(4);
    pDC->SelectObject(&g_Interface.m_fontSmallBold);
    // The letters and counts follow the address in the small bold font. They are drawn only when
    // even their cut form ends within the right margin.
    if (x < right) {
        CString info = FitRowName(pDC, GetPeerInfoText(peer), right - x);
        if (x + pDC->GetTextExtent(info).cx <= right)
            pDC->ExtTextOut(x, y1, ETO_CLIPPED, &rect, info, nullptr);
    }

    CString client = ClientName(peer);
    // The rate line appears only for a peer that is sending or receiving and has a known client
    // name. Otherwise the second line shows the peer's first matching state text in italic, or
    // nothing.
    if ((peer.down_speed > 0 || peer.up_speed > 0) && !client.IsEmpty()) {
        PeerRateLine line = LayOutRateLine(pDC, client, static_cast<INT64>(peer.down_speed), peer.total_download,
                                           static_cast<INT64>(peer.up_speed), peer.total_upload,
                                           right - (rect.left + ScaleX(4)));
        pDC->SelectObject(&g_Interface.m_fontSmall);
        int y2 = lower - pDC->GetTextExtent(line.client).cy / 2;
        x = rect.left + ScaleX(4);
        pDC->ExtTextOut(x, y2, ETO_CLIPPED, &rect, line.client, nullptr);
        x += line.clientColumn;
        // Each rate is a bold label followed by its value in the small font, after which x moves
        // on by the column width. The upload passes 0 because nothing follows it.
        auto drawRate = [&](LPCWSTR label, const CString& text, int column) {
            pDC->SelectObject(&g_Interface.m_fontSmallBold);
            CSize labelSize = pDC->GetTextExtent(label);
            pDC->ExtTextOut(x, y2, ETO_CLIPPED, &rect, label, static_cast<UINT>(wcslen(label)), nullptr);
            pDC->SelectObject(&g_Interface.m_fontSmall);
            pDC->ExtTextOut(x + labelSize.cx, y2, ETO_CLIPPED, &rect, text, nullptr);
            x += column;
        };
        drawRate(L"D ", line.down, line.downColumn);
        drawRate(L"U ", line.up, 0);
    } else {
        CString state = GetFlagsText(Bits(peer.flags));
        if (!state.IsEmpty()) {
            pDC->SelectObject(&g_Interface.m_fontSmallItalic);
            int hs = pDC->GetTextExtent(state).cy;
            pDC->ExtTextOut(rect.left + ScaleX(4), lower - hs / 2, ETO_CLIPPED, &rect, state, nullptr);
        }
    }
    if (bSeparator)
        DrawSeparator(pDC, rect.left, rect.top, rect.right, rect.bottom, FALSE);
    // The font, background mode and text colour go back to what they were on entry.
    pDC->SelectObject(pOld);
    pDC->SetBkMode(oldMode);
    pDC->SetTextColor(oldColor);
}

// ---- input and menus ----

BOOL CDownloadsWnd_Peers::OnLButtonDown(UINT nFlags, int x, int y)
{
    return CDownloadsWnd_Base::OnLButtonDown(nFlags, x, y) ? 1 : 0;
}

void CDownloadsWnd_Peers::ActivateRow(int nRow)
{
    CDownloadsWnd_Base::ActivateRow(nRow);
}

BOOL CDownloadsWnd_Peers::OnKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags)
{
    (void)nRepCnt;
    (void)nFlags;
    return KeyA(nChar);
}

void CDownloadsWnd_Peers::BuildSortMenu(CMenu& menu)
{
    menu.CreatePopupMenu();
    // Ten items, one for each column 0 to 9, with command id 32847 + column and texts from
    // consecutive string resources starting at IDS_PEERS_COLUMN_FIRST. The current column gets the
    // radio mark, and OnSortCommand maps the ids back to columns.
    for (int c = 0; c < 10; ++c) {
        CString text;
        text.LoadString(IDS_PEERS_COLUMN_FIRST + c);
        AppendPaneText(&menu, 32847 + c, text);
    }
    if (m_nSortColumn >= 0 && m_nSortColumn <= 9)
        menu.CheckMenuRadioItem(32847, 32856, 32847 + m_nSortColumn, MF_BYCOMMAND);
}

void CDownloadsWnd_Peers::OnInitMenuPopup(CMenu* pPopupMenu, UINT nIndex, BOOL bSysMenu)
{
    (void)bSysMenu;
    // Nothing is added when BeginPaneMenu turns this popup down.
    if (!BeginPaneMenu(pPopupMenu, nIndex))
        return;
    CMenu sort;
    BuildSortMenu(sort);
    // Detach hands the submenu's handle to the popup, so the CMenu destructor does not destroy a
    // menu the popup still holds.
    AppendPaneText(pPopupMenu, 0, qvBase64Coder::LoadEncodedString(3017), sort.Detach());
    AppendPaneItem(pPopupMenu, 0, 0);
    EndPaneMenu(pPopupMenu, 3);
}

BOOL CDownloadsWnd_Peers::OnTapAndHold(int x, int y)
{
    // With no rows there is no menu, and the same 0 is returned when the menu cannot be created.
    // Once the menu is built the return is 1, even when no view is there to show it.
    if (m_nRows == 0)
        return 0;
    CMenu menu;
    if (!menu.CreatePopupMenu())
        return 0;
    AppendPaneItem(&menu, 32821, 2023);
    AppendPaneItem(&menu, 0, 0);
    CMenu sort;
    BuildSortMenu(sort);
    AppendPaneText(&menu, 0, qvBase64Coder::LoadEncodedString(3017), sort.Detach());
    AppendPaneItem(&menu, 0, 0);
    CWnd* pView = GetView();
    if (!pView || !pView->GetSafeHwnd())
        return 1;
    POINT pt = {x, y};
    // x and y are client coordinates of the view, while TrackPopupMenu expects screen coordinates.
    pView->ClientToScreen(&pt);
    menu.TrackPopupMenu(0, pt.x, pt.y, pView);
    return 1;
}
