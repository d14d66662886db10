// The program's start and end, driven as a user would: the first start on an
// empty device, Exit, a second start, termination requests.
#include "program_driver.h"
#include "sandbox.h"

#include <gtest/gtest.h>

#include <signal.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <regex>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;
using qvx::test::Program;
using qvx::test::TreeLine;

TEST(ProgramStart, FirstStartMakesTheDataFolderAndExitSavesTheSettings)
{
    Program app("first-start");
    ASSERT_TRUE(app.Start());
    // One frame of the program's class, above the soft keys, with its view.
    const std::string tree = app.Tree();
    EXPECT_NE(TreeLine(tree, "class=\"AfxQVX3\" id=0 text=\"Quorvelix\" rect=0,52,480,588 visible=1"), "") << tree;
    EXPECT_NE(TreeLine(tree, "id=59648 text=\"\" rect=0,52,480,588 visible=1"), "") << tree;
    EXPECT_TRUE(std::filesystem::is_directory(app.DataFolder()));
    EXPECT_TRUE(std::filesystem::is_directory(app.DataFolder() / "Torrents"));

    EXPECT_EQ(app.Exit(), 0);
    // The default data folder is written back; the settings and the list exist.
    EXPECT_EQ(app.Setting("General", "strDataFolder"), "\"\\\\.local\\\\share\\\\Quorvelx\\\\\"");
    EXPECT_EQ(app.Setting("Views", "dwCurrSelect"), "dword:00000000");
    EXPECT_TRUE(std::filesystem::exists(app.DataFolder() / "QuorvelixRS.dat.dll"));
}

}  // namespace

