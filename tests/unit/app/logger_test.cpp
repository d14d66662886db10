// The logger: level filter, the lines posted to the main window (also from other
// threads, and never leaked when the window is gone), the log file's bytes and its
// size limit, long lines, and string-table formats with numbered inserts.
#include <gtest/gtest.h>

#include <qvxdevice.h>

#include <atomic>
#include <csignal>
#include <chrono>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <functional>
#include <regex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <sys/resource.h>

#include "app/qvxLogger.h"
#include "app/qvxOptions.h"
#include "framework/qvUtils.h"
#include "descriptor_shortage.h"
#include "sandbox.h"

// Defined in logger_strings_switch.cpp. true selects the logger test module's string table, and
// false passes nullptr to go back.
void UseLoggerTestStrings(bool on);

namespace {

// UTF-16LE bytes of a text, written out here rather than taken from the code
// under test.
std::string Utf16(const std::u16string& s)
{
    // Each unit goes out low byte first, so u'A' (0x0041) becomes "A\0". Characters beyond the BMP
    // are already two units in a u16string.
    std::string out;
    for (char16_t u : s) {
        out += static_cast<char>(u & 0xFF);
        out += static_cast<char>(u >> 8);
    }
    return out;
}

// The UTF-16LE byte order mark that must open the log file once.
const std::string kBom = "\xFF\xFE";

// A window of the test thread standing in for the main frame.
class LogWindow {
public:
    LogWindow()
    {
        // The class is registered once per process, since a second RegisterClassW of the same name
        // fails. s_lines is cleared on every construction, so each test sees only its own lines.
        static bool registered = false;
        if (!registered) {
            WNDCLASSW wc = {};
            wc.lpfnWndProc = &LogWindow::Proc;
            wc.lpszClassName = L"QvxLoggerTestWindow";
            EXPECT_NE(RegisterClassW(&wc), 0);
            registered = true;
        }
        // The window belongs to the creating thread. Posted lines therefore queue there, and Pump
        // must run on that thread.
        m_hWnd = CreateWindowExW(0, L"QvxLoggerTestWindow", L"", WS_OVERLAPPED, 0, 0, 10, 10, nullptr, nullptr,
                                 nullptr, nullptr);
        EXPECT_NE(m_hWnd, nullptr);
        s_lines.clear();
    }
    ~LogWindow() { Destroy(); }

    HWND Get() const { return m_hWnd; }

    void Destroy()
    {
        if (m_hWnd) {
            // Pumping before DestroyWindow lets every queued copy reach Proc, which frees it.
            Pump();  // every copy posted so far is received and freed
            DestroyWindow(m_hWnd);
            m_hWnd = nullptr;
        }
    }

    // Handles what is queued, and waits up to `ms` for `done`.
    static void Pump(int ms = 0, const std::function<bool()>& done = nullptr)
    {
        // With ms 0 or no done, Pump makes one pass over the queue. Otherwise it repeats until
        // done() holds or the deadline passes.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        for (;;) {
            MSG msg;
            while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE))
                DispatchMessageW(&msg);
            if (!done || done() || std::chrono::steady_clock::now() >= deadline)
                return;
            // With zero handles this only sleeps until input arrives or 10 ms pass, so the loop
            // does not spin.
            MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
        }
    }

    // The list is static because Proc is a static window procedure. Each entry holds the level
    // from wParam and the text.
    static std::vector<std::pair<int, std::wstring>> s_lines;

private:
    static LRESULT CALLBACK Proc(HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam)
    {
        // wParam carries the level, and lParam a heap copy of the line that must be released with
        // free.
        if (msg == WM_QVX_LOGLINE) {
            auto* text = reinterpret_cast<wchar_t*>(lParam);
            s_lines.emplace_back(static_cast<int>(wParam), text);
            free(text);  // the receiver owns the copy
            return 0;
        }
        return DefWindowProcW(hWnd, msg, wParam, lParam);
    }

    HWND m_hWnd = nullptr;
};

