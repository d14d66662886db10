// Steps of the pickers' and dialogs' end-to-end tests: a command and the
// program idle again, waiting for what the screen shows, taps and holds on
// what the automation tree names, the soft-key menus, and the Home screen's
// first row (its carousel chooses the action a tap on it opens), and the
// device root's files the tests prepare and read.
#pragma once

#include "program_driver.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <ostream>
#include <regex>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace qvx::test::steps {

// A command, then the program idle again.
inline void Act(Program& app, const std::string& command)
{
    ASSERT_EQ(app.Do(command), "") << command;
    ASSERT_EQ(app.Do("wait-idle"), "") << command;
}

// The tree with the controls' items once `pattern` is in it (bounded).
inline std::string Until(Program& app, const std::string& pattern)
{
    std::string tree;
    if (!qvx::test::Eventually([&] { return !TreeLine(tree = app.Do("tree items"), pattern).empty(); }))
        ADD_FAILURE() << "never shown: " << pattern << "\n" << tree;
    return tree;
}

// The tree with the controls' items once `pattern` is no longer in it (bounded).
inline std::string UntilGone(Program& app, const std::string& pattern)
{
    std::string tree;
    if (!qvx::test::Eventually([&] { return TreeLine(tree = app.Do("tree items"), pattern).empty(); }))
        ADD_FAILURE() << "still shown: " << pattern << "\n" << tree;
    return tree;
}

// Taps (or holds) the centre of the line that matches `pattern`.
inline void TapOn(Program& app, const std::string& pattern, const char* how = "tap")
{
    const std::string line = TreeLine(Until(app, pattern), pattern);
    ASSERT_NE(line, "") << pattern;
    Act(app, std::string(how) + " " + CentreOf(line));
}

// The items of the menu shown now, as the automation lists them.
inline std::string MenuNow(Program& app)
{
    return app.Do("menu");
}

// Holds what `pattern` names and picks `item` of the menu the hold opens.
inline void HoldAndPick(Program& app, const std::string& pattern, const std::string& item)
{
    TapOn(app, pattern, "hold");
    const std::string menu = MenuNow(app);
    ASSERT_NE(menu.find("text=\"" + item + "\""), std::string::npos) << menu;
    Act(app, "pick " + item);
}

// The right soft key's menu, then its item.
inline void SoftMenu(Program& app, const std::string& item)
{
    Act(app, "softkey right");
    Act(app, "pick " + item);
}

// The rows of a list view or an open drop-down, top to bottom: name and
// whether it is selected.
struct Row {
    std::string text;
    bool selected = false;
    bool operator==(const Row&) const = default;
};
inline void PrintTo(const Row& r, std::ostream* os)
{
    *os << '"' << r.text << '"' << (r.selected ? " selected" : "");
}
inline std::vector<Row> RowsOf(const std::string& tree)
{
    std::vector<Row> rows;
    static const std::regex re("\\n\\s*row=\\d+ text=\"([^\"]*)\"[^\\n]* selected=(\\d)");
    for (std::sregex_iterator it(tree.begin(), tree.end(), re), end; it != end; ++it)
        rows.push_back({(*it)[1], (*it)[2] == "1"});
    return rows;
}

// A rectangle "l,t,r,b" of a tree line.
struct Rect {
    int left = 0, top = 0, right = 0, bottom = 0;
};
inline bool RectOf(const std::string& line, Rect& r)
{
    std::smatch m;
    if (!std::regex_search(line, m, std::regex("rect=(-?\\d+),(-?\\d+),(-?\\d+),(-?\\d+)")))
        return false;
    r = {std::stoi(m[1]), std::stoi(m[2]), std::stoi(m[3]), std::stoi(m[4])};
    return true;
}

// Opens Home's first-row action `steps` places right of "Add Torrent" on the
// carousel (0 add a file, 3 create a torrent) with a tap on the row.
inline void OpenHomeAction(Program& app, int steps)
{
    for (int i = 0; i < steps; ++i)
        Act(app, "key RIGHT");
    Rect view;
    ASSERT_TRUE(RectOf(TreeLine(app.Tree(), " id=59648 "), view));
    // The row's text, left of the carousel's arrows (rows are 44 pixels high at
    // 96 DPI, 88 at 192).
    Act(app, "tap " + std::to_string(view.left + (view.right - view.left) / 3) + " " + std::to_string(view.top + 22));
}

// The device root's files as the tests prepare and read them.
inline void WriteFile(const std::filesystem::path& path, const std::string& bytes)
{
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
}

inline std::string ReadFile(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The names in a folder, sorted.
inline std::set<std::string> NamesIn(const std::filesystem::path& folder)
{
    std::set<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(folder))
        names.insert(e.path().filename().string());
    return names;
}

// The lines of a file (none when it is missing).
inline std::vector<std::string> LinesOf(const std::filesystem::path& file)
{
    std::ifstream in(file);
    std::vector<std::string> lines;
    for (std::string l; std::getline(in, l);)
        lines.push_back(l);
    return lines;
}

// The text of control `id` as the window tree shows it (a line break as a
// carriage return and the two characters "\n").
inline std::string ControlText(Program& app, int id)
{
    const std::string line = TreeLine(app.Tree(), " id=" + std::to_string(id) + " ");
    const size_t at = line.find("text=\"");
    return at == std::string::npos ? "" : line.substr(at + 6, line.find("\" rect=", at) - at - 6);
}

}  // namespace qvx::test::steps
