// The icon tables on the three classes of screen: the cases the tables are
// known by, and every table cell checked against the picture and the size of
// the image it names.
#include "drawing/qvPNGIcons.h"

#include "icon_test_util.h"

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <sstream>

using icontest::ScreenDpi;

namespace {

struct Lookup {
    UINT id;
    int px;
};

Lookup Get(int type, int size)
{
    Lookup l{0, -12345};
    l.id = g_PNGIcons.GetIconId(type, size, &l.px);
    return l;
}

// id -> picture name (without the size) from the icon manifest.
std::map<UINT, std::string> ManifestKinds()
{
    std::map<UINT, std::string> kinds;
    std::ifstream in(QVX_SOURCE_DIR "/res/icons/icons.txt");
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#')
            continue;
        std::istringstream f(line);
        UINT id;
        std::string name;
        if (f >> id >> name)
            kinds[id] = name.substr(0, name.rfind('-'));
    }
    return kinds;
}

}  // namespace

TEST(IconTables, KnownCases)
{
    struct Case {
        int dpi, type, size;
        UINT id;
        int px;
    };
    const Case cases[] = {
        // The Torrents icon at 22 px on each class of screen.
        {96, ICON_TORRENTS, 22, 181, 22},
        {131, ICON_TORRENTS, 22, 165, 32},
        {192, ICON_TORRENTS, 22, 165, 32},
        {193, ICON_TORRENTS, 22, 152, 44},
        // No Logs icon at 16 anywhere; the size is still given.
        {96, ICON_LOGS, 16, 0, 16},
        {131, ICON_LOGS, 16, 0, 22},
        {192, ICON_LOGS, 16, 0, 22},
        {193, ICON_LOGS, 16, 0, 32},
        // The piece cell.
        {96, ICON_PIECE_CELL, 16, 183, 16},
        {192, ICON_PIECE_CELL, 16, 183, 22},
        {288, ICON_PIECE_CELL, 16, 182, 32},
        // Types outside the tables.
        {96, 17, 16, 0, 16},
        {131, 17, 22, 0, 32},
        {193, 17, 16, 0, 32},
        {96, -1, 16, 0, 16},
        // Sizes without a column: 22 px on the middle class, twice over above.
        {96, ICON_TORRENTS, 20, 0, 20},
        {131, ICON_TORRENTS, 20, 0, 22},
        {193, ICON_TORRENTS, 20, 0, 40},
        // The 32-px column, and types 5 and 6 above 192 DPI.
        {96, ICON_HOME, 32, 150, 32},
        {131, ICON_HOME, 32, 179, 44},
        {193, ICON_HOME, 32, 149, 64},
        {193, ICON_STATE_IDLE, 16, 147, 32},
        {193, ICON_STATE_RUNNABLE, 16, 148, 32},
    };
    for (const Case& c : cases) {
        ScreenDpi screen(c.dpi);
        Lookup l = Get(c.type, c.size);
        EXPECT_EQ(l.id, c.id) << c.dpi << " DPI type " << c.type << " size " << c.size;
        EXPECT_EQ(l.px, c.px) << c.dpi << " DPI type " << c.type << " size " << c.size;
    }
    ScreenDpi screen(131);
    EXPECT_EQ(g_PNGIcons.GetIconId(ICON_TORRENTS, 22, nullptr), 165u);
}

// The class of screen is the horizontal resolution's; the vertical one plays
// no part.
TEST(IconTables, HorizontalResolutionDecides)
{
    auto old = pl::gdi::GetScreenMetrics();
    pl::gdi::SetScreenMetrics({480, 640, 96, 192});
    ResetScreenResolutionForTests();
    EXPECT_EQ(Get(ICON_TORRENTS, 22).id, 181u);
    pl::gdi::SetScreenMetrics({480, 640, 192, 96});
    ResetScreenResolutionForTests();
    EXPECT_EQ(Get(ICON_TORRENTS, 22).id, 165u);
    pl::gdi::SetScreenMetrics(old);
    ResetScreenResolutionForTests();
}

// Every cell of the three tables names a PNG resource of the right picture
// (the Torrents icon also stands for normal priority), as large as the size
// the painter lays it out at.
TEST(IconTables, EveryCellNamesTheRightPictureAtItsSize)
{
    const char* const expectedKind[ICON_TYPE_COUNT] = {
        "folder",          "home",          "torrents",        "logs",         "options",
        "state-idle",      "state-runnable", "state-completed", "state-active", "state-inactive",
        "arrow-left",      "arrow-right",   "comment",         "piece-cell",   "priority-low",
        "torrents",        "priority-high",
    };
    // Images that serve two sizes are drawn at the smaller one, so that they
    // never spill out of their place: 147 and 148 (16 px, also on the largest
    // screens) and 183 (16 px, also on the middle class).
    const std::map<UINT, int> drawnSmaller = {{147, 16}, {148, 16}, {183, 16}};
    const auto kinds = ManifestKinds();
    ASSERT_EQ(kinds.size(), 50u);

    int cells = 0;
    for (int dpi : {96, 192, 288}) {
        ScreenDpi screen(dpi);
        for (int type = 0; type < ICON_TYPE_COUNT; ++type) {
            for (int size : {16, 22, 32}) {
                Lookup l = Get(type, size);
                if (!l.id)
                    continue;
                ++cells;
                SCOPED_TRACE(testing::Message() << dpi << " DPI type " << type << " size " << size << " id " << l.id);
                ASSERT_TRUE(kinds.count(l.id));
                EXPECT_EQ(kinds.at(l.id), expectedKind[type]);
                int w = 0, h = 0;
                ASSERT_TRUE(icontest::PngSize(icontest::PngResource(l.id), w, h)) << "no PNG resource";
                auto smaller = drawnSmaller.find(l.id);
                EXPECT_EQ(w, smaller != drawnSmaller.end() ? std::min(smaller->second, l.px) : l.px);
                if (type == ICON_HOME) {
                    EXPECT_EQ(h, 2 * w - 2);  // a tall picture
                } else if (type == ICON_FOLDER) {
                    EXPECT_EQ(h, w == 16 ? 18 : w == 22 ? 25 : 37);
                } else {
                    EXPECT_EQ(h, w);
                }
            }
        }
    }
    EXPECT_EQ(cells, 22 + 22 + 19);
}
