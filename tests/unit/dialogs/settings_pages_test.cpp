// The settings pages, the speed guide and the rate dialog, run modally as the
// user runs them: values typed and boxes tapped, then the soft keys. Each page
// is checked by what it leaves in g_Options and what the engine session then
// holds; Cancel changes nothing.
#include "dialog_script.h"

#include "app/qvxDownloads.h"
#include "app/qvxEngineSession.h"
#include "app/qvxOptions.h"
#include "dialogs/CBandwidthDlg.h"
#include "dialogs/CConnectionSettingsDlg.h"
#include "dialogs/CExtensionDlg.h"
#include "dialogs/CGeneralDlg.h"
#include "dialogs/CLimitsDlg.h"
#include "dialogs/CLogsDlg.h"
#include "dialogs/CProtocolEncryptionDlg.h"
#include "dialogs/CProxyDlg.h"
#include "dialogs/CSetRateDlg.h"
#include "dialogs/CSpeedGuideDlg.h"
#include "framework/qvInterface.h"
#include "framework/qvScreenMetrics.h"
#include "framework/qvUtils.h"
#include "host/detail/host.h"
#include "eventually.h"

#include <gtest/gtest.h>

#include <atomic>
#include <climits>
#include <functional>
#include <map>
#include <string>
#include <thread>

using namespace dlgscript;
using lts = lt::settings_pack;

namespace {

// Every stored setting as text, to tell whether a run changed any.
std::map<std::wstring, std::wstring> Snapshot()
{
    // Only entries with a number or a text behind them are kept; numbers are turned into text so
    // both kinds compare the same way. Two snapshots are equal only if none of these settings
    // changed.
    std::map<std::wstring, std::wstring> m;
    for (const auto& e : g_Options.GetSettings()) {
        if (e->m_pdwValue)
            m[std::wstring(e->m_strName)] = std::to_wstring(*e->m_pdwValue);
        else if (e->m_pstrValue)
            m[std::wstring(e->m_strName)] = std::wstring(*e->m_pstrValue);
    }
    return m;
}

lt::settings_pack Engine()
{
    // The settings the engine session holds right now, read afresh on each call.
    return g_Downloads.m_pEngine->m_Session.get_settings();
}

class SettingsPagesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        RegisterStandIns();
        // Defaults are restored before each test, since the pages write straight into the shared
        // g_Options.
        g_Options.SetDefaults();
        // Port mapping and discovery are only ever switched off here: nothing
        // may reach the network from a test.
        g_Options.bDHT = 0;
        // With the flag clear the pages only store their values; tests that need a running session
        // set the flag themselves.
        g_Downloads.m_bSessionStarted = 0;
    }
    void TearDown() override
    {
        ClearScript();
        Drain();
        // Cleared again because some tests set it to 1.
        g_Downloads.m_bSessionStarted = 0;
    }

    // Runs the dialog: `act` inside it, then the right soft key (OK) or the
    // left one (Cancel).
    static INT_PTR Run(CDialog& dlg, std::function<void(HWND)> act, bool ok = true)
    {
        // Run is RunSteps with a single step.
        return RunSteps(dlg, {act}, ok);
    }
    // Each step runs once the one before has been handled (taps included).
    static INT_PTR RunSteps(CDialog& dlg, std::vector<std::function<void(HWND)>> steps, bool ok = true)
    {
        std::vector<std::function<void()>> script;
        for (auto& step : steps)
            script.push_back([&dlg, step] { step(dlg.m_hWnd); });
        // The soft key comes after every step has been handled: SoftKey(1) confirms and SoftKey(0)
        // cancels, and EXPECT_TRUE checks what SoftKey returns.
        script.push_back([ok] { EXPECT_TRUE(SoftKey(ok ? 1 : 0)); });
        Script(std::move(script));
        return dlg.DoModal();
    }
    static HWND Item(HWND dlg, int id) { return GetDlgItem(dlg, id); }
};

// ---- Connection ----

struct PortCase {
    // The text typed into the port field and the port g_Options must hold afterwards.
    const wchar_t* typed;
    DWORD stored;
};

TEST_F(SettingsPagesTest, ConnectionStoresOnlyPortsFrom6000To65535)
{
    // dwLP starts at 6881 in every case, so a refused entry shows as 6881 kept. 6000 and 65535 are
    // the bounds and are stored; 5999, 65536, 0, an empty field and an 11-digit number all leave
    // 6881.
    const PortCase cases[] = {
        {L"5999", 6881}, {L"6000", 6000}, {L"7000", 7000}, {L"65535", 65535},
        {L"65536", 6881}, {L"0", 6881}, {L"", 6881}, {L"99999999999", 6881},
    };
    for (const PortCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "typed \"" << std::string(c.typed, c.typed + wcslen(c.typed)) << "\"");
        g_Options.dwLP = 6881;
        CConnectionSettingsDlg dlg;
        std::wstring shown;
        EXPECT_EQ(Run(dlg, [&](HWND h) {
                      // 1005 is the port field; before typing it shows the stored 6881.
                      shown = TextOf(Item(h, 1005));
                      Type(Item(h, 1005), c.typed);
                  }),
                  IDOK);
        EXPECT_EQ(shown, L"6881");
        EXPECT_EQ(g_Options.dwLP, c.stored);
    }
}

