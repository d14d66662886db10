// Helpers of the downloads-list tests: a byte builder that writes the list file
// straight from the format's tables (never through the code under test), records
// described as plain values, and a fixture with a data folder of the test's own.
#pragma once

#include <wincred.h>
#include <windows.h>

#include "app/qvxLogger.h"
#include "app/qvxDownloads.h"
#include "app/qvxOptions.h"
#include "framework/qvUtils.h"
#include "qvxdevice.h"
#include "sandbox.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace listfile_test {

namespace fs = std::filesystem;

// ---- bytes by hand ----

class Bytes {
public:
    Bytes& u8(uint8_t v)
    {
        m.push_back(static_cast<char>(v));
        return *this;
    }
    Bytes& u16(uint16_t v) { return u8(v & 0xFF).u8(v >> 8); }
    Bytes& u32(uint32_t v) { return u16(v & 0xFFFF).u16(v >> 16); }
    Bytes& s32(int32_t v) { return u32(static_cast<uint32_t>(v)); }
    Bytes& s64(int64_t v) { return u32(static_cast<uint32_t>(static_cast<uint64_t>(v))).u32(static_cast<uint32_t>(static_cast<uint64_t>(v) >> 32)); }
    Bytes& raw(const std::string& bytes)
    {
        m += bytes;
        return *this;
    }
    Bytes& zeros(size_t n)
    {
        m.append(n, '\0');
        return *this;
    }
    // The archive string length: one byte below 0xFF; 0xFF and a u16 below 0xFFFE;
    // 0xFF, 0xFFFF and a u32 below 0xFFFFFFFF.
    Bytes& length(uint64_t n)
    {
        if (n < 0xFF)
            return u8(static_cast<uint8_t>(n));
        u8(0xFF);
        if (n < 0xFFFE)
            return u16(static_cast<uint16_t>(n));
        u16(0xFFFF);
        return u32(static_cast<uint32_t>(n));
    }
    // S: the Unicode tag (0xFF, u16 0xFFFE), the length in UTF-16 units, the units.
    Bytes& text(const std::u16string& s)
    {
        u8(0xFF).u16(0xFFFE).length(s.size());
        for (char16_t c : s)
            u16(c);
        return *this;
    }
    // A text without the tag: the length counts bytes of the system code page.
    Bytes& narrow(const std::string& s)
    {
        length(s.size());
        return raw(s);
    }
    const std::string& str() const { return m; }
    size_t size() const { return m.size(); }

private:
    std::string m;
};

// UTF-16 to the platform's wide text (surrogate pairs joined).
inline std::wstring Wide(const std::u16string& s)
{
    std::wstring out;
    for (size_t i = 0; i < s.size(); ++i) {
        char32_t c = s[i];
        if (c >= 0xD800 && c < 0xDC00 && i + 1 < s.size()) {
            c = 0x10000 + ((c - 0xD800) << 10) + (s[i + 1] - 0xDC00);
            ++i;
        }
        out.push_back(static_cast<wchar_t>(c));
    }
    return out;
}

inline std::wstring Wide(const CString& s)
{
    return std::wstring(s.GetString(), static_cast<size_t>(s.GetLength()));
}

// ---- records as plain values ----

struct FileSpec {
    std::u16string path;
    uint32_t priority, index;
    int64_t size, done;
    uint32_t checked, pieces, piecesDone;
};

struct EventSpec {
    uint32_t finished, resumeData, spare;
    uint32_t timeLow, timeHigh;
    std::u16string text;
};

