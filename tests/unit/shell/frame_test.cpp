// The application object's association and hand-over, the frame and the view.
#include "program/CQuorvelixApp.h"
#include "shell/qvxCopyData.h"
#include "app/qvxDownloads.h"
#include "app/qvxOptions.h"
#include "framework/qvUtils.h"
#include "res/resource.h"
#include "shell/CMainFrame.h"
#include "shell/CMainView.h"
#include "shell/qvxSkin.h"
#include "torrents/qvxScreenHost.h"
#include "sandbox.h"
#include "qvxdevice.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <wincrypt.h>

#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

// ---------------------------------------------------------------------------
// The command line as the shell passes it

TEST(CommandLine, OnlyAQuotedTorrentPathOpensTheAddDialog)
{
    const struct {
        const wchar_t* argument;
        const wchar_t* path;  // "" when nothing opens
    } cases[] = {
        {L"\"\\My Documents\\a.torrent\"", L"\\My Documents\\a.torrent"},
        {L"\\My Documents\\a.torrent", L""},                          // no quote: nothing left
        {L"\"\\a.torrent\" \"\\b.torrent\"", L"\\a.torrent\" \"\\b.torrent"},  // up to the last quote
        {L"\"\\A.TORRENT\"", L""},                                     // the test is case-sensitive
        {L"\"\\notes.txt\"", L""},
        {L"\"", L""},
        {L"", L""},
        {L"\"\\x.torrent.bak\"", L"\\x.torrent.bak"},                 // ".torrent" anywhere
    };
    for (const auto& c : cases)
        EXPECT_STREQ(CMainFrame::ParseTorrentArgument(c.argument), c.path) << c.argument;
}

// A .torrent the start could not place on the device, because it lies outside
// the device root, is named as lying outside the device's files, with the
// folder they are; one beneath the root reaches the add dialog as a device path.
TEST(CommandLine, AFileOutsideTheDeviceIsNamedAsSuch)
{
    namespace fs = std::filesystem;
    const fs::path root = pl::GetDeviceRoot();
    const fs::path outside = qvx::test::Sandbox::Current().MakeDir("outside");  // beside the root
    qvx::test::WriteFileBytes(outside / "elsewhere.torrent", "d4:infoe");
    qvx::test::WriteFileBytes(root / "inside.torrent", "d4:infoe");
    const std::wstring rootText = Utf8ToWString(root.string().c_str());
    const struct {
        std::string given;  // as the start was given it
        bool outside;
    } cases[] = {
        {(outside / "elsewhere.torrent").string(), true},
        {(outside / "missing.torrent").string(), true},
        {(root / "inside.torrent").string(), false},
        {(root / "missing.torrent").string(), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.given);
        // What a start passes on: the device path, else the path as given.
        std::wstring passed = HostToDevicePath(c.given);
        EXPECT_EQ(passed.empty(), c.outside);
        if (passed.empty())
            passed = Utf8ToWString(c.given.c_str());
        const CString path = CMainFrame::ParseTorrentArgument((L"\"" + passed + L"\"").c_str());
        ASSERT_STREQ(path, passed.c_str());
        const CString text = CMainFrame::OutsideDeviceMessage(path);
        if (!c.outside) {
            EXPECT_STREQ(text, L"");
            continue;
        }
        const std::wstring shown(text);
        EXPECT_NE(shown.find(L"outside the device's files"), std::wstring::npos) << WideToUtf8(text);
        EXPECT_NE(shown.find(passed), std::wstring::npos) << WideToUtf8(text);
        EXPECT_NE(shown.find(L"folder " + rootText + L"."), std::wstring::npos) << WideToUtf8(text);
        EXPECT_EQ(shown.find(L"No such file"), std::wstring::npos);
    }
    fs::remove_all(outside);
    fs::remove(root / "inside.torrent");
}

// ---------------------------------------------------------------------------
// The hand-over record

// The record's bytes in a heap block of exactly their size, so that reading past
// them is caught.
struct Record {
    explicit Record(const std::string& bytes) : data(bytes.empty() ? nullptr : new unsigned char[bytes.size()])
    {
        if (!bytes.empty())
            std::memcpy(data.get(), bytes.data(), bytes.size());
        cds.dwData = 0;
        cds.cbData = static_cast<DWORD>(bytes.size());
        cds.lpData = data.get();
    }
    std::unique_ptr<unsigned char[]> data;
    COPYDATASTRUCT cds;
};

