// The program met for the first time: its command line (--help, an unknown
// option), stored settings it cannot use, the help page from Home and from the
// soft-key menu, and the About box with the program's icon. The real program,
// headless, in homes of its own.
#include "picker_steps.h"
#include "program_driver.h"
#include "sandbox.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using qvx::test::CentreOf;
using qvx::test::Program;
using qvx::test::TreeLine;

struct Outcome {
    int status = -1;
    std::string out, err;
};

// The program with `args` in `app`'s home, its output and exit status. It is
// killed when it has not ended within the limit (status -1 then).
Outcome RunProgram(const Program& app, const std::vector<std::string>& args)
{
    int out[2], err[2];
    Outcome r;
    if (::pipe2(out, O_CLOEXEC) != 0 || ::pipe2(err, O_CLOEXEC) != 0)
        return r;
    std::vector<std::string> env = app.Environment();
    for (char** e = environ; *e; ++e) {
        const std::string kv = *e;
        const std::string name = kv.substr(0, kv.find('='));
        if (name != "DISPLAY" && name != "WAYLAND_DISPLAY" && name.rfind("QVX_", 0) != 0 &&
            name.rfind("XDG_", 0) != 0 && name != "HOME")
            env.push_back(kv);
    }
    std::vector<std::string> argv = {qvx::test::ProgramPath()};
    argv.insert(argv.end(), args.begin(), args.end());
    std::vector<char*> cargv, cenv;
    for (auto& a : argv)
        cargv.push_back(a.data());
    cargv.push_back(nullptr);
    for (auto& e : env)
        cenv.push_back(e.data());
    cenv.push_back(nullptr);
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_adddup2(&fa, out[1], 1);
    posix_spawn_file_actions_adddup2(&fa, err[1], 2);
    pid_t pid = -1;
    const int rc = ::posix_spawn(&pid, argv[0].c_str(), &fa, nullptr, cargv.data(), cenv.data());
    posix_spawn_file_actions_destroy(&fa);
    ::close(out[1]);
    ::close(err[1]);
    const auto end = std::chrono::steady_clock::now() + 30s;
    pollfd p[2] = {{out[0], POLLIN, 0}, {err[0], POLLIN, 0}};
    bool open[2] = {rc == 0, rc == 0};
    while ((open[0] || open[1]) && std::chrono::steady_clock::now() < end) {
        if (::poll(p, 2, 200) <= 0)
            continue;
        for (int i = 0; i < 2; ++i) {
            if (!open[i] || !(p[i].revents & (POLLIN | POLLHUP)))
                continue;
            char buf[4096];
            const ssize_t n = ::read(p[i].fd, buf, sizeof buf);
            if (n <= 0) {
                open[i] = false;
                p[i].fd = -1;
            } else {
                (i == 0 ? r.out : r.err).append(buf, size_t(n));
            }
        }
    }
    ::close(out[0]);
    ::close(err[0]);
    if (rc != 0)
        return r;
    int st = 0;
    if (!qvx::test::Eventually([&] { return ::waitpid(pid, &st, WNOHANG) != 0; })) {
        ::kill(pid, SIGKILL);
        ::waitpid(pid, nullptr, 0);
        return r;
    }
    r.status = WIFEXITED(st) ? WEXITSTATUS(st) : 128 + WTERMSIG(st);
    return r;
}

// Every file under the home with its size, to see that a run left it alone.
std::map<std::string, uintmax_t> Files(const fs::path& home)
{
    std::map<std::string, uintmax_t> files;
    for (const auto& e : fs::recursive_directory_iterator(home))
        files[e.path().string()] = e.is_regular_file() ? e.file_size() : 0;
    return files;
}

// The options of the README's block of options ("--screen=480x640@192 ...").
std::vector<std::string> ReadmeOptions()
{
    std::ifstream in(QVX_SOURCE_DIR "/README.md");
    std::stringstream text;
    text << in.rdbuf();
    const std::string all = text.str();
    const size_t block = all.find("```\n--");
    std::vector<std::string> options;
    if (block == std::string::npos)
        return options;
    std::istringstream lines(all.substr(block + 4, all.find("```", block + 4) - block - 4));
    for (std::string line; std::getline(lines, line);) {
        const std::string option = line.substr(0, line.find_first_of(" =["));
        if (option.rfind("--", 0) == 0)
            options.push_back(option);
    }
    return options;
}