struct RecordSpec {
    std::string resume;
    uint32_t hold = 0;
    std::u16string comment;
    uint32_t id = 0;
    std::u16string name, infoHash, savePath, trackerUser, passwordField;
    uint32_t storageMode = 0;
    std::vector<FileSpec> files;
    uint32_t addedLow = 0, addedHigh = 0;
    int64_t totalSize = 0;
    uint32_t stopped = 0, completed = 0, paused = 0;
    int64_t totalDone = 0;
    uint32_t numPieces = 0, pieceLength = 0, piecesHave = 0;
    std::u16string createdBy;
    uint16_t creationDate[8] = {};
    int32_t downloadLimit = -1, uploadLimit = -1;
    uint32_t sequential = 0;
    std::vector<uint32_t> pieceMap;
    std::vector<EventSpec> events;
    std::u16string currentTracker;
};

// One record in the order of the format's table.
inline std::string EncodeRecord(const RecordSpec& r)
{
    Bytes b;
    b.u32(static_cast<uint32_t>(r.resume.size())).raw(r.resume);  // 1
    b.u32(r.hold);                                                  // 2
    b.text(r.comment);                                              // 3
    b.u32(r.id);                                                    // 4
    b.text(r.name).text(r.infoHash).text(r.savePath).text(r.trackerUser).text(r.passwordField);  // 5-9
    b.u32(r.storageMode);                                           // 10
    b.u32(static_cast<uint32_t>(r.files.size()));                   // 11
    for (const FileSpec& f : r.files)
        b.text(f.path).u32(f.priority).u32(f.index).s64(f.size).s64(f.done).u32(f.checked).u32(f.pieces).u32(f.piecesDone);
    b.u32(r.addedLow).u32(r.addedHigh);                             // 12
    b.s64(r.totalSize);                                             // 13
    b.u32(r.stopped).u32(r.completed).u32(r.paused);                // 14-16
    b.s64(r.totalDone);                                             // 17
    b.u32(r.numPieces).u32(r.pieceLength).u32(r.piecesHave);        // 18-20
    b.text(r.createdBy);                                            // 21
    for (uint16_t w : r.creationDate)                               // 22
        b.u16(w);
    b.s32(r.downloadLimit).s32(r.uploadLimit);                      // 23-24
    b.u32(r.sequential);                                            // 25
    b.u32(static_cast<uint32_t>(r.pieceMap.size()));                // 26
    for (uint32_t v : r.pieceMap)
        b.u32(v);
    b.u32(static_cast<uint32_t>(r.events.size()));                  // 27
    for (const EventSpec& e : r.events)
        b.u32(e.finished).u32(e.resumeData).u32(e.spare).u32(e.timeLow).u32(e.timeHigh).text(e.text);
    b.text(r.currentTracker);                                       // 28
    return b.str();
}

// The 72 bytes before the records: magic, reserved, version, reserved, count.
inline std::string EncodeHeader(int32_t count, const std::u16string& magic = u"Quorvelixs", uint16_t version = 3)
{
    Bytes b;
    for (char16_t c : magic)
        b.u16(c);
    b.u16(0);  // ends the 22-byte magic
    b.zeros(24).u16(version).zeros(4).zeros(8).zeros(8).s32(count);
    return b.str();
}

inline std::string EncodeList(const std::vector<RecordSpec>& records)
{
    std::string out = EncodeHeader(static_cast<int32_t>(records.size()));
    for (const RecordSpec& r : records)
        out += EncodeRecord(r);
    return out;
}

