// The adding dialogs' arithmetic and texts, as tables.
#include <gtest/gtest.h>

#include "app/qvxOptions.h"
#include "dialogs/CAddNewBtDownloadDlg.h"
#include "dialogs/CAddNewTorrentSeeding.h"
#include "dialogs/CBtFilesWnd.h"
#include "dialogs/CCreateTorrentDlg.h"
#include "dialogs/CTorrentURLDlg.h"
#include "sandbox.h"

namespace {

// Converts each CString to std::wstring, keeping the order, so EXPECT_EQ can compare a split
// result with the table's expected parts and print both when they differ.
std::vector<std::wstring> Wide(const std::vector<CString>& v)
{
    std::vector<std::wstring> out;
    for (const auto& s : v)
        out.emplace_back((LPCWSTR)s);
    return out;
}

// The rows show the count is the size divided by the piece length, rounded to the nearest whole
// piece with a half rounding up, and never below 1. For example 393216 / 262144 = 1.5 gives 2, and
// 390594 / 262144 ≈ 1.49 gives 1. The last row uses a size past the 32-bit range: 2^40 / 4194304 =
// 262144 exactly.
TEST(AddTexts, PiecesForFile)
{
    struct Case {
        INT64 size;
        int piece;
        int pieces;
    } cases[] = {
        {1, 262144, 1},            // never 0
        {0, 262144, 1},            // an empty file still counts one
        {393216, 262144, 2},       // exactly 1.5 pieces rounds up
        {390594, 262144, 1},       // 1.49 pieces rounds down
        {262144, 262144, 1},
        {262144 * 3, 262144, 3},
        {INT64(1) << 40, 4194304, 262144},
    };
    // On failure the message names the size and the piece length of the row.
    for (const auto& c : cases)
        EXPECT_EQ(CAddNewBtDownloadDlg::PiecesForFile(c.size, c.piece), c.pieces) << c.size << " / " << c.piece;
}

// When skipped is TRUE the rows expect 1 whatever the other two values are. Otherwise, with
// reserve TRUE, dwAT 1 gives 1 and dwAT 0 or 2 gives 0. With reserve FALSE the result is 2 for
// every dwAT shown.
TEST(AddTexts, StorageModeFromReserveSpaceSettingAndSkippedFiles)
{
    struct Case {
        BOOL skipped;
        BOOL reserve;
        DWORD dwAT;
        DWORD mode;
    } cases[] = {
        {FALSE, TRUE, 2, 0},  // compact as the setting reads as allocate
        {FALSE, TRUE, 1, 1},
        {FALSE, TRUE, 0, 0},
        {FALSE, FALSE, 0, 2},
        {FALSE, FALSE, 1, 2},
        {TRUE, TRUE, 0, 1},   // skipped files: sparse whatever the box says
        {TRUE, FALSE, 2, 1},
    };
    // The three values are streamed with no separator, so the row {FALSE, TRUE, 2} prints as
    // "012".
    for (const auto& c : cases)
        EXPECT_EQ(CAddNewBtDownloadDlg::StorageModeFor(c.skipped, c.reserve, c.dwAT), c.mode)
            << c.skipped << c.reserve << c.dwAT;
}

// A backslash is appended only when the text does not already end in one, and an empty text
// becomes the root "\\".
TEST(AddTexts, FolderTextsGetOneFinalBackslash)
{
    struct Case {
        const wchar_t* in;
        const wchar_t* out;
    } cases[] = {
        {L"\\My Documents", L"\\My Documents\\"},
        {L"\\My Documents\\", L"\\My Documents\\"},
        {L"\\", L"\\"},
        {L"", L"\\"},
    };
    for (const auto& c : cases)
        EXPECT_STREQ((LPCWSTR)CAddNewBtDownloadDlg::WithFinalBackslash(c.in), c.out);
}

// The expected folder is chosen in this order: the download's own folder if non-empty, then the
// last save path, then the configured save path, then the root. Only "\Saved" exists in the
// sandbox. "\Own\" is never created yet is still returned, so the rows do not require the own
// folder to exist.
TEST(AddTexts, InitialFolderSkipsMissingFolders)
{
    namespace fs = std::filesystem;
    // This is the only folder the table treats as existing.
    fs::create_directories(qvx::test::Sandbox::Current().DeviceRoot() / "Saved");
    // The test rewrites both global paths, so their old values are kept here and restored after
    // the loop. EXPECT_ failures do not leave the test early, so the restore is always reached and
    // later tests see the original options.
    CString oldLast = g_Options.strLastSavePath, oldSave = g_Options.strSavePath;
    struct Case {
        const wchar_t* own;
        const wchar_t* last;
        const wchar_t* save;
        const wchar_t* shown;
    } cases[] = {
        {L"\\Own\\", L"\\Saved", L"\\Saved", L"\\Own\\"},  // the download's own folder first
        {L"", L"\\Saved", L"\\Gone", L"\\Saved"},
        {L"", L"\\Gone", L"\\Saved", L"\\Saved"},
        {L"", L"\\Gone", L"\\", L"\\"},
        {L"", L"\\Gone", L"\\Gone too", L"\\"},
    };
    for (const auto& c : cases) {
        // Both globals are set before each call because InitialSaveFolder reads them instead of
        // taking them as arguments.
        g_Options.strLastSavePath = c.last;
        g_Options.strSavePath = c.save;
        EXPECT_STREQ((LPCWSTR)CAddNewBtDownloadDlg::InitialSaveFolder(c.own), c.shown) << c.last << " " << c.save;
    }
    g_Options.strLastSavePath = oldLast;
    g_Options.strSavePath = oldSave;
}

// Parts are split at each comma and trimmed of spaces and tabs. Any part left empty is dropped, so
// "", ",,," and " , " all give no parts at all.
TEST(AddTexts, CommaListsAreTrimmedAndDropEmptyParts)
{
    struct Case {
        const wchar_t* text;
        std::vector<std::wstring> parts;
    } cases[] = {
        {L"", {}},
        {L"http://a/announce", {L"http://a/announce"}},
        {L"http://a,,http://b", {L"http://a", L"http://b"}},
        {L",http://a,", {L"http://a"}},
        {L"a, ,b", {L"a", L"b"}},  // a part of blanks is no address
        {L" a , b ", {L"a", L"b"}},
        {L"a,,b, ", {L"a", L"b"}},
        {L"url1, url2", {L"url1", L"url2"}},
        {L"a, b,", {L"a", L"b"}},
        {L"\ta\t,\tb", {L"a", L"b"}},
        {L",,,", {}},
        {L" , ", {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Wide(CCreateTorrentDlg::SplitCsv(c.text)), c.parts) << c.text;
}

// The setter normalizes the text the same way SplitCsv does, and the getter joins what remains
// with single commas and no spaces. Stray commas and blanks are therefore gone on read-back, and
// an empty text stays empty.
TEST(AddTexts, WebSeedsShowJoinedBySingleCommas)
{
    CCreateTorrentDlg dlg;
    dlg.SetWebSeedsText(L"http://a/,,http://b/");
    EXPECT_STREQ((LPCWSTR)dlg.GetWebSeedsText(), L"http://a/,http://b/");
    dlg.SetWebSeedsText(L" http://a/ , http://b/ ,");
    EXPECT_STREQ((LPCWSTR)dlg.GetWebSeedsText(), L"http://a/,http://b/");
    dlg.SetWebSeedsText(L"");
    EXPECT_STREQ((LPCWSTR)dlg.GetWebSeedsText(), L"");
}

// Index 0 means auto and maps to 262144, the same value as index 5. Indexes 1 to 9 double from
// 16384 up to 4194304.
TEST(AddTexts, PieceSizeTable)
{
    const int sizes[] = {262144, 16384, 32768, 65536, 131072, 262144, 524288, 1048576, 2097152, 4194304};
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(CCreateTorrentDlg::PieceSizeForIndex(i), sizes[i]) << i;
    EXPECT_EQ(CCreateTorrentDlg::PieceSizeForIndex(-1), 262144);  // below 1 is auto
}

// The folder and name are joined with exactly one backslash. ".torrent" is added unless the name
// already ends in it, compared without case, so "x.TORRENT" and "My.Torrent" are kept as they are.
// "a.torrent.txt" gets the suffix because only the end of the name counts.
TEST(AddTexts, TorrentFileNameEndsInTorrent)
{
    struct Case {
        const wchar_t* folder;
        const wchar_t* name;
        const wchar_t* path;
    } cases[] = {
        {L"\\My Documents", L"pictures", L"\\My Documents\\pictures.torrent"},
        {L"\\My Documents\\", L"pictures.torrent", L"\\My Documents\\pictures.torrent"},
        {L"\\", L"x.TORRENT", L"\\x.TORRENT"},
        {L"\\", L"mytorrent", L"\\mytorrent.torrent"},
        {L"\\", L"My Torrent", L"\\My Torrent.torrent"},
        {L"\\", L"My.Torrent", L"\\My.Torrent"},
        {L"\\", L"a.torrent.txt", L"\\a.torrent.txt.torrent"},
    };
    for (const auto& c : cases)
        EXPECT_STREQ((LPCWSTR)CCreateTorrentDlg::ResultFileName(c.folder, c.name), c.path);
}

// The query and fragment are cut, then the last path step is taken and percent-decoded as UTF-8,
// with '+' read as a space. Decoding stops at %00, at a non-hex escape or at a cut escape. An
// empty result or ".." falls back to "default.torrent". Per the last rows, decoded backslashes and
// a newline come out as '_'.
TEST(AddTexts, FileNameFromUrl)
{
    struct Case {
        const wchar_t* url;
        const wchar_t* name;
    } cases[] = {
        {L"http://127.0.0.1:8000/files/a.torrent", L"a.torrent"},
        {L"http://host/a.torrent?id=5&x=%2F", L"a.torrent"},
        // The query and fragment are cut before the path's last step is taken.
        {L"http://host/d/%E6%97%A5%E6%9C%AC.torrent?dl=1&x=/y", L"\u65e5\u672c.torrent"},
        {L"http://host/a.torrent#part/two", L"a.torrent"},
        {L"http://host/dir/?next=/x.torrent", L"default.torrent"},
        {L"http://host/dir/", L"default.torrent"},
        {L"http://host", L"default.torrent"},
        {L"http://host/?q=1", L"default.torrent"},
        {L"not an address", L"default.torrent"},
        {L"http://host/My%20File+1.torrent", L"My File 1.torrent"},
        {L"http://host/%C3%A9t%C3%A9.torrent", L"\u00e9t\u00e9.torrent"},
        {L"http://host/%E6%97%A5%E6%9C%AC.torrent", L"\u65e5\u672c.torrent"},
        {L"http://host/ab%00cd.torrent", L"ab"},        // %00 ends the name
        {L"http://host/ab%zzcd.torrent", L"ab"},        // not hexadecimal
        {L"http://host/%00x", L"default.torrent"},     // nothing left
        {L"http://host/ab%4", L"ab"},                   // cut escape
        // Names from outside stay plain names in the chosen folder.
        {L"http://host/..%5C..%5Cevil.torrent", L"_.._evil.torrent"},
        {L"http://host/..", L"default.torrent"},
        {L"http://host/a%0Ab.torrent", L"a_b.torrent"},
    };
    for (const auto& c : cases)
        EXPECT_STREQ((LPCWSTR)CTorrentURLDlg::GetFileNameFromUrl(c.url), c.name) << c.url;
}

// Hex digits may be in either case. A two-byte UTF-8 escape such as %c3%a9 yields one character,
// é. The output stops at %00, at a lone "%", at "%4" and at a non-hex escape, keeping only what
// came before.
TEST(AddTexts, UrlUnescape)
{
    struct Case {
        const wchar_t* in;
        const wchar_t* out;
    } cases[] = {
        {L"plain", L"plain"},
        {L"a+b", L"a b"},
        {L"%41%42", L"AB"},
        {L"%c3%a9", L"\u00e9"},
        {L"x%00y", L"x"},
        {L"x%", L"x"},
        {L"x%4", L"x"},
        {L"x%g1y", L"x"},
    };
    for (const auto& c : cases)
        EXPECT_STREQ((LPCWSTR)UrlUnescapeUtf8(c.in), c.out) << c.in;
}

// Both '\\' and '/' count as separators. A trailing separator is ignored, so "dir\\sub\\" gives
// "sub", and an empty path gives an empty name.
TEST(AddTexts, FilesPageShowsTheLastPathComponent)
{
    struct Case {
        const wchar_t* path;
        const wchar_t* name;
    } cases[] = {
        {L"dir\\sub\\a.bin", L"a.bin"}, {L"dir/sub/a.bin", L"a.bin"}, {L"a.bin", L"a.bin"},
        {L"dir\\sub\\", L"sub"},        {L"", L""},
    };
    for (const auto& c : cases)
        EXPECT_STREQ((LPCWSTR)CBtFilesWnd::LastPathComponent(c.path), c.name);
}

// With n = 0 the name is unchanged. Otherwise " (n)" goes before the last dot, so "a.tar.gz"
// becomes "a.tar (2).gz". With no dot, or only a leading dot as in ".profile", it is appended at
// the end.
TEST(AddTexts, FetchedFilesTakeNumberedNames)
{
    struct Case {
        const wchar_t* name;
        int n;
        const wchar_t* numbered;
    } cases[] = {
        {L"tune.torrent", 0, L"tune.torrent"},       {L"tune.torrent", 1, L"tune (1).torrent"},
        {L"important.doc", 12, L"important (12).doc"}, {L"a.tar.gz", 2, L"a.tar (2).gz"},
        {L"README", 1, L"README (1)"},               {L".profile", 1, L".profile (1)"},
    };
    for (const auto& c : cases)
        EXPECT_STREQ((LPCWSTR)CTorrentURLDlg::NumberedName(c.name, c.n), c.numbered) << c.name;
}

// The rows expect the parent folder with any trailing separator ignored and '/' turned into '\\'.
// Both a file in the root and the root itself give "\\".
TEST(AddTexts, SeedingStartsInTheFolderHoldingTheSource)
{
    struct Case {
        const wchar_t* source;
        const wchar_t* folder;
    } cases[] = {
        {L"\\media\\Pics", L"\\media"}, {L"\\media\\Pics\\", L"\\media"},
        {L"\\a\\b\\c.bin", L"\\a\\b"}, {L"\\file.bin", L"\\"},
        {L"\\", L"\\"},                 {L"/media/Pics", L"\\media"},
    };
    for (const auto& c : cases)
        EXPECT_STREQ((LPCWSTR)CCreateTorrentDlg::SourceParentFolder(c.source), c.folder) << c.source;
}

// With a count of 1 the result is the folder joined with the first file's path. With 2 or 3 it is
// the folder alone, and the call with 3 is made while the download holds only two entries.
TEST(AddTexts, SeedDataPathForOneFileAndForSeveral)
{
    qvDownload d;
    DownloadFileEntry e;
    e.m_strPath = L"movie.mkv";
    d.m_Files.push_back(e);
    EXPECT_STREQ((LPCWSTR)CAddNewTorrentSeeding::SeedDataPath(L"\\Data\\", d, 1), L"\\Data\\movie.mkv");
    d.m_Files.push_back(e);
    EXPECT_STREQ((LPCWSTR)CAddNewTorrentSeeding::SeedDataPath(L"\\Data\\", d, 2), L"\\Data\\");
    EXPECT_STREQ((LPCWSTR)CAddNewTorrentSeeding::SeedDataPath(L"\\", d, 3), L"\\");
}

}  // namespace
