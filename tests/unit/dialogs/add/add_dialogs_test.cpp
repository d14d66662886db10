// The adding dialogs run in this process on the program's own templates and
// soft-key bars, driven by scripted steps inside their modal loops: what the
// user chooses ends up in the download, the created file or the fetched file.
#include <gtest/gtest.h>

#include <libtorrent/torrent_info.hpp>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <thread>
#include <type_traits>

#include "program/CQuorvelixApp.h"
#include "app/qvxOptions.h"
#include "dialog_support.h"
#include "dialogs/CAddNewBtDownloadDlg.h"
#include <commctrl.h>
#include "dialogs/CAddNewTorrentSeeding.h"
#include "dialogs/CBtFilesDlg.h"
#include "dialogs/CBtFilesWnd.h"
#include "dialogs/CCreateTorrentDlg.h"
#include "dialogs/CTorrentURLDlg.h"
#include "dialogs/CUrlCallBack.h"
#include "framework/qvScreenMetrics.h"
#include "http_test_server.h"
#include "kernel/detail/clock.h"
#include "sandbox.h"
#include "eventually.h"
#include "framework/qvUtils.h"
#include "qvxdevice.h"
#include "user/detail/shell_ui.h"

namespace fs = std::filesystem;
using namespace dlgtest;
using qvx::test::Sandbox;

namespace {

// The application object for message boxes, unless the program's own is one.
struct TestApp : CWinApp {
    TestApp() : CWinApp(L"Quorvelix") {}
};
[[maybe_unused]] std::conditional_t<std::is_base_of_v<CWinApp, CQuorvelixApp>, int, TestApp> g_app;

// Stand-ins for the common controls the templates use, when the platform
// does not offer them: enough for texts, a selection and progress reports.
int g_progressPos = -1, g_progressMax = -1, g_progressSteps = 0, g_paintsWhileHashing = 0, g_progressPeak = 0;
LRESULT g_comboSel = -1;

LRESULT CALLBACK EditStandIn(HWND h, UINT m, WPARAM w, LPARAM l)
{
    if (m == WM_GETDLGCODE)
        return DLGC_WANTCHARS | DLGC_HASSETSEL;
    return DefWindowProcW(h, m, w, l);
}
LRESULT CALLBACK ComboStandIn(HWND h, UINT m, WPARAM w, LPARAM l)
{
    if (m == CB_SETCURSEL)
        return g_comboSel = static_cast<LRESULT>(w);
    if (m == CB_GETCURSEL)
        return g_comboSel;
    return DefWindowProcW(h, m, w, l);
}
WNDPROC g_progressProc = nullptr;

// Counts what reaches the progress bar (the platform's own, subclassed, or the stand-in).
LRESULT CALLBACK ProgressCounter(HWND h, UINT m, WPARAM w, LPARAM l)
{
    if (m == PBM_SETRANGE32)
        g_progressMax = static_cast<int>(l);
    if (m == PBM_SETPOS) {
        g_progressPos = static_cast<int>(w);
        g_progressPeak = std::max(g_progressPeak, g_progressPos);
        ++g_progressSteps;
    }
    if (m == WM_PAINT && g_progressSteps > 0 && g_progressPos + 1 < g_progressMax)
        ++g_paintsWhileHashing;
    return CallWindowProcW(g_progressProc, h, m, w, l);
}

LRESULT CALLBACK ProgressStandIn(HWND h, UINT m, WPARAM w, LPARAM l)
{
    if (m == PBM_SETPOS)
        InvalidateRect(h, nullptr, FALSE);  // as the real bar does
    return DefWindowProcW(h, m, w, l);
}

void RegisterStandIns()
{
    for (auto [name, proc] : {std::pair{L"EDIT", &EditStandIn}, std::pair{L"COMBOBOX", &ComboStandIn},
                              std::pair{L"msctls_progress32", &ProgressStandIn}}) {
        WNDCLASSW wc{};
        if (GetClassInfoW(nullptr, name, &wc))
            continue;  // the platform's own control serves
        wc.lpfnWndProc = proc;
        wc.lpszClassName = name;
        RegisterClassW(&wc);
    }
}

HWND Active() { return ::GetActiveWindow(); }

// The bytes of a small torrent the engine reads: one file of five bytes.
std::string TorrentBytes(const std::string& name)
{
    return "d4:infod6:lengthi5e4:name" + std::to_string(name.size()) + ":" + name +
           "12:piece lengthi16384e6:pieces20:" + std::string(20, 'p') + "ee";
}
void Command(HWND h, UINT id) { PostMessageW(h, WM_COMMAND, id, 0); }

class AddDialogs : public ::testing::Test {
protected:
    void SetUp() override
    {
        RegisterStandIns();
        Log();
        fs::create_directories(Sandbox::Current().DeviceRoot() / "Downloads");
        g_Options.strLastSavePath = L"\\Downloads";
        g_Options.strSavePath = L"\\";
    }
    void TearDown() override
    {
        ClearScript();
        Drain();
    }

