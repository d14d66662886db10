// Starts the sample program headless with an automation socket and drives it
// as a user would: soft keys, the popup menu, a dialog with a check box, a
// message box; checks the window tree, the menu, the results and a few
// pixels of the screen.
#include "eventually.h"
#include "sandbox.h"

#include <gtest/gtest.h>

#include <cairo.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <regex>
#include <signal.h>
#include <spawn.h>
#include <string>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace {

using namespace std::chrono_literals;

// The channel's own bound for a bare wait-idle is 5 s; a loaded machine may need
// far longer to come up, and the answer comes as soon as the program is idle.
const std::string kWaitIdle = "wait-idle 60000";

class Sample {
public:
    explicit Sample(const std::string& socket) : m_socket(socket)
    {
        std::string a1 = "--headless", a2 = "--automation=" + socket;
        char* argv[] = {const_cast<char*>(QVX_E2E_SAMPLE), a1.data(), a2.data(), nullptr};
        if (posix_spawn(&m_pid, QVX_E2E_SAMPLE, nullptr, nullptr, argv, environ) != 0)
            m_pid = -1;
    }
    ~Sample()
    {
        if (m_fd >= 0)
            close(m_fd);
        if (m_pid > 0 && !m_exited) {
            kill(m_pid, SIGKILL);
            waitpid(m_pid, nullptr, 0);
        }
    }

    bool Connect()
    {
        return qvx::test::Eventually(
            [&] {
                int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
                sockaddr_un addr{};
                addr.sun_family = AF_UNIX;
                std::strncpy(addr.sun_path, m_socket.c_str(), sizeof addr.sun_path - 1);
                if (connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0) {
                    m_fd = fd;
                    return true;
                }
                close(fd);
                return false;
            },
            qvx::test::kEventually, 20ms);
    }

    // The answer's lines before "ok"; "error: ..." when it failed.
    std::string Do(const std::string& command)
    {
        std::string line = command + "\n";
        if (send(m_fd, line.data(), line.size(), MSG_NOSIGNAL) != ssize_t(line.size()))
            return "error: send";
        std::string out;
        for (;;) {
            size_t nl;
            while ((nl = m_pending.find('\n')) != std::string::npos) {
                std::string l = m_pending.substr(0, nl);
                m_pending.erase(0, nl + 1);
                if (l == "ok")
                    return out;
                if (l.rfind("error: ", 0) == 0)
                    return l;
                out += l + "\n";
            }
            char buf[4096];
            ssize_t n = read(m_fd, buf, sizeof buf);
            if (n <= 0)
                return "error: closed";
            m_pending.append(buf, size_t(n));
        }
    }

