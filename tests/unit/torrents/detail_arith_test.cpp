// The detail panes' arithmetic: piece cells and colour steps, focus moves,
// peer sorting and letters, name cutting.
#include <libtorrent/peer_info.hpp>

#include <gtest/gtest.h>

#include "app/qvxOptions.h"
#include "detail_test_util.h"
#include "framework/qvInterface.h"
#include "torrents/CDownloadsWnd_Files.h"
#include "torrents/CDownloadsWnd_General.h"
#include "torrents/CDownloadsWnd_Logs.h"
#include "torrents/CDownloadsWnd_Peers.h"
#include "torrents/CDownloadsWnd_Pieces.h"
#include "torrents/CDownloadsWnd_Trackers.h"
#include "torrents/CDownloadsWnd_Transfers.h"

using detailtest::Stage;

// 2.5 pieces a cell: cells of 2 and 3 pieces alternate.
TEST(PiecesArithmetic, CellsOfTwoAndThreePiecesAlternate)
{
    // With start going 0, 2.5, 5, 7.5, 10, 12.5, these pairs match first = floor(start) and last =
    // floor(start + 2.5). Each cell's last is the next cell's first, so every piece from 0 to 15
    // lands in exactly one cell.
    const int expected[][2] = {{0, 2}, {2, 5}, {5, 7}, {7, 10}, {10, 12}, {12, 15}};
    // A double keeps the half pieces. 2.5 and its sums are exact in binary, so the expected edges
    // don't drift over the six steps.
    double start = 0;
    for (const auto& cell : expected) {
        int first = 0, last = 0;
        CDownloadsWnd_Pieces::GetCellPieces(start, 2.5, &first, &last);
        EXPECT_EQ(first, cell[0]) << start;
        EXPECT_EQ(last, cell[1]) << start;
        start += 2.5;
    }
    // Fewer pieces than cells: one piece a cell, never an empty cell.
    int first = 0, last = 0;
    // A width of 1.0 from 3.0 gives the half-open range [3, 4): piece 3 alone.
    CDownloadsWnd_Pieces::GetCellPieces(3.0, 1.0, &first, &last);
    EXPECT_EQ(first, 3);
    EXPECT_EQ(last, 4);
    // Here floor(3.2) and floor(3.7) are both 3, which would be an empty cell. The check requires
    // last to be pushed to first + 1.
    CDownloadsWnd_Pieces::GetCellPieces(3.2, 0.5, &first, &last);
    EXPECT_EQ(last, first + 1);
}

// Every case matches rounding 6 × held / count up: 1/7 is 0.86, giving 1; 6/7 is 5.14, giving 6;
// 99/100 gives 6 and 1/100 gives 1. Only none held gives 0.
TEST(PiecesArithmetic, ColourStepFromTheHeldShare)
{
    const struct {
        int held, count, index;
    } cases[] = {
        {0, 3, 0}, {1, 3, 2}, {1, 7, 1}, {3, 3, 6}, {1, 6, 1}, {2, 6, 2}, {5, 6, 5},
        {1, 2, 3}, {0, 1, 0}, {1, 1, 6}, {6, 7, 6}, {99, 100, 6}, {1, 100, 1},
    };
    // The message prints held/count so a failing row can be found in the table.
    for (const auto& c : cases)
        EXPECT_EQ(CDownloadsWnd_Pieces::GetColorIndex(c.held, c.count), c.index) << c.held << "/" << c.count;
}