std::vector<std::pair<int, std::wstring>> LogWindow::s_lines;

class LoggerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // SetUp saves four option fields and the data folder, then sets known values. Those values
        // are: debug off, debug log on, no time stamps and a 2097152-byte limit, with the log file
        // removed.
        m_saved[0] = g_Options.bDebug;
        m_saved[1] = g_Options.bDebugLog;
        m_saved[2] = g_Options.bShowTimeStamp;
        m_saved[3] = g_Options.dwMaxLogSize;
        m_savedFolder = g_Options.strDataFolder;
        g_Options.strDataFolder = L"\\LoggerTest";
        // ResetFolderCachesForTests is called after each change of strDataFolder, here and in
        // TearDown.
        ResetFolderCachesForTests();
        g_Options.bDebug = 0;
        g_Options.bDebugLog = 1;
        g_Options.bShowTimeStamp = 0;
        g_Options.dwMaxLogSize = 2097152;
        m_path = DeviceToHostPath(GetDataFilePath(L"Quorvelix3.log"));
        ASSERT_FALSE(m_path.empty());
        std::filesystem::remove(m_path);
        // With no window handle, lines are posted only where a test sets one.
        theApp.SetMainWindowHandle(nullptr);
    }

    void TearDown() override
    {
        theApp.SetMainWindowHandle(nullptr);
        g_Options.bDebug = m_saved[0];
        g_Options.bDebugLog = m_saved[1];
        g_Options.bShowTimeStamp = m_saved[2];
        g_Options.dwMaxLogSize = m_saved[3];
        g_Options.strDataFolder = m_savedFolder;
        ResetFolderCachesForTests();
    }

    std::string FileBytes() const { return qvx::test::ReadFileBytes(m_path); }

    std::filesystem::path m_path;
    // The saved fields in order are bDebug, bDebugLog, bShowTimeStamp and dwMaxLogSize.
    DWORD m_saved[4] = {};
    CString m_savedFolder;
};

TEST_F(LoggerTest, FirstLineCreatesTheFileWithAByteOrderMarkAndUtf16Records)
{
    theApp.Log(LOG_INFO, L"Start DHT");
    EXPECT_EQ(FileBytes(), kBom + Utf16(u"Start DHT\r\n"));

    // Appended, without a second mark; beyond the BMP as a surrogate pair.
    theApp.Log(LOG_ERROR, L"%s: %d", L"\u00dcber \U0001F600", 42);
    EXPECT_EQ(FileBytes(), kBom + Utf16(u"Start DHT\r\n") + Utf16(u"\u00dcber \U0001F600: 42\r\n"));
    const std::string bytes = FileBytes();
    // The pair is searched for as raw bytes, apart from the Utf16 helper.
    EXPECT_NE(bytes.find(std::string("\x3D\xD8\x00\xDE", 4)), std::string::npos);
}

// Too many files open for a moment: the line the file could not take goes in
// before the next one, whether the file was there already or not.
TEST_F(LoggerTest, ALineLoggedShortOfDescriptorsGoesInBeforeTheNext)
{
    for (const bool fileThere : {true, false}) {
        SCOPED_TRACE(fileThere ? "the file there" : "no file yet");
        // Each pass starts with no file, and the first pass then writes one line to create it.
        std::filesystem::remove(m_path);
        std::u16string expected;
        if (fileThere) {
            theApp.Log(LOG_INFO, L"before");
            expected = u"before\r\n";
        }
        bool refused = false;
        {
            // While shortage is alive, the Log call below cannot open the file.
            DescriptorShortage shortage;
            ASSERT_TRUE(shortage.Short());
            theApp.Log(LOG_ERROR, L"short of descriptors");
            // dup(0) probes whether the limit truly left no descriptor free. A free one would make
            // the check meaningless.
            const int spare = ::dup(0);
            refused = spare < 0;
            if (spare >= 0)
                ::close(spare);
        }
        ASSERT_TRUE(refused) << "the limit left a descriptor free";

        theApp.Log(LOG_INFO, L"after");
        // The held line must come before "after", and the file keeps a single mark.
        expected += u"short of descriptors\r\nafter\r\n";
        EXPECT_EQ(FileBytes(), kBom + Utf16(expected));
    }
}