    // A two-folder torrent made by the create code, written under \torrents.
    CString MakeTorrent(const std::string& name)
    {
        fs::path src = Sandbox::Current().DeviceRoot() / "data" / name;
        fs::create_directories(src / "sub");
        qvx::test::WriteFileBytes(src / "one.bin", std::string(100000, 'a'));
        qvx::test::WriteFileBytes(src / "sub" / "two.bin", std::string(50000, 'b'));
        CCreateTorrentDlg::CreateParams p;
        p.strSource = CString((L"\\data\\" + std::wstring(name.begin(), name.end())).c_str());
        p.nPieceSize = 16384;
        p.astrTrackers = {L"http://127.0.0.1:1/announce"};
        p.strComment = L"from the torrent";
        std::vector<char> data;
        CString error;
        EXPECT_TRUE(CCreateTorrentDlg::CreateTorrent(p, data, error)) << (LPCWSTR)error;
        fs::create_directories(Sandbox::Current().DeviceRoot() / "torrents");
        CString path = CString((L"\\torrents\\" + std::wstring(name.begin(), name.end()) + L".torrent").c_str());
        EXPECT_TRUE(CCreateTorrentDlg::WriteTorrentFile(path, data, error));
        return path;
    }
};

TEST_F(AddDialogs, AddDialogPagesFillTheDownload)
{
    CString torrent = MakeTorrent("album");
    vqvObjectSPtr<qvDownload> download;
    download.New();
    CAddNewBtDownloadDlg dlg;
    dlg.m_strTorrentPath = torrent;
    dlg.m_spDownload = download;
    HWND h = nullptr;
    std::wstring nameShown, folderShown;
    Script({
        [&] {
            h = dlg.m_hWnd;
            nameShown = TextOf(GetDlgItem(h, 1005));
            folderShown = TextOf(GetDlgItem(h, 1007));
            Command(h, 32780);  // Miscellaneous
        },
        [&] {
            HWND misc = Active();
            EXPECT_NE(misc, h);
            EXPECT_EQ(IsDlgButtonChecked(misc, 1020), UINT(download->m_dwStorageMode != 2 ? BST_CHECKED : BST_UNCHECKED));
            TapWindow(GetDlgItem(misc, 1022));
            TapWindow(GetDlgItem(misc, 1002));
            if (IsDlgButtonChecked(misc, 1020) == BST_CHECKED)
                TapWindow(GetDlgItem(misc, 1020));  // Reserve Space off: compact
        },
        [&] { Command(Active(), IDOK); },
        [&] { Command(h, 32824); },  // Comment
        [&] {
            HWND comment = Active();
            SetDlgItemTextW(comment, 1009, L"typed by me");
            Command(comment, IDOK);
        },
        [&] { Command(h, 32778); },  // Files
        [&] {
            HWND files = Active();
            Command(files, 32782);  // Select All
            Command(files, 32785);  // High Priority
            Command(files, IDOK);
        },
        [&] { Command(h, IDOK); },
    });
    ASSERT_EQ(dlg.DoModal(), IDOK);
    EXPECT_EQ(nameShown, L"album");
    EXPECT_EQ(folderShown, L"\\Downloads");
    EXPECT_STREQ((LPCWSTR)dlg.m_strName, L"album");
    EXPECT_EQ(dlg.m_bTopOfQueue, 1);
    EXPECT_STREQ((LPCWSTR)download->m_strName, L"album");
    EXPECT_STREQ((LPCWSTR)download->m_strSavePath, L"\\Downloads\\");
    EXPECT_STREQ((LPCWSTR)download->m_strComment, L"from the torrent ... typed by me");
    EXPECT_EQ(download->m_bSequential, 1);
    EXPECT_EQ(download->m_dwStorageMode, 2u);
    EXPECT_EQ(download->m_strInfoHash.GetLength(), 40);
    EXPECT_EQ(download->m_nTotalSize, 150000);
    EXPECT_EQ(download->m_nPieceLength, 16384);
    EXPECT_EQ(download->m_nNumPieces, 10);
    EXPECT_EQ(download->m_PieceMap.size(), 10u);
    ASSERT_EQ(download->m_Files.size(), 2u);
    for (const auto& f : download->m_Files)
        EXPECT_EQ(f.m_nPriority, 7);
    EXPECT_NE(download->m_CreationDate.wYear, 0);
}

TEST_F(AddDialogs, SkippedFilesMakeTheStorageSparseAndCancelStoresNothing)
{
    CString torrent = MakeTorrent("skips");
    vqvObjectSPtr<qvDownload> download;
    download.New();
    CAddNewBtDownloadDlg dlg;
    dlg.m_strTorrentPath = torrent;
    dlg.m_spDownload = download;
    HWND h = nullptr;
    Script({
        [&] {
            h = dlg.m_hWnd;
            Command(h, 32778);
        },
        [&] {
            HWND files = Active();
            Command(files, 32782);
            Command(files, 32787);  // Don't Download, then Cancel: nothing stored
            Command(files, IDCANCEL);
        },
        [&] { Command(h, 32778); },
        [&] {
            HWND files = Active();
            // Tap the first row (below the header band), then Don't Download.
            RECT rc;
            GetClientRect(GetDlgItem(files, 1011), &rc);
            POINT pt{rc.right / 2, ScaleY(4) + ScaleY(22) + 5};
            ClientToScreen(GetDlgItem(files, 1011), &pt);
            Tap(pt);
        },
        [&] {
            HWND files = Active();
            Command(files, 32787);
            Command(files, IDOK);
        },
        [&] { Command(h, 32780); },
        [&] { Command(Active(), IDOK); },
        [&] { Command(h, IDOK); },
    });
    ASSERT_EQ(dlg.DoModal(), IDOK);
    ASSERT_EQ(download->m_Files.size(), 2u);
    int skipped = 0;
    for (const auto& f : download->m_Files)
        skipped += f.m_nPriority == 0;
    EXPECT_EQ(skipped, 1);
    EXPECT_EQ(download->m_dwStorageMode, 1u);
}

// A torrent of 10,000 files: from the add dialog's start to the Files page
// painted and idle. The figure is printed; the bound is loose here because
// this build carries the sanitizers and shares the machine (a plain build
// takes a small fraction of it).
TEST_F(AddDialogs, TenThousandFilesReachThePaintedFilesPage)
{
    fs::path src = Sandbox::Current().DeviceRoot() / "data" / "many";
    for (int d = 0; d < 100; ++d) {
        fs::create_directories(src / ("folder " + std::to_string(d)));
        for (int f = 0; f < 100; ++f)
            qvx::test::WriteFileBytes(src / ("folder " + std::to_string(d)) / ("file " + std::to_string(f) + ".bin"),
                                      std::string(static_cast<size_t>(1 + f), 'q'));
    }
    CCreateTorrentDlg::CreateParams p;
    p.strSource = L"\\data\\many";
    p.nPieceSize = 16384;
    p.astrTrackers = {L"http://127.0.0.1:1/announce"};
    std::vector<char> data;
    CString error;
    ASSERT_TRUE(CCreateTorrentDlg::CreateTorrent(p, data, error)) << (LPCWSTR)error;
    fs::create_directories(Sandbox::Current().DeviceRoot() / "torrents");
    ASSERT_TRUE(CCreateTorrentDlg::WriteTorrentFile(L"\\torrents\\many.torrent", data, error));

    vqvObjectSPtr<qvDownload> download;
    download.New();
    CAddNewBtDownloadDlg dlg;
    dlg.m_strTorrentPath = L"\\torrents\\many.torrent";
    dlg.m_spDownload = download;
    // Processor time of this program, so that other programs on a loaded
    // machine do not count against the dialog.
    std::clock_t painted = 0;
    int rows = 0;
    Script({
        [&] { Command(dlg.m_hWnd, 32778); },
        [&] {
            painted = std::clock();
            auto* wnd = static_cast<CBtFilesWnd*>(CWnd::FromHandle(GetDlgItem(Active(), 1011)));
            rows = static_cast<int>(wnd->m_Rows.size());
            Command(Active(), IDCANCEL);
        },
        [&] { Command(dlg.m_hWnd, IDCANCEL); },
    });
    const std::clock_t start = std::clock();
    dlg.DoModal();
    double ms = double(painted - start) * 1000.0 / CLOCKS_PER_SEC;
    std::printf("10,000 files: add dialog to painted Files page %.0f ms of processor time\n", ms);
    EXPECT_EQ(rows, 10000);
    EXPECT_LT(ms, 20000);
}

TEST_F(AddDialogs, AnUnreadableTorrentIsExplainedAndNothingIsAdded)
{
    fs::create_directories(Sandbox::Current().DeviceRoot() / "torrents");
    qvx::test::WriteFileBytes(Sandbox::Current().DeviceRoot() / "torrents" / "bad.torrent", "<html>not found</html>");
    vqvObjectSPtr<qvDownload> download;
    download.New();
    CAddNewBtDownloadDlg dlg;
    dlg.m_strTorrentPath = L"\\torrents\\bad.torrent";
    dlg.m_spDownload = download;
    std::wstring shown;
    Script({[&] {
        HWND box;
        auto* open = pl::user::CurrentMessageBox(&box);
        ASSERT_NE(open, nullptr);
        shown = open->View().text;
        open->Answer(IDOK);
    }});
    EXPECT_EQ(dlg.DoModal(), IDCANCEL);
    EXPECT_NE(shown.find(L"cannot be read"), std::wstring::npos);
    EXPECT_TRUE(download->m_Files.empty());
}

TEST_F(AddDialogs, SeedingDialogBuildsResumeDataForTheShownFolder)
{
    CString torrent = MakeTorrent("seeded");
    g_Options.strLastSavePath = L"\\data";
    vqvObjectSPtr<qvDownload> download;
    download.New();
    CAddNewTorrentSeeding dlg;
    dlg.m_strTorrentPath = torrent;
    dlg.m_spDownload = download;
    Script({[&] { Command(dlg.m_hWnd, IDOK); }});
    ASSERT_EQ(dlg.DoModal(), IDOK);
    EXPECT_STREQ((LPCWSTR)dlg.m_strName, L"seeded");
    EXPECT_STREQ((LPCWSTR)download->m_strSavePath, L"\\data\\");
    EXPECT_FALSE(download->m_ResumeData.empty());
    EXPECT_TRUE(download->m_strComment.IsEmpty());
    EXPECT_EQ(download->m_nNumPieces, 10);
}

// After a creation the seeding dialog starts in the folder that holds the
// data, for that torrent only and once; otherwise in the last save folder.
TEST_F(AddDialogs, SeedingDialogStartsWhereACreatedTorrentsDataIs)
{
    CString torrent = MakeTorrent("offered");
    struct Case {
        const wchar_t* offeredFor;  // the torrent the folder is offered for
        const wchar_t* offered;
        const wchar_t* saved;
    } cases[] = {
        {(LPCWSTR)torrent, L"\\data", L"\\data\\"},
        {nullptr, nullptr, L"\\Downloads\\"},  // the offer was used up
        {L"\\torrents\\other.torrent", L"\\data", L"\\Downloads\\"},
        {(LPCWSTR)torrent, L"\\gone", L"\\Downloads\\"},  // a folder no longer there
    };
    for (const Case& c : cases) {
        if (c.offeredFor)
            CAddNewTorrentSeeding::OfferSourceFolder(c.offeredFor, c.offered);
        vqvObjectSPtr<qvDownload> download;
        download.New();
        CAddNewTorrentSeeding dlg;
        dlg.m_strTorrentPath = torrent;
        dlg.m_spDownload = download;
        Script({[&] { Command(dlg.m_hWnd, IDOK); }});
        ASSERT_EQ(dlg.DoModal(), IDOK);
        EXPECT_STREQ((LPCWSTR)download->m_strSavePath, c.saved) << (c.offered ? c.offered : L"-");
    }
}

TEST_F(AddDialogs, CreateDialogRefusesThenWritesTheTorrent)
{
    fs::path src = Sandbox::Current().DeviceRoot() / "data" / "made";
    fs::create_directories(src / "nested" / "deep");
    qvx::test::WriteFileBytes(src / "nested" / "deep" / "x.bin", std::string(300000, 'x'));
    qvx::test::WriteFileBytes(src / ".hidden", "no");
    fs::create_directories(Sandbox::Current().DeviceRoot() / "out");

    CCreateTorrentDlg dlg;
    dlg.m_strSaveFolder = L"\\out";
    std::vector<std::wstring> messages;
    auto answerBox = [&] {
        HWND box;
        auto* open = pl::user::CurrentMessageBox(&box);
        ASSERT_NE(open, nullptr);
        messages.push_back(open->View().text);
        open->Answer(IDOK);
    };
    g_progressSteps = 0;
    g_paintsWhileHashing = 0;
    Script({
        [&] { Command(dlg.m_hWnd, 32884); },  // Run with nothing: source missing
        answerBox,
        [&] {
            dlg.m_strSource = L"\\data\\made";
            Command(dlg.m_hWnd, 32884);  // no tracker
        },
        answerBox,
        [&] {
            SetDlgItemTextW(dlg.m_hWnd, 1061, L"http://127.0.0.1:6969/announce,,http://127.0.0.1:6970/announce");
            Command(dlg.m_hWnd, 32884);  // no name
        },
        answerBox,
        [&] { Command(dlg.m_hWnd, 32880); },  // Others: 64KB and Private
        [&] {
            HWND others = Active();
            SendDlgItemMessageW(others, 1066, CB_SETCURSEL, 3, 0);
            // Tapped at its left end, where no drop-down list lies over it.
            RECT rc;
            GetWindowRect(GetDlgItem(others, 1069), &rc);
            Tap(POINT{rc.left + 4, (rc.top + rc.bottom) / 2});
        },
        [&] {
            EXPECT_EQ(IsDlgButtonChecked(Active(), 1069), UINT(BST_CHECKED));
            Command(Active(), IDOK);
        },
        [&] { Command(dlg.m_hWnd, 32878); },  // web seeds
        [&] {
            SetDlgItemTextW(Active(), 1009, L"http://127.0.0.1:8080/ws/,,");
            Command(Active(), IDOK);
        },
        [&] { Command(dlg.m_hWnd, 32879); },  // comment
        [&] {
            SetDlgItemTextW(Active(), 1009, L"made here");
            Command(Active(), IDOK);
        },
        [&] {
            SetDlgItemTextW(dlg.m_hWnd, 1064, L"made");
            HWND bar = GetDlgItem(dlg.m_hWnd, 1065);
            g_progressProc = reinterpret_cast<WNDPROC>(GetWindowLongPtrW(bar, GWLP_WNDPROC));
            SetWindowLongPtrW(bar, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&ProgressCounter));
            g_progressSteps = 0;
            g_paintsWhileHashing = 0;
            Command(dlg.m_hWnd, 32884);
        },
    });
    ASSERT_EQ(dlg.DoModal(), IDOK);
    ASSERT_EQ(messages.size(), 3u);
    CString m120, m119, m121;
    m120.LoadString(120);
    m119.LoadString(119);
    m121.LoadString(121);
    EXPECT_EQ(messages[0], (LPCWSTR)m120);
    EXPECT_EQ(messages[1], (LPCWSTR)m119);
    EXPECT_EQ(messages[2], (LPCWSTR)m121);
    EXPECT_STREQ((LPCWSTR)dlg.m_strResultPath, L"\\out\\made.torrent");

