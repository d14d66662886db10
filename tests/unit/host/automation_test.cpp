// The automation channel: commands as text, answers as text; the socket.
#include "ui_thread.h"

#include "host/detail/automation.h"
#include "host/detail/host.h"
#include "sandbox.h"
#include "user/detail/shell_ui.h"
#include "wingdi.h"
#include "eventually.h"

#include <gtest/gtest.h>

#include <cairo.h>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <regex>
#include <future>
#include <thread>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

using namespace hosttest;
namespace automation = pl::host::automation;

namespace {

// The answer is the whole text: any output lines, then "ok\n", or a line starting with "error: ".
std::string Exec(const std::string& line)
{
    return automation::Execute(line);
}

class Automation : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The "mode" command later reports this as "480x640@192".
        pl::host::SetScreenMode({480, 640, 192});
        ui.Run([&] {
            // The frame sits at screen (0,52). The child's rectangle is relative to the frame, so
            // on screen it spans (10,72)-(110,112), as the tree test shows.
            frame = UiThread::MakeWindow("Frame", WS_VISIBLE, {0, 52, 480, 588}, nullptr, RGB(255, 255, 255));
            button = UiThread::MakeWindow("Child", WS_CHILD | WS_VISIBLE, {10, 20, 110, 60}, frame, RGB(0, 0, 255));
            SetWindowLongPtrW(button, GWL_ID, 42);
            SetFocus(button);
        });
        // wait-idle, then TakeLog, so each test starts with an empty log.
        ASSERT_EQ(Exec("wait-idle"), "ok\n");
        ui.TakeLog();
    }
    void TearDown() override
    {
        // Destroying the frame also destroys its child.
        ui.Run([&] { DestroyWindow(frame); });
    }
    UiThread ui;
    HWND frame = nullptr, button = nullptr;
};

TEST_F(Automation, PenAndKeyCommandsReachTheWindows)
{
    struct Case {
        const char* command;
        const char* log;
    } cases[] = {
        {"tap 20 80", "Child:down(10,8) Child:up(10,8)"},
        {"tap 300 300", "Frame:down(300,248) Frame:up(300,248)"},
        {"hold 20 80", "Child:down(10,8) Child:hold"},  // the pen-up goes with the gesture
        {"key down", "Child:key(40)"},
        {"key left", "Child:key(37)"},
        {"key a", "Child:key(65) Child:char(a)"},
        {"text hi", "Child:char(h) Child:char(i)"},
    };
    for (const Case& c : cases) {
        ASSERT_EQ(Exec(c.command), "ok\n") << c.command;
        ASSERT_EQ(Exec("wait-idle"), "ok\n");
        EXPECT_EQ(ui.TakeLog(), c.log) << c.command;
    }
    // A drag is no tap-and-hold; moves the window has not taken yet merge.
    ASSERT_EQ(Exec("drag 20 80 60 120 4"), "ok\n");
    ASSERT_EQ(Exec("wait-idle"), "ok\n");
    std::string log = ui.TakeLog();
    EXPECT_EQ(log.rfind("Child:down(10,8) Child:move(", 0), 0u) << log;
    EXPECT_EQ(log.substr(log.size() - 33), "Child:move(50,48) Child:up(50,48)") << log;
    EXPECT_EQ(log.find("hold"), std::string::npos) << log;
}

// Key 0 is labelled "Done" and every other key "Menu". A press writes press(i) through Note, which
// the expected log shows in the UI log.
struct SoftKeys : pl::user::SoftKeyBar {
    pl::user::SoftKeyInfo Key(int i) const override { return {true, i == 0 ? L"Done" : L"Menu", true}; }
    void Press(int i) override { Note("press(" + std::to_string(i) + ")"); }
};

