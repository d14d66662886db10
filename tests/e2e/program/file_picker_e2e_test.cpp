// The file picker on the real program, on a device root prepared with known
// folders and files: opened from the Home screen's Add Torrent row as a user
// opens it, then driven by taps and held taps only: the folder tree, the size
// column twice, copy and paste, rename, deleting a folder that still holds
// files, and choosing a file. What the picker shows is read from the automation
// tree with the controls' items; what it did is read from the disk afterwards.
#include "picker_steps.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;
using qvx::test::CentreOf;
using qvx::test::Program;
using qvx::test::TreeLine;
using namespace qvx::test::steps;

// A single-file torrent whose file is `name`; the comment pads it to about
// `size` bytes so that the files sort by size in a known order.
std::string TorrentBytes(const std::string& name, size_t size)
{
    const std::string info = "d6:lengthi5e4:name" + std::to_string(name.size()) + ":" + name +
                             "12:piece lengthi16384e6:pieces20:" + std::string(20, 'p') + "e";
    const std::string comment(size > info.size() + 40 ? size - info.size() - 40 : 1, 'c');
    return "d7:comment" + std::to_string(comment.size()) + ":" + comment + "4:info" + info + "e";
}

// The list's rows, top to bottom, by name.
std::vector<std::string> Rows(const std::string& tree)
{
    std::vector<std::string> rows;
    static const std::regex re("\\n\\s*row=\\d+ text=\"([^\"]*)\"");
    for (std::sregex_iterator it(tree.begin(), tree.end(), re), end; it != end; ++it)
        rows.push_back((*it)[1]);
    return rows;
}

class FilePickerE2E : public ::testing::Test {
protected:
    std::vector<std::string> RowsWhen(Program& app, size_t count)
    {
        std::vector<std::string> rows;
        qvx::test::Eventually([&] { return (rows = Rows(app.Do("tree items"))).size() == count; });
        return rows;
    }
};