    lt::error_code ec;
    lt::torrent_info info((Sandbox::Current().DeviceRoot() / "out" / "made.torrent").string(), ec);
    ASSERT_FALSE(ec) << ec.message();
    EXPECT_EQ(info.piece_length(), 65536);
    EXPECT_TRUE(info.priv());
    EXPECT_EQ(info.comment(), "made here");
    EXPECT_EQ(info.trackers().size(), 2u);
    ASSERT_EQ(info.web_seeds().size(), 1u);
    EXPECT_EQ(info.web_seeds()[0].url, "http://127.0.0.1:8080/ws/");
    EXPECT_EQ(info.num_files(), 1);
    EXPECT_FALSE(info.creator().empty());
    // The bar moved with the hashing and was painted on the way.
    EXPECT_EQ(g_progressSteps, info.num_pieces());
    EXPECT_GT(g_paintsWhileHashing, 0);
}

TEST_F(AddDialogs, UrlDialogFetchesIntoTheFolder)
{
    qvx::test::HttpTestServer server;
    server.Route("/files/%C3%A9t%C3%A9.torrent", qvx::test::HttpRoute{200, "", TorrentBytes("summer")});
    fs::create_directories(Sandbox::Current().DeviceRoot() / "Downloads");
    CTorrentURLDlg dlg;
    Script({[&] {
        std::string url = server.Url("/files/%C3%A9t%C3%A9.torrent?x=1");
        SetDlgItemTextW(dlg.m_hWnd, 1052, std::wstring(url.begin(), url.end()).c_str());
        Command(dlg.m_hWnd, 32870);
    }});
    EXPECT_EQ(dlg.DoModal(), IDOK);
    EXPECT_TRUE(dlg.m_bDone);
    EXPECT_STREQ((LPCWSTR)dlg.m_strResultPath, L"\\Downloads\\\u00e9t\u00e9.torrent");
    EXPECT_EQ(qvx::test::ReadFileBytes(Sandbox::Current().DeviceRoot() / "Downloads" / "\xc3\xa9t\xc3\xa9.torrent"),
              TorrentBytes("summer"));
}