TEST_F(LoggerTest, TimeStampsAreTwoDigitLocalTimeInBrackets)
{
    g_Options.bShowTimeStamp = 1;
    // Local time from localtime_r, the same kind of clock the stamp must show.
    auto secondsOfDay = [] {
        time_t now = time(nullptr);
        struct tm t;
        localtime_r(&now, &t);
        return t.tm_hour * 3600 + t.tm_min * 60 + t.tm_sec;
    };
    const int before = secondsOfDay();
    theApp.Log(LOG_INFO, L"Start DHT");
    const int after = secondsOfDay();

    const std::string bytes = FileBytes();
    // The file must hold the mark plus two bytes per character of a line shaped like "[hh:mm:ss]
    // Start DHT\r\n".
    ASSERT_EQ(bytes.size(), 2 + 2 * std::string("[00:00:00] Start DHT\r\n").size());
    ASSERT_EQ(bytes.substr(0, 2), kBom);
    std::string narrow;
    for (size_t i = 2; i < bytes.size(); i += 2) {
        // A zero high byte in every unit means ASCII, so keeping the low bytes gives the text.
        ASSERT_EQ(bytes[i + 1], '\0');
        narrow += bytes[i];
    }
    std::smatch m;
    ASSERT_TRUE(std::regex_match(narrow, m, std::regex(R"(\[(\d\d):(\d\d):(\d\d)\] Start DHT\r\n)"))) << narrow;
    const int stamp = std::stoi(m[1]) * 3600 + std::stoi(m[2]) * 60 + std::stoi(m[3]);
    // If the clock passed midnight, after is below before, and the range check is skipped.
    if (after >= before) {  // not across midnight
        EXPECT_GE(stamp, before);
        EXPECT_LE(stamp, after);
    }
}

// Which lines pass the level filter, where they go.
struct LevelCase {
    int level;
    DWORD bDebug;
    DWORD bDebugLog;
    bool posted;
    bool written;
};

void PrintTo(const LevelCase& c, std::ostream* os)
{
    *os << "level " << c.level << ", bDebug " << c.bDebug << ", bDebugLog " << c.bDebugLog;
}

class LoggerLevelTest : public LoggerTest, public ::testing::WithParamInterface<LevelCase> {};

TEST_P(LoggerLevelTest, LevelsThreeAndFourAreGatedByTheirSettings)
{
    const LevelCase& c = GetParam();
    g_Options.bDebug = c.bDebug;
    g_Options.bDebugLog = c.bDebugLog;
    LogWindow window;
    theApp.SetMainWindowHandle(window.Get());
    theApp.Log(c.level, L"line at level %d", c.level);
    LogWindow::Pump();
    if (c.posted) {
        ASSERT_EQ(LogWindow::s_lines.size(), 1u);
        EXPECT_EQ(LogWindow::s_lines[0].first, c.level);
        EXPECT_EQ(LogWindow::s_lines[0].second, L"line at level " + std::to_wstring(c.level));
    } else {
        EXPECT_TRUE(LogWindow::s_lines.empty());
    }
    EXPECT_EQ(std::filesystem::exists(m_path), c.written);
}