TEST_F(FilePickerE2E, TreeSortCopyRenameDeleteAndChoiceOnAPreparedDeviceRoot)
{
    Program app("file-picker");
    const fs::path torrents = app.DeviceRoot() / "Torrents";
    const std::string small = TorrentBytes("small.bin", 150), mid = TorrentBytes("mid.bin", 900),
                      big = TorrentBytes("big.bin", 3000);
    WriteFile(torrents / "small.torrent", small);
    WriteFile(torrents / "mid.torrent", mid);
    WriteFile(torrents / "big.torrent", big);
    WriteFile(torrents / "notes.txt", "not a torrent");
    WriteFile(torrents / "Old" / "old.torrent", TorrentBytes("old.bin", 200));
    WriteFile(torrents / "Old" / "readme.txt", "kept");
    ASSERT_TRUE(app.Start());

    // Home's first row, Add Torrent (rows are 88 pixels at 192 DPI).
    const std::string view = TreeLine(app.Tree(), " id=59648 ");
    std::smatch m;
    ASSERT_TRUE(std::regex_search(view, m, std::regex("rect=(\\d+),(\\d+),")));
    Act(app, "tap " + std::to_string(std::stoi(m[1]) + 150) + " " + std::to_string(std::stoi(m[2]) + 44));
    std::string tree = Until(app, "class=\"#32770\" id=0 text=\"Select File Dlg\"");
    EXPECT_NE(TreeLine(tree, "item depth=0 text=\"My Device\" expanded=1"), "");
    EXPECT_TRUE(Rows(tree).empty());  // no torrent at the root

    // The folder by a tap: its torrents in name order, nothing else.
    TapOn(app, "item depth=1 text=\"Torrents\"");
    EXPECT_EQ(RowsWhen(app, 3), (std::vector<std::string>{"big.torrent", "mid.torrent", "small.torrent"}));
    // The columns share the list's whole width (no empty band on the right).
    {
        const std::string items = app.Do("tree items");
        std::smatch list, date;
        const std::string listLine = TreeLine(items, "class=\"SysListView32\" id=1058 ");
        const std::string dateLine = TreeLine(items, "column=2 text=\"Date\"");
        ASSERT_TRUE(std::regex_search(listLine, list, std::regex("rect=\\d+,\\d+,(\\d+),")));
        ASSERT_TRUE(std::regex_search(dateLine, date, std::regex("rect=\\d+,\\d+,(\\d+),")));
        EXPECT_GE(std::stoi(date[1]), std::stoi(list[1]) - 4) << listLine << "\n" << dateLine;
    }
    // Size, ascending, then descending.
    TapOn(app, "column=1 text=\"Size\"");
    EXPECT_EQ(Rows(app.Do("tree items")), (std::vector<std::string>{"small.torrent", "mid.torrent", "big.torrent"}));
    TapOn(app, "column=1 text=\"Size\"");
    EXPECT_EQ(Rows(app.Do("tree items")), (std::vector<std::string>{"big.torrent", "mid.torrent", "small.torrent"}));

    // Copy and paste in the same folder: "Copy of ".
    HoldAndPick(app, "row=\\d+ text=\"small.torrent\"", "Copy");
    HoldAndPick(app, "row=\\d+ text=\"small.torrent\"", "Paste");
    std::vector<std::string> rows = RowsWhen(app, 4);
    ASSERT_EQ(rows.size(), 4u);
    EXPECT_EQ(rows[0], "big.torrent");
    EXPECT_EQ(rows[1], "mid.torrent");
    // The copy has the same size: the two come last in either order.
    EXPECT_EQ((std::set<std::string>{rows[2], rows[3]}), (std::set<std::string>{"small.torrent", "Copy of small.torrent"}));

    // Rename: a name typed without an extension keeps the old one.
    HoldAndPick(app, "row=\\d+ text=\"mid.torrent\"", "Rename File");
    ASSERT_NE(TreeLine(Until(app, "class=\"EDIT\""), "class=\"EDIT\" id=0 text=\"mid.torrent\".* focused=1"), "");
    Act(app, "text renamed");
    Act(app, "key RETURN");
    tree = Until(app, "row=\\d+ text=\"renamed.torrent\"");
    EXPECT_EQ(TreeLine(tree, "text=\"mid.torrent\""), "");
    EXPECT_EQ(TreeLine(tree, "class=\"EDIT\""), "");
    EXPECT_NE(TreeLine(tree, "class=\"#32770\" id=0 text=\"Select File Dlg\""), "");  // Enter ended the edit only

    // A folder that still holds files: the question is asked, answered Yes, and
    // the folder stays with its files.
    TapOn(app, "item depth=2 text=\"Old\"");
    EXPECT_EQ(RowsWhen(app, 1), (std::vector<std::string>{"old.torrent"}));
    HoldAndPick(app, "item depth=2 text=\"Old\"", "Delete");
    EXPECT_NE(app.Do("msgbox").find("text=\"Are you sure you want to delete the folder \\\\Torrents\\\\Old?\""),
              std::string::npos);
    Act(app, "answer yes");
    tree = app.Do("tree items");
    EXPECT_NE(TreeLine(tree, "item depth=2 text=\"Old\""), "") << tree;
    EXPECT_TRUE(fs::exists(torrents / "Old" / "old.torrent"));

    // Choosing: a tap on a row ends the picker with that file; the add dialog
    // opens on it, and is cancelled.
    TapOn(app, "item depth=1 text=\"Torrents\"");
    ASSERT_EQ(RowsWhen(app, 4).size(), 4u);
    TapOn(app, "row=\\d+ text=\"small.torrent\"");
    tree = Until(app, "class=\"#32770\" id=0 text=\"Add Torrent Download\"");
    EXPECT_EQ(TreeLine(tree, "Select File Dlg"), "");
    EXPECT_NE(TreeLine(tree, "id=1005 text=\"small.bin\""), "") << tree;
    Act(app, "softkey left");
    EXPECT_EQ(TreeLine(app.Tree(), "class=\"#32770\""), "");
    EXPECT_EQ(app.Exit(), 0);

    // On disk: the copy, the renamed file with its old bytes, the folder kept.
    EXPECT_EQ(NamesIn(torrents), (std::set<std::string>{"big.torrent", "renamed.torrent", "small.torrent",
                                                        "Copy of small.torrent", "notes.txt", "Old"}));
    EXPECT_EQ(ReadFile(torrents / "Copy of small.torrent"), small);
    EXPECT_EQ(ReadFile(torrents / "small.torrent"), small);
    EXPECT_EQ(ReadFile(torrents / "renamed.torrent"), mid);
    EXPECT_EQ(ReadFile(torrents / "big.torrent"), big);
    EXPECT_EQ(NamesIn(torrents / "Old"), (std::set<std::string>{"old.torrent", "readme.txt"}));
}

}  // namespace