TEST_F(SettingsPagesTest, ConnectionFlagsReachTheEngineOnlyOnceTheSessionRuns)
{
    // Before the session started: stored, the engine is not told.
    {
        CConnectionSettingsDlg dlg;
        // The empty second step makes the tap be handled before OK. One tap on 1006 turns bUpnp
        // off, the other two flags keep their defaults of 1, and with the session not started the
        // engine is not set.
        RunSteps(dlg, {[&](HWND h) { TapWindow(Item(h, 1006)); }, [](HWND) {}});
        EXPECT_EQ(g_Options.bUpnp, 0u);
        EXPECT_EQ(g_Options.bNatPmp, 1u);
        EXPECT_EQ(g_Options.bLSD, 1u);
    }
    // Once it runs, all three go to the engine (switched off, so the test
    // starts no service).
    g_Downloads.m_bSessionStarted = 1;
    // bUpnp is set back to 1 so all three boxes start checked.
    g_Options.bUpnp = 1;
    CConnectionSettingsDlg dlg;
    bool checkedBefore = false;
    // Each box is tapped in its own step, so each tap is handled before the next; the last step
    // sees 1007 unchecked, then OK sends all three flags, now 0, to the engine.
    RunSteps(dlg, {[&](HWND h) {
                      checkedBefore = IsDlgButtonChecked(h, 1006) && IsDlgButtonChecked(h, 1007) &&
                                      IsDlgButtonChecked(h, 1017);
                      TapWindow(Item(h, 1006));
                  },
                  [&](HWND h) { TapWindow(Item(h, 1007)); }, [&](HWND h) { TapWindow(Item(h, 1017)); },
                  [&](HWND h) { EXPECT_FALSE(IsDlgButtonChecked(h, 1007)); }});
    EXPECT_TRUE(checkedBefore);
    EXPECT_EQ(g_Options.bUpnp + g_Options.bNatPmp + g_Options.bLSD, 0u);
    lt::settings_pack s = Engine();
    EXPECT_FALSE(s.get_bool(lts::enable_upnp));
    EXPECT_FALSE(s.get_bool(lts::enable_natpmp));
    EXPECT_FALSE(s.get_bool(lts::enable_lsd));
}

// ---- Bandwidth ----

struct RateCase {
    const wchar_t* typed;
    int stored;  // bytes/s, -1 no limit
};

TEST_F(SettingsPagesTest, BandwidthTurnsKilobytesIntoLimits)
{
    // Both rate fields start at 2048 bytes/s, shown as 2 KB. A typed number is kilobytes: 1 gives
    // 1024 and 1000 gives 1024000. Both 0 and 1001, one above 1000, give -1, no limit; an empty
    // field or an overflowing number keeps 2048.
    const RateCase cases[] = {
        {L"0", -1}, {L"1001", -1}, {L"1000", 1024000}, {L"1", 1024}, {L"", 2048}, {L"99999999999", 2048},
    };
    for (const RateCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "typed \"" << std::string(c.typed, c.typed + wcslen(c.typed)) << "\"");
        g_Options.dwDownloadRateLimit = 2048;
        g_Options.dwUploadRateLimit = 2048;
        CBandwidthDlg dlg;
        std::wstring shown;
        Run(dlg, [&](HWND h) {
            // 1014 and 1013 are the download and upload fields; the same text goes into both, and
            // both stored limits are checked.
            shown = TextOf(Item(h, 1014));
            Type(Item(h, 1014), c.typed);
            Type(Item(h, 1013), c.typed);
        });
        EXPECT_EQ(shown, L"2");
        EXPECT_EQ(int(g_Options.dwDownloadRateLimit), c.stored);
        EXPECT_EQ(int(g_Options.dwUploadRateLimit), c.stored);
    }
}

TEST_F(SettingsPagesTest, BandwidthUploadSlots)
{
    // The slot limit starts at DWORD(-1), no limit, which the field shows as 0. Typing 0 stores -1
    // again, 150 is cut to 100, and 100 and 4 are kept.
    const struct {
        const wchar_t* typed;
        int stored;
    } cases[] = {{L"0", -1}, {L"150", 100}, {L"100", 100}, {L"4", 4}};
    for (const auto& c : cases) {
        g_Options.dwUploadSlotLimit = DWORD(-1);
        CBandwidthDlg dlg;
        std::wstring shown;
        Run(dlg, [&](HWND h) {
            shown = TextOf(Item(h, 1017));
            Type(Item(h, 1017), c.typed);
        });
        EXPECT_EQ(shown, L"0");  // no limit shows as 0
        EXPECT_EQ(int(g_Options.dwUploadSlotLimit), c.stored);
    }
}