TEST(Startup, HelpPrintsTheOptionsAndStartsNothing)
{
    Program app("help");
    const auto before = Files(app.Home());
    const std::vector<std::string> readme = ReadmeOptions();
    ASSERT_GE(readme.size(), 4u);
    for (const char* ask : {"--help", "-h"}) {
        SCOPED_TRACE(ask);
        // Among other options too: the answer is the same, and nothing starts.
        const Outcome r = RunProgram(app, {"--headless", ask, "--screen=240x320@96"});
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.err, "");
        EXPECT_EQ(r.out.rfind("usage: quorvelix", 0), 0u) << r.out;
        for (const std::string& option : readme)
            EXPECT_NE(r.out.find("  " + option), std::string::npos) << option << " missing from\n" << r.out;
        // No settings read or written, no data folder, no single-instance lock.
        EXPECT_EQ(Files(app.Home()), before);
    }
}

TEST(Startup, AnUnknownOptionIsAnErrorWithTheUsage)
{
    Program app("unknown-option");
    const auto before = Files(app.Home());
    for (const char* bad : {"--bogus", "-x", "--screen", "--headless=yes", "-"}) {
        SCOPED_TRACE(bad);
        const Outcome r = RunProgram(app, {"--headless", bad});
        EXPECT_EQ(r.status, 2);
        EXPECT_EQ(r.out, "");
        EXPECT_NE(r.err.find(std::string("unknown option ") + bad + "\n"), std::string::npos) << r.err;
        EXPECT_NE(r.err.find("usage: quorvelix"), std::string::npos) << r.err;
        EXPECT_EQ(Files(app.Home()), before);
    }
}

// A start screen and a sort column stored outside their lists: the program
// starts on Home, which takes keys, and the list's sort is File Name.
TEST(Startup, StoredScreenAndSortOutsideTheirListsStartOnAWorkingScreen)
{
    Program app("bad-stored-values");
    qvx::test::StoreSettings(app.ConfigDir(), "[Software\\Tessavar\\Quorvelix\\3.0\\Views]\n"
                                              "\"dwCurrSelect\"=dword:00000007\n\n"
                                              "[Software\\Tessavar\\Quorvelix\\3.0\\Downloads]\n"
                                              "\"dwSortBy\"=dword:0000000d\n");
    ASSERT_TRUE(app.Start());
    app.Shot("start-with-bad-stored-values");
    // Home's row 1, Enter: its screen choice, Torrents.
    ASSERT_EQ(app.Do("key DOWN"), "");
    ASSERT_EQ(app.Do("wait-idle"), "");
    ASSERT_EQ(app.Do("key RETURN"), "");
    ASSERT_EQ(app.Do("wait-idle"), "");
    ASSERT_EQ(app.Do("softkey right"), "");
    ASSERT_EQ(app.Do("wait-idle"), "");
    const std::string menu = app.Do("menu");
    EXPECT_NE(menu.find("text=\"Filter\""), std::string::npos) << menu;
    ASSERT_EQ(app.Do("cancel-menu"), "");
    ASSERT_EQ(app.Do("wait-idle"), "");
    app.Shot("torrents-sort-label");
    // The sort button (the tab bar's right end) opens the sort menu with the
    // column its label names: File Name.
    std::smatch m;
    const std::string view = TreeLine(app.Tree(), "id=59648 ");
    ASSERT_TRUE(std::regex_search(view, m, std::regex("rect=(-?\\d+),(-?\\d+),(-?\\d+),")));
    ASSERT_EQ(app.Do("tap " + std::to_string(std::stoi(m[3]) - 60) + " " + std::to_string(std::stoi(m[2]) + 21)), "");
    ASSERT_EQ(app.Do("wait-idle"), "");
    const std::string sortMenu = app.Do("menu");
    EXPECT_NE(sortMenu.find("text=\"File Name\" enabled=1 checked=1"), std::string::npos) << sortMenu;
    ASSERT_EQ(app.Do("cancel-menu"), "");
    ASSERT_EQ(app.Do("wait-idle"), "");
    EXPECT_EQ(app.Exit(), 0);
    EXPECT_EQ(app.Setting("Views", "dwCurrSelect"), "dword:00000001");
    EXPECT_EQ(app.Setting("Downloads", "dwSortBy"), "dword:00000000");
}