TEST_F(Automation, ASoftKeyPressQueuesBehindEarlierInput)
{
    auto keys = std::make_shared<SoftKeys>();
    ui.Run([&] { pl::user::SetSoftKeyBar(frame, keys); });
    ASSERT_EQ(Exec("wait-idle"), "ok\n");
    ui.TakeLog();
    // The window's thread is busy while the commands come, so all of them
    // wait in its queue: they must be handled in the order they were given.
    std::promise<void> release;
    std::shared_future<void> gate = release.get_future().share();
    // The UI thread blocks on gate until release.set_value(), so the commands below are queued
    // while it waits.
    std::thread busy([&] { ui.Run([gate] { gate.wait(); }); });
    EXPECT_EQ(Exec("tap 20 80"), "ok\n");
    EXPECT_EQ(Exec("softkey right"), "ok\n");
    EXPECT_EQ(Exec("key a"), "ok\n");
    EXPECT_EQ(Exec("softkey left"), "ok\n");
    release.set_value();
    // Joined before wait-idle, so the blocked task has finished before the queue is drained.
    busy.join();
    ASSERT_EQ(Exec("wait-idle"), "ok\n");
    // "softkey right" becomes press(1) and "softkey left" press(0). All entries follow the command
    // order.
    EXPECT_EQ(ui.TakeLog(), "Child:down(10,8) Child:up(10,8) press(1) Child:key(65) Child:char(a) press(0)");
    ui.Run([&] { pl::user::SetSoftKeyBar(frame, nullptr); });
}

TEST_F(Automation, BadCommandsAnswerWithAnError)
{
    // Covers an empty line, an unknown verb, missing or non-numeric arguments, unknown names, menu
    // and message-box commands with none open, and a screenshot with no path.
    for (const char* bad : {"", "fly 1 2", "tap 1", "tap x y", "key nosuchkey", "softkey middle", "menu", "msgbox",
                            "answer ok", "screenshot"}) {
        std::string r = Exec(bad);
        EXPECT_EQ(r.rfind("error: ", 0), 0u) << bad << " -> " << r;
    }
}

// Every numeric argument is checked against its range before any arithmetic:
// extreme, negative, missing and non-numeric values get an error answer.
TEST_F(Automation, NumericArgumentsOutOfRangeAreRefused)
{
    // By these cases: coordinates must lie in -32768..32767, drag steps must be positive and
    // bounded, and wait-idle must be non-negative and below 2^32. textsize refuses 3 (and 900
    // later), while 12 is taken. Hex, exponent and decimal forms are refused.
    const char* bad[] = {
        "tap 2147483647 0", "tap -2147483648 0", "tap 40000 10", "tap 10 -40000", "tap 0x7fffffff 1",
        "tap 1e3 4", "tap 1 2.5", "tap 99999999999999999999 1", "hold 1073741824 1", "hold a b",
        "drag 0 0 1073741824 0 2", "drag -2147483648 0 0 0", "drag 0 0 10 10 0", "drag 0 0 10 10 -1",
        "drag 0 0 10 10 2147483647", "drag 0 0 10", "drag 0 0 10 z",
        "wait-idle -1", "wait-idle 4294967296", "wait-idle soon",
        "pixel 2147483647 2147483647", "pixel -1", "pixel x 1",
        "textsize 2147483647", "textsize -5", "textsize 3", "textsize big",
    };
    for (const char* line : bad) {
        std::string r = Exec(line);
        EXPECT_EQ(r.rfind("error: ", 0), 0u) << line << " -> " << r;
    }
    // The edges of the ranges are still taken.
    for (const char* good : {"tap -32768 -32768", "tap 32767 32767", "drag 0 60 10 70 1", "wait-idle 0"}) {
        std::string r = Exec(good);
        // A zero wait-idle may answer "error: not idle", so that answer counts as taken too.
        EXPECT_TRUE(r == "ok\n" || r.rfind("error: not idle", 0) == 0) << good << " -> " << r;
    }
}