TEST_F(SettingsPagesTest, BandwidthReachesTheRunningEngine)
{
    g_Downloads.m_bSessionStarted = 1;
    CBandwidthDlg dlg;
    // With the session running, the typed kilobytes reach the engine multiplied by 1024: 1000
    // gives 1024000 and 20 gives 20480, while the slot count 7 goes through as typed.
    Run(dlg, [&](HWND h) {
        Type(Item(h, 1014), L"1000");
        Type(Item(h, 1013), L"20");
        Type(Item(h, 1017), L"7");
    });
    lt::settings_pack s = Engine();
    EXPECT_EQ(s.get_int(lts::download_rate_limit), 1024000);
    EXPECT_EQ(s.get_int(lts::upload_rate_limit), 20480);
    EXPECT_EQ(s.get_int(lts::unchoke_slots_limit), 7);
}

// ---- Limits ----

struct LimitCase {
    // The control id typed into, the text, the TorrentOptions member it sets and the value
    // expected there.
    int field;
    const wchar_t* typed;
    DWORD TorrentOptions::*setting;
    int stored;
};

TEST_F(SettingsPagesTest, LimitsAreClampedIntoTheirBounds)
{
    // Limits are clamped into their ranges: downloads 0 gives 1 and 9 gives 8, seeding 5 gives 4,
    // connections 10 gives 30 and 500 gives 300, actives 25 gives 20, half-open 11 gives 10. An
    // overflowing connection count gives 100, and 0 half-open gives -1.
    const LimitCase cases[] = {
        {1023, L"0", &TorrentOptions::dwMaxDlds, 1},       {1023, L"9", &TorrentOptions::dwMaxDlds, 8},
        {1023, L"5", &TorrentOptions::dwMaxDlds, 5},       {1024, L"5", &TorrentOptions::dwMaxSeeding, 4},
        {1024, L"0", &TorrentOptions::dwMaxSeeding, 1},    {1025, L"10", &TorrentOptions::dwMaxConns, 30},
        {1025, L"500", &TorrentOptions::dwMaxConns, 300},  {1025, L"99999999999", &TorrentOptions::dwMaxConns, 100},
        {1027, L"25", &TorrentOptions::dwMaxActives, 20},  {1027, L"0", &TorrentOptions::dwMaxActives, 1},
        {1027, L"1", &TorrentOptions::dwMaxActives, 1},    {1027, L"6", &TorrentOptions::dwMaxActives, 6},
        {1019, L"11", &TorrentOptions::dwHalfOpen, 10},    {1019, L"3", &TorrentOptions::dwHalfOpen, 3},
        {1019, L"0", &TorrentOptions::dwHalfOpen, -1},
    };
    for (const LimitCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.field << " typed " << std::string(c.typed, c.typed + wcslen(c.typed)));
        // Defaults are set for each case so only the field typed differs.
        g_Options.SetDefaults();
        CLimitsDlg dlg;
        Run(dlg, [&](HWND h) { Type(Item(h, c.field), c.typed); });
        // The member pointer picks the field the case names out of g_Options.
        EXPECT_EQ(int(g_Options.*c.setting), c.stored);
    }
}

TEST_F(SettingsPagesTest, LimitsReachTheEngineAlsoBeforeTheSessionRuns)
{
    // The session is not started here, yet after OK the engine holds all four values.
    CLimitsDlg dlg;
    std::wstring halfOpen;
    Run(dlg, [&](HWND h) {
        halfOpen = TextOf(Item(h, 1019));
        Type(Item(h, 1023), L"3");
        Type(Item(h, 1024), L"2");
        Type(Item(h, 1025), L"150");
        Type(Item(h, 1027), L"9");
    });
    EXPECT_EQ(halfOpen, L"0");
    lt::settings_pack s = Engine();
    EXPECT_EQ(s.get_int(lts::active_downloads), 3);
    EXPECT_EQ(s.get_int(lts::active_seeds), 2);
    EXPECT_EQ(s.get_int(lts::active_limit), 9);
    EXPECT_EQ(s.get_int(lts::connections_limit), 150);
}

// ---- Protocol Encryption ----