TEST_F(AddDialogs, UrlDialogCancelAskedAnsweredNoThenYes)
{
    qvx::test::HttpTestServer server;
    qvx::test::HttpRoute stall;
    stall.body = "d4:";
    stall.announcedLength = 100;
    stall.stall = true;
    server.Route("/stall.torrent", stall);
    CTorrentURLDlg dlg;
    std::vector<std::wstring> asked;
    auto answer = [&](int id) {
        return [&, id] {
            HWND box;
            auto* open = pl::user::CurrentMessageBox(&box);
            ASSERT_NE(open, nullptr);
            asked.push_back(open->View().text);
            open->Answer(id);
        };
    };
    Script({
        [&] {
            std::string url = server.Url("/stall.torrent");
            SetDlgItemTextW(dlg.m_hWnd, 1052, std::wstring(url.begin(), url.end()).c_str());
            Command(dlg.m_hWnd, 32870);
        },
        [&] { Command(dlg.m_hWnd, IDCANCEL); },
        answer(IDNO),
        [&] {
            EXPECT_TRUE(IsWindow(dlg.m_hWnd));
            EXPECT_TRUE(dlg.m_bRunning);
            Command(dlg.m_hWnd, IDOK);
        },
        answer(IDYES),
    });
    EXPECT_EQ(dlg.DoModal(), IDOK);
    EXPECT_FALSE(dlg.m_bDone);
    ASSERT_EQ(asked.size(), 2u);
    CString question;
    question.LoadString(112);
    EXPECT_EQ(asked[0], (LPCWSTR)question);
    EXPECT_FALSE(fs::exists(Sandbox::Current().DeviceRoot() / "Downloads" / "stall.torrent"));
}