// LOG_INFO, LOG_ERROR, 7 and 0 are always posted, and LOG_INFO is written only with bDebugLog.
// LOG_DEBUG is posted only with bDebug and written only with both settings. LOG_TRACE is posted
// and written in the {0,1} row only.
INSTANTIATE_TEST_SUITE_P(Levels, LoggerLevelTest,
                         ::testing::Values(LevelCase{LOG_INFO, 0, 0, true, false},
                                           LevelCase{LOG_ERROR, 0, 0, true, false},
                                           LevelCase{LOG_INFO, 0, 1, true, true},
                                           LevelCase{LOG_DEBUG, 0, 0, false, false},
                                           LevelCase{LOG_DEBUG, 1, 0, true, false},
                                           LevelCase{LOG_DEBUG, 0, 1, false, false},
                                           LevelCase{LOG_DEBUG, 1, 1, true, true},
                                           LevelCase{LOG_TRACE, 0, 0, false, false},
                                           LevelCase{LOG_TRACE, 1, 0, false, false},
                                           LevelCase{LOG_TRACE, 0, 1, true, true},
                                           LevelCase{7, 0, 0, true, false}, LevelCase{0, 0, 0, true, false}));

// The size test comes before the write: a file larger than the limit is started
// afresh; one at the limit is appended to; a limit of 0 means none.
struct SizeCase {
    DWORD maxSize;
    uint64_t existing;
    bool restarted;
};

void PrintTo(const SizeCase& c, std::ostream* os)
{
    *os << c.existing << " bytes, limit " << c.maxSize;
}

class LoggerSizeTest : public LoggerTest, public ::testing::WithParamInterface<SizeCase> {};

TEST_P(LoggerSizeTest, TheFileIsStartedAfreshOnlyWhenItOutgrewTheLimit)
{
    const SizeCase& c = GetParam();
    g_Options.dwMaxLogSize = c.maxSize;
    {
        const std::string head = kBom + Utf16(u"old line\r\n");
        qvx::test::WriteFileBytes(m_path, head);
        // resize_file extends the head with zero bytes to exactly existing bytes.
        std::filesystem::resize_file(m_path, c.existing);  // sparse beyond the head
    }
    theApp.Log(LOG_INFO, L"next");
    const std::string record = Utf16(u"next\r\n");
    if (c.restarted) {
        EXPECT_EQ(FileBytes(), kBom + record);
    } else {
        EXPECT_EQ(std::filesystem::file_size(m_path), c.existing + record.size());
        // The head is the mark plus the 20 bytes of the 10-character "old line\r\n".
        std::string head(2 + 20, '\0');
        FILE* f = fopen(m_path.c_str(), "rb");
        ASSERT_NE(f, nullptr);
        ASSERT_EQ(fread(head.data(), 1, head.size(), f), head.size());
        // The record must start right at the old size, and the appending rows all stay within a
        // long.
        ASSERT_EQ(fseek(f, static_cast<long>(c.existing), SEEK_SET), 0);
        std::string tail(record.size(), '\0');
        ASSERT_EQ(fread(tail.data(), 1, tail.size(), f), tail.size());
        fclose(f);
        EXPECT_EQ(head, kBom + Utf16(u"old line\r\n"));
        EXPECT_EQ(tail, record);
    }
}

// 2097153 is above 2097152 and restarts, while equal or smaller sizes append. A limit of 0 appends
// at 3000000. The last row's size has low 32 bits of 22, below the limit, yet it restarts.
INSTANTIATE_TEST_SUITE_P(Sizes, LoggerSizeTest,
                         ::testing::Values(SizeCase{2097152, 2097153, true}, SizeCase{2097152, 2097152, false},
                                           SizeCase{2097152, 2097151, false}, SizeCase{0, 3000000, false},
                                           SizeCase{100, 101, true},
                                           // 4 GiB and more always starts afresh, even when the low
                                           // 32 bits of the size lie below the limit.
                                           SizeCase{0xFFFFFFFF, (1ull << 32) + 22, true}));

struct CutCase {
    size_t length;
    size_t kept;
};

void PrintTo(const CutCase& c, std::ostream* os)
{
    *os << c.length << " characters";
}

class LoggerCutTest : public LoggerTest, public ::testing::WithParamInterface<CutCase> {};