TEST_F(SettingsPagesTest, EncryptionListsShowAndStoreThePolicies)
{
    // Peer exchange is on here; the next test shows encryption is pushed with it off as well.
    g_Options.bUpex = 1;
    CProtocolEncryptionDlg dlg;
    int shown[3] = {};
    std::wstring texts;
    Run(dlg, [&](HWND h) {
        for (int i = 0; i < 3; ++i)
            shown[i] = int(SendDlgItemMessageW(h, 1027 + i, CB_GETCURSEL, 0, 0));
        texts = std::to_wstring(SendDlgItemMessageW(h, 1027, CB_GETCOUNT, 0, 0)) +
                std::to_wstring(SendDlgItemMessageW(h, 1029, CB_GETCOUNT, 0, 0));
        // The policy rows run the other way from the numbers: row r stores 2 - r, so row 0 stores
        // 2, row 2 stores 0, and the default policy 1 sits on row 1.
        SendDlgItemMessageW(h, 1027, CB_SETCURSEL, 0, 0);  // Disabled
        SendDlgItemMessageW(h, 1028, CB_SETCURSEL, 2, 0);  // Forced
        // The method list is off by one: row 0 stores 1, and the default 2 shows on row 1.
        SendDlgItemMessageW(h, 1029, CB_SETCURSEL, 0, 0);  // Plain
    });
    // The defaults (policies 1 and 1, level 2): "Enabled", "Enabled", "RC4".
    EXPECT_EQ(shown[0], 1);
    EXPECT_EQ(shown[1], 1);
    EXPECT_EQ(shown[2], 1);
    // The incoming policy list and the method list each hold three entries.
    EXPECT_EQ(texts, L"33");
    EXPECT_EQ(g_Options.dwInEncPolicy, 2u);
    EXPECT_EQ(g_Options.dwOutEncPolicy, 0u);
    EXPECT_EQ(g_Options.dwOutEncMethod, 1u);
    lt::settings_pack s = Engine();
    EXPECT_EQ(s.get_int(lts::in_enc_policy), 2);
    EXPECT_EQ(s.get_int(lts::out_enc_policy), 0);
    EXPECT_EQ(s.get_int(lts::allowed_enc_level), 1);
}

// Peer exchange has nothing to do with encryption: "Forced" chosen with peer
// exchange off reaches the engine all the same.
TEST_F(SettingsPagesTest, EncryptionIsPushedAlsoWithoutPeerExchange)
{
    g_Options.bUpex = 0;
    // Method 3 is set and pushed first, so the engine holds something other than what the page
    // will store.
    g_Options.dwOutEncMethod = 3;
    g_Downloads.ApplyEncryptionSettings();
    CProtocolEncryptionDlg dlg;
    Run(dlg, [&](HWND h) {
        SendDlgItemMessageW(h, 1027, CB_SETCURSEL, 2, 0);  // Forced
        SendDlgItemMessageW(h, 1029, CB_SETCURSEL, 1, 0);  // RC4
    });
    // Row 2 of the incoming list stores policy 0 and row 1 of the method list stores 2; the engine
    // gets both although peer exchange is off.
    EXPECT_EQ(g_Options.dwInEncPolicy, 0u);
    EXPECT_EQ(g_Options.dwOutEncMethod, 2u);
    EXPECT_EQ(Engine().get_int(lts::in_enc_policy), 0);
    EXPECT_EQ(Engine().get_int(lts::allowed_enc_level), 2);
}

// ---- Proxy ----

TEST_F(SettingsPagesTest, ProxyTypeFollowsTheRowAndThePassword)
{
    // Each case is a row of the type list, the password typed and the type stored. Rows 0 and 1
    // store 0 and 1; row 2 stores 2, or 3 with a password, and row 3 stores 4, or 5 with one.
    const struct {
        int row;
        const wchar_t* password;
        DWORD stored;
    } cases[] = {{0, L"", 0}, {1, L"", 1}, {2, L"", 2}, {2, L"pw", 3}, {3, L"", 4}, {3, L"secret", 5}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "row " << c.row);
        g_Options.SetDefaults();
        CProxyDlg dlg;
        Run(dlg, [&](HWND h) {
            // 1036 is the type list; 1038, 1005, 1017 and 1025 take the host, port, user name and
            // password.
            SendDlgItemMessageW(h, 1036, CB_SETCURSEL, WPARAM(c.row), 0);
            Type(Item(h, 1038), L"127.0.0.1");
            Type(Item(h, 1005), L"3128");
            Type(Item(h, 1017), L"me");
            Type(Item(h, 1025), c.password);
        });
        EXPECT_EQ(g_Options.dwPT, c.stored);
        EXPECT_EQ(g_Options.strProxyHost, L"127.0.0.1");
        EXPECT_EQ(g_Options.dwPP, 3128u);
        EXPECT_EQ(g_Options.strProxyName, L"me");
        EXPECT_EQ(g_Options.strProxyPass, CString(c.password));
        // The engine gets the stored type along with the host and port.
        lt::settings_pack s = Engine();
        EXPECT_EQ(s.get_int(lts::proxy_type), int(c.stored));
        EXPECT_EQ(s.get_str(lts::proxy_hostname), "127.0.0.1");
        EXPECT_EQ(s.get_int(lts::proxy_port), 3128);
    }
}