// A fetch that ends while "Do you want to cancel?" is open: No keeps it (the
// dialog ends done, the file in place), Yes cancels it (nothing left).
TEST_F(AddDialogs, UrlDialogFinishedWhileAskedOnlyYesCancels)
{
    for (const int answer : {IDNO, IDYES}) {
        SCOPED_TRACE(answer == IDNO ? "answered No" : "answered Yes");
        const fs::path folder = Sandbox::Current().DeviceRoot() / "Downloads";
        fs::remove(folder / "late.torrent");
        // The answer waits until the test lets it go.
        std::atomic<bool> release{false};
        qvx::test::HttpTestServer server;
        server.Route("/late.torrent", [&](const std::string&) {
            while (!release)
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            return qvx::test::HttpRoute{200, "", TorrentBytes("late")};
        });
        CTorrentURLDlg dlg;
        bool asked = false;
        Script({
            [&] {
                std::string url = server.Url("/late.torrent");
                SetDlgItemTextW(dlg.m_hWnd, 1052, std::wstring(url.begin(), url.end()).c_str());
                Command(dlg.m_hWnd, 32870);
            },
            [&] { Command(dlg.m_hWnd, IDCANCEL); },
            [&] {
                HWND box;
                auto* open = pl::user::CurrentMessageBox(&box);
                ASSERT_NE(open, nullptr);
                asked = true;
                release = true;
                const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
                while (!fs::exists(folder / "late.torrent") && std::chrono::steady_clock::now() < end)
                    std::this_thread::sleep_for(std::chrono::milliseconds(10));
                ASSERT_TRUE(fs::exists(folder / "late.torrent"));
                open->Answer(answer);
            },
        });
        EXPECT_EQ(dlg.DoModal(), IDOK);
        EXPECT_TRUE(asked);
        if (answer == IDNO) {
            EXPECT_TRUE(dlg.m_bDone);
            EXPECT_STREQ((LPCWSTR)dlg.m_strResultPath, L"\\Downloads\\late.torrent");
            EXPECT_EQ(qvx::test::ReadFileBytes(folder / "late.torrent"), TorrentBytes("late"));
        } else {
            EXPECT_FALSE(dlg.m_bDone);
            EXPECT_FALSE(fs::exists(folder / "late.torrent"));
        }
        ClearScript();
    }
}