TEST_F(Automation, TheTreeListsWindowsWithTheirStates)
{
    std::string tree = Exec("tree");
    // Top-level windows start a line; the child is indented two spaces. Its rect is in screen
    // coordinates.
    std::regex top(R"(^hwnd=0x[0-9a-f]+ class="HostTest" id=0 text="Frame" rect=0,52,480,588 visible=1 enabled=1 focused=0\n)");
    std::regex child(
        R"(\n  hwnd=0x[0-9a-f]+ class="HostTest" id=42 text="Child" rect=10,72,110,112 visible=1 enabled=1 focused=1\n)");
    EXPECT_TRUE(std::regex_search(tree, top)) << tree;
    EXPECT_TRUE(std::regex_search(tree, child)) << tree;
    EXPECT_EQ(tree.substr(tree.size() - 3), "ok\n");
    ui.Run([&] {
        EnableWindow(button, FALSE);
        SetWindowTextW(button, L"A \"quoted\" name");
    });
    tree = Exec("tree");
    // Quotes inside the text are escaped with a backslash, and enabled=0 shows the disabled child.
    EXPECT_NE(tree.find(R"(text="A \"quoted\" name" rect=10,72,110,112 visible=1 enabled=0)"), std::string::npos)
        << tree;
}

TEST_F(Automation, ScreenshotsAndPixelsShowTheScreen)
{
    // Colours print as RRGGBB: the child is RGB(0,0,255). x=480 is one past the screen width.
    EXPECT_EQ(Exec("pixel 20 80"), "0000FF\nok\n");
    EXPECT_EQ(Exec("pixel 300 300"), "FFFFFF\nok\n");
    EXPECT_EQ(Exec("pixel 480 0").rfind("error", 0), 0u);
    auto path = qvx::test::Sandbox::Current().MakeDir("shots") / "screen.png";
    ASSERT_EQ(Exec("screenshot " + path.string()), "ok\n");
    cairo_surface_t* png = cairo_image_surface_create_from_png(path.c_str());
    ASSERT_EQ(cairo_surface_status(png), CAIRO_STATUS_SUCCESS);
    EXPECT_EQ(cairo_image_surface_get_width(png), 480);
    EXPECT_EQ(cairo_image_surface_get_height(png), 640);
    // Row 80 begins at 80 strides. In cairo's 32-bit pixels the low 24 bits hold the RGB, so pure
    // blue is 0x0000FF.
    auto* row = reinterpret_cast<uint32_t*>(cairo_image_surface_get_data(png) + 80 * cairo_image_surface_get_stride(png));
    EXPECT_EQ(row[20] & 0xFFFFFF, 0x0000FFu);
    cairo_surface_destroy(png);
    EXPECT_EQ(Exec("mode"), "480x640@192\nok\n");
    EXPECT_EQ(Exec("cursor"), "arrow\nok\n");
    // An accepted text size sends a uimetric notice to the top-level frame only.
    EXPECT_EQ(Exec("textsize 12"), "ok\n");
    ASSERT_EQ(Exec("wait-idle"), "ok\n");
    EXPECT_EQ(ui.TakeLog(), "Frame:uimetric");
    EXPECT_EQ(Exec("textsize 900").rfind("error", 0), 0u);
}

struct FakeMenu : pl::user::OpenMenu {
    std::vector<pl::user::MenuItemView> Items() const override
    {
        // Field order, read against the "menu" output: id, text, separator, popup, enabled,
        // checked. Item 2, "Exit", is disabled.
        return {{32788, L"Home", false, false, true, true}, {0, L"", true, false, true, false},
                {32861, L"Exit", false, false, false, false}};
    }
    // Only indices 0 and 2 log a pick. The result is the item's enabled flag, so 2 is logged but
    // answered with an error, while 7 is refused silently.
    bool Pick(int i) override
    {
        if (i != 0 && i != 2)
            return false;
        Note("pick(" + std::to_string(i) + ")");
        return Items()[size_t(i)].enabled;
    }
    void Cancel() override { Note("cancel"); }
};

struct FakeBox : pl::user::OpenMessageBox {
    // Caption, text, and the button ids 6 and 7.
    pl::user::MessageBoxView View() const override { return {L"Quorvelix", L"Are you sure?", {6, 7}}; }
    bool Answer(int id) override
    {
        // Every id is logged, but only 6 and 7 are accepted.
        Note("answer(" + std::to_string(id) + ")");
        return id == 6 || id == 7;
    }
};

TEST_F(Automation, MenusAndMessageBoxesAreReadAndAnsweredOnTheirThread)
{
    FakeMenu menu;
    FakeBox box;
    ui.Run([&] {
        pl::user::PushOpenMenu(frame, &menu);
        pl::user::PushMessageBox(frame, &box);
    });
    EXPECT_EQ(Exec("menu"),
              "0 id=32788 text=\"Home\" enabled=1 checked=1 popup=0 separator=0 rect=0,0,0,0\n"
              "1 id=0 text=\"\" enabled=1 checked=0 popup=0 separator=1 rect=0,0,0,0\n"
              "2 id=32861 text=\"Exit\" enabled=0 checked=0 popup=0 separator=0 rect=0,0,0,0\n"
              "ok\n");
    // A quoted argument selects the item by its text, here index 0.
    EXPECT_EQ(Exec("pick \"Home\""), "ok\n");
    EXPECT_EQ(Exec("pick 2").rfind("error", 0), 0u);  // disabled
    EXPECT_EQ(Exec("pick 7").rfind("error", 0), 0u);
    EXPECT_EQ(Exec("cancel-menu"), "ok\n");
    EXPECT_EQ(Exec("msgbox"), "caption=\"Quorvelix\"\ntext=\"Are you sure?\"\nbuttons=6,7\nok\n");
    EXPECT_EQ(Exec("answer yes"), "ok\n");
    EXPECT_EQ(Exec("answer ok").rfind("error", 0), 0u);
    // "answer yes" arrives as 6 and "answer ok" as 1. The second is logged even though the command
    // fails.
    EXPECT_EQ(ui.TakeLog(), "pick(0) pick(2) cancel answer(6) answer(1)");
    ui.Run([&] {
        pl::user::PopOpenMenu(&menu);
        pl::user::PopMessageBox(&box);
    });
    // Once both are popped, "menu" has nothing to read.
    EXPECT_EQ(Exec("menu").rfind("error", 0), 0u);
}

TEST_F(Automation, TheSocketAnswersItsOwnUserOnly)
{
    auto path = (qvx::test::Sandbox::Current().RuntimeDir() / "auto.sock").string();
    std::string why;
    ASSERT_TRUE(automation::Start(path, &why)) << why;
    struct stat st {};
    ASSERT_EQ(stat(path.c_str(), &st), 0);
    // Only the owner may read and write the socket file.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::strcpy(addr.sun_path, path.c_str());
    ASSERT_EQ(connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    // Three commands in one write; the answers come back in order.
    std::string req = "mode\ntap 300 300\nwait-idle\n";
    ASSERT_EQ(write(fd, req.data(), req.size()), ssize_t(req.size()));
    std::string got;
    char buf[256];
    // Reads until all three "ok" lines arrive, or the peer closes.
    while (got.find("ok\nok\nok\n") == std::string::npos) {
        ssize_t n = read(fd, buf, sizeof buf);
        if (n <= 0)
            break;
        got.append(buf, size_t(n));
    }
    EXPECT_EQ(got, "480x640@192\nok\nok\nok\n");
    EXPECT_EQ(ui.TakeLog(), "Frame:down(300,248) Frame:up(300,248)");
    close(fd);
    automation::Stop();
    // access fails once the file is removed.
    EXPECT_NE(access(path.c_str(), F_OK), 0);  // the socket file goes with the channel
}

// Returns a connected descriptor, or -1 after closing the socket when connect fails.
int ConnectTo(const std::string& path)
{
    int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::strcpy(addr.sun_path, path.c_str());
    if (connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

// Sends one command and reads until its "ok" or "error" line (or the end).
std::string Ask(int fd, const std::string& command)
{
    std::string req = command + "\n";
    if (write(fd, req.data(), req.size()) != ssize_t(req.size()))
        return "<write failed>";
    std::string got;
    char buf[256];
    // Stops at the first "ok" or error line, so a multi-line answer such as "mode" comes back
    // whole.
    while (got.find("ok\n") == std::string::npos && got.find("error: ") == std::string::npos) {
        ssize_t n = read(fd, buf, sizeof buf);
        if (n <= 0)
            break;
        got.append(buf, size_t(n));
    }
    return got;
}

// Open file descriptors of this process.
int DescriptorCount()
{
    int n = 0;
    // The iterator's own open directory is included in the count, the same way each time it runs.
    for (const auto& e : std::filesystem::directory_iterator("/proc/self/fd")) {
        (void)e;
        ++n;
    }
    return n;
}

int ThreadCount()
{
    std::ifstream in("/proc/self/status");
    std::string line;
    while (std::getline(in, line))
        if (line.rfind("Threads:", 0) == 0)
            return std::stoi(line.substr(8));
    return -1;
}

// Many connections, one after another and at once: the program keeps
// answering, refuses what is over its limit with a clear answer, closes
// connections that send nothing, and its threads go back to where they were.
TEST_F(Automation, ManyConnectionsNeitherExhaustNorStarveTheChannel)
{
    auto& box = qvx::test::Sandbox::Current();
    const std::string path = (box.MakeDir("auto-many") / "a.sock").string();
    std::string why;
    ASSERT_TRUE(automation::Start(path, &why)) << why;
    // Short time-outs make silent connections close quickly. The old values are kept and restored
    // at the end.
    const auto old = automation::SetTimeouts({300, 300});
    // The counts taken here are the baseline that the end of the test compares against.
    const int threadsBefore = ThreadCount();
    const int descriptorsBefore = DescriptorCount();

    // A slot, thread or descriptor kept per connection shows in the counts
    // below after any number of them (50,000 in a run by hand).
    for (int i = 0; i < 1000; ++i) {
        int fd = ConnectTo(path);
        ASSERT_GE(fd, 0) << i;
        close(fd);
    }
    // Each closed connection's thread ends when it sees the end.
    qvx::test::Eventually([] { return automation::ActiveConnections() == 0; });
    int fd = ConnectTo(path);
    EXPECT_EQ(Ask(fd, "mode"), "480x640@192\nok\n");
    close(fd);

    // 1,000 idle connections at once: the first 32 are served (and then
    // dropped for saying nothing), the rest refused at once.
    automation::SetTimeouts({5000, 5000});
    std::vector<int> idle;
    int refused = 0;
    for (int i = 0; i < 1000; ++i) {
        int c = ConnectTo(path);
        ASSERT_GE(c, 0) << i;
        idle.push_back(c);
    }
    for (int c : idle) {
        char buf[128];
        // A served connection gives 0 here once its time-out closes it; a refused one gives the
        // error line.
        ssize_t n = read(c, buf, sizeof buf);  // a refusal, or the end after the time-out
        if (n > 0 && std::string(buf, size_t(n)).rfind("error: too many connections", 0) == 0)
            ++refused;
        close(c);
    }
    EXPECT_EQ(refused, 1000 - automation::kMaxConnections);
    qvx::test::Eventually([] { return automation::ActiveConnections() == 0; });
    EXPECT_EQ(automation::ActiveConnections(), 0);
    fd = ConnectTo(path);
    EXPECT_EQ(Ask(fd, "mode"), "480x640@192\nok\n");
    close(fd);
    // Threads and descriptors must fall back to the baseline taken before the loops.
    qvx::test::Eventually([&] { return ThreadCount() <= threadsBefore; });
    EXPECT_LE(ThreadCount(), threadsBefore);
    qvx::test::Eventually([&] { return DescriptorCount() <= descriptorsBefore; });
    EXPECT_LE(DescriptorCount(), descriptorsBefore);

    // Restores the time-outs saved above.
    automation::SetTimeouts(old);
    automation::Stop();
}

}  // namespace
