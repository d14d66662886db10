// The program's start and end, driven as a user would: the first start on an
// empty device, Exit, a second start, termination requests.
#include "program_driver.h"
#include "sandbox.h"

#include <gtest/gtest.h>

#include <signal.h>

#include <filesystem>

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