// A fetch named like files already in the folder takes the first free
// numbered name; theirs stay as they were, and nothing else is left.
TEST_F(AddDialogs, UrlFetchNeverReplacesAFile)
{
    const fs::path folder = Sandbox::Current().DeviceRoot() / "mine";
    fs::create_directories(folder / "song (2).torrent");  // a folder takes a name too
    qvx::test::WriteFileBytes(folder / "important.doc", "the user's own");
    qvx::test::WriteFileBytes(folder / "song.torrent", "older");
    qvx::test::WriteFileBytes(folder / "song (1).torrent", "older still");
    qvx::test::HttpTestServer server;
    server.Route("/important.doc", qvx::test::HttpRoute{200, "", TorrentBytes("doc")});
    server.Route("/song.torrent", qvx::test::HttpRoute{200, "", TorrentBytes("song")});
    g_Options.strLastSavePath = L"\\mine";
    struct Case {
        const char* path;
        const wchar_t* result;
        const char* file;
        std::string body;
    } cases[] = {
        {"/important.doc", L"\\mine\\important (1).doc", "important (1).doc", TorrentBytes("doc")},
        {"/song.torrent", L"\\mine\\song (3).torrent", "song (3).torrent", TorrentBytes("song")},
    };
    for (const Case& c : cases) {
        CTorrentURLDlg dlg;
        Script({[&] {
            std::string url = server.Url(c.path);
            SetDlgItemTextW(dlg.m_hWnd, 1052, std::wstring(url.begin(), url.end()).c_str());
            Command(dlg.m_hWnd, 32870);
        }});
        EXPECT_EQ(dlg.DoModal(), IDOK) << c.path;
        EXPECT_TRUE(dlg.m_bDone) << c.path;
        EXPECT_STREQ((LPCWSTR)dlg.m_strResultPath, c.result);
        EXPECT_EQ(qvx::test::ReadFileBytes(folder / c.file), c.body);
    }
    EXPECT_EQ(qvx::test::ReadFileBytes(folder / "important.doc"), "the user's own");
    EXPECT_EQ(qvx::test::ReadFileBytes(folder / "song.torrent"), "older");
    EXPECT_EQ(qvx::test::ReadFileBytes(folder / "song (1).torrent"), "older still");
    size_t entries = 0;
    for ([[maybe_unused]] const auto& e : fs::directory_iterator(folder))
        ++entries;
    EXPECT_EQ(entries, 6u);  // no hidden fetch file left behind
}