// Checks every field of a loaded download against its description (the password field
// and m_bChecked as the loader treats them).
inline void ExpectRecord(qvDownload& d, const RecordSpec& r)
{
    EXPECT_EQ(std::string(d.m_ResumeData.begin(), d.m_ResumeData.end()), r.resume);
    EXPECT_EQ(static_cast<uint32_t>(d.m_bHold), r.hold);
    EXPECT_EQ(Wide(d.m_strComment), Wide(r.comment));
    EXPECT_EQ(d.m_nId, r.id);
    EXPECT_EQ(Wide(d.m_strName), Wide(r.name));
    EXPECT_EQ(Wide(d.m_strInfoHash), Wide(r.infoHash));
    EXPECT_EQ(Wide(d.m_strSavePath), Wide(r.savePath));
    EXPECT_EQ(Wide(d.m_strTrackerUser), Wide(r.trackerUser));
    EXPECT_EQ(d.m_dwStorageMode, r.storageMode);
    ASSERT_EQ(d.m_Files.size(), r.files.size());
    for (size_t i = 0; i < r.files.size(); ++i) {
        SCOPED_TRACE("file " + std::to_string(i));
        const DownloadFileEntry& f = d.m_Files[i];
        const FileSpec& s = r.files[i];
        EXPECT_EQ(Wide(f.m_strPath), Wide(s.path));
        EXPECT_EQ(static_cast<uint32_t>(f.m_nPriority), s.priority);
        EXPECT_EQ(static_cast<uint32_t>(f.m_nIndex), s.index);
        EXPECT_EQ(f.m_nSize, s.size);
        EXPECT_EQ(f.m_nDone, s.done);
        EXPECT_EQ(f.m_bChecked, FALSE);  // never kept across a load
        EXPECT_EQ(static_cast<uint32_t>(f.m_nPieces), s.pieces);
        EXPECT_EQ(static_cast<uint32_t>(f.m_nPiecesDone), s.piecesDone);
    }
    EXPECT_EQ(d.m_AddedTime.dwLowDateTime, r.addedLow);
    EXPECT_EQ(d.m_AddedTime.dwHighDateTime, r.addedHigh);
    EXPECT_EQ(d.m_nTotalSize, r.totalSize);
    EXPECT_EQ(static_cast<uint32_t>(d.m_bStopped), r.stopped);
    EXPECT_EQ(static_cast<uint32_t>(d.m_bCompleted), r.completed);
    EXPECT_EQ(static_cast<uint32_t>(d.m_bPaused), r.paused);
    EXPECT_EQ(d.m_nTotalDone, r.totalDone);
    EXPECT_EQ(static_cast<uint32_t>(d.m_nNumPieces), r.numPieces);
    EXPECT_EQ(static_cast<uint32_t>(d.m_nPieceLength), r.pieceLength);
    EXPECT_EQ(static_cast<uint32_t>(d.m_nPiecesHave), r.piecesHave);
    EXPECT_EQ(Wide(d.m_strCreatedBy), Wide(r.createdBy));
    const SYSTEMTIME& st = d.m_CreationDate;
    const uint16_t got[8] = {st.wYear, st.wMonth, st.wDayOfWeek, st.wDay, st.wHour, st.wMinute, st.wSecond, st.wMilliseconds};
    EXPECT_EQ(std::vector<uint16_t>(got, got + 8), std::vector<uint16_t>(r.creationDate, r.creationDate + 8));
    EXPECT_EQ(d.m_nDownloadLimit, r.downloadLimit);
    EXPECT_EQ(d.m_nUploadLimit, r.uploadLimit);
    EXPECT_EQ(static_cast<uint32_t>(d.m_bSequential), r.sequential);
    EXPECT_EQ(std::vector<uint32_t>(d.m_PieceMap.begin(), d.m_PieceMap.end()), r.pieceMap);
    ASSERT_EQ(d.m_Events.GetCount(), static_cast<int>(r.events.size()));
    for (size_t i = 0; i < r.events.size(); ++i) {
        SCOPED_TRACE("event " + std::to_string(i));
        const DownloadEvent& e = d.m_Events.GetNodeAt(static_cast<int>(i))->m_Data;
        const EventSpec& s = r.events[i];
        EXPECT_EQ(static_cast<uint32_t>(e.m_bFinished), s.finished);
        EXPECT_EQ(static_cast<uint32_t>(e.m_bResumeData), s.resumeData);
        EXPECT_EQ(static_cast<uint32_t>(e.m_bSpare), s.spare);
        EXPECT_EQ(e.m_Time.dwLowDateTime, s.timeLow);
        EXPECT_EQ(e.m_Time.dwHighDateTime, s.timeHigh);
        EXPECT_EQ(Wide(e.m_strText), Wide(s.text));
    }
    EXPECT_EQ(Wide(d.m_strCurrentTracker), Wide(r.currentTracker));
}