std::string Utf16(const std::u16string& text)
{
    std::string bytes;
    for (char16_t c : text) {
        bytes += static_cast<char>(c & 0xFF);
        bytes += static_cast<char>(c >> 8);
    }
    return bytes;
}

TEST(CopyData, TheCommandLineTravelsAsUtf16WithItsTerminator)
{
    const std::string bytes = CopyDataFromText(L"\"\\a\U0001F600.torrent\"");
    // 13 characters, one of them a surrogate pair, and the terminator.
    EXPECT_EQ(bytes.size(), (14u + 1u) * 2u);
    Record r(bytes);
    EXPECT_STREQ(TextFromCopyData(&r.cds), L"\"\\a\U0001F600.torrent\"");
}

TEST(CopyData, MalformedRecordsAreRefusedWithoutReadingPastThem)
{
    const std::string huge = Utf16(std::u16string(QVX_MAX_COPYDATA_CHARS + 1, u'x')) + std::string(2, '\0');
    const struct {
        const char* what;
        std::string bytes;
        const wchar_t* text;
    } cases[] = {
        {"terminated", Utf16(u"\"a.torrent\"") + std::string(2, '\0'), L"\"a.torrent\""},
        {"text after the terminator is ignored", Utf16(u"ab") + std::string(2, '\0') + Utf16(u"cd"), L"ab"},
        {"no terminator", Utf16(u"\"a.torrent\""), L""},
        {"odd byte count, no terminator", Utf16(u"abc") + std::string(1, '\0'), L""},
        {"empty", std::string(), L""},
        {"only a terminator", std::string(2, '\0'), L""},
        {"longer than any command line", huge, L""},
        {"the longest command line", Utf16(std::u16string(QVX_MAX_COPYDATA_CHARS, u'y')) + std::string(2, '\0'),
         nullptr},
        {"a lone surrogate", Utf16(u"a") + std::string("\x00\xD8", 2) + Utf16(u"b") + std::string(2, '\0'),
         L"a\uFFFDb"},
    };
    for (const auto& c : cases) {
        Record r(c.bytes);
        const CString text = TextFromCopyData(&r.cds);
        if (c.text) {
            EXPECT_STREQ(text, c.text) << c.what;
        } else {
            EXPECT_EQ(text.GetLength(), QVX_MAX_COPYDATA_CHARS) << c.what;
        }
    }
    EXPECT_STREQ(TextFromCopyData(nullptr), L"");
}

// ---------------------------------------------------------------------------
// The .torrent association

CString ReadDefault(LPCWSTR key)
{
    WCHAR buffer[MAX_PATH] = L"";
    return RegGetDefaultString(HKEY_CLASSES_ROOT, key, buffer, sizeof buffer) ? CString(buffer) : CString(L"-");
}

CString ProgramPath()
{
    WCHAR path[MAX_PATH + 1] = L"";
    GetModuleFileNameW(nullptr, path, MAX_PATH);
    return path;
}

TEST(ShellAssociation, WrittenOnceAndAgainWhenItNamesAnotherProgram)
{
    const CString quoted = L"\"" + ProgramPath() + L"\"";
    ASSERT_TRUE(theQuorvelixApp.RegisterShellAssociation());
    EXPECT_STREQ(ReadDefault(L".torrent"), L"torrentfile");
    EXPECT_STREQ(ReadDefault(L"torrentfile"), L"Torrent File");
    EXPECT_STREQ(ReadDefault(L"torrentfile\\shell\\Open\\command"), quoted + L" \"%1\"");
    EXPECT_STREQ(ReadDefault(L"torrentfile\\shell\\OpenDoc\\command"), quoted + L" \"%1\"");
    EXPECT_STREQ(ReadDefault(L"torrentfile\\DefaultIcon"), ProgramPath() + L",-128");
    HKEY key = nullptr;
    for (LPCWSTR k : {L"torrentfile\\shell", L"torrentfile\\shell\\Open", L"torrentfile\\shell\\OpenDoc"}) {
        EXPECT_EQ(RegOpenKeyExW(HKEY_CLASSES_ROOT, k, 0, 0, &key), ERROR_SUCCESS) << k;
        RegCloseKey(key);
    }

    // Present: nothing is written.
    EXPECT_FALSE(theQuorvelixApp.RegisterShellAssociation());
    // Another type, or another program: all of it again.
    RegSetDefaultString(HKEY_CLASSES_ROOT, L".torrent", L"otherfile");
    EXPECT_TRUE(theQuorvelixApp.RegisterShellAssociation());
    EXPECT_STREQ(ReadDefault(L".torrent"), L"torrentfile");
    RegSetDefaultString(HKEY_CLASSES_ROOT, L"torrentfile\\shell\\Open\\command", L"\"\\Elsewhere\\q.exe\" \"%1\"");
    EXPECT_TRUE(theQuorvelixApp.RegisterShellAssociation());
    EXPECT_STREQ(ReadDefault(L"torrentfile\\shell\\Open\\command"), quoted + L" \"%1\"");
    // Mapped, but no Open command to read: left alone.
    RegDeleteKeyW(HKEY_CLASSES_ROOT, L"torrentfile\\shell\\Open\\command");
    EXPECT_FALSE(theQuorvelixApp.RegisterShellAssociation());
    EXPECT_STREQ(ReadDefault(L"torrentfile\\shell\\Open\\command"), L"-");
}