TEST_F(SettingsPagesTest, ProxyShowsTheStoredTypesRowAndKeepsAnUnknownType)
{
    // A stored type and the row it shows on: 2 and 3 share row 2, 4 and 5 share row 3, and type 9
    // has no row, so nothing is selected (-1).
    const struct {
        DWORD type;
        int row;
    } cases[] = {{0, 0}, {1, 1}, {2, 2}, {3, 2}, {4, 3}, {5, 3}, {9, -1}};
    for (const auto& c : cases) {
        g_Options.SetDefaults();
        g_Options.dwPT = c.type;
        // A password is stored, so OK turns 2 into 3 and 4 into 5, while 9, shown on no row, is
        // kept.
        g_Options.strProxyPass = L"pw";
        CProxyDlg dlg;
        int row = -2;
        bool masked = false;
        Run(dlg, [&](HWND h) {
            row = int(SendDlgItemMessageW(h, 1036, CB_GETCURSEL, 0, 0));
            // The password field is masked whatever the type.
            masked = (GetWindowLongW(Item(h, 1025), GWL_STYLE) & ES_PASSWORD) != 0;
        });
        EXPECT_EQ(row, c.row) << c.type;
        EXPECT_TRUE(masked);
        // OK without a change stores the type it showed; an unknown one stays.
        EXPECT_EQ(g_Options.dwPT, c.type == 2 ? 3u : c.type == 4 ? 5u : c.type) << c.type;
    }
}

// ---- Logs, General, Advanced ----

TEST_F(SettingsPagesTest, LogsDebugToFileTurnsDebugOn)
{
    CLogsDlg dlg;
    bool both = false, fileAfterDebugOff = false;
    // 1018 is the debug box and 1019 debug to file. Checking 1019 checks 1018 with it, and
    // unchecking 1018 then leaves 1019 checked; each tap has its own step, so its result is read
    // after it was handled.
    RunSteps(dlg, {[&](HWND h) { TapWindow(Item(h, 1019)); },
                  [&](HWND h) {
                      both = IsDlgButtonChecked(h, 1018) && IsDlgButtonChecked(h, 1019);
                      TapWindow(Item(h, 1018));
                  },
                  [&](HWND h) {
                      fileAfterDebugOff = IsDlgButtonChecked(h, 1019) && !IsDlgButtonChecked(h, 1018);
                      // 1020 is tapped once, and the last, empty step lets that tap be handled
                      // before OK.
                      TapWindow(Item(h, 1020));
                  },
                  [](HWND) {}});
    EXPECT_TRUE(both);
    EXPECT_TRUE(fileAfterDebugOff);
    EXPECT_EQ(g_Options.bDebug, 0u);
    EXPECT_EQ(g_Options.bDebugLog, 1u);
    EXPECT_EQ(g_Options.bShowTimeStamp, 0u);
    EXPECT_EQ(g_Options.bAutoScroll, 1u);
}

TEST_F(SettingsPagesTest, GeneralBigCacheAndClearType)
{
    g_Options.dwC = 1000;  // neither size the page offers
    CGeneralDlg dlg;
    bool bigShown = true;
    RunSteps(dlg, {[&](HWND h) {
                      // With dwC at 1000, the big-cache box 1009 shows unchecked; tapping 1008
                      // stores 256, and a later run tapping 1009 stores 512.
                      bigShown = IsDlgButtonChecked(h, 1009);
                      TapWindow(Item(h, 1008));
                  },
                  [](HWND) {}});
    EXPECT_FALSE(bigShown);
    EXPECT_EQ(g_Options.dwC, 256u);
    EXPECT_EQ(g_Options.bClearType, 0u);

    CGeneralDlg again;
    RunSteps(again, {[&](HWND h) { TapWindow(Item(h, 1009)); }, [](HWND) {}});
    EXPECT_EQ(g_Options.dwC, 512u);
}

TEST_F(SettingsPagesTest, AdvancedStopsDhtAtOnce)
{
    // DHT starts on, and 1035 is hidden when the page opens.
    g_Options.bDHT = 1;
    CExtensionDlg dlg;
    bool metadataHidden = false;
    // 1033 and 1034 are tapped in separate steps; on OK, DHT and peer exchange end off and
    // metadata on, and the engine's DHT is off at once although the session flag is clear.
    RunSteps(dlg, {[&](HWND h) {
                      metadataHidden = !IsWindowVisible(Item(h, 1035));
                      TapWindow(Item(h, 1033));
                  },
                  [&](HWND h) { TapWindow(Item(h, 1034)); }, [](HWND) {}});
    EXPECT_TRUE(metadataHidden);
    EXPECT_EQ(g_Options.bDHT, 0u);
    EXPECT_EQ(g_Options.bUpex, 0u);
    EXPECT_EQ(g_Options.bMetaData, 1u);
    EXPECT_FALSE(Engine().get_bool(lts::enable_dht));
}

// ---- While the session starts ----