// What a fetch under way when the program ended leaves (its hidden file and
// the transfer's partial file beside it) goes at the next start, or else at the
// next fetch; the user's files named like them stay, whatever they hold.
TEST_F(AddDialogs, UrlFetchLeftoversGoAtTheNextStartOrFetchAndNothingElse)
{
    const fs::path folder = Sandbox::Current().DeviceRoot() / "left";
    fs::create_directories(folder);
    const std::vector<std::string> users = {
        ".notes.fetch",                    // no fetch made it
        ".song.torrent.fetch.partial",     // not six letters or digits
        ".song.torrent.fetch.partAB12C",   // five
        ".song.torrent.fetch.partAB12C-",  // not a letter or digit
        "song.torrent",
        "song.torrent.fetch.partAB12Cd",   // not hidden: another name
    };
    for (const auto& name : users)
        qvx::test::WriteFileBytes(folder / name, "the user's own");
    auto listing = [&] {
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(folder))
            names.push_back(e.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    };
    auto expected = users;
    std::sort(expected.begin(), expected.end());

    qvx::test::HttpTestServer server;
    server.Route("/other.torrent", qvx::test::HttpRoute{200, "", TorrentBytes("other")});
    for (const bool atStart : {true, false}) {
        SCOPED_TRACE(atStart ? "the next start" : "the next fetch");
        // The fetch under way: the hidden file it made and the partial file the
        // transfer writes beside it.
        const CString hidden = CTorrentURLDlg::ReserveFetchPath(L"\\left", L"song.torrent");
        ASSERT_STREQ(hidden, L"\\left\\.song.torrent.fetch");
        qvx::test::WriteFileBytes(folder / ".song.torrent.fetch.partQ7x9Zk", "half a torrent");
        ASSERT_EQ(listing().size(), users.size() + 2);
        if (atStart) {
            CTorrentURLDlg::RemoveFetchLeftovers();
            EXPECT_EQ(listing(), expected);
            CTorrentURLDlg::RemoveFetchLeftovers();  // nothing more to do
        } else {
            g_Options.strLastSavePath = L"\\left";
            CTorrentURLDlg dlg;
            Script({[&] {
                std::string url = server.Url("/other.torrent");
                SetDlgItemTextW(dlg.m_hWnd, 1052, std::wstring(url.begin(), url.end()).c_str());
                Command(dlg.m_hWnd, 32870);
            }});
            EXPECT_EQ(dlg.DoModal(), IDOK);
            EXPECT_TRUE(dlg.m_bDone);
            EXPECT_EQ(qvx::test::ReadFileBytes(folder / "other.torrent"), TorrentBytes("other"));
            fs::remove(folder / "other.torrent");
        }
        EXPECT_EQ(listing(), expected);
        for (const auto& name : users)
            EXPECT_EQ(qvx::test::ReadFileBytes(folder / name), "the user's own") << name;
    }
}

// The log file's text (UTF-16LE with a byte-order mark): the ASCII of each
// record is every other byte.
std::string LogFileText(const fs::path& logFile)
{
    std::string log;
    const std::string bytes = qvx::test::ReadFileBytes(logFile);
    for (size_t i = 2; i + 1 < bytes.size(); i += 2)
        log += bytes[i];
    return log;
}

