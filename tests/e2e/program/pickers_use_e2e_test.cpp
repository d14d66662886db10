// The file and folder pickers used as people use them, on the real program and
// a prepared device root: several files chosen by a pen drag and held, folders
// held without tapping them first, names emptied or edited with the arrow
// keys, a cut file pasted over another, a new folder beside "New Folder1",
// files of several gigabytes. What the pickers did is read from the disk.
#include "picker_steps.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using qvx::test::Program;
using qvx::test::CentreOf;
using qvx::test::TreeLine;
using namespace qvx::test::steps;

// A single-file torrent whose file is `name` (the add dialog opens on it).
std::string TorrentBytes(const std::string& name)
{
    return "d4:infod6:lengthi5e4:name" + std::to_string(name.size()) + ":" + name +
           "12:piece lengthi16384e6:pieces20:" + std::string(20, 'p') + "ee";
}

std::vector<std::string> Names(const std::vector<Row>& rows)
{
    std::vector<std::string> out;
    for (const Row& r : rows)
        out.push_back(r.text);
    return out;
}

std::string RowPattern(const std::string& name)
{
    return "row=\\d+ text=\"" + name + "\"";
}

std::string FolderPattern(int depth, const std::string& name)
{
    return "item depth=" + std::to_string(depth) + " text=\"" + name + "\"";
}

const char kFilePicker[] = "class=\"#32770\" id=0 text=\"Select File Dlg\"";
const char kFolderPicker[] = "class=\"#32770\" id=0 text=\"Select Folder\"";

// The file picker from Home's Add Torrent row, showing \Torrents.
void OpenFilePickerOnTorrents(Program& app)
{
    OpenHomeAction(app, 0);
    Until(app, kFilePicker);
    TapOn(app, FolderPattern(1, "Torrents"));
}

// The folder picker from the Create dialog's Select Source Folder.
void OpenFolderPicker(Program& app)
{
    OpenHomeAction(app, 3);
    Until(app, "class=\"#32770\" id=0 text=\"Create Torrent\"");
    SoftMenu(app, "Select Source Folder");
    Until(app, kFolderPicker);
}

// The list's rows once there are `count` of them (bounded wait).
std::vector<Row> RowsWhen(Program& app, size_t count)
{
    std::vector<Row> rows;
    qvx::test::Eventually([&] { return (rows = RowsOf(app.Do("tree items"))).size() == count; });
    return rows;
}

// Drags the pen from the first row named to the second: the rows between are
// selected, the first and the last included. On a loaded machine the moves of
// a quick drag can reach the list as one, which starts the drag but selects
// nothing more (as on the device): the user drags again.
void DragSelect(Program& app, const std::string& from, const std::string& to)
{
    for (int attempt = 0; attempt < 4; ++attempt) {
        const std::string tree = app.Do("tree items");
        const std::string a = TreeLine(tree, RowPattern(from)), b = TreeLine(tree, RowPattern(to));
        ASSERT_NE(a, "") << from;
        ASSERT_NE(b, "") << to;
        Act(app, "drag " + CentreOf(a) + " " + CentreOf(b) + " 12");
        const std::vector<Row> rows = RowsOf(app.Do("tree items"));
        bool inside = false, done = true;
        for (const Row& r : rows) {
            if (r.text == from)
                inside = true;
            if (inside && !r.selected)
                done = false;
            if (r.text == to)
                inside = false;
        }
        if (done)
            return;
    }
    ADD_FAILURE() << "the drag never selected " << from << " to " << to;
}

