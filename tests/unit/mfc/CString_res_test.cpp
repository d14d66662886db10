// CString's string-table functions against a small table of our own.
#include "afxstr.h"
#include "res/detail/module.h"

#include <gtest/gtest.h>

namespace {

// A 5000-character entry, used to check that LoadString accepts long strings.
const std::wstring kLong(5000, L'L');

// Table entries give the text, its length in characters and the id used to load it.
const qvx_res_string kStrings[] = {
    {L"Hello", 5, 101, 0x0409},
    {L"%s has %d files", 15, 102, 0x0409},
    {kLong.c_str(), 5000, 103, 0x0409},
};

// Module descriptor for the three entries; the fixture installs it before each test and removes it
// after.
const qvx_res_module kModule = {QVX_RES_ABI, 0, nullptr, 3, kStrings};

class CStringResources : public testing::Test {
protected:
    void SetUp() override { pl::res::UseModuleForTesting(&kModule); }
    void TearDown() override { pl::res::UseModuleForTesting(nullptr); }
};

TEST_F(CStringResources, LoadString)
{
    CString s;
    EXPECT_TRUE(s.LoadString(101));
    EXPECT_TRUE(s == L"Hello");
    EXPECT_TRUE(s.LoadString(103));  // no length limit
    EXPECT_EQ(s.GetLength(), 5000);
    EXPECT_FALSE(s.LoadString(999));
    EXPECT_EQ(s.GetLength(), 5000);  // unchanged on failure
}

TEST_F(CStringResources, ConstructFromIdAndFormatFromId)
{
    const CString byId(MAKEINTRESOURCEW(101));
    EXPECT_TRUE(byId == L"Hello");
    CString f;
    // Format with a numeric id loads string 102 and uses it as the format.
    f.Format(102u, L"Dir", 3);
    EXPECT_TRUE(f == L"Dir has 3 files");
}

}  // namespace