namespace {

// Settings stored before the program starts: General values.
void StoreSettings(Program& app, const std::string& generalValues)
{
    qvx::test::StoreSettings(app.ConfigDir(), "[Software\\Tessavar\\Quorvelix\\3.0\\General]\n" + generalValues);
}

// The log file's lines (UTF-16LE with a byte-order mark), ASCII only.
std::vector<std::string> LogLines(const std::filesystem::path& file)
{
    const std::string bytes = qvx::test::ReadFileBytes(file);
    std::vector<std::string> lines;
    std::string line;
    for (size_t i = 2; i + 1 < bytes.size(); i += 2) {
        const char c = bytes[i];
        if (c == '\n') {
            // Without the time stamp "[hh:mm:ss] ".
            if (line.size() > 11 && line[0] == '[' && line[9] == ']')
                line.erase(0, 11);
            lines.push_back(line);
            line.clear();
        } else if (c != '\r') {
            line += c;
        }
    }
    return lines;
}

int CountFrames(const std::string& tree)
{
    int n = 0;
    for (size_t at = 0; (at = tree.find("class=\"AfxQVX3\"", at)) != std::string::npos; ++at)
        ++n;
    return n;
}

TEST(ProgramStart, ASecondStartHandsItsCommandLineOverAndEnds)
{
    Program app("second-start");
    ASSERT_TRUE(app.Start());
    const std::filesystem::path torrent = app.DeviceRoot() / "handed over.torrent";
    qvx::test::WriteFileBytes(torrent, "d4:infod6:lengthi1e4:name1:x12:piece lengthi16384e6:pieces20:"
                                       "aaaaaaaaaaaaaaaaaaaaee");
    // With a path, and without arguments: each ends at once with -1 and makes no window.
    EXPECT_EQ(app.RunSecond({torrent.string()}), 255);
    EXPECT_EQ(app.RunSecond({}), 255);
    EXPECT_EQ(app.Do("wait-idle"), "");
    // The first instance took the path up: its add dialog is open. Cancel it.
    qvx::test::Eventually([&] { return app.Tree().find("class=\"#32770\"") != std::string::npos; });
    EXPECT_NE(app.Tree().find("class=\"#32770\""), std::string::npos) << app.Tree();
    // A message box when the torrent cannot be read, else the add dialog.
    if (app.Do("msgbox").rfind("error:", 0) != 0) {
        EXPECT_EQ(app.Do("answer ok"), "");
    } else {
        EXPECT_EQ(app.Do("softkey left"), "");
    }
    EXPECT_EQ(app.Do("wait-idle"), "");
    EXPECT_EQ(app.Tree().find("class=\"#32770\""), std::string::npos) << app.Tree();
    EXPECT_EQ(CountFrames(app.Tree()), 1) << app.Tree();
    EXPECT_TRUE(app.Running());
    EXPECT_EQ(app.Exit(), 0);
}

// A .torrent handed over from outside the device's files is named as such,
// with the folder the device's files are; no add dialog opens.
TEST(ProgramStart, ATorrentOutsideTheDeviceIsNamedAsOutsideItsFiles)
{
    Program app("outside");
    ASSERT_TRUE(app.Start());
    const std::filesystem::path outside = app.Home() / "elsewhere" / "outside.torrent";
    qvx::test::WriteFileBytes(outside, "d4:infod6:lengthi1e4:name1:x12:piece lengthi16384e6:pieces20:"
                                       "aaaaaaaaaaaaaaaaaaaaee");
    EXPECT_EQ(app.RunSecond({outside.string()}), 255);
    std::string box;
    ASSERT_TRUE(qvx::test::Eventually([&] { return (box = app.Do("msgbox")).rfind("error", 0) != 0; }))
        << app.Tree();
    EXPECT_NE(box.find("outside.torrent cannot be read."), std::string::npos) << box;
    EXPECT_NE(box.find("outside the device's files"), std::string::npos) << box;
    EXPECT_NE(box.find(std::filesystem::canonical(app.DeviceRoot()).string()), std::string::npos) << box;
    EXPECT_EQ(box.find("No such file"), std::string::npos) << box;
    app.Shot("outside-torrent-box");
    EXPECT_EQ(app.Do("answer ok"), "");
    EXPECT_EQ(app.Do("wait-idle"), "");
    EXPECT_EQ(app.Tree().find("class=\"#32770\""), std::string::npos) << app.Tree();
    EXPECT_EQ(app.Exit(), 0);
}

TEST(ProgramStart, TheAssociationIsWrittenOnce)
{
    Program app("association");
    ASSERT_TRUE(app.Start());
    EXPECT_EQ(app.Exit(), 0);
    const std::filesystem::path hkcr = app.ConfigDir() / "hkcr.reg";
    const std::string first = qvx::test::ReadFileBytes(hkcr);
    EXPECT_NE(first.find("[torrentfile\\shell\\Open\\command]"), std::string::npos) << first;
    EXPECT_NE(first.find("\\\"%1\\\""), std::string::npos) << first;
    EXPECT_NE(first.find(",-128"), std::string::npos) << first;
    const auto written = std::filesystem::last_write_time(hkcr);

    ASSERT_TRUE(app.Start());
    EXPECT_EQ(app.Exit(), 0);
    EXPECT_EQ(qvx::test::ReadFileBytes(hkcr), first);
    EXPECT_EQ(std::filesystem::last_write_time(hkcr), written);
}

TEST(ProgramEnd, ATerminationRequestTakesTheRoadOfExitAndShutdownIsLoggedLast)
{
    Program app("terminate");
    StoreSettings(app, "\"bDebugLog\"=dword:00000001\n\"bDebug\"=dword:00000001\n");
    ASSERT_TRUE(app.Start());
    app.Signal(SIGTERM);
    EXPECT_EQ(app.Wait(), 0);
    // The settings were saved, and the download manager's own "Shutdown" (after
    // the view's) reached the log file; only the settings' last save follows it.
    EXPECT_EQ(app.Setting("General", "bDebugLog"), "dword:00000001");
    const auto lines = LogLines(app.DataFolder() / "Quorvelix3.log");
    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ(lines[lines.size() - 2], "Shutdown");
    EXPECT_EQ(lines.back(), "Save Options");
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "Shutdown"), 2);

    // Interrupting works the same way.
    ASSERT_TRUE(app.Start());
    app.Signal(SIGINT);
    EXPECT_EQ(app.Wait(), 0);
    const auto again = LogLines(app.DataFolder() / "Quorvelix3.log");
    EXPECT_EQ(std::count(again.begin(), again.end(), "Shutdown"), 4);
}

// Until `pattern` is in the tree with the controls' items (bounded); the tree.
std::string TreeWith(Program& app, const std::string& pattern)
{
    std::string tree;
    qvx::test::Eventually([&] { return !TreeLine(tree = app.Do("tree items"), pattern).empty(); });
    return tree;
}