// Case one traced: 480×572 less one pixel each side is 478×570, so 59 columns and 71 rows of 8.
// The spare 6 and 2 pixels are halved and added after the 1-pixel margin: x0 = 0 + 1 + 3 = 4, y0 =
// 44 + 1 + 1 = 46.
TEST(PiecesArithmetic, GridCentredInTheMap)
{
    // 96 DPI: the map shrunk by one pixel each side gives columns and rows.
    const struct {
        RECT rc;
        int cell, pieces;
        // x0 and y0 are the first cell's top-left corner in the same coordinates as rc, so the
        // rect's top of 44 is included.
        int columns, rows, x0, y0;
        // Pieces per cell: 1.0 while the pieces fit the cells, otherwise pieces divided by columns
        // × rows, even when that is below 1.
        double ratio;
    } cases[] = {
        {{0, 44, 480, 616}, 8, 100, 59, 71, 4, 46, 1.0},
        {{0, 44, 480, 616}, 8, 10000, 59, 71, 4, 46, 10000.0 / (59 * 71)},
        {{0, 44, 100, 64}, 10, 5, 9, 1, 5, 49, 1.0},
        {{0, 44, 10, 50}, 8, 5, 1, 0, 1, 47, 1.0},
    };
    pl::gdi::ScreenMetrics old = pl::gdi::GetScreenMetrics();
    pl::gdi::SetScreenMetrics({480, 640, 96, 96});
    ResetScreenResolutionForTests();
    for (const auto& c : cases) {
        CDownloadsWnd_Pieces::Grid g = CDownloadsWnd_Pieces::GetGrid(CRect(c.rc), c.cell, c.pieces);
        EXPECT_EQ(g.nColumns, c.columns);
        EXPECT_EQ(g.nRows, c.rows);
        EXPECT_EQ(g.x0, c.x0);
        EXPECT_EQ(g.y0, c.y0);
        // The ratio is a quotient, so it is compared as a double within a few ulps.
        EXPECT_DOUBLE_EQ(g.dRatio, c.ratio);
    }
    pl::gdi::SetScreenMetrics(old);
    ResetScreenResolutionForTests();
}

// ---- focus moves ----

namespace {

// One key press as a transition: a pane with rows rows and m_nFocus at before must end at after
// once key is handled.
struct Move {
    int rows;
    int before;
    UINT key;
    int after;
};

// A new Pane for each case, so no focus or row count carries over. The pane must take the key
// (return 1) before the new focus is compared.
template <class Pane>
void CheckMoves(const char* name, const Move* moves, size_t count)
{
    for (size_t i = 0; i < count; ++i) {
        // Default-constructed, then only m_nRows and m_nFocus are set from the case.
        Pane pane;
        pane.m_nRows = moves[i].rows;
        pane.m_nFocus = moves[i].before;
        EXPECT_EQ(pane.KeyForTests(moves[i].key), 1) << name << " case " << i;
        EXPECT_EQ(pane.m_nFocus, moves[i].after) << name << " case " << i << ": rows " << moves[i].rows
                                                 << ", from " << moves[i].before << ", key " << moves[i].key;
    }
}

// The panes' own key handling, with the row count kept as the test set it
// (Pieces and Speed pin it to 1, the Files pane reads it at paint).
class KeyAPane : public CDownloadsWnd_Logs {
public:
    // A Logs pane used only to reach the base class's KeyA handler through a public call.
    BOOL KeyForTests(UINT key) { return CDownloadsWnd_Base::KeyA(key); }
};
class KeyBPane : public CDownloadsWnd_General {
public:
    BOOL KeyForTests(UINT key) { return CDownloadsWnd_Base::KeyB(key); }
};
class TrackerKeys : public CDownloadsWnd_Trackers {
public:
    // The pane's own OnKeyDown, with a repeat count of 1 and no flags.
    BOOL KeyForTests(UINT key) { return OnKeyDown(key, 1, 0); }
};

}  // namespace

// Traced examples: with 5 rows, down from -1 enters row 0 and down from row 4 leaves to -13. Up
// from row 0 goes to -1, up from -10 goes to the last row 4, and with 0 rows it goes to -1
// instead.
TEST(DetailFocus, KeyAMoves)
{
    const Move moves[] = {
        {5, -13, VK_LEFT, -7},  {5, -12, VK_LEFT, -13}, {5, -7, VK_RIGHT, -13}, {5, -11, VK_RIGHT, -10},
        {5, -1, VK_LEFT, -1},   {5, 2, VK_RIGHT, 2},    {5, -10, VK_UP, 4},     {0, -10, VK_UP, -1},
        {5, -1, VK_UP, -13},    {5, 0, VK_UP, -1},      {5, 3, VK_UP, 2},       {5, -8, VK_DOWN, -1},
        {0, -1, VK_DOWN, -13},  {5, -1, VK_DOWN, 0},    {5, 4, VK_DOWN, -13},   {5, 2, VK_DOWN, 3},
    };
    CheckMoves<KeyAPane>("key A", moves, std::size(moves));
}