TEST(PickersInUse, AHoldOnTheSecondOfThreeSelectedFilesActsOnAllThree)
{
    Program app("hold-on-selection");
    const fs::path torrents = app.DeviceRoot() / "Torrents";
    for (const char* name : {"a", "b", "c", "d"})
        WriteFile(torrents / (std::string(name) + ".torrent"), TorrentBytes(std::string(name) + ".bin"));
    ASSERT_TRUE(app.Start());
    OpenFilePickerOnTorrents(app);
    ASSERT_EQ(Names(RowsWhen(app, 4)), (std::vector<std::string>{"a.torrent", "b.torrent", "c.torrent", "d.torrent"}));

    // Copy: a pen drag over three rows, a hold on the middle one.
    DragSelect(app, "a.torrent", "c.torrent");
    const std::vector<Row> three{{"a.torrent", true}, {"b.torrent", true}, {"c.torrent", true}, {"d.torrent", false}};
    ASSERT_EQ(RowsOf(app.Do("tree items")), three);
    TapOn(app, RowPattern("b.torrent"), "hold");
    const std::string menu = MenuNow(app);
    EXPECT_EQ(menu.find("Rename File"), std::string::npos) << menu;  // offered for one file only
    ASSERT_NE(menu.find("text=\"Copy\""), std::string::npos) << menu;
    EXPECT_EQ(RowsOf(app.Do("tree items")), three);  // the menu is open over all three
    Act(app, "pick Copy");
    HoldAndPick(app, RowPattern("d.torrent"), "Paste");
    ASSERT_EQ(RowsWhen(app, 7).size(), 7u);
    EXPECT_EQ(NamesIn(torrents), (std::set<std::string>{"a.torrent", "b.torrent", "c.torrent", "d.torrent",
                                                       "Copy of a.torrent", "Copy of b.torrent",
                                                       "Copy of c.torrent"}));

    // Delete Files on the same kind of selection removes the three.
    DragSelect(app, "a.torrent", "c.torrent");
    HoldAndPick(app, RowPattern("b.torrent"), "Delete Files");
    EXPECT_NE(app.Do("msgbox").find("Are you sure?"), std::string::npos);
    Act(app, "answer yes");
    EXPECT_EQ(Names(RowsWhen(app, 4)),
              (std::vector<std::string>{"Copy of a.torrent", "Copy of b.torrent", "Copy of c.torrent", "d.torrent"}));
    EXPECT_EQ(NamesIn(torrents), (std::set<std::string>{"d.torrent", "Copy of a.torrent", "Copy of b.torrent",
                                                       "Copy of c.torrent"}));
    EXPECT_EQ(ReadFile(torrents / "Copy of b.torrent"), TorrentBytes("b.bin"));

    // A tap on a selected row still chooses that row alone.
    DragSelect(app, "Copy of a.torrent", "Copy of c.torrent");
    TapOn(app, RowPattern("Copy of b.torrent"));
    const std::string tree = Until(app, "class=\"#32770\" id=0 text=\"Add Torrent Download\"");
    EXPECT_EQ(TreeLine(tree, kFilePicker), "");
    EXPECT_NE(TreeLine(tree, "id=1005 text=\"b.bin\""), "") << tree;
    Act(app, "softkey left");
    EXPECT_EQ(app.Exit(), 0);
}

TEST(PickersInUse, FilesOfSeveralGigabytesShowAndSortByTheirWholeSize)
{
    Program app("big-files");
    const fs::path torrents = app.DeviceRoot() / "Torrents";
    WriteFile(torrents / "small.torrent", std::string(2048, 's'));
    // Sparse: no room is taken on the disk.
    const struct {
        const char* name;
        std::uintmax_t size;
    } big[] = {{"five.torrent", 5368709220ull}, {"four.torrent", 4294967296ull}, {"three.torrent", 3221225472ull}};
    for (const auto& b : big) {
        WriteFile(torrents / b.name, "");
        fs::resize_file(torrents / b.name, b.size);
    }
    ASSERT_TRUE(app.Start());
    OpenFilePickerOnTorrents(app);
    std::string tree = Until(app, RowPattern("three.torrent"));
    // The list's own format: megabytes with one decimal, grouped by four characters.
    EXPECT_NE(TreeLine(tree, RowPattern("five.torrent") + " column1=\"51 20.0M\""), "") << tree;
    EXPECT_NE(TreeLine(tree, RowPattern("four.torrent") + " column1=\"40 96.0M\""), "") << tree;
    EXPECT_NE(TreeLine(tree, RowPattern("three.torrent") + " column1=\"30 72.0M\""), "") << tree;
    EXPECT_NE(TreeLine(tree, RowPattern("small.torrent") + " column1=\"2.0K\""), "") << tree;

    TapOn(app, "column=1 text=\"Size\"");
    EXPECT_EQ(Names(RowsOf(app.Do("tree items"))),
              (std::vector<std::string>{"small.torrent", "three.torrent", "four.torrent", "five.torrent"}));
    TapOn(app, "column=1 text=\"Size\"");
    EXPECT_EQ(Names(RowsOf(app.Do("tree items"))),
              (std::vector<std::string>{"five.torrent", "four.torrent", "three.torrent", "small.torrent"}));
    Act(app, "softkey left");
    EXPECT_EQ(app.Exit(), 0);
}