// The General, Connection and Bandwidth pages confirmed while the worker starts
// the session: after it has read the settings, before it has set the flag. The
// test adds no ordering of its own between the two threads (relaxed atomics
// only), so in the ThreadSanitizer build a page's write and the worker's read of
// a setting that no lock orders are reported.
TEST_F(SettingsPagesTest, PagesConfirmedWhileTheSessionStartsReachTheEngine)
{
    g_Options.bUpnp = g_Options.bNatPmp = g_Options.bLSD = 0;
    g_Options.strLPAddress = L"127.0.0.1";
    g_Options.dwLP = 0;  // a port the system picks
    // Waiting until the worker reaches its pause after the start, Starting while the pages run,
    // Confirmed once they are closed.
    enum { kWaiting, kStarting, kConfirmed };
    std::atomic<int> phase{kWaiting};
    SetWorkerPauseForTests([&phase](DWORD ms) -> DWORD {
        // The pause after the start: the session has read the settings.
        int waiting = kWaiting;
        // Only the first 2000 ms pause moves Waiting to Starting, and it then holds the worker
        // until the pages are confirmed; every other pause returns at once.
        if (ms == 2000 && phase.compare_exchange_strong(waiting, kStarting, std::memory_order_relaxed)) {
            qvx::test::Eventually([&] { return phase.load(std::memory_order_relaxed) == kConfirmed; });
        }
        return 0;
    });
    ASSERT_TRUE(g_Downloads.StartWorker());
    // The pages run only once the worker is held after reading the settings.
    ASSERT_TRUE(qvx::test::Eventually([&] { return phase.load(std::memory_order_relaxed) == kStarting; }));

    CGeneralDlg general;
    // 1009 is the big-cache box, which stores 512.
    RunSteps(general, {[&](HWND h) { TapWindow(Item(h, 1009)); }, [](HWND) {}});
    CConnectionSettingsDlg connection;
    // Connection is confirmed without a change.
    Run(connection, [](HWND) {});
    CBandwidthDlg bandwidth;
    Run(bandwidth, [&](HWND h) {
        Type(Item(h, 1014), L"300");
        Type(Item(h, 1013), L"30");
        Type(Item(h, 1017), L"5");
    });
    // This releases the worker from its pause.
    phase.store(kConfirmed, std::memory_order_relaxed);

    // An empty list: the worker ends after its first pass.
    ASSERT_TRUE(qvx::test::Eventually([] { return g_Downloads.m_bWorkerRunning == 0; }));
    // The hook holds phase by reference, so it is removed while phase is still alive.
    SetWorkerPauseForTests({});
    EXPECT_EQ(g_Downloads.m_bSessionStarted, 1);
    EXPECT_EQ(g_Options.dwC, 512u);
    const lt::settings_pack live = Engine();
    // The bandwidth values are in the live session even though the worker read the settings before
    // they were typed: 300 KB gives 307200.
    EXPECT_EQ(live.get_int(lts::download_rate_limit), 300 * 1024);
    EXPECT_EQ(live.get_int(lts::upload_rate_limit), 30 * 1024);
    EXPECT_EQ(live.get_int(lts::unchoke_slots_limit), 5);
}

// ---- Cancel ----

