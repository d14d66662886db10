// Drives the real `quorvelix` program for end-to-end tests, as a user (or a
// script) would: it starts the program headless in a home of its own (a fresh
// device root, config folder and runtime folder, so each test has its own
// registry, data folder and single-instance lock), talks to it through the
// automation channel, and stops it.
//
//   qvx::test::Program app("home-screen");      // a fresh home in the test's sandbox
//   ASSERT_TRUE(app.Start({"--screen=240x320@96"}));
//   app.Do("tap 120 200");                      // an automation command; "" + ok
//   app.Shot("home");                           // <sandbox>/shots/home.png, path returned
//   EXPECT_EQ(app.Exit(), 0);                   // Exit from the soft-key menu, wait
//
// Do() returns the answer's lines before "ok" (each ending in "\n"), or the line
// "error: ..." when the command failed. Start() waits until the program is idle.
// A bare "wait-idle" waits up to kIdleLimitMs (a loaded machine is slow; the
// answer comes as soon as the program is idle).
// The destructor kills a program still running (SIGKILL) and waits for it.
//
// Link the library `qvx_program_driver` (it builds quorvelix and qvxctl first).
#pragma once

#include "eventually.h"  // the tests' waits for a condition: qvx::test::Eventually

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace qvx::test {

// How long a bare "wait-idle" sent through Program::Do waits at most.
inline constexpr int kIdleLimitMs = 60000;

// Where the programs under test are.
std::string ProgramPath();  // quorvelix (or $QVX_PROGRAM_UNDER_TEST when set)
std::string QvxctlPath();   // qvxctl

class Program {
public:
    // A home named `name` inside the running test's sandbox, created empty.
    explicit Program(const std::string& name);
    // A home at `home` (created when missing; kept as it is otherwise, so a second
    // Program on the same home sees what the first left: registry, data folder).
    explicit Program(const std::filesystem::path& home, bool keep);
    ~Program();

    Program(const Program&) = delete;
    Program& operator=(const Program&) = delete;

    // ---- the home ----
    const std::filesystem::path& Home() const { return m_home; }
    std::filesystem::path DeviceRoot() const { return m_home / "root"; }
    std::filesystem::path ConfigDir() const { return m_home / "config"; }
    std::filesystem::path RuntimeDir() const { return m_home / "run"; }
    // The host folder of the default data folder (\Application Data\Quorvelx).
    std::filesystem::path DataFolder() const;
    std::string Socket() const { return (RuntimeDir() / "qvx.sock").string(); }
    // The environment the program runs with (the home's folders), as NAME=VALUE.
    std::vector<std::string> Environment() const;
    // What a program started for this home gets: Environment() over the test's own.
    std::vector<std::string> ChildEnvironment() const;

    // ---- running it ----
    // Starts quorvelix --headless --automation=<Socket()> plus `args`, connects and
    // waits until its main window is there and it is idle (each step up to
    // `limit`, the bound of a bare wait-idle by default). False, with the step
    // that failed on standard error, when it did not come up.
    bool Start(const std::vector<std::string>& args = {},
               std::chrono::milliseconds limit = std::chrono::milliseconds(kIdleLimitMs));
    // One automation command.
    std::string Do(const std::string& command);
    // Runs qvxctl --socket <Socket()> with the arguments (no shell); its standard
    // output, and its exit status in *status when given.
    std::string Ctl(const std::vector<std::string>& args, int* status = nullptr);
    // A screenshot to <sandbox>/shots/<name>.png; the path ("" when it failed).
    std::string Shot(const std::string& name);
    // The window tree.
    std::string Tree() { return Do("tree"); }
    // Opens the right soft key's menu and picks `path`, item by item through its
    // submenus, waiting for idle after each step. A step that fails fails the
    // test (the item and the open menu in the message) and ends the walk.
    void Pick(const std::vector<std::string>& path);
    // The right soft key's menu item texts as "a|b|...", the menu closed again.
    std::string SoftKeyMenu();

    // ---- stopping it ----
    // Exit from the right soft key's menu, then Wait.
    int Exit(std::chrono::milliseconds limit = std::chrono::seconds(60));
    // Sends a signal (SIGTERM by default).
    void Signal(int sig);
    // Waits for the end: the exit status (0-255), 128 + n for a signal n, or -1
    // when it has not ended within `limit`.
    int Wait(std::chrono::milliseconds limit = std::chrono::seconds(60));
    bool Running() const { return m_pid > 0 && !m_exited; }
    pid_t Pid() const { return m_pid; }
    // The limit of open files the next Start runs the program under (0: the
    // test's own).
    void SetOpenFilesLimit(int limit) { m_nOpenFilesLimit = limit; }

    // Runs another start of quorvelix in the same home (headless, no automation)
    // with `args` and waits for it: its exit status as Wait gives it.
    int RunSecond(const std::vector<std::string>& args,
                  std::chrono::milliseconds limit = std::chrono::seconds(30));

    // ---- what it left ----
    // The registry hive of the current user (the settings), as text.
    std::string UserHive() const;
    // A setting's stored value as the hive shows it ("" when missing), e.g.
    // Setting("Views", "dwCurrSelect").
    std::string Setting(const std::string& section, const std::string& name) const;

private:
    pid_t Spawn(const std::vector<std::string>& args);
    bool Connect(std::chrono::milliseconds limit);

    std::filesystem::path m_home;
    pid_t m_pid = -1;
    int m_fd = -1;
    bool m_exited = false;
    int m_status = -1;  // as Wait gives it, once the program has ended
    int m_nOpenFilesLimit = 0;
    std::string m_pending;
};

// For a program started while one lives: the check build's undefined-behaviour
// sanitizer reads a virtual call's object type through a pipe it makes for the
// purpose, and short of descriptors it cannot, and would stop the program for a
// sound call. Its type check is left out (a suppression of every "vptr" report,
// written into `folder`); its other checks stay. No effect on other builds.
class NoSanitizerTypeCheck {
public:
    explicit NoSanitizerTypeCheck(const std::filesystem::path& folder);
    ~NoSanitizerTypeCheck();
    NoSanitizerTypeCheck(const NoSanitizerTypeCheck&) = delete;
    NoSanitizerTypeCheck& operator=(const NoSanitizerTypeCheck&) = delete;

private:
    std::string m_saved;
    bool m_had = false;
};

// Writes the user's settings of a home (its registry hive, `configDir`/hkcu.reg)
// before the program starts: `values` (keys and values as the hive shows them)
// followed by the engine's loopback-only settings, which every test home keeps.
void StoreSettings(const std::filesystem::path& configDir, const std::string& values);

// Runs the program `exe` with `args` in the environment `app` runs in (its device
// root, settings and data folders) and waits for it; its standard output. `status`
// receives its exit code (-1 when it did not exit).
std::string RunInEnvironment(const Program& app, const std::string& exe, const std::vector<std::string>& args,
                             int* status = nullptr);

// The program's log file (UTF-16, in its data folder) as plain text, each
// character outside ASCII as '?'; "" when there is none.
std::string LogText(const Program& app);

// The caption of the dialog shown on top, "" when none is.
std::string TopCaption(Program& app);

// The line of a window tree (or any text) that matches `pattern` (a regular
// expression); "" when none does.
std::string TreeLine(const std::string& tree, const std::string& pattern);
// The centre "X Y" of a tree line's rectangle.
std::string CentreOf(const std::string& line);

}  // namespace qvx::test