TEST(PickersInUse, FilePickerRenamesPastesAndMakesAndDeletesFoldersAsTheUserMeant)
{
    Program app("file-picker-in-use");
    const fs::path torrents = app.DeviceRoot() / "Torrents";
    WriteFile(torrents / "x.torrent", "old x");
    // Six rows fit the tree's half of the picker: the folders the test taps stay in view.
    WriteFile(torrents / "Kept" / "x.torrent", "new x");
    fs::create_directories(torrents / "New Folder1");
    fs::create_directories(torrents / "Empty");
    ASSERT_TRUE(app.Start());
    OpenFilePickerOnTorrents(app);
    ASSERT_EQ(Names(RowsWhen(app, 1)), (std::vector<std::string>{"x.torrent"}));

    // An emptied name is refused: the file keeps its name (it does not become
    // the hidden ".torrent").
    HoldAndPick(app, RowPattern("x.torrent"), "Rename File");
    Until(app, "class=\"EDIT\" id=0 text=\"x.torrent\".* focused=1");
    Act(app, "key BACK");  // the whole name is selected: it goes
    Until(app, "class=\"EDIT\" id=0 text=\"\"");
    Act(app, "key RETURN");
    UntilGone(app, "class=\"EDIT\" id=0 ");
    EXPECT_EQ(Names(RowsWhen(app, 1)), (std::vector<std::string>{"x.torrent"}));
    EXPECT_EQ(NamesIn(torrents), (std::set<std::string>{"x.torrent", "New Folder1", "Empty", "Kept"}));

    // Cut in Kept, Paste in Torrents over x.torrent: Yes replaces it.
    TapOn(app, FolderPattern(2, "Kept"));
    Until(app, FolderPattern(2, "Kept") + " expanded=\\d selected=1");
    ASSERT_EQ(Names(RowsWhen(app, 1)), (std::vector<std::string>{"x.torrent"}));
    HoldAndPick(app, RowPattern("x.torrent"), "Cut");
    TapOn(app, FolderPattern(1, "Torrents"));
    HoldAndPick(app, RowPattern("x.torrent"), "Paste");
    const std::string question = app.Do("msgbox");
    EXPECT_NE(question.find("overwrite"), std::string::npos) << question;
    EXPECT_NE(question.find("caption=\"Quorvelix\""), std::string::npos) << question;  // the program's caption
    Act(app, "answer yes");
    EXPECT_EQ(app.Do("msgbox").find("Paste failed"), std::string::npos);
    EXPECT_EQ(ReadFile(torrents / "x.torrent"), "new x");
    EXPECT_FALSE(fs::exists(torrents / "Kept" / "x.torrent"));

    // New Folder beside "New Folder1" only: "New Folder" is free and made.
    HoldAndPick(app, FolderPattern(1, "Torrents"), "New Folder");
    Until(app, "class=\"EDIT\" id=0 text=\"New Folder\"");
    Act(app, "key RETURN");
    UntilGone(app, "class=\"EDIT\" id=0 ");
    EXPECT_TRUE(fs::is_directory(torrents / "New Folder"));
    EXPECT_TRUE(fs::is_directory(torrents / "New Folder1"));

    // "Kept" selected, "Empty" held and deleted: the question names Empty,
    // and Empty goes while Kept stays.
    TapOn(app, FolderPattern(2, "Kept"));
    Until(app, FolderPattern(2, "Kept") + " expanded=\\d selected=1");
    HoldAndPick(app, FolderPattern(2, "Empty"), "Delete");
    const std::string ask = app.Do("msgbox");
    EXPECT_NE(ask.find("\\\\Torrents\\\\Empty"), std::string::npos) << ask;
    Act(app, "answer yes");
    UntilGone(app, FolderPattern(2, "Empty"));
    EXPECT_FALSE(fs::exists(torrents / "Empty"));
    EXPECT_TRUE(fs::is_directory(torrents / "Kept"));
    Act(app, "softkey left");
    EXPECT_EQ(app.Exit(), 0);
}