TEST_F(SettingsPagesTest, CancelChangesNothingOnAnyPage)
{
    const auto before = Snapshot();
    // Goes through the page's direct children: every edit gets 12, every combo box row 0, and
    // check boxes are tapped.
    auto typeAll = [](HWND h) {
        for (HWND c = GetWindow(h, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) {
            wchar_t cls[32] = {};
            GetClassNameW(c, cls, 32);
            if (std::wstring(cls) == L"EDIT")
                Type(c, L"12");
            else if (std::wstring(cls) == L"COMBOBOX")
                SendMessageW(c, CB_SETCURSEL, 0, 0);
            else if (GetWindowLongW(c, GWL_STYLE) & BS_AUTOCHECKBOX)
                TapWindow(c);
        }
    };
    {
        CGeneralDlg d;
        // false presses the left soft key, so each page is cancelled.
        Run(d, typeAll, false);
    }
    {
        CConnectionSettingsDlg d;
        Run(d, typeAll, false);
    }
    {
        CBandwidthDlg d;
        Run(d, typeAll, false);
    }
    {
        CExtensionDlg d;
        Run(d, typeAll, false);
    }
    {
        CProtocolEncryptionDlg d;
        Run(d, typeAll, false);
    }
    {
        CProxyDlg d;
        Run(d, typeAll, false);
    }
    {
        CLogsDlg d;
        Run(d, typeAll, false);
    }
    {
        CLimitsDlg d;
        // Cancelling the Limits page makes DoModal return IDCANCEL.
        EXPECT_EQ(Run(d, typeAll, false), IDCANCEL);
    }
    {
        CSpeedGuideDlg d;
        // The speed guide only has its line list set to row 0.
        Run(d, [](HWND h) { SendDlgItemMessageW(h, 1042, CB_SETCURSEL, 0, 0); }, false);
    }
    // No stored setting differs after all nine pages were cancelled.
    EXPECT_EQ(Snapshot(), before);
}

// ---- Speed guide and rate ----

TEST_F(SettingsPagesTest, SpeedGuideAppliesThePresetOfTheChosenLine)
{
    // 1042 is the line list; 1046 shows the slot count of the row on show.
    CSpeedGuideDlg dlg;
    std::wstring firstShown;
    Run(dlg, [&](HWND h) {
        firstShown = TextOf(Item(h, 1046));  // row 5 by default: 6 slots
        SendDlgItemMessageW(h, 1042, CB_SETCURSEL, 4, 0);
        // CBN_CLOSEUP is sent when the list closes; the fields follow the row then, so row 4 shows
        // 4 slots.
        SendMessageW(h, WM_COMMAND, MAKEWPARAM(1042, CBN_CLOSEUP), LPARAM(Item(h, 1042)));
        EXPECT_EQ(TextOf(Item(h, 1046)), L"4");
        SendDlgItemMessageW(h, 1042, CB_SETCURSEL, 5, 0);  // "1Mbit"
        // Row 5 is chosen and closed last, so OK applies its preset.
        SendMessageW(h, WM_COMMAND, MAKEWPARAM(1042, CBN_CLOSEUP), LPARAM(Item(h, 1042)));
    });
    EXPECT_EQ(firstShown, L"6");
    EXPECT_EQ(g_Options.dwUploadSlotLimit, 6u);
    // 94208 bytes/s is 92 KB/s.
    EXPECT_EQ(g_Options.dwUploadRateLimit, 94208u);
    EXPECT_EQ(g_Options.dwMaxActives, 5u);
    EXPECT_EQ(g_Options.dwMaxDlds, 3u);
    EXPECT_EQ(g_Options.dwMaxConns, 200u);
    EXPECT_EQ(g_Options.dwTorrentMaxConnection, 80u);
    EXPECT_EQ(g_Options.dwSG, 5u);
    lt::settings_pack s = Engine();
    EXPECT_EQ(s.get_int(lts::upload_rate_limit), 94208);
    EXPECT_EQ(s.get_int(lts::connections_limit), 200);
    EXPECT_EQ(s.get_int(lts::active_limit), 5);

    // Opened again: the row chosen last and its values, before any choice.
    g_Options.dwSG = 0;
    CSpeedGuideDlg again;
    int row = -1;
    std::wstring limit, conns;
    Run(again, [&](HWND h) {
        row = int(SendDlgItemMessageW(h, 1042, CB_GETCURSEL, 0, 0));
        limit = TextOf(Item(h, 1045));
        conns = TextOf(Item(h, 1050));
    });
    // Row 0 is shown with its own values: 30 connections and a rate limit written per second.
    EXPECT_EQ(row, 0);
    EXPECT_EQ(conns, L"30");
    EXPECT_NE(limit.find(L"/s"), std::wstring::npos);
}

// The arrow keys move the choice without opening the list: the values on show
// are always those of the row OK then applies.
TEST_F(SettingsPagesTest, SpeedGuideValuesFollowTheKeys)
{
    // Row 5 is stored; the list gets focus, one Down moves to row 6 and two Ups to row 4, each key
    // in its own step so it is handled before the values are read.
    g_Options.dwSG = 5;
    CSpeedGuideDlg dlg;
    std::vector<std::wstring> shown;
    auto look = [&](HWND h) {
        // 1046, 1048, 1050, 1052 and 1053 are read in that order and joined with spaces.
        shown.push_back(TextOf(Item(h, 1046)) + L" " + TextOf(Item(h, 1048)) + L" " + TextOf(Item(h, 1050)) + L" " +
                        TextOf(Item(h, 1052)) + L" " + TextOf(Item(h, 1053)));
    };
    RunSteps(dlg, {[](HWND h) { SetFocus(Item(h, 1042)); }, [](HWND) { Press(VK_DOWN); }, look,
                   [](HWND) { Press(VK_UP); }, [](HWND) { Press(VK_UP); }, look});
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[0], L"7 90 250 6 4");  // "3.5Mbit"
    EXPECT_EQ(shown[1], L"4 70 170 3 2");  // "512k"
    // OK applies row 4, the row on show, not the stored 5.
    EXPECT_EQ(g_Options.dwSG, 4u);
    EXPECT_EQ(g_Options.dwUploadSlotLimit, 4u);
    EXPECT_EQ(g_Options.dwMaxActives, 3u);
}

// What the guide sets for a slow line survives the Limits page opened and
// closed with OK without a change.
TEST_F(SettingsPagesTest, LimitsKeepWhatTheSpeedGuideSet)
{
    CSpeedGuideDlg guide;
    Run(guide, [](HWND h) {
        SendDlgItemMessageW(h, 1042, CB_SETCURSEL, 0, 0);  // "Dial up"
        // Row 0 is chosen with CBN_SELCHANGE, without closing the list, and OK applies it: one
        // active torrent.
        SendMessageW(h, WM_COMMAND, MAKEWPARAM(1042, CBN_SELCHANGE), LPARAM(Item(h, 1042)));
    });
    ASSERT_EQ(g_Options.dwMaxActives, 1u);
    const auto before = Snapshot();
    CLimitsDlg limits;
    // Limits opened and confirmed without a change rewrites nothing, and the guide's values at the
    // low end of its ranges, 1 active and 30 connections, reach the engine.
    Run(limits, [](HWND) {});
    EXPECT_EQ(Snapshot(), before);
    EXPECT_EQ(Engine().get_int(lts::active_limit), 1);
    EXPECT_EQ(Engine().get_int(lts::active_downloads), 1);
    EXPECT_EQ(Engine().get_int(lts::connections_limit), 30);
}

