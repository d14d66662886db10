// Reading .torrent files from outside: damaged and hostile files give a clear
// reason or file entries that stay inside the save folder.
#include <gtest/gtest.h>

#include <libtorrent/torrent_info.hpp>

#include <filesystem>

#include "dialogs/CAddNewBtDownloadDlg.h"
#include "sandbox.h"

namespace fs = std::filesystem;
using qvx::test::Sandbox;

namespace {

// Bencodes a byte string as its length, a colon and the bytes: Str("name") gives "4:name".
std::string Str(const std::string& s) { return std::to_string(s.size()) + ":" + s; }

// A v1 torrent of the given "files" list entries (each a bencoded path list).
std::string MultiFileTorrent(const std::vector<std::string>& pathLists, const std::string& name = "top")
{
    std::string files = "l";
    for (const auto& p : pathLists)
        files += "d6:lengthi10e4:path" + p + "e";
    files += "e";
    // One 20-byte hash per 16384-byte piece of the total length, rounded up, with every file 10
    // bytes long: 2 files give (20 + 16383) / 16384 = 1 piece, and 20000 files give (200000 +
    // 16383) / 16384 = 13 pieces.
    int pieces = static_cast<int>((pathLists.size() * 10 + 16383) / 16384);
    // The info keys come in sorted order (files, name, piece length, pieces), as bencoding
    // requires of dictionaries; the outer dictionary likewise has announce before info.
    std::string info = "d5:files" + files + Str("name") + Str(name) + "12:piece lengthi16384e6:pieces" +
                       std::to_string(pieces * 20) + ":" + std::string(static_cast<size_t>(pieces) * 20, 'h') + "e";
    return "d8:announce" + Str("http://127.0.0.1:1/announce") + "4:info" + info + "e";
}

// Writes the bytes under the sandbox's device root in "hostile" and returns the device path with
// backslashes; the name is widened byte by byte, so it must be ASCII.
CString WriteTorrent(const std::string& name, const std::string& bytes)
{
    fs::path dir = Sandbox::Current().DeviceRoot() / "hostile";
    fs::create_directories(dir);
    qvx::test::WriteFileBytes(dir / name, bytes);
    return CString((L"\\hostile\\" + std::wstring(name.begin(), name.end())).c_str());
}

// Every entry stays a relative path below the save folder.
void ExpectContained(const qvDownload& d)
{
    for (const auto& f : d.m_Files) {
        std::wstring p = (LPCWSTR)f.m_strPath;
        ASSERT_FALSE(p.empty());
        // A leading backslash would make the entry absolute on the device.
        EXPECT_NE(p[0], L'\\') << "absolute: " << f.m_strPath.GetLength();
        // A colon anywhere could make a drive-qualified path, as colon.torrent's "C:\x\y.txt"
        // tries.
        EXPECT_EQ(p.find(L':'), std::wstring::npos);
        size_t start = 0;
        // Splits on backslashes; start may equal the size, so a trailing backslash still yields an
        // empty last part to check before npos breaks the loop.
        while (start <= p.size()) {
            size_t end = p.find(L'\\', start);
            std::wstring part = p.substr(start, end == std::wstring::npos ? std::wstring::npos : end - start);
            EXPECT_NE(part, L"..");
            EXPECT_NE(part, L".");
            if (end == std::wstring::npos)
                break;
            start = end + 1;
        }
    }
}

// Every damaged case must give no torrent and a non-empty reason.
TEST(LoadTorrent, DamagedFilesAreRefusedWithAReason)
{
    struct Case {
        const char* file;
        std::string bytes;
    } cases[] = {
        {"truncated.torrent", "d4:infod4:name"},
        {"not-bencoded.torrent", "<html><body>404 Not Found</body></html>"},
        {"empty.torrent", ""},
        {"no-info.torrent", "d8:announce3:abce"},
        {"bad-pieces.torrent", "d4:infod6:lengthi10e4:name1:x12:piece lengthi16384e6:pieces3:abcee"},
        {"deep.torrent", std::string(5000, 'l') + std::string(5000, 'e')},
        {"huge-length.torrent", "d4:infod6:lengthi99999999999999999999999e4:name1:x12:piece lengthi16384e6:pieces20:" +
                                    std::string(20, 'h') + "ee"},
    };
    for (const auto& c : cases) {
        CString error;
        // deep.torrent nests 5000 lists; huge-length.torrent holds a length beyond any 64-bit
        // integer.
        auto info = CAddNewBtDownloadDlg::LoadTorrent(WriteTorrent(c.file, c.bytes), error);
        EXPECT_FALSE(info) << c.file;
        EXPECT_FALSE(error.IsEmpty()) << c.file;
    }
    CString error;
    EXPECT_FALSE(CAddNewBtDownloadDlg::LoadTorrent(L"\\hostile\\missing.torrent", error));
    EXPECT_FALSE(error.IsEmpty());
    // A path climbing above the device root must also be refused; its reason is not checked.
    EXPECT_FALSE(CAddNewBtDownloadDlg::LoadTorrent(L"\\..\\..\\..\\etc\\passwd", error));
}

TEST(LoadTorrent, HostileNamesStayInsideTheSaveFolder)
{
    struct Case {
        const char* file;
        std::vector<std::string> paths;
        std::string name;
    } cases[] = {
        {"dotdot.torrent", {"l2:..2:..6:passwde", "l1:a2:..1:be"}, "top"},
        {"absolute.torrent", {"l0:3:etc6:passwde", "l5:/etc/6:passwde"}, "top"},
        {"backslash.torrent", {"l12:..\\..\\evil.xe", "l5:a\\b\\ce"}, "top"},
        {"controls.torrent", {"l5:a\x01\x02\x1f" "be", "l3:\r\n\te"}, "top"},
        {"utf8.torrent", {"l4:\xff\xfe\xc3(e", "l3:\xed\xa0\x80" "e"}, "top"},
        {"dotdot-name.torrent", {"l1:ae"}, ".."},
        {"colon.torrent", {"l9:C:\\x\\y.txte"}, "top"},
    };
    for (const auto& c : cases) {
        CString error;
        // Besides the file paths, c.name becomes the torrent's top name, so dotdot-name.torrent
        // tries escaping through the name alone.
        auto info = CAddNewBtDownloadDlg::LoadTorrent(WriteTorrent(c.file, MultiFileTorrent(c.paths, c.name)), error);
        if (!info)
            continue;  // refusing is fine as well
        qvDownload d;
        ASSERT_TRUE(CAddNewBtDownloadDlg::FillFileEntries(d, *info)) << c.file;
        SCOPED_TRACE(c.file);
        ExpectContained(d);
    }
}

TEST(LoadTorrent, ManyFilesLoad)
{
    std::vector<std::string> paths;
    // 20000 files spread over 50 folders d0 to d49, file i named f<i>.
    for (int i = 0; i < 20000; ++i) {
        // Characters put in front, not literals: GCC 12 takes a literal put in
        // front of a temporary string for an overlapping copy when it inlines it
        // (-Wrestrict).
        paths.push_back('l' + Str('d' + std::to_string(i % 50)) + Str('f' + std::to_string(i)) + 'e');
    }
    CString error;
    auto info = CAddNewBtDownloadDlg::LoadTorrent(WriteTorrent("many.torrent", MultiFileTorrent(paths)), error);
    ASSERT_TRUE(info) << (LPCWSTR)error;
    qvDownload d;
    ASSERT_TRUE(CAddNewBtDownloadDlg::FillFileEntries(d, *info));
    EXPECT_EQ(d.m_Files.size(), 20000u);
    // Each entry's index matches its position in the torrent's file list.
    EXPECT_EQ(d.m_Files[7].m_nIndex, 7);
}

}  // namespace