// With 7 rows the last focusable row is 5. Down from 4 reaches 5, down from 5 leaves to -13, and
// up from -13 or -9 comes back to 5. With 0 rows, up leaves -7 unchanged.
TEST(DetailFocus, KeyBMovesCountTheHeaderAsARow)
{
    const Move moves[] = {
        {7, 5, VK_DOWN, -13}, {7, 4, VK_DOWN, 5},  {7, -13, VK_UP, 5}, {7, -9, VK_UP, 5},  {7, 0, VK_UP, -1},
        {7, -1, VK_UP, -13},  {7, -1, VK_DOWN, 0}, {0, -7, VK_UP, -7}, {7, -7, VK_LEFT, -8},
    };
    CheckMoves<KeyBPane>("key B", moves, std::size(moves));
}

// With one tracker, down cycles -13, -2, -1, -13 and up runs the same cycle backwards. Left and
// right swap -13 and -7, and left at -2 stays put.
TEST(DetailFocus, TrackersHeaderAndRow)
{
    const Move moves[] = {
        {1, -13, VK_DOWN, -2}, {1, -2, VK_DOWN, -1}, {1, -1, VK_DOWN, -13}, {1, -13, VK_UP, -1},
        {1, -1, VK_UP, -2},    {1, -2, VK_UP, -13},  {1, -13, VK_LEFT, -7}, {1, -7, VK_RIGHT, -13},
        {1, -2, VK_LEFT, -2},
    };
    CheckMoves<TrackerKeys>("trackers", moves, std::size(moves));
}

// A key neither handler knows returns 0.
TEST(DetailFocus, OtherKeysAreNotTaken)
{
    KeyAPane pane;
    EXPECT_EQ(pane.KeyForTests('A'), 0);
    TrackerKeys trackers;
    EXPECT_EQ(trackers.KeyForTests(VK_ESCAPE), 0);
}

// ---- peers ----

namespace {

// A peer on port 6881 with only the address, speeds and client name set, leaving the other fields
// at the library defaults.
lt::peer_info Peer(const char* ip, int downSpeed, const char* client = "", int upSpeed = 0)
{
    lt::peer_info p;
    p.ip = lt::tcp::endpoint(boost::asio::ip::make_address(ip), 6881);
    p.down_speed = downSpeed;
    p.up_speed = upSpeed;
    p.client = client;
    return p;
}

// The peers' addresses in their current m_Peers order, separated by single spaces, as one string
// to compare.
std::string Order(CDownloadsWnd_Peers& pane)
{
    std::string out;
    for (const lt::peer_info& p : pane.m_Peers) {
        // Appended piece by piece: GCC 12 takes a literal put in front of a
        // temporary string for an overlapping copy when it inlines it (-Wrestrict).
        if (!out.empty())
            out += ' ';
        out += p.ip.address().to_string();
    }
    return out;
}

}  // namespace

TEST(PeersSort, KeysAndDirections)
{
    const struct {
        int column, direction;
        const char* order;
    } cases[] = {
        {0, 1, "10.0.0.1 10.0.0.2 127.0.0.5 9.0.0.1"},  // text A to Z: "10" before "9"
        {0, 0, "9.0.0.1 127.0.0.5 10.0.0.2 10.0.0.1"},
        {2, 1, "10.0.0.2 9.0.0.1 127.0.0.5 10.0.0.1"},  // largest first; equal keys keep their order
        {2, 0, "127.0.0.5 10.0.0.1 9.0.0.1 10.0.0.2"},
        {1, 1, "9.0.0.1 127.0.0.5 10.0.0.1 10.0.0.2"},  // client names, empty first
        {4, 1, "127.0.0.5 10.0.0.1 10.0.0.2 9.0.0.1"},
        {12, 1, "9.0.0.1 10.0.0.2 127.0.0.5 10.0.0.1"},  // no such column: the engine's order
    };
    for (const auto& c : cases) {
        CDownloadsWnd_Peers pane;
        // The same four peers in the same input order for every case; column 12's expected string
        // is this order unchanged.
        pane.m_Peers = {Peer("9.0.0.1", 300, ""), Peer("10.0.0.2", 500, "b-client", 1), Peer("127.0.0.5", 0, "", 7),
                        Peer("10.0.0.1", 0, "a-client", 2)};
        pane.m_nSortColumn = c.column;
        pane.m_nSortDirection = c.direction;
        pane.SortPeers();
        EXPECT_EQ(Order(pane), c.order) << "column " << c.column << " direction " << c.direction;
    }
}