// Home's Help row (by key and by pen) and the Help item of the soft-key menu
// open the help page shipped beside the program.
TEST(Startup, HelpRowAndHelpMenuOpenTheShippedPage)
{
    Program app("help-page");
    const fs::path launches = app.Home() / "launches.txt";
    ::setenv("QVX_SHELL_LAUNCH_LOG", launches.c_str(), 1);
    const bool started = app.Start();
    ::unsetenv("QVX_SHELL_LAUNCH_LOG");
    ASSERT_TRUE(started);
    const fs::path page = fs::path(qvx::test::ProgramPath()).parent_path() / "Pentravane.htm";
    ASSERT_TRUE(fs::is_regular_file(page));
    const std::string expected = "xdg-open\tfile://" + page.string() + "#Main_Contents";

    // Row 2 by keys.
    for (const char* step : {"key DOWN", "key DOWN", "key RETURN"}) {
        ASSERT_EQ(app.Do(step), "");
        ASSERT_EQ(app.Do("wait-idle"), "");
    }
    ASSERT_EQ(qvx::test::steps::LinesOf(launches), std::vector<std::string>{expected});
    // Row 2 by pen: the view's third row of 88 pixels at 192 DPI.
    std::smatch m;
    const std::string view = TreeLine(app.Tree(), "id=59648 ");
    ASSERT_TRUE(std::regex_search(view, m, std::regex("rect=(-?\\d+),(-?\\d+),")));
    ASSERT_EQ(app.Do("tap 100 " + std::to_string(std::stoi(m[2]) + 2 * 88 + 44)), "");
    ASSERT_EQ(app.Do("wait-idle"), "");
    EXPECT_EQ(qvx::test::steps::LinesOf(launches).size(), 2u);
    // The soft-key menu's Tools, on Home and on the Torrents screen.
    for (const char* screen : {"Home", "Torrents"}) {
        SCOPED_TRACE(screen);
        for (const std::string& step :
             {std::string("softkey right"), std::string("pick \"Views\""), "pick \"" + std::string(screen) + "\"",
              std::string("softkey right"), std::string("pick \"Tools\""), std::string("pick \"Help\"")}) {
            ASSERT_EQ(app.Do(step), "") << step;
            ASSERT_EQ(app.Do("wait-idle"), "");
        }
    }
    const std::vector<std::string> all = qvx::test::steps::LinesOf(launches);
    ASSERT_EQ(all.size(), 4u);
    for (const std::string& line : all)
        EXPECT_EQ(line, expected);
    EXPECT_EQ(app.Exit(), 0);
}

// The About box shows the program's icon, at the size of each screen class.
TEST(Startup, TheAboutBoxShowsTheProgramIcon)
{
    struct Screen {
        const char* args;
        int side;  // the icon's side in pixels
    } screens[] = {{"--screen=480x640@192", 64}, {"--screen=240x320@96", 32}};
    for (const Screen& s : screens) {
        SCOPED_TRACE(s.args);
        Program app(std::string("about-icon-") + std::to_string(s.side));
        ASSERT_TRUE(app.Start({s.args}));
        for (const char* step : {"softkey right", "pick \"Tools\"", "pick \"About Quorvelix...\""}) {
            ASSERT_EQ(app.Do(step), "");
            ASSERT_EQ(app.Do("wait-idle"), "");
        }
        const std::string icon = TreeLine(app.Tree(), " id=201 ");
        std::smatch m;
        ASSERT_TRUE(std::regex_search(icon, m, std::regex("rect=(-?\\d+),(-?\\d+),(-?\\d+),(-?\\d+)"))) << app.Tree();
        const int left = std::stoi(m[1]), top = std::stoi(m[2]);
        EXPECT_EQ(std::stoi(m[3]) - left, s.side);
        app.Shot(std::string("about-") + std::to_string(s.side));
        // The tile's teal at its left edge, beside the white arrow in the middle.
        auto pixel = [&](int x, int y) {
            const std::string p = app.Do("pixel " + std::to_string(x) + " " + std::to_string(y));
            return p.rfind("error", 0) == 0 ? 0u : unsigned(std::stoul(p, nullptr, 16));
        };
        const unsigned tile = pixel(left + s.side / 8, top + s.side / 2);
        const int r = (tile >> 16) & 0xFF, g = (tile >> 8) & 0xFF, b = tile & 0xFF;
        EXPECT_TRUE(g > r + 40 && b > r + 40) << std::hex << tile;
        const unsigned arrow = pixel(left + s.side / 2, top + s.side / 2);
        EXPECT_EQ(arrow & 0xFFFFFF, 0xFFFFFFu) << std::hex << arrow;
        ASSERT_EQ(app.Do("softkey left"), "");
        ASSERT_EQ(app.Do("wait-idle"), "");
        EXPECT_EQ(app.Exit(), 0);
    }
}

}  // namespace