TEST_P(LoggerCutTest, ALineLongerThanTheBufferIsCutAndStaysTerminated)
{
    const CutCase& c = GetParam();
    LogWindow window;
    theApp.SetMainWindowHandle(window.Get());
    // The line comes in through %s, so its length is what gets cut, not the format's.
    const std::wstring text(c.length, L'x');
    theApp.Log(LOG_INFO, L"%s", text.c_str());
    LogWindow::Pump();
    ASSERT_EQ(LogWindow::s_lines.size(), 1u);
    EXPECT_EQ(LogWindow::s_lines[0].second.size(), c.kept);
    EXPECT_EQ(FileBytes(), kBom + Utf16(std::u16string(c.kept, u'x') + u"\r\n"));
}

// Up to 16379 characters pass whole, and 16380 or more are cut to 16379, in the window and in the
// file alike.
INSTANTIATE_TEST_SUITE_P(Lengths, LoggerCutTest,
                         ::testing::Values(CutCase{16378, 16378}, CutCase{16379, 16379}, CutCase{16380, 16379},
                                           CutCase{40000, 16379}));

TEST_F(LoggerTest, LinesFromAWorkerThreadArriveAtTheWindowInOrder)
{
    // The file is off, so only the posting path is tested.
    g_Options.bDebugLog = 0;
    LogWindow window;
    theApp.SetMainWindowHandle(window.Get());
    const int kLines = 200;
    std::thread worker([] {
        for (int i = 0; i < kLines; ++i)
            theApp.Log(LOG_INFO, L"worker line %d", i);
    });
    // The main thread pumps while the worker posts, stopping when all 200 lines are in or after 10
    // seconds.
    LogWindow::Pump(10000, [&] { return LogWindow::s_lines.size() >= static_cast<size_t>(kLines); });
    worker.join();
    // A last pump after join collects anything posted after the wait ended.
    LogWindow::Pump();
    ASSERT_EQ(LogWindow::s_lines.size(), static_cast<size_t>(kLines));
    for (int i = 0; i < kLines; ++i) {
        EXPECT_EQ(LogWindow::s_lines[i].first, LOG_INFO);
        EXPECT_EQ(LogWindow::s_lines[i].second, L"worker line " + std::to_wstring(i));
    }
}

TEST_F(LoggerTest, ThreadsLoggingTogetherKeepWholeLinesInTheFile)
{
    const int kThreads = 4, kLines = 100;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([t] {
            for (int i = 0; i < kLines; ++i)
                theApp.Log(LOG_INFO, L"thread %d line %03d", t, i);
        });
    for (auto& th : threads)
        th.join();
    const std::string bytes = FileBytes();
    ASSERT_EQ(bytes.substr(0, 2), kBom);
    std::string narrow;
    // Only the low bytes are kept, and the loop stops before a lone odd byte.
    for (size_t i = 2; i + 1 < bytes.size(); i += 2)
        narrow += bytes[i];
    const std::regex line(R"(thread \d line \d\d\d\r\n)");
    size_t count = 0;
    // Each record up to its CRLF must match a whole line. Text that never reaches a CRLF fails the
    // ASSERT_NE.
    for (size_t pos = 0; pos < narrow.size(); ++count) {
        const size_t end = narrow.find("\r\n", pos);
        ASSERT_NE(end, std::string::npos);
        EXPECT_TRUE(std::regex_match(narrow.substr(pos, end + 2 - pos), line));
        pos = end + 2;
    }
    EXPECT_EQ(count, static_cast<size_t>(kThreads * kLines));
}

TEST_F(LoggerTest, WithoutAWindowLinesReachOnlyTheFile)
{
    theApp.Log(LOG_INFO, L"before the window");
    // The window exists but its handle was never given to the logger.
    LogWindow window;  // exists, but nobody told the logger
    theApp.Log(LOG_INFO, L"still headless");
    LogWindow::Pump();
    EXPECT_TRUE(LogWindow::s_lines.empty());
    EXPECT_EQ(FileBytes(), kBom + Utf16(u"before the window\r\nstill headless\r\n"));
}