// ---------------------------------------------------------------------------
// The frame and the view

struct AddCall {
    int kind = -1;
    CString path;
};
AddCall g_lastAdd;
INT_PTR g_addResult = IDCANCEL;
CString g_addName;

INT_PTR RecordAdd(int kind, const CString& path, vqvObjectSPtr<qvDownload> download, CString& name, BOOL& top)
{
    g_lastAdd.kind = kind;
    g_lastAdd.path = path;
    name = g_addName;
    top = FALSE;
    // As the dialogs' OK leaves the download: its name and a hash of its own.
    download->m_strName = g_addName;
    download->m_strInfoHash.Format(L"%040x", static_cast<unsigned>(std::hash<std::wstring>{}(
                                                 std::wstring(g_addName.GetString()))));
    return g_addResult;
}

void Pump()
{
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
}

class FrameTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(AfxWinInit(nullptr, nullptr, const_cast<LPWSTR>(L""), SW_SHOW));
        g_Options.Load();
        CMainView::s_pfnAddDialogForTests = RecordAdd;
        g_lastAdd = AddCall();
        m_pFrame = new CMainFrame;
        theQuorvelixApp.m_pMainWnd = m_pFrame;
        ASSERT_TRUE(m_pFrame->LoadFrame(IDR_MAINFRAME, WS_OVERLAPPEDWINDOW | FWS_ADDTOTITLE, nullptr, nullptr));
    }
    void TearDown() override
    {
        if (::IsWindow(m_hFrame()))
            m_pFrame->DestroyWindow();
        Pump();
        theQuorvelixApp.m_pMainWnd = nullptr;
        CMainView::s_pfnAddDialogForTests = nullptr;
        g_Downloads.Shutdown();
    }
    HWND m_hFrame() const { return m_pFrame ? m_pFrame->m_hWnd : nullptr; }

    CMainFrame* m_pFrame = nullptr;
};

TEST_F(FrameTest, TheFrameIsFoundByItsClassAndTheViewTakesTheCommandLine)
{
    EXPECT_EQ(FindWindowW(QVX_FRAME_CLASS, nullptr), m_pFrame->m_hWnd);
    EXPECT_NE(m_pFrame->m_hMenuBar, nullptr);
    EXPECT_EQ(g_pMainView, &m_pFrame->m_wndView);
    EXPECT_EQ(theApp.GetMainWindowHandle(), m_pFrame->m_hWnd);

    // The Torrents screen reaches the view and the container through the frame.
    ASSERT_EQ(GetScreenHost(), &g_Skin);
    EXPECT_EQ(GetScreenHost()->GetMainView(), &m_pFrame->m_wndView);
    const int screen = g_Skin.GetCurrentScreen();
    g_DownloadsWnd.Navigate(FOCUS_LOGS_ICON);
    EXPECT_EQ(g_Skin.GetCurrentScreen(), SCREEN_LOGS);
    g_Skin.SetCurrentScreen(screen);

    // A second start's record: the path without its quotes reaches the add dialog.
    const std::string bytes = CopyDataFromText(L"\"\\My Documents\\x.torrent\"");
    Record r(bytes);
    m_pFrame->SendMessage(WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&r.cds));
    EXPECT_EQ(g_lastAdd.kind, -1);  // taken up once the sender has its answer
    Pump();
    EXPECT_EQ(g_lastAdd.kind, 0);
    EXPECT_STREQ(g_lastAdd.path, L"\\My Documents\\x.torrent");

    // A record without its terminator is refused.
    g_lastAdd = AddCall();
    Record bad(Utf16(u"\"\\y.torrent\""));
    m_pFrame->SendMessage(WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&bad.cds));
    Pump();
    EXPECT_EQ(g_lastAdd.kind, -1);
}