TEST(PeersSort, CommandsToggleTheDirectionAndRememberTheColumn)
{
    // The peer sort option is global, so it is saved here and put back at the end.
    DWORD saved = g_Options.dwPeerSort;
    CDownloadsWnd_Peers pane;
    // Commands are 32847 plus the column. The first sets column 2 with direction 1 and stores the
    // column in the options.
    pane.OnSortCommand(32847 + 2);
    EXPECT_EQ(pane.m_nSortColumn, 2);
    EXPECT_EQ(pane.m_nSortDirection, 1);
    EXPECT_EQ(g_Options.dwPeerSort, 2u);
    // A new column toggles the direction too: upload speeds smallest first.
    pane.OnSortCommand(32847 + 4);
    EXPECT_EQ(pane.m_nSortColumn, 4);
    EXPECT_EQ(pane.m_nSortDirection, 0);
    EXPECT_EQ(g_Options.dwPeerSort, 4u);
    // 32900 is 53 past that base and names no column, so the column stays 4.
    pane.OnSortCommand(32900);
    EXPECT_EQ(pane.m_nSortColumn, 4);
    g_Options.dwPeerSort = saved;
}

TEST(PeersText, LettersAndStates)
{
    lt::peer_info p = Peer("127.0.0.1", 0);
    EXPECT_EQ(CString(CDownloadsWnd_Peers::GetPeerLetters(p)), CString(L"N"));
    // Encryption adds one letter: N with no encryption bit, R when rc4_encrypted is set (even with
    // plaintext_encrypted too), and P for plaintext_encrypted alone.
    p.source = lt::peer_info::tracker | lt::peer_info::pex;
    p.flags = lt::peer_info::supports_extensions;
    EXPECT_EQ(CString(CDownloadsWnd_Peers::GetPeerLetters(p)), CString(L"TNxt"));
    p.source = lt::peer_info::incoming;
    p.flags = lt::peer_info::rc4_encrypted | lt::peer_info::plaintext_encrypted | lt::peer_info::upload_only;
    EXPECT_EQ(CString(CDownloadsWnd_Peers::GetPeerLetters(p)), CString(L"IRU"));
    p.source = lt::peer_info::resume_data;
    p.flags = lt::peer_info::plaintext_encrypted;
    EXPECT_EQ(CString(CDownloadsWnd_Peers::GetPeerLetters(p)), CString(L"BP"));

    // One text per flag set, with a precedence: connecting over interesting, interesting over
    // choked, and remote_choked over seed. No flags give an empty text.
    const struct {
        lt::peer_flags_t flags;
        const wchar_t* text;
    } states[] = {
        {lt::peer_flags_t{}, L""},
        {lt::peer_info::connecting | lt::peer_info::interesting, L"Connecting"},
        {lt::peer_info::interesting | lt::peer_info::choked, L"Interesting"},
        {lt::peer_info::choked, L"Choking"},
        {lt::peer_info::remote_choked | lt::peer_info::seed, L"Choked"},
        {lt::peer_info::seed, L"Seed"},
        {lt::peer_info::snubbed, L"Snubbed"},
    };
    for (const auto& s : states)
        EXPECT_EQ(CString(CDownloadsWnd_Peers::GetFlagsText(static_cast<std::uint32_t>(s.flags))), CString(s.text));
}

// ---- name cutting ----

class DetailText : public Stage {};