// A fetch that fails, by the server's word, on the way, or because the answer
// is no torrent, leaves the dialog open for another try with the bar empty
// (not full as the error page made it), logs one line with the code and the
// cause in words, and leaves nothing in the folder: neither the fetched file
// nor a hidden one, and a file of the user's of the same name as it was.
TEST_F(AddDialogs, UrlFailuresNameTheirCauseAndLeaveNothing)
{
    qvx::test::HttpTestServer server;
    qvx::test::HttpRoute gone{404, "", std::string(20000, 'x')};
    gone.reason = "Not Found";
    server.Route("/gone.torrent", gone);
    server.Route("/", qvx::test::HttpRoute{200, "Content-Type: text/html\r\n", "<html><body>Sign in</body></html>"});
    qvx::test::HttpRoute cut{200, "", TorrentBytes("cut").substr(0, 30)};
    cut.announcedLength = 5000;
    server.Route("/cut.torrent", cut);
    const std::string refused = "http://127.0.0.1:1/refused.torrent";
    struct Case {
        std::string url;
        std::string line;  // the log line, up to its end or to "..."
        bool barMoved;     // the bar showed progress before the failure
    } cases[] = {
        {server.Url("/gone.torrent"), "URL Download Exit Code = 0x800C0008: The download failed: 404 Not Found\r\n", true},
        {server.Url("/"),
         "URL Download Exit Code = 0x8007000D: The data is not valid: the answer is not a torrent file (...", true},
        {server.Url("/cut.torrent"),
         "URL Download Exit Code = 0x800C0008: The download failed: the answer ended before it was complete\r\n", true},
        {refused, "URL Download Exit Code = 0x800C0004: The server cannot be reached: connection refused\r\n", false},
    };
    const fs::path folder = Sandbox::Current().DeviceRoot() / "Downloads";
    fs::remove_all(folder);
    fs::create_directories(folder);
    qvx::test::WriteFileBytes(folder / "default.torrent", "the user's own");
    const BOOL debugLog = g_Options.bDebugLog;
    g_Options.bDebugLog = TRUE;
    const fs::path logFile = DeviceToHostPath(GetDataFilePath(L"Quorvelix3.log"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url);
        fs::remove(logFile);
        CTorrentURLDlg dlg;
        Script({
            [&] {
                HWND bar = GetDlgItem(dlg.m_hWnd, 1055);
                g_progressProc = reinterpret_cast<WNDPROC>(GetWindowLongPtrW(bar, GWLP_WNDPROC));
                SetWindowLongPtrW(bar, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&ProgressCounter));
                g_progressPos = -1;
                g_progressPeak = 0;
                SetDlgItemTextW(dlg.m_hWnd, 1052, std::wstring(c.url.begin(), c.url.end()).c_str());
                Command(dlg.m_hWnd, 32870);
            },
            // The download thread's last step; what it posted is taken before the next.
            [&] { ASSERT_TRUE(qvx::test::Eventually([&] { return !dlg.m_bThreadStarted; })); },
            [&] {
                if (c.barMoved)
                    EXPECT_GT(g_progressPeak, 0);
                EXPECT_EQ(g_progressPos, 0);
                EXPECT_TRUE(IsWindow(dlg.m_hWnd));  // still open for another try
                Command(dlg.m_hWnd, IDCANCEL);
            },
        });
        EXPECT_EQ(dlg.DoModal(), IDOK);
        EXPECT_FALSE(dlg.m_bDone);
        ClearScript();
        const std::string log = LogFileText(logFile);
        const bool open = c.line.size() > 3 && c.line.compare(c.line.size() - 3, 3, "...") == 0;
        const std::string expected = open ? c.line.substr(0, c.line.size() - 3) : c.line;
        const size_t at = log.find(expected);
        ASSERT_NE(at, std::string::npos) << log;
        const std::string line = log.substr(at, log.find("\r\n", at) - at);
        if (open)
            EXPECT_EQ(line.back(), ')') << line;  // the engine's reason, on the same line
        EXPECT_EQ(log.find("No message available"), std::string::npos) << log;
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(folder))
            names.push_back(e.path().filename().string());
        EXPECT_EQ(names, std::vector<std::string>{"default.torrent"});
        EXPECT_EQ(qvx::test::ReadFileBytes(folder / "default.torrent"), "the user's own");
    }
    g_Options.bDebugLog = debugLog;
}

// The 120,000 ms limit counts the time since the fetch started, also when
// the 32-bit tick count wraps in between.
TEST_F(AddDialogs, UrlTimeLimitCountsElapsedTimeAcrossTheTickWrap)
{
    struct Case {
        DWORD start;
        DWORD now;
        bool aborts;
    } cases[] = {
        {1000, 1000, false},
        {1000, 121000, false},  // the limit itself
        {1000, 121001, true},
        {0xFFFFFFFFu - 1000, 0xFFFFFFFFu - 995, false},  // a sum would have wrapped to 118999
        {0xFFFFFFFFu - 1000, 59000, false},              // the counter wrapped meanwhile
        {0xFFFFFFFFu - 1000, 118999, false},             // 120,000 ms since the start
        {0xFFFFFFFFu - 1000, 119000, true},
    };
    DWORD now = 0;
    pl::SetTickSourceForTests([&] { return now; });
    g_Options.m_bCancelUrlDownload = FALSE;
    for (const Case& c : cases) {
        CUrlCallBack callback;
        callback.m_dwStart = c.start;
        callback.m_dwLimit = 120000;
        callback.m_bDeadline = TRUE;
        now = c.now;
        EXPECT_EQ(callback.OnProgress(1, 2, 0, nullptr), c.aborts ? E_ABORT : S_OK) << c.start << " " << c.now;
    }
    pl::SetTickSourceForTests({});
}

}  // namespace
