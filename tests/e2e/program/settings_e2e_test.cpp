// The settings pages and the speed guide on the real program, driven as a user
// drives them: the Options screen reached from the soft-key menu, a page
// opened with the keys, fields typed, boxes tapped, OK or Cancel on the soft
// keys; the stored settings read from the registry after Exit. Port mapping,
// discovery and DHT are only ever switched off here, so the running engine
// starts no service that would leave the machine.
#include "program_driver.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using qvx::test::CentreOf;
using qvx::test::Program;
using qvx::test::TreeLine;

class SettingsE2E : public ::testing::Test {
protected:
    // The Options screen, focus on its icon bar.
    void GoToOptions(Program& app)
    {
        ASSERT_EQ(app.Do("softkey right"), "");
        ASSERT_EQ(app.Do("wait-idle 2000"), "");
        ASSERT_EQ(app.Do("pick Views"), "");
        ASSERT_EQ(app.Do("wait-idle 2000"), "");
        ASSERT_EQ(app.Do("pick Options"), "");
        ASSERT_EQ(app.Do("wait-idle 3000"), "");
        m_row = -1;
    }
    // Moves the focus down to the row and opens its page.
    void OpenRow(Program& app, int row, const std::string& title)
    {
        for (; m_row < row; ++m_row) {
            ASSERT_EQ(app.Do("key DOWN"), "");
            ASSERT_EQ(app.Do("wait-idle 2000"), "");
        }
        ASSERT_EQ(app.Do("key RETURN"), "");
        ASSERT_EQ(app.Do("wait-idle 3000"), "");
        ASSERT_NE(TreeLine(app.Tree(), "class=\"#32770\" id=0 text=\"" + title + "\""), "") << app.Tree();
    }
    void Tap(Program& app, int id)
    {
        const std::string line = TreeLine(app.Tree(), " id=" + std::to_string(id) + " ");
        ASSERT_NE(line, "") << id;
        ASSERT_EQ(app.Do("tap " + CentreOf(line)), "");
        ASSERT_EQ(app.Do("wait-idle 2000"), "");
    }
    // Taps the field, empties it and types the text.
    void Type(Program& app, int id, const std::string& text)
    {
        Tap(app, id);
        ASSERT_EQ(app.Do("key END"), "");
        for (int i = 0; i < 12; ++i)
            ASSERT_EQ(app.Do("key BACK"), "");
        ASSERT_EQ(app.Do("wait-idle 2000"), "");
        ASSERT_EQ(FieldText(app, id), "");
        if (!text.empty())
            ASSERT_EQ(app.Do("text " + text), "");
        ASSERT_EQ(app.Do("wait-idle 2000"), "");
    }
    std::string FieldText(Program& app, int id)
    {
        const std::string line = TreeLine(app.Tree(), " id=" + std::to_string(id) + " ");
        const size_t at = line.find("text=\"");
        return at == std::string::npos ? "" : line.substr(at + 6, line.find('"', at + 6) - at - 6);
    }
    void Close(Program& app, bool ok)
    {
        ASSERT_EQ(app.Do(ok ? "softkey right" : "softkey left"), "");
        ASSERT_EQ(app.Do("wait-idle 3000"), "");
        ASSERT_EQ(TreeLine(app.Tree(), "class=\"#32770\""), "");
    }

    int m_row = -1;
};

TEST_F(SettingsE2E, PagesStoreWhatIsTypedAndTappedAndCancelKeepsIt)
{
    Program app("settings-pages");
    ASSERT_TRUE(app.Start());
    GoToOptions(app);

    OpenRow(app, 0, "General Settings");
    Tap(app, 1009);  // big cache
    app.Shot("settings-general");
    Close(app, true);

    OpenRow(app, 1, "Connection Settings");
    EXPECT_EQ(FieldText(app, 1005), "6881");
    Type(app, 1005, "5999");
    // Port mapping and local discovery stay off (the tests keep to loopback):
    // each box is tapped on and off again.
    for (int box : {1006, 1007, 1017}) {
        Tap(app, box);
        Tap(app, box);
    }
    Close(app, true);
    // The focus stays on the row: Enter opens the same page again.
    OpenRow(app, 1, "Connection Settings");
    EXPECT_EQ(FieldText(app, 1005), "6881");  // 5999 was dropped
    Type(app, 1005, "7x0-00");                // digits only: 7000
    EXPECT_EQ(FieldText(app, 1005), "7000");
    Close(app, true);

    OpenRow(app, 2, "Bandwidth Settings");
    Type(app, 1013, "1001");
    Type(app, 1014, "1000");
    Type(app, 1017, "150");
    app.Shot("settings-bandwidth");
    Close(app, true);

    OpenRow(app, 3, "Advanced Settings");
    Tap(app, 1033);  // DHT on and off again: it stays off, as the tests keep to loopback
    Tap(app, 1033);
    Close(app, true);

    OpenRow(app, 5, "Proxy Settings");
    Type(app, 1038, "127.0.0.1");
    Type(app, 1005, "3128");
    Close(app, true);

    OpenRow(app, 6, "Logs Settings");
    Tap(app, 1019);  // Debug To File turns Debug on too
    Close(app, true);

    OpenRow(app, 7, "Limits");
    Type(app, 1025, "500");
    Type(app, 1023, "0");
    Close(app, true);
    OpenRow(app, 7, "Limits");
    EXPECT_EQ(FieldText(app, 1025), "300");
    EXPECT_EQ(FieldText(app, 1023), "1");
    Type(app, 1025, "40");
    Close(app, false);  // Cancel

    EXPECT_EQ(app.Exit(), 0);
    EXPECT_EQ(app.Setting("Torrents", "dwC"), "dword:00000200");
    EXPECT_EQ(app.Setting("Torrents", "dwLP"), "dword:00001b58");
    EXPECT_EQ(app.Setting("Torrents", "bUpnp"), "dword:00000000");
    EXPECT_EQ(app.Setting("Torrents", "bNatPmp"), "dword:00000000");
    EXPECT_EQ(app.Setting("Torrents", "bLSD"), "dword:00000000");
    EXPECT_EQ(app.Setting("Torrents", "dwUploadRateLimit"), "dword:ffffffff");
    EXPECT_EQ(app.Setting("Torrents", "dwDownloadRateLimit"), "dword:000fa000");
    EXPECT_EQ(app.Setting("Torrents", "dwUploadSlotLimit"), "dword:00000064");
    EXPECT_EQ(app.Setting("Torrents", "bDHT"), "dword:00000000");
    EXPECT_EQ(app.Setting("Torrents", "strProxyHost"), "\"127.0.0.1\"");
    EXPECT_EQ(app.Setting("Torrents", "dwPP"), "dword:00000c38");
    EXPECT_EQ(app.Setting("Torrents", "dwPT"), "dword:00000000");
    EXPECT_EQ(app.Setting("General", "bDebug"), "dword:00000001");
    EXPECT_EQ(app.Setting("General", "bDebugLog"), "dword:00000001");
    EXPECT_EQ(app.Setting("Torrents", "dwMaxConns"), "dword:0000012c");  // 300, the Cancel kept it
    EXPECT_EQ(app.Setting("Torrents", "dwMaxDlds"), "dword:00000001");
}

}  // namespace