TEST_F(DetailText, HeaderNameSplitsInStepsOfThreeAndEndsInDots)
{
    // The canvas only supplies a device context to measure text in.
    gfxtest::Canvas canvas(480, 100);
    CDC* dc = CDC::FromHandle(canvas.dc());
    CFont* old = dc->SelectObject(&g_Interface.m_fontBold);
    CString line1, line2;
    CDownloadsWnd_Base::SplitTwoLines(dc, L"short", 200, line1, line2);
    EXPECT_EQ(line1, CString(L"short"));
    EXPECT_TRUE(line2.IsEmpty());

    CString name = L"A rather long torrent name that needs two lines and then some more words to cut";
    const int space = 150;
    CDownloadsWnd_Base::SplitTwoLines(dc, name, space, line1, line2);
    EXPECT_LE(dc->GetTextExtent(line1).cx, space);
    EXPECT_EQ((name.GetLength() - line1.GetLength()) % 3, 0);  // cut three at a time
    EXPECT_EQ(name.Left(line1.GetLength()), line1);
    EXPECT_LE(dc->GetTextExtent(line2).cx, space);
    EXPECT_EQ(line2.Right(3), CString(L"..."));
    // The second line's text before its dots is the name continued exactly where the first line
    // stopped.
    EXPECT_EQ(name.Mid(line1.GetLength()).Left(line2.GetLength() - 3), line2.Left(line2.GetLength() - 3));

    // A rest that fits keeps no dots.
    CDownloadsWnd_Base::SplitTwoLines(dc, L"abcdefghijklmnopqrstuvwxyz", dc->GetTextExtent(L"abcdefghijklmnopq").cx,
                                      line1, line2);
    // When the rest fits on line two, the two lines together give back the whole string with
    // nothing added.
    EXPECT_EQ(line1 + line2, CString(L"abcdefghijklmnopqrstuvwxyz"));
    dc->SelectObject(old);
}

TEST_F(DetailText, TrackerUrlAndLogLinesEndInDots)
{
    gfxtest::Canvas canvas(480, 100);
    CDC* dc = CDC::FromHandle(canvas.dc());
    CFont* old = dc->SelectObject(&g_Interface.m_fontBold);
    CString url = L"http://127.0.0.1:6969/announce?with=a&very=long&query=string&that=does&not=fit";
    CString cut = CDownloadsWnd_Trackers::CutTrackerText(dc, url, 160);
    EXPECT_LE(dc->GetTextExtent(cut).cx, 160);
    EXPECT_EQ(cut.Right(3), CString(L"..."));
    // The URL plus three dots, less the result, is a multiple of 3, so characters are dropped
    // three at a time.
    EXPECT_EQ((url.GetLength() + 3 - cut.GetLength()) % 3, 0);
    EXPECT_EQ(CDownloadsWnd_Trackers::CutTrackerText(dc, L"http://x/announce", 400), CString(L"http://x/announce"));
    // At 1 px not even the dots fit, yet the result is still just "...".
    EXPECT_EQ(CDownloadsWnd_Trackers::CutTrackerText(dc, url, 1), CString(L"..."));

    CString shown;
    CString text = L"Tracker reply: this is a long event text that must go on a second line";
    // The return value counts the characters kept. The shown text is those characters followed by
    // dots.
    int kept = CDownloadsWnd_Logs::CutLogText(dc, text, 200, shown);
    EXPECT_LE(dc->GetTextExtent(shown).cx, 200);
    EXPECT_EQ(shown, text.Left(kept) + L"...");
    // Text that fits comes back whole, its full length returned and no dots added.
    EXPECT_EQ(CDownloadsWnd_Logs::CutLogText(dc, L"fits", 200, shown), 4);
    EXPECT_EQ(shown, CString(L"fits"));
    dc->SelectObject(old);
}

TEST(FilesText, NameTailPercentAndIcon)
{
    // The tail is what follows the last backslash: the whole string when there is none, and empty
    // when the path ends in one.
    EXPECT_EQ(CDownloadsWnd_Files::GetFileNameTail(L"a\\b\\c.txt"), CString(L"c.txt"));
    EXPECT_EQ(CDownloadsWnd_Files::GetFileNameTail(L"plain.txt"), CString(L"plain.txt"));
    EXPECT_EQ(CDownloadsWnd_Files::GetFileNameTail(L"dir\\"), CString(L""));
    // An empty file counts as complete (100), and 999 of 1000 rounds down to 99 rather than up to
    // 100.
    EXPECT_EQ(CDownloadsWnd_Files::GetFilePercent(0, 0), 100);
    EXPECT_EQ(CDownloadsWnd_Files::GetFilePercent(999, 1000), 99);
    EXPECT_EQ(CDownloadsWnd_Files::GetFilePercent(1000, 1000), 100);
    EXPECT_EQ(CDownloadsWnd_Files::GetFilePercent(0, 1000), 0);
    // Priorities 2 to 6 share one icon; 0, 1 and 7 each have their own.
    const int icons[][2] = {{0, 13}, {1, 14}, {2, 15}, {3, 15}, {6, 15}, {7, 16}};
    for (const auto& icon : icons)
        EXPECT_EQ(CDownloadsWnd_Files::GetPriorityIconType(icon[0]), icon[1]);
}