// A command given by the pen or the keys, then the program idle again.
void Act(Program& app, const std::string& command)
{
    ASSERT_EQ(app.Do(command), "") << command;
    ASSERT_EQ(app.Do("wait-idle"), "") << command;
}

void TapOn(Program& app, const std::string& pattern, const char* how = "tap")
{
    const std::string line = TreeLine(TreeWith(app, pattern), pattern);
    ASSERT_NE(line, "") << pattern << "\n" << app.Tree();
    Act(app, std::string(how) + " " + qvx::test::CentreOf(line));
}

// Home's first row, Add Torrent: the file picker opens.
void OpenFilePicker(Program& app)
{
    const std::string view = TreeLine(app.Tree(), " id=59648 ");
    std::smatch m;
    ASSERT_TRUE(std::regex_search(view, m, std::regex("rect=(\\d+),(\\d+),"))) << view;
    ASSERT_EQ(app.Do("tap " + std::to_string(std::stoi(m[1]) + 150) + " " + std::to_string(std::stoi(m[2]) + 44)),
              "");
    ASSERT_NE(TreeLine(TreeWith(app, "text=\"Select File Dlg\""), "text=\"Select File Dlg\""), "") << app.Tree();
}

// A termination request while a modal state is open above the main window (a
// dialog, a question asked by a dialog, a menu): the modal states end first,
// then the program ends as Exit ends it, saving what Exit saves.
TEST(ProgramEnd, ATerminationRequestEndsOpenDialogsAndMenusFirst)
{
    struct Case {
        const char* name;
        void (*open)(Program&);
    } cases[] = {
        {"file-picker", [](Program& app) { OpenFilePicker(app); }},
        {"question",
         [](Program& app) {
             OpenFilePicker(app);
             TapOn(app, "item depth=1 text=\"Torrents\"");
             TapOn(app, "item depth=2 text=\"Old\"", "hold");
             Act(app, "pick \"Delete\"");
             std::string box;
             qvx::test::Eventually([&] { return (box = app.Do("msgbox")).rfind("error", 0) != 0; });
             ASSERT_NE(box.find("text=\"Are you sure you want to delete the folder \\\\Torrents\\\\Old?\""),
                       std::string::npos)
                 << box;
         }},
        {"menu",
         [](Program& app) {
             Act(app, "softkey right");
             ASSERT_NE(app.Do("menu").find("text=\"Exit\""), std::string::npos) << app.Do("menu");
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Program app(std::string("terminate-modal-") + c.name);
        StoreSettings(app, "\"bDebugLog\"=dword:00000001\n\"bDebug\"=dword:00000001\n");
        std::filesystem::create_directories(app.DeviceRoot() / "Torrents" / "Old");
        qvx::test::WriteFileBytes(app.DeviceRoot() / "Torrents" / "Old" / "readme.txt", "kept");
        ASSERT_TRUE(app.Start());
        c.open(app);
        if (::testing::Test::HasFatalFailure())
            return;
        app.Signal(SIGTERM);
        EXPECT_EQ(app.Wait(), 0);
        EXPECT_EQ(app.Setting("General", "bDebugLog"), "dword:00000001");
        EXPECT_EQ(app.Setting("Views", "dwCurrSelect"), "dword:00000000");
        EXPECT_TRUE(std::filesystem::exists(app.DataFolder() / "QuorvelixRS.dat.dll"));
        const auto lines = LogLines(app.DataFolder() / "Quorvelix3.log");
        ASSERT_GE(lines.size(), 2u);
        EXPECT_EQ(lines.back(), "Save Options");
        EXPECT_EQ(std::count(lines.begin(), lines.end(), "Shutdown"), 2);
        // The question ended unanswered: nothing was deleted.
        EXPECT_TRUE(std::filesystem::exists(app.DeviceRoot() / "Torrents" / "Old" / "readme.txt"));
    }
}

TEST(ProgramStart, ADataFolderThatCannotBeMadeIsReportedAndTheProgramRuns)
{
    Program app("blocked-data");
    qvx::test::WriteFileBytes(app.DeviceRoot() / "blocked", "a file, not a folder");
    StoreSettings(app, "\"strDataFolder\"=\"\\\\blocked\\\\data\\\\\"\n");
    ASSERT_TRUE(app.Start());
    const std::string box = app.Do("msgbox");
    ASSERT_EQ(box.rfind("error", 0), std::string::npos) << box << app.Tree();
    EXPECT_NE(box.find("blocked"), std::string::npos) << box;
    EXPECT_NE(box.find("cannot be created"), std::string::npos) << box;
    EXPECT_EQ(app.Do("answer ok"), "");
    EXPECT_EQ(app.Exit(), 0);
}

TEST(ProgramStart, ADamagedListFileIsKeptAside)
{
    Program app("damaged-list");
    StoreSettings(app, "\"bDebugLog\"=dword:00000001\n");
    std::filesystem::create_directories(app.DataFolder());
    const std::string garbage = "this is not a downloads list";
    qvx::test::WriteFileBytes(app.DataFolder() / "qvxDLDs.wsv", garbage);
    ASSERT_TRUE(app.Start());
    EXPECT_EQ(app.Exit(), 0);
    // Nothing was lost: the file is where it was, or kept aside under a name that
    // says why before a new list replaced it; the log says what happened.
    bool kept = qvx::test::ReadFileBytes(app.DataFolder() / "qvxDLDs.wsv") == garbage;
    for (const auto& e : std::filesystem::directory_iterator(app.DataFolder()))
        if (e.path().filename().string().rfind("qvxDLDs.wsv.damaged-", 0) == 0)
            kept = kept || qvx::test::ReadFileBytes(e.path()) == garbage;
    EXPECT_TRUE(kept);
    bool logged = false;
    for (const auto& line : LogLines(app.DataFolder() / "Quorvelix3.log"))
        logged = logged || line.find("qvxDLDs.wsv") != std::string::npos;
    EXPECT_TRUE(logged);
}

}  // namespace

namespace {

TEST(AboutBox, ItsLinksOpenTheWebPageAndANewMail)
{
    Program app("about");
    const std::filesystem::path launches = app.Home() / "launches.txt";
    ::setenv("QVX_SHELL_LAUNCH_LOG", launches.c_str(), 1);
    ASSERT_TRUE(app.Start());
    ::unsetenv("QVX_SHELL_LAUNCH_LOG");
    ASSERT_EQ(app.Do("softkey right"), "");
    ASSERT_EQ(app.Do("wait-idle"), "");
    ASSERT_EQ(app.Do("pick \"Tools\""), "");
    ASSERT_EQ(app.Do("wait-idle"), "");
    ASSERT_EQ(app.Do("pick \"About Quorvelix...\""), "");
    ASSERT_EQ(app.Do("wait-idle"), "");
    std::string tree = app.Tree();
    EXPECT_NE(TreeLine(tree, "text=\"About Quorvelix\""), "") << tree;
    EXPECT_NE(TreeLine(tree, "id=1001 text=\"Quorvelix 3.2\""), "") << tree;
    EXPECT_NE(TreeLine(tree, "id=1000 text=\"BitTorrent for your Pocket PC\""), "") << tree;

    // A tap on the web link, then Email from the right soft key.
    ASSERT_EQ(app.Do("tap " + qvx::test::CentreOf(TreeLine(tree, "id=1002 "))), "");
    ASSERT_EQ(app.Do("wait-idle"), "");
    ASSERT_EQ(app.Do("softkey right"), "");
    ASSERT_EQ(app.Do("wait-idle"), "");
    ASSERT_EQ(app.Do("pick \"Email\""), "");
    ASSERT_EQ(app.Do("wait-idle"), "");
    const std::string log = qvx::test::ReadFileBytes(launches);
    EXPECT_NE(log.find("https://www.tessavar.example/quorvelix/"), std::string::npos) << log;
    EXPECT_NE(log.find("mailto:quorvelix@tessavar.example?subject=Quorvelix Info"), std::string::npos) << log;

    // OK closes it; the program goes on.
    ASSERT_EQ(app.Do("softkey left"), "");
    ASSERT_EQ(app.Do("wait-idle"), "");
    EXPECT_EQ(TreeLine(app.Tree(), "text=\"About Quorvelix\""), "");
    EXPECT_EQ(app.Exit(), 0);
}

}  // namespace