TEST_F(FrameTest, AnAcceptedTorrentIsCopiedUnderItsNameAndTheTorrentsScreenShows)
{
    const CString source = GetDataFolder() + L"source.torrent";
    HANDLE h = CreateFileW(source, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    DWORD written = 0;
    WriteFile(h, "d4:infod4:name1:xee", 19, &written, nullptr);
    CloseHandle(h);

    const struct {
        const wchar_t* name;
        const wchar_t* stored;
    } names[] = {{L"Ubuntu", L"Ubuntu.torrent"}, {L"Torrent", L"Torrent"}, {L"bigTORRENT", L"bigTORRENT"}};
    for (const auto& n : names) {
        g_addResult = IDOK;
        g_addName = n.name;
        g_Options.dwCurrSelect = 0;
        m_pFrame->m_wndView.SendMessage(WM_QVX_ADDTORRENT, 0, reinterpret_cast<LPARAM>(static_cast<LPCWSTR>(source)));
        EXPECT_NE(GetFileAttributesW(GetTorrentsFolder() + n.stored), INVALID_FILE_ATTRIBUTES) << n.name;
        EXPECT_EQ(g_Options.dwCurrSelect, 1u);
    }
    // Cancelled: nothing copied, the screen stays.
    g_addResult = IDCANCEL;
    g_addName = L"never";
    g_Options.dwCurrSelect = 2;
    m_pFrame->m_wndView.SendMessage(WM_QVX_ADDTORRENT, 1, reinterpret_cast<LPARAM>(static_cast<LPCWSTR>(source)));
    EXPECT_EQ(g_lastAdd.kind, 1);
    EXPECT_EQ(GetFileAttributesW(GetTorrentsFolder() + L"never.torrent"), INVALID_FILE_ATTRIBUTES);
    EXPECT_EQ(g_Options.dwCurrSelect, 2u);
}

TEST_F(FrameTest, ExitClosesTheFrameAndStopsTheDownloadManager)
{
    // A log line posted to the frame reaches the view, which frees it.
    theApp.Log(LOG_INFO, L"line %d", 1);
    Pump();
    m_pFrame->m_wndView.SendMessage(WM_COMMAND, ID_APP_EXIT_QVX);
    // The frame deletes itself as its window goes: only its handle is looked at after.
    const HWND frame = m_hFrame();
    EXPECT_TRUE(::IsWindow(frame));  // posted, not sent
    Pump();
    EXPECT_FALSE(::IsWindow(frame));
    EXPECT_EQ(g_Downloads.m_bShutdown.load(), 1);
    EXPECT_EQ(g_pMainView, nullptr);
    EXPECT_EQ(theApp.GetMainWindowHandle(), nullptr);
    EXPECT_EQ(GetScreenHost(), nullptr);
    m_pFrame = nullptr;
}

// ---------------------------------------------------------------------------
// The end of a program that protects data from a global object's destructor

TEST(EndOfProgram, AGlobalObjectMayProtectDataWhenItIsDestroyed)
{
    const std::string blob = (qvx::test::Sandbox::Current().Top() / "sealed.bin").string();
    const std::string command = std::string(QVX_EXIT_PROBE) + " " + blob;
    const int status = std::system(command.c_str());
    ASSERT_TRUE(WIFEXITED(status)) << "the probe died at exit";
    EXPECT_EQ(WEXITSTATUS(status), 0);
    // What it sealed on its way out opens again.
    std::string bytes = qvx::test::ReadFileBytes(blob);
    ASSERT_FALSE(bytes.empty());
    DATA_BLOB in{static_cast<DWORD>(bytes.size()), reinterpret_cast<BYTE*>(bytes.data())}, out{0, nullptr};
    ASSERT_TRUE(CryptUnprotectData(&in, nullptr, nullptr, nullptr, nullptr, CRYPTPROTECT_UI_FORBIDDEN, &out));
    EXPECT_STREQ(reinterpret_cast<const char*>(out.pbData), "proxy password");
    LocalFree(out.pbData);
}

}  // namespace