// A record with something distinct in every field, so that a swapped or shifted
// field shows. `n` varies the values between records.
inline RecordSpec RichRecord(int n)
{
    RecordSpec r;
    r.resume = "d8:file-format22:libtorrent resume file" + std::string(1, static_cast<char>('a' + n)) + "e";
    r.resume.push_back('\0');  // resume data is bytes, not text
    r.resume += "\xFF\x01";
    r.hold = n % 2;
    r.comment = u"Comment \u00fcber " + std::u16string(1, static_cast<char16_t>(u'A' + n));
    r.id = 0x01020304u + static_cast<uint32_t>(n);
    r.name = u"Linux ISO " + std::u16string(1, static_cast<char16_t>(u'0' + n)) + u" \u00e9t\u00e9.torrent";
    r.infoHash = u"0123456789abcdef0123456789abcdef0123456" + std::u16string(1, static_cast<char16_t>(u'0' + n));
    r.savePath = u"\\My Documents\\Downloads\\";
    r.trackerUser = u"user" + std::u16string(1, static_cast<char16_t>(u'0' + n));
    r.storageMode = static_cast<uint32_t>(n % 3);
    r.files = {
        {u"iso\\disc1.iso", 7, 0, 3221225472LL + n, 2684354560LL, 0, 12288, 10240},  // 3 GiB, 2.5 GiB done
        {u"iso\\readme \U0001F600.txt", 0, 1, 1234, 0, 0, 1, 0},
        {u"", 3, 2, 0, 0, 0, 0, 0},
    };
    r.addedLow = 0x89ABCDEFu;
    r.addedHigh = 0x01D9F00Du + static_cast<uint32_t>(n);
    r.totalSize = 3221226706LL + n;
    r.stopped = static_cast<uint32_t>(n == 1);
    r.completed = static_cast<uint32_t>(n == 2);
    r.paused = static_cast<uint32_t>(n == 0);
    r.totalDone = 2684354560LL;
    r.numPieces = 12289;
    r.pieceLength = 262144;
    r.piecesHave = 10240 + static_cast<uint32_t>(n);
    r.createdBy = u"mktorrent 1.1 \U0001F600";
    const uint16_t date[8] = {2009, 7, 2, 14, 23, 59, 58, static_cast<uint16_t>(999 - n)};
    std::copy(date, date + 8, r.creationDate);
    r.downloadLimit = n == 0 ? -1 : 51200;
    r.uploadLimit = n == 0 ? 10240 : -1;
    r.sequential = static_cast<uint32_t>(n % 2 == 0);
    r.pieceMap = {1, 0, 1, 1, 0, static_cast<uint32_t>(n)};
    r.events = {
        {0, 0, 0, 0x11111111u, 0x01D9F00Du, u"Added"},
        {0, 1, 0, 0x22222222u, 0x01D9F00Du, u"Resume data saved"},
        {1, 0, 0, 0x33333333u, 0x01D9F00Eu, u"Torrent finished \u2713"},
    };
    r.currentTracker = u"http://127.0.0.1:6969/announce";
    return r;
}

// ---- the fixture ----