TEST(PickersInUse, FolderPickerDeletesTheHeldFolderAndRefusesAnEmptyName)
{
    Program app("folder-picker-in-use");
    const fs::path root = app.DeviceRoot();
    fs::create_directories(root / "Alpha");
    fs::create_directories(root / "Beta");
    ASSERT_TRUE(app.Start());
    OpenFolderPicker(app);

    // "Alpha" selected, "Beta" held: Delete removes Beta, never Alpha.
    TapOn(app, FolderPattern(1, "Alpha"));
    Until(app, FolderPattern(1, "Alpha") + " expanded=\\d selected=1");
    HoldAndPick(app, FolderPattern(1, "Beta"), "Delete");
    const std::string ask = app.Do("msgbox");
    EXPECT_NE(ask.find("\\\\Beta"), std::string::npos) << ask;
    EXPECT_NE(ask.find("caption=\"Quorvelix\""), std::string::npos) << ask;
    Act(app, "answer yes");
    UntilGone(app, FolderPattern(1, "Beta"));
    EXPECT_FALSE(fs::exists(root / "Beta"));
    EXPECT_TRUE(fs::is_directory(root / "Alpha"));

    // An emptied name renames nothing (it used to become "1").
    HoldAndPick(app, FolderPattern(1, "Alpha"), "Rename");
    Until(app, "class=\"EDIT\" id=0 text=\"Alpha\".* focused=1");
    Act(app, "key BACK");
    Until(app, "class=\"EDIT\" id=0 text=\"\"");
    Act(app, "key RETURN");
    UntilGone(app, "class=\"EDIT\" id=0 ");
    EXPECT_TRUE(fs::is_directory(root / "Alpha"));
    EXPECT_FALSE(fs::exists(root / "1"));
    EXPECT_NE(TreeLine(app.Do("tree items"), FolderPattern(1, "Alpha")), "");

    // Left and Right move the caret of the name being edited.
    HoldAndPick(app, FolderPattern(1, "Alpha"), "Rename");
    Until(app, "class=\"EDIT\" id=0 text=\"Alpha\".* focused=1");
    Act(app, "text abc");
    Act(app, "key LEFT");
    Act(app, "key LEFT");
    Act(app, "text X");
    Act(app, "key RIGHT");
    Act(app, "text Y");
    Until(app, "class=\"EDIT\" id=0 text=\"aXbYc\"");
    Act(app, "key RETURN");
    UntilGone(app, "class=\"EDIT\" id=0 ");
    EXPECT_TRUE(fs::is_directory(root / "aXbYc"));
    EXPECT_FALSE(fs::exists(root / "Alpha"));
    EXPECT_NE(TreeLine(app.Do("tree items"), FolderPattern(0, "My Device") + " expanded=1"), "");

    Act(app, "softkey left");  // the folder picker
    Act(app, "softkey left");  // the Create dialog
    EXPECT_EQ(app.Exit(), 0);
}

}  // namespace