// Every label of the speed guide reads whole: its text fits on the one line its
// control has, at both screen classes, upright and turned.
TEST_F(SettingsPagesTest, SpeedGuideLabelsFitTheirPlaceAtEveryScreenClass)
{
    // Width, height and dpi: the 192 dpi and 96 dpi screen classes, each upright and turned.
    const pl::host::ScreenMode modes[] = {{480, 640, 192}, {640, 480, 192}, {240, 320, 96}, {320, 240, 96}};
    for (const auto& mode : modes) {
        SCOPED_TRACE(testing::Message() << mode.width << "x" << mode.height << "@" << mode.dpi);
        // The screen mode is changed, the stored resolution reset and the fonts rebuilt, in that
        // order, so the dialog is laid out for the new mode.
        pl::host::SetScreenMode(mode);
        ResetScreenResolutionForTests();
        g_Interface.CreateFonts(nullptr, 0);
        CSpeedGuideDlg dlg;
        Run(dlg, [](HWND h) {
            // Each label's text is measured in its own font and must fit its client rectangle in
            // both width and height.
            for (int id : {1000, 1043, 1044, 1047, 1049, 1051, 1021}) {
                HWND label = Item(h, id);
                const std::wstring text = TextOf(label);
                RECT rc{};
                GetClientRect(label, &rc);
                HDC dc = GetDC(label);
                // The label's font is selected into the device context so the measure matches how
                // the label draws; the old font goes back before the context is released.
                HGDIOBJ old = SelectObject(dc, reinterpret_cast<HGDIOBJ>(SendMessageW(label, WM_GETFONT, 0, 0)));
                SIZE size{};
                GetTextExtentPoint32W(dc, text.c_str(), int(text.size()), &size);
                SelectObject(dc, old);
                ReleaseDC(label, dc);
                EXPECT_LE(size.cx, rc.right - rc.left) << std::string(text.begin(), text.end());
                EXPECT_LE(size.cy, rc.bottom - rc.top) << std::string(text.begin(), text.end());
            }
        }, false);
    }
    // The 480 by 640 mode at 192 dpi is put back with the same three calls, so later tests run in
    // it.
    pl::host::SetScreenMode({480, 640, 192});
    ResetScreenResolutionForTests();
    g_Interface.CreateFonts(nullptr, 0);
}

TEST_F(SettingsPagesTest, SpeedGuideWithAStoredRowOutsideTheListChangesNothing)
{
    // Row 12 is past the end of the line list, so OK applies no preset and no stored setting
    // changes.
    g_Options.dwSG = 12;
    const auto before = Snapshot();
    CSpeedGuideDlg dlg;
    EXPECT_EQ(Run(dlg, [](HWND) {}), IDOK);
    EXPECT_EQ(Snapshot(), before);
}

// The number typed comes back as entered; an empty field gives back the value
// the caller gave. Every number above the range, however many digits it has,
// becomes the caller's "no limit" as 2000 does.
TEST_F(SettingsPagesTest, RateDialogReturnsTheNumberAsEntered)
{
    // The dialog starts at 40. 250 comes back as 250, a limit of 256000 bytes/s, and an empty
    // field gives back 40, 40960 bytes/s. 0 and 2000 both mean no limit, numbers past INT_MAX are
    // cut to INT_MAX, and leading zeros are read away, so the last case gives 1, which is 1024
    // bytes/s.
    const struct {
        const wchar_t* typed;
        int value;
        int limit;  // bytes/s as the list's rate command stores it, -1 no limit
    } cases[] = {
        {L"0", 0, -1},
        {L"250", 250, 256000},
        {L"", 40, 40960},
        {L"2000", 2000, -1},
        {L"2147483647", INT_MAX, -1},
        {L"3000000000", INT_MAX, -1},
        {L"99999999999", INT_MAX, -1},
        {L"000000000000000000001", 1, 1024},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "typed \"" << std::string(c.typed, c.typed + wcslen(c.typed)) << "\"");
        CSetRateDlg dlg;
        dlg.m_strTitle = L"Upload Limit";
        dlg.m_strDescription = L"KB/s, 0 for no limit";
        dlg.m_nValue = 40;
        std::wstring title, desc, value;
        EXPECT_EQ(Run(dlg, [&](HWND h) {
                      // 1003, 1000 and 1001 show the title, the description and the value.
                      title = TextOf(Item(h, 1003));
                      desc = TextOf(Item(h, 1000));
                      value = TextOf(Item(h, 1001));
                      Type(Item(h, 1001), c.typed);
                  }),
                  IDOK);
        EXPECT_EQ(title, L"Upload Limit");
        EXPECT_EQ(desc, L"KB/s, 0 for no limit");
        EXPECT_EQ(value, L"40");
        EXPECT_EQ(dlg.m_nValue, c.value);
        EXPECT_EQ(KilobytesToBytesLimit(dlg.m_nValue), c.limit);
    }
}

}  // namespace