// Run under the address sanitizer, this also proves the copy is freed: a leaked
// copy fails the run at exit.
TEST_F(LoggerTest, ACopyWhosePostFailsIsFreedAndNothingArrives)
{
    LogWindow window;
    theApp.SetMainWindowHandle(window.Get());
    // The logger still holds the handle, so each post fails and the copy must be freed by the
    // logger.
    window.Destroy();  // the window vanished between the test and the post
    for (int i = 0; i < 50; ++i)
        theApp.Log(LOG_INFO, L"lost line %d", i);
    LogWindow::Pump();
    EXPECT_TRUE(LogWindow::s_lines.empty());
    // The file still has them.
    EXPECT_NE(FileBytes().find(Utf16(u"lost line 49\r\n")), std::string::npos);
}

TEST_F(LoggerTest, OutsideTextsAreNeverReadAsFormats)
{
    LogWindow window;
    theApp.SetMainWindowHandle(window.Get());
    // The text is full of printf and numbered markers, and as an argument it must come out
    // literally.
    const wchar_t* hostile = L"100% %s %n %d %1 %%";
    theApp.Log(LOG_INFO, L"Added %s", hostile);
    UseLoggerTestStrings(true);
    // String 9001 fills its inserts with these two texts, and neither is expanded again, not even
    // "%2".
    theApp.LogResource(LOG_INFO, 9001, hostile, L"%2");
    UseLoggerTestStrings(false);
    LogWindow::Pump();
    ASSERT_EQ(LogWindow::s_lines.size(), 2u);
    EXPECT_EQ(LogWindow::s_lines[0].second, std::wstring(L"Added ") + hostile);
    EXPECT_EQ(LogWindow::s_lines[1].second, std::wstring(L"Tracker ") + hostile + L" said: %2");
}

// String-table formats: "%1" fills by number, anything else with printf rules.
struct ResourceCase {
    const char* what;
    // log makes the call while the test string table is selected.
    std::function<void()> log;
    std::wstring expected;
};

void PrintTo(const ResourceCase& c, std::ostream* os)
{
    *os << c.what;
}

class LoggerResourceTest : public LoggerTest, public ::testing::WithParamInterface<ResourceCase> {};

TEST_P(LoggerResourceTest, FormatsFromTheStringTable)
{
    const ResourceCase& c = GetParam();
    // bDebug is on so the LOG_DEBUG row passes the filter. bDebugLog is still on from SetUp, so
    // the file is written too.
    g_Options.bDebug = 1;
    LogWindow window;
    theApp.SetMainWindowHandle(window.Get());
    UseLoggerTestStrings(true);
    c.log();
    UseLoggerTestStrings(false);
    LogWindow::Pump();
    ASSERT_EQ(LogWindow::s_lines.size(), 1u);
    EXPECT_EQ(LogWindow::s_lines[0].second, c.expected);
    std::u16string record;
    // Narrowing each wchar_t to char16_t keeps these texts, which are all ASCII.
    for (wchar_t ch : c.expected)
        record += static_cast<char16_t>(ch);
    EXPECT_EQ(FileBytes(), kBom + Utf16(record + u"\r\n"));
}

// "Progress   7%" shows a width of 3 and an escaped percent. An id missing from the table still
// produces one empty line.
INSTANTIATE_TEST_SUITE_P(
    Formats, LoggerResourceTest,
    ::testing::Values(
        ResourceCase{"text inserts", [] { theApp.LogResource(LOG_INFO, 9001, L"udp://t:80", L"ok"); },
                     L"Tracker udp://t:80 said: ok"},
        ResourceCase{"number inserts", [] { theApp.LogResource(LOG_DEBUG, 9002, 5, 10, L"half"); },
                     L"5 of 10 pieces, half"},
        ResourceCase{"printf format", [] { theApp.LogResource(LOG_INFO, 9003, L"x", 3); }, L"Plain x and 3"},
        ResourceCase{"out of order and repeated", [] { theApp.LogResource(LOG_ERROR, 9004, L"a", L"b"); },
                     L"b before a, a again"},
        ResourceCase{"width and an escaped percent", [] { theApp.LogResource(LOG_INFO, 9005, 7); },
                     L"Progress   7%"},
        ResourceCase{"unknown string gives an empty line", [] { theApp.LogResource(LOG_INFO, 9999, L"x"); }, L""}));

