// Creating torrents: what the written file says when read back by the engine,
// the hidden files left out, the progress reports and the refusals.
#include <gtest/gtest.h>

#include <libtorrent/announce_entry.hpp>
#include <libtorrent/hasher.hpp>
#include <libtorrent/torrent_info.hpp>

#include <filesystem>
#include <fstream>
#include <set>

#include "dialogs/CAddNewBtDownloadDlg.h"
#include "dialogs/CCreateTorrentDlg.h"
#include "sandbox.h"

namespace fs = std::filesystem;
using qvx::test::Sandbox;

namespace {

// Returns n bytes that are reproducible but vary, produced by an xorshift generator using shifts
// 13, 17 and 5 and started from a fixed value plus seed. Each byte is the low byte of the state
// after one step, so different seeds give files whose pieces hash differently.
std::string Pattern(size_t n, int seed)
{
    std::string s(n, '\0');
    unsigned x = 2463534242u + static_cast<unsigned>(seed);
    for (auto& c : s) {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        c = static_cast<char>(x);
    }
    return s;
}

// A folder with nested folders, a hidden file and a hidden folder.
fs::path MakeSourceFolder(const std::string& name)
{
    // The device path "\\src\\<name>" used by the tests names this folder under DeviceRoot(). The
    // visible file sizes are 200000, 70000 and 5 bytes, and the entries whose names start with a
    // dot are expected to be left out.
    fs::path top = Sandbox::Current().DeviceRoot() / "src" / name;
    fs::create_directories(top / "sub" / "deeper");
    fs::create_directories(top / ".hidden-dir");
    qvx::test::WriteFileBytes(top / "a.bin", Pattern(200000, 1));
    qvx::test::WriteFileBytes(top / "sub" / "b.bin", Pattern(70000, 2));
    qvx::test::WriteFileBytes(top / "sub" / "deeper" / "c.txt", "hello");
    qvx::test::WriteFileBytes(top / ".secret", "left out");
    qvx::test::WriteFileBytes(top / ".hidden-dir" / "inside.bin", "left out too");
    return top;
}

// The engine parses the bytes. A parse error records a failed expectation with the engine's
// message and returns nullptr, so callers stop with ASSERT_TRUE(info).
std::unique_ptr<lt::torrent_info> ReadBack(const std::vector<char>& data)
{
    lt::error_code ec;
    auto info = std::make_unique<lt::torrent_info>(lt::span<const char>(data.data(), static_cast<long>(data.size())),
                                                   ec, lt::from_span);
    EXPECT_FALSE(ec) << ec.message();
    return ec ? nullptr : std::move(info);
}

TEST(CreateTorrent, FolderWithEverySettingReadsBack)
{
    MakeSourceFolder("album");
    CCreateTorrentDlg::CreateParams p;
    p.strSource = L"\\src\\album";
    // Index 3 in the piece size table is 65536.
    p.nPieceSize = CCreateTorrentDlg::PieceSizeForIndex(3);  // "64KB"
    // The empty part between ",," is dropped, so exactly two trackers are expected back.
    p.astrTrackers = CCreateTorrentDlg::SplitCsv(L"http://127.0.0.1:6969/announce,,udp://127.0.0.1:6969");
    p.astrWebSeeds = CCreateTorrentDlg::SplitCsv(L"http://127.0.0.1:8080/seed/");
    p.strCreator = L"Quorvelix test";
    p.strComment = L"Comment \u00e9\u00e8";
    p.bPrivate = TRUE;

    // Starting at -1 makes the later equality fail if the count callback is never called.
    int announced = -1;
    std::vector<int> hashed;
    std::vector<char> data;
    CString error;
    // The first callback receives the piece count and the second receives each piece index as it
    // is hashed.
    ASSERT_TRUE(CCreateTorrentDlg::CreateTorrent(
        p, data, error, [&](int n) { announced = n; }, [&](int piece) { hashed.push_back(piece); }))
        << (LPCWSTR)error;
    auto info = ReadBack(data);
    ASSERT_TRUE(info);

    EXPECT_EQ(info->piece_length(), 65536);
    EXPECT_EQ(info->name(), "album");
    EXPECT_TRUE(info->priv());
    EXPECT_EQ(info->comment(), "Comment \xc3\xa9\xc3\xa8");
    EXPECT_EQ(info->creator(), "Quorvelix test");
    EXPECT_FALSE(info->info_hashes().has_v2()) << "classic torrents only";
    // One tier (the engine shuffles a tier's trackers when it reads them).
    std::set<std::string> trackers;
    // Each tracker must come back in tier 0. They are gathered into a set because their order
    // within the tier is not kept.
    for (const auto& t : info->trackers()) {
        trackers.insert(t.url);
        EXPECT_EQ(t.tier, 0);
    }
    EXPECT_EQ(trackers, (std::set<std::string>{"http://127.0.0.1:6969/announce", "udp://127.0.0.1:6969"}));
    ASSERT_EQ(info->web_seeds().size(), 1u);
    EXPECT_EQ(info->web_seeds()[0].url, "http://127.0.0.1:8080/seed/");

    std::set<std::string> files;
    // Pad files are skipped so that only the source's real files are compared.
    for (lt::file_index_t i : info->files().file_range())
        if (!info->files().pad_file_at(i))
            files.insert(info->files().file_path(i));
    EXPECT_EQ(files, (std::set<std::string>{"album/a.bin", "album/sub/b.bin", "album/sub/deeper/c.txt"}));
    // 200000 + 70000 + 5 = 270005 bytes, which at 65536 per piece makes 5 pieces, the last holding
    // 7861 bytes.
    EXPECT_EQ(info->total_size(), 200000 + 70000 + 5);

    // Every piece was reported once, in order, after the count.
    EXPECT_EQ(announced, info->num_pieces());
    ASSERT_EQ(static_cast<int>(hashed.size()), info->num_pieces());
    for (int i = 0; i < static_cast<int>(hashed.size()); ++i)
        EXPECT_EQ(hashed[static_cast<size_t>(i)], i);

    // The hashes are those of the data.
    std::string all;
    // The files are concatenated in the torrent's own order. Each path from the torrent begins
    // with "album/", so it is read under DeviceRoot()/src.
    for (lt::file_index_t i : info->files().file_range())
        all += qvx::test::ReadFileBytes(Sandbox::Current().DeviceRoot() / "src" / info->files().file_path(i));
    for (int piece = 0; piece < info->num_pieces(); ++piece) {
        size_t at = static_cast<size_t>(piece) * 65536;
        // The last piece is shorter: piece 4 starts at 262144 and hashes min(65536, 7861) = 7861
        // bytes.
        lt::hasher h(all.data() + at, static_cast<int>(std::min<size_t>(65536, all.size() - at)));
        EXPECT_EQ(h.final(), info->hash_for_piece(lt::piece_index_t(piece))) << piece;
    }
}

TEST(CreateTorrent, SingleFileAndAutoPieceSize)
{
    fs::path file = Sandbox::Current().DeviceRoot() / "src" / "one.iso";
    fs::create_directories(file.parent_path());
    qvx::test::WriteFileBytes(file, Pattern(300000, 7));
    CCreateTorrentDlg::CreateParams p;
    p.strSource = L"\\src\\one.iso";
    // Index 0 is auto, and for this 300000-byte file the piece length read back is 262144.
    // Private, comment and web seeds are left at their defaults and come back unset or empty.
    p.nPieceSize = CCreateTorrentDlg::PieceSizeForIndex(0);
    p.astrTrackers = {L"http://127.0.0.1:1/announce"};
    std::vector<char> data;
    CString error;
    ASSERT_TRUE(CCreateTorrentDlg::CreateTorrent(p, data, error)) << (LPCWSTR)error;
    auto info = ReadBack(data);
    ASSERT_TRUE(info);
    EXPECT_EQ(info->piece_length(), 262144);
    EXPECT_EQ(info->num_files(), 1);
    EXPECT_EQ(info->name(), "one.iso");
    EXPECT_FALSE(info->priv());
    EXPECT_TRUE(info->comment().empty());
    EXPECT_TRUE(info->web_seeds().empty());

    // The add dialog's file entries of it.
    qvDownload d;
    // 300000 / 262144 ≈ 1.14 rounds to 1 piece, as in the PiecesForFile table.
    ASSERT_TRUE(CAddNewBtDownloadDlg::FillFileEntries(d, *info));
    ASSERT_EQ(d.m_Files.size(), 1u);
    EXPECT_STREQ((LPCWSTR)d.m_Files[0].m_strPath, L"one.iso");
    EXPECT_EQ(d.m_Files[0].m_nSize, 300000);
    EXPECT_EQ(d.m_Files[0].m_nPieces, 1);  // 1.14 pieces
    EXPECT_EQ(d.m_Files[0].m_nPriority, 3);
}

TEST(CreateTorrent, RefusedSources)
{
    fs::create_directories(Sandbox::Current().DeviceRoot() / "src" / "only-hidden" / ".x");
    qvx::test::WriteFileBytes(Sandbox::Current().DeviceRoot() / "src" / "only-hidden" / ".dot", "x");
    // The three sources are a missing path, a folder holding only dot-named entries, and a path
    // climbing above the device root with "..". Each must fail, give an error text and leave data
    // empty.
    for (const wchar_t* source : {L"\\src\\missing", L"\\src\\only-hidden", L"\\..\\..\\etc"}) {
        CCreateTorrentDlg::CreateParams p;
        p.strSource = source;
        p.astrTrackers = {L"http://127.0.0.1:1/announce"};
        std::vector<char> data;
        CString error;
        EXPECT_FALSE(CCreateTorrentDlg::CreateTorrent(p, data, error)) << source;
        EXPECT_FALSE(error.IsEmpty()) << source;
        EXPECT_TRUE(data.empty());
    }
}

// A source of no bytes is refused in the user's words, not the engine's.
TEST(CreateTorrent, EmptySourcesAreRefusedInPlainWords)
{
    // Both the single zero-byte file and a nested folder of zero-byte files must fail with this
    // exact text.
    const fs::path src = Sandbox::Current().DeviceRoot() / "src";
    fs::create_directories(src / "empties" / "sub");
    qvx::test::WriteFileBytes(src / "zero.bin", "");
    qvx::test::WriteFileBytes(src / "empties" / "a.txt", "");
    qvx::test::WriteFileBytes(src / "empties" / "sub" / "b.txt", "");
    for (const wchar_t* source : {L"\\src\\zero.bin", L"\\src\\empties"}) {
        CCreateTorrentDlg::CreateParams p;
        p.strSource = source;
        p.astrTrackers = {L"http://127.0.0.1:1/announce"};
        std::vector<char> data;
        CString error;
        EXPECT_FALSE(CCreateTorrentDlg::CreateTorrent(p, data, error)) << source;
        EXPECT_STREQ((LPCWSTR)error, L"The source is empty (0 bytes): there is nothing to share.") << source;
        EXPECT_TRUE(data.empty());
    }
    // One byte is enough.
    qvx::test::WriteFileBytes(src / "empties" / "c.txt", "c");
    CCreateTorrentDlg::CreateParams p;
    p.strSource = L"\\src\\empties";
    p.astrTrackers = {L"http://127.0.0.1:1/announce"};
    std::vector<char> data;
    CString error;
    // This is the same folder as above, now holding one file with a byte in it.
    EXPECT_TRUE(CCreateTorrentDlg::CreateTorrent(p, data, error)) << (LPCWSTR)error;
}

TEST(CreateTorrent, LinksLeadingOutOfTheDeviceAreLeftOut)
{
    fs::path top = Sandbox::Current().DeviceRoot() / "src" / "links";
    fs::create_directories(top);
    qvx::test::WriteFileBytes(top / "kept.bin", "kept");
    // The link target is made through the sandbox's MakeDir rather than under DeviceRoot().
    fs::path outside = Sandbox::Current().MakeDir("outside-device");
    qvx::test::WriteFileBytes(outside / "private.txt", "secret");
    fs::create_symlink(outside / "private.txt", top / "leak.txt");
    // A link pointing inside the device is kept and listed under the link's own name, next to its
    // target.
    fs::create_symlink(top / "kept.bin", top / "inside-link.bin");
    CCreateTorrentDlg::CreateParams p;
    p.strSource = L"\\src\\links";
    p.astrTrackers = {L"http://127.0.0.1:1/announce"};
    std::vector<char> data;
    CString error;
    ASSERT_TRUE(CCreateTorrentDlg::CreateTorrent(p, data, error)) << (LPCWSTR)error;
    auto info = ReadBack(data);
    ASSERT_TRUE(info);
    std::set<std::string> files;
    for (lt::file_index_t i : info->files().file_range())
        files.insert(info->files().file_path(i));
    EXPECT_EQ(files, (std::set<std::string>{"links/inside-link.bin", "links/kept.bin"}));
}

TEST(CreateTorrent, WriteReplacesAnExistingFile)
{
    // The old file is 5000 bytes, so reading back exactly "de" shows the file was truncated, not
    // just overwritten at the start.
    fs::create_directories(Sandbox::Current().DeviceRoot() / "out");
    qvx::test::WriteFileBytes(Sandbox::Current().DeviceRoot() / "out" / "x.torrent", std::string(5000, 'z'));
    std::vector<char> data = {'d', 'e'};
    CString error;
    ASSERT_TRUE(CCreateTorrentDlg::WriteTorrentFile(L"\\out\\x.torrent", data, error));
    EXPECT_EQ(qvx::test::ReadFileBytes(Sandbox::Current().DeviceRoot() / "out" / "x.torrent"), "de");
    // A folder that does not exist makes the write fail and fills in the error text.
    EXPECT_FALSE(CCreateTorrentDlg::WriteTorrentFile(L"\\no such folder\\x.torrent", data, error));
    EXPECT_FALSE(error.IsEmpty());
}

}  // namespace