// Each test gets its own data folder, a manager of its own, and the settings
// the loader reads at their defaults.
class ListFileTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_savedFolder = g_Options.strDataFolder;
        m_savedCrash = g_Options.bCrash;
        m_savedDebug = g_Options.bDebug;
        m_savedDebugLog = g_Options.bDebugLog;
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        std::wstring folder = L"\\ListFile-";
        for (const char* p = info->name(); *p; ++p)
            folder.push_back(static_cast<wchar_t>(*p == '/' ? '-' : *p));
        g_Options.strDataFolder = folder.c_str();
        ResetFolderCachesForTests();
        g_Options.bCrash = 0;
        // Every line reaches the log file, so tests can read what was reported.
        g_Options.bDebug = 1;
        g_Options.bDebugLog = 1;
        m_downloads = std::make_unique<qvxDownloads>();
        m_dataHost = DeviceToHostPath(GetDataFolder());
        m_torrentsHost = DeviceToHostPath(GetTorrentsFolder());
        fs::create_directories(m_torrentsHost);
    }

    void TearDown() override
    {
        m_downloads.reset();
        g_Options.strDataFolder = m_savedFolder;
        g_Options.bCrash = m_savedCrash;
        g_Options.bDebug = m_savedDebug;
        g_Options.bDebugLog = m_savedDebugLog;
        ResetFolderCachesForTests();
    }

    fs::path ListHost() const { return m_dataHost / "qvxDLDs.wsv"; }
    fs::path BackupHost() const { return m_dataHost / "qvxDLDs.wbk"; }
    std::string ListBytes() const { return qvx::test::ReadFileBytes(ListHost()); }
    void WriteList(const std::string& bytes, bool backup = false) const
    {
        qvx::test::WriteFileBytes(backup ? BackupHost() : ListHost(), bytes);
    }
    // The stored .torrent a record names.
    void AddTorrentFile(const std::u16string& name) const
    {
        CString device = GetTorrentsFolder() + CString(Wide(name).c_str());
        qvx::test::WriteFileBytes(DeviceToHostPath(device), "d4:infod4:name4:testee");
    }
    void AddTorrentFiles(const std::vector<RecordSpec>& records) const
    {
        for (const RecordSpec& r : records)
            AddTorrentFile(r.name);
    }
    // A fresh manager, as at the next start of the program.
    qvxDownloads& Restart()
    {
        m_downloads = std::make_unique<qvxDownloads>();
        return *m_downloads;
    }
    // The same manager emptied, for tables of loads: cheaper than a new one, whose
    // engine session takes a while to start and stop.
    qvxDownloads& Emptied()
    {
        m_downloads->m_Downloads.clear();
        m_downloads->m_nNextId = 0;
        return *m_downloads;
    }
    // Files of the data folder whose names start with `prefix`.
    std::vector<fs::path> DataFiles(const std::string& prefix) const
    {
        std::vector<fs::path> out;
        for (const auto& e : fs::directory_iterator(m_dataHost))
            if (e.path().filename().string().rfind(prefix, 0) == 0)
                out.push_back(e.path());
        std::sort(out.begin(), out.end());
        return out;
    }
    // The log file's text (UTF-16LE after a byte-order mark), BMP only.
    std::wstring LogText() const
    {
        const std::string bytes = qvx::test::ReadFileBytes(m_dataHost / "Quorvelix3.log");
        std::wstring out;
        for (size_t i = 2; i + 1 < bytes.size(); i += 2)
            out.push_back(static_cast<wchar_t>(static_cast<uint8_t>(bytes[i]) | (static_cast<uint8_t>(bytes[i + 1]) << 8)));
        return out;
    }

    std::unique_ptr<qvxDownloads> m_downloads;
    fs::path m_dataHost;
    fs::path m_torrentsHost;

private:
    CString m_savedFolder;
    DWORD m_savedCrash = 0, m_savedDebug = 0, m_savedDebugLog = 0;
};

// The password credential storage holds for an info-hash; "<none>" when none.
inline std::wstring StoredPassword(const std::wstring& infoHash)
{
    PCREDENTIALW c = nullptr;
    std::wstring target = L"Quorvelix/tracker/" + infoHash;
    if (!CredReadW(target.c_str(), CRED_TYPE_GENERIC, 0, &c))
        return L"<none>";
    std::string utf8(reinterpret_cast<const char*>(c->CredentialBlob), c->CredentialBlobSize);
    CredFree(c);
    return Utf8ToWString(utf8.c_str());
}

}  // namespace listfile_test