TEST_F(LoggerTest, ResourceLinesAreGatedLikeOthers)
{
    LogWindow window;
    theApp.SetMainWindowHandle(window.Get());
    UseLoggerTestStrings(true);
    // bDebug is off from SetUp, so this LOG_DEBUG line is neither posted nor written, even with
    // bDebugLog on.
    theApp.LogResource(LOG_DEBUG, 9001, L"a", L"b");
    UseLoggerTestStrings(false);
    LogWindow::Pump();
    EXPECT_TRUE(LogWindow::s_lines.empty());
    EXPECT_FALSE(std::filesystem::exists(m_path));
}

TEST_F(LoggerTest, SavingTheSettingsLogsAtDebugLevelWithoutThePassword)
{
    g_Options.bDebug = 1;
    {
        qvxOptions opts;
        opts.Load();
        opts.strProxyPass = L"Pa55-Zebra";
        // With bDebug on, Save's debug line goes to the file, which is then searched for the
        // password text.
        opts.Save();
    }
    const std::string bytes = FileBytes();
    EXPECT_NE(bytes.find(Utf16(u"Save Options\r\n")), std::string::npos);
    EXPECT_EQ(bytes.find(Utf16(u"Zebra")), std::string::npos);
}

// A file-size limit below the hive's size fails the write with EFBIG, which
// the registry reports as a full disk.
TEST_F(LoggerTest, ASaveThatCannotBeWrittenIsLoggedAsAnErrorAndKeepsTheStoredSettings)
{
    LogWindow window;
    theApp.SetMainWindowHandle(window.Get());
    // The 64-byte limit would fail the log file's writes too.
    g_Options.bDebugLog = 0;  // the log file would meet the limit too
    qvxOptions opts;
    opts.Load();
    opts.dwMaxConns = opts.dwMaxConns + 1;
    opts.strProxyHost = L"proxy.example";
    const std::filesystem::path hive = qvx::test::Sandbox::Current().ConfigDir() / "hkcu.reg";
    const std::string before = qvx::test::ReadFileBytes(hive);

    struct rlimit saved;
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
    // SIGXFSZ is ignored, so a write past the limit fails with EFBIG and does not end the process.
    auto* oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit tiny = saved;
    // 64 bytes lies below the hive's size, so the save must fail.
    tiny.rlim_cur = 64;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &tiny), 0);
    opts.Save();
    ::setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, oldHandler);

    // Waits up to 2 seconds for the error line to arrive.
    LogWindow::Pump(2000, [] { return !LogWindow::s_lines.empty(); });
    ASSERT_EQ(LogWindow::s_lines.size(), 1u);
    EXPECT_EQ(LogWindow::s_lines[0].first, LOG_ERROR);
    EXPECT_EQ(LogWindow::s_lines[0].second, L"The settings could not be saved: the disk is full");
    // The failed save left the stored hive byte for byte as before.
    EXPECT_EQ(qvx::test::ReadFileBytes(hive), before);
    opts.m_bLoaded = FALSE;  // no save at its end

    // Once the disk has room again, the next save goes through, silently.
    qvxOptions again;
    again.Load();
    again.dwMaxConns = again.dwMaxConns + 1;
    again.Save();
    again.m_bLoaded = FALSE;
    LogWindow::Pump();
    // Still exactly one line, so the successful save logged nothing to the window.
    EXPECT_EQ(LogWindow::s_lines.size(), 1u);
    EXPECT_NE(qvx::test::ReadFileBytes(hive), before);
}

}  // namespace