    // Waits for the program to end; its exit status, or -1.
    int Wait(std::chrono::milliseconds limit)
    {
        int status = 0;
        if (!qvx::test::Eventually([&] { return waitpid(m_pid, &status, WNOHANG) == m_pid; }, limit))
            return -1;
        m_exited = true;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

private:
    std::string m_socket;
    pid_t m_pid = -1;
    int m_fd = -1;
    bool m_exited = false;
    std::string m_pending;
};

// The line of the window tree for the first window whose line matches.
std::string Line(const std::string& tree, const std::string& pattern)
{
    std::smatch m;
    std::regex re("[^\\n]*" + pattern + "[^\\n]*");
    return std::regex_search(tree, m, re) ? m.str() : "";
}

// The centre of a tree line's rectangle.
std::string CentreOf(const std::string& line)
{
    std::smatch m;
    if (!std::regex_search(line, m, std::regex("rect=(-?\\d+),(-?\\d+),(-?\\d+),(-?\\d+)")))
        return "0 0";
    int l = std::stoi(m[1]), t = std::stoi(m[2]), r = std::stoi(m[3]), b = std::stoi(m[4]);
    return std::to_string((l + r) / 2) + " " + std::to_string((t + b) / 2);
}

TEST(EndToEnd, SampleProgramDrivenThroughTheAutomationChannel)
{
    auto& box = qvx::test::Sandbox::Current();
    std::string sock = (box.RuntimeDir() / "sample.sock").string();
    Sample app(sock);
    ASSERT_TRUE(app.Connect());
    ASSERT_EQ(app.Do(kWaitIdle), "");

    // The frame fills the work area between the task bar and the soft keys.
    std::string tree = app.Do("tree");
    EXPECT_NE(Line(tree, "class=\"QvxSample\" id=0 text=\"Sample\" rect=0,52,480,588 visible=1 enabled=1"), "")
        << tree;
    // Its paint, the task bar and the soft-key bar on the screen.
    EXPECT_EQ(app.Do("pixel 20 62"), "FF0000\n");
    EXPECT_EQ(app.Do("pixel 240 400"), "008000\n");
    EXPECT_NE(app.Do("pixel 1 1"), app.Do("pixel 240 400"));
    std::string png = (box.MakeDir("shots") / "start.png").string();
    ASSERT_EQ(app.Do("screenshot " + png), "");
    cairo_surface_t* s = cairo_image_surface_create_from_png(png.c_str());
    ASSERT_EQ(cairo_surface_status(s), CAIRO_STATUS_SUCCESS);
    EXPECT_EQ(cairo_image_surface_get_width(s), 480);
    EXPECT_EQ(cairo_image_surface_get_height(s), 640);
    cairo_surface_destroy(s);

    // The right soft key opens the popup; its items as the menu shows them.
    ASSERT_EQ(app.Do("softkey right"), "");
    ASSERT_EQ(app.Do("wait-idle"), "");
    std::string menu = app.Do("menu");
    EXPECT_NE(menu.find("0 id=1101 text=\"Toggle\" enabled=1 checked=0"), std::string::npos) << menu;
    EXPECT_NE(menu.find("1 id=1102 text=\"Ask\""), std::string::npos) << menu;
    EXPECT_NE(menu.find("separator=1"), std::string::npos) << menu;
    EXPECT_NE(menu.find("3 id=1103 text=\"Quit\""), std::string::npos) << menu;
    ASSERT_EQ(app.Do("pick \"Toggle\""), "");
    ASSERT_EQ(app.Do("wait-idle"), "");
    EXPECT_NE(Line(app.Do("tree"), "text=\"Toggled\""), "");
    ASSERT_EQ(app.Do("softkey right"), "");
    ASSERT_EQ(app.Do("wait-idle"), "");
    EXPECT_NE(app.Do("menu").find("0 id=1101 text=\"Toggle\" enabled=1 checked=1"), std::string::npos);
    ASSERT_EQ(app.Do("cancel-menu"), "");
    ASSERT_EQ(app.Do("wait-idle"), "");
    EXPECT_EQ(app.Do("menu").rfind("error", 0), 0u);

    // The left soft key opens the dialog; tap its check box, then OK.
    ASSERT_EQ(app.Do("softkey left"), "");
    ASSERT_EQ(app.Do("wait-idle"), "");
    tree = app.Do("tree");
    std::string check = Line(tree, "id=201 text=\"Enable it\"");
    std::string ok = Line(tree, "id=1 text=\"OK\"");
    ASSERT_NE(check, "") << tree;
    ASSERT_NE(ok, "") << tree;
    EXPECT_NE(check.find("visible=1 enabled=1"), std::string::npos);
    ASSERT_EQ(app.Do("tap " + CentreOf(check)), "");
    ASSERT_EQ(app.Do("wait-idle"), "");
    ASSERT_EQ(app.Do("tap " + CentreOf(ok)), "");
    ASSERT_EQ(app.Do("wait-idle"), "");
    tree = app.Do("tree");
    EXPECT_NE(Line(tree, "class=\"QvxSample\" id=0 text=\"Checked\""), "") << tree;
    EXPECT_EQ(Line(tree, "Enable it"), "");  // the dialog is gone

    // A message box from the popup, answered No.
    ASSERT_EQ(app.Do("softkey right"), "");
    ASSERT_EQ(app.Do("wait-idle"), "");
    ASSERT_EQ(app.Do("pick 1"), "");
    ASSERT_EQ(app.Do("wait-idle"), "");
    EXPECT_EQ(app.Do("msgbox"), "caption=\"Sample\"\ntext=\"Really?\"\nbuttons=6,7\n");
    ASSERT_EQ(app.Do("answer no"), "");
    ASSERT_EQ(app.Do("wait-idle"), "");
    EXPECT_NE(Line(app.Do("tree"), "class=\"QvxSample\" id=0 text=\"No\""), "");

    // A tap is a tap; a held pen opens the context menu, and lifting it
    // there picks nothing.
    ASSERT_EQ(app.Do("tap 240 300"), "");
    ASSERT_EQ(app.Do("wait-idle"), "");
    EXPECT_NE(Line(app.Do("tree"), "class=\"QvxSample\" id=0 text=\"Tapped\""), "");
    ASSERT_EQ(app.Do("hold 240 300"), "");
    ASSERT_EQ(app.Do("wait-idle"), "");
    const std::string context = app.Do("menu");
    EXPECT_EQ(context.rfind("0 id=1201 text=\"Context item\" enabled=1 checked=0 popup=0 separator=0 rect=", 0), 0u)
        << context;
    EXPECT_EQ(context.find("rect=0,0,0,0"), std::string::npos) << context;  // shown
    ASSERT_EQ(app.Do("pick 0"), "");
    ASSERT_EQ(app.Do("wait-idle"), "");
    EXPECT_NE(Line(app.Do("tree"), "class=\"QvxSample\" id=0 text=\"Context\""), "");

    // The screen turns; the frame follows.
    ASSERT_EQ(app.Do("rotate"), "");
    ASSERT_EQ(app.Do("wait-idle"), "");
    EXPECT_NE(Line(app.Do("tree"), "class=\"QvxSample\" id=0 text=\"Context\" rect=0,52,640,428"), "");
    EXPECT_EQ(app.Do("pixel 600 400"), "008000\n");

    // Quit from the menu ends the program.
    ASSERT_EQ(app.Do("softkey right"), "");
    ASSERT_EQ(app.Do("wait-idle"), "");
    // As typed in a shell: the item's text needs no quotes.
    std::string pick = std::string(QVX_QVXCTL) + " --socket " + sock + " pick Quit";
    EXPECT_EQ(std::system(pick.c_str()), 0);
    EXPECT_EQ(app.Wait(10s), 0);
}

TEST(EndToEnd, QvxctlPrintsAnswersAndFailsOnErrors)
{
    auto& box = qvx::test::Sandbox::Current();
    std::string sock = (box.RuntimeDir() / "ctl.sock").string();
    Sample app(sock);
    ASSERT_TRUE(app.Connect());
    ASSERT_EQ(app.Do(kWaitIdle), "");
    std::string cmd = std::string(QVX_QVXCTL) + " --socket " + sock + " mode";
    FILE* p = popen(cmd.c_str(), "r");
    ASSERT_NE(p, nullptr);
    char buf[128] = {};
    size_t n = fread(buf, 1, sizeof buf - 1, p);
    EXPECT_EQ(pclose(p), 0);
    EXPECT_EQ(std::string(buf, n), "480x640@192\n");
    // Its help names the environment variable it falls back on.
    cmd = std::string(QVX_QVXCTL) + " --help";
    p = popen(cmd.c_str(), "r");
    ASSERT_NE(p, nullptr);
    std::string help;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0)
        help.append(buf, n);
    EXPECT_EQ(pclose(p), 0);
    EXPECT_NE(help.find("QVX_AUTOMATION"), std::string::npos) << help;
    cmd = std::string(QVX_QVXCTL) + " --socket " + sock + " pick 3 2>/dev/null";
    p = popen(cmd.c_str(), "r");
    ASSERT_NE(p, nullptr);
    int status = pclose(p);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1);
}

}  // namespace
