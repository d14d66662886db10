// Two data paths meet when the disk would put them in one place: one names the
// other's file or folder, lies beneath it or holds it. Compared as the disk
// resolves them (a link inside the device root taken to the folder it names, the
// names the disk holds in their own letters) and folded as the device's lookup
// folds names: letter case only, never kana type or character width.
#include "app/qvxDataPath.h"

#include "sandbox.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;

namespace {

TEST(DataPath, MeetsWhereTheDiskWouldPutBothInOnePlace)
{
    const fs::path root = qvx::test::Sandbox::Current().DeviceRoot() / "claims";
    fs::remove_all(root);
    fs::create_directories(root / "dl" / "thing" / "sub");
    std::ofstream(root / "dl" / "thing" / "x.bin") << "x";
    fs::create_directories(root / "a" / "Same");
    fs::create_directory_symlink("a", root / "lnk");
    fs::create_directory_symlink(root / "a", root / "abs");
    fs::create_directories(root / "dl" / "ABC");
    fs::create_directories(root / "dl" / "かいぎ");
    // Two folders whose names differ in case only, which a host may hold.
    fs::create_directories(root / "dl" / "Two");
    fs::create_directories(root / "dl" / "two");
    const fs::path outside = qvx::test::Sandbox::Current().MakeDir("claims-outside");
    fs::create_directory_symlink(outside, root / "out");

    struct Case {
        const char* what;
        const wchar_t* path;
        const wchar_t* other;
        int meeting;  // 0 apart, 1 one place, 2 path beneath other, 3 path holds other
    };
    const Case cases[] = {
        {"equal", L"\\claims\\dl\\thing", L"\\claims\\dl\\thing", 1},
        {"a final backslash", L"\\claims\\dl\\thing\\", L"\\claims\\dl\\thing", 1},
        {"forward slashes", L"\\claims/dl/thing", L"\\claims\\dl\\thing", 1},
        {"a name applied and undone", L"\\claims\\dl\\sub\\..\\thing\\.", L"\\claims\\dl\\thing", 1},
        {"a file beneath a folder", L"\\claims\\dl\\thing\\x.bin", L"\\claims\\dl\\thing", 2},
        {"a new file beneath a folder", L"\\claims\\dl\\thing\\new.bin", L"\\claims\\dl\\thing", 2},
        {"a folder beneath a new one", L"\\claims\\new\\deeper\\x", L"\\claims\\new", 2},
        {"a folder holding a file", L"\\claims\\dl", L"\\claims\\dl\\thing\\sub", 3},
        {"a name that starts like another", L"\\claims\\dl\\thing2", L"\\claims\\dl\\thing", 0},
        {"siblings", L"\\claims\\dl\\thing\\x.bin", L"\\claims\\dl\\thing\\sub", 0},
        {"case, on the disk", L"\\CLAIMS\\DL\\Thing", L"\\claims\\dl\\thing", 1},
        {"case, not made yet", L"\\claims\\dl\\New", L"\\claims\\dl\\NEW", 1},
        {"case beneath, not made yet", L"\\claims\\dl\\NEW\\f.bin", L"\\claims\\dl\\new", 2},
        {"case, two folders the disk holds", L"\\claims\\dl\\Two", L"\\claims\\dl\\two", 0},
        {"width, on the disk", L"\\claims\\dl\\ABC", L"\\claims\\dl\\ＡＢＣ", 0},
        {"width, not made yet", L"\\claims\\dl\\XYZ", L"\\claims\\dl\\ＸＹＺ", 0},
        {"width beneath", L"\\claims\\dl\\ＡＢＣ\\f", L"\\claims\\dl\\ABC", 0},
        {"kana, on the disk", L"\\claims\\dl\\かいぎ", L"\\claims\\dl\\カイギ", 0},
        {"kana, not made yet", L"\\claims\\dl\\さくら", L"\\claims\\dl\\サクラ", 0},
        {"a link inside the root", L"\\claims\\lnk\\Same", L"\\claims\\a\\Same", 1},
        {"a link inside the root, not made yet", L"\\claims\\lnk\\Other\\f.bin", L"\\claims\\a\\other", 2},
        {"a link holding another's folder", L"\\claims\\lnk", L"\\claims\\a\\Same\\f.bin", 3},
        {"an absolute link inside the root", L"\\claims\\abs\\Same", L"\\claims\\lnk\\SAME", 1},
        {"a link out of the root, the same text", L"\\claims\\out\\x", L"\\claims\\OUT\\x", 1},
        {"a link out of the root and a folder", L"\\claims\\out\\x", L"\\claims\\a\\x", 0},
        {"nothing", L"", L"\\claims\\dl", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const qvxDataPath path(c.path), other(c.other);
        EXPECT_EQ(path.IsSameOrBeneath(other), c.meeting == 1 || c.meeting == 2);
        EXPECT_EQ(other.IsSameOrBeneath(path), c.meeting == 1 || c.meeting == 3);
        EXPECT_EQ(path.Overlaps(other), c.meeting != 0);
        EXPECT_EQ(other.Overlaps(path), c.meeting != 0);
    }
}

}  // namespace
