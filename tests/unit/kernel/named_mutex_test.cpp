/*
 * Checks named mutexes within one process and across processes. Peer spawns the helper program
 * with piped stdin and stdout: the line it prints says whether the name already existed, and it
 * keeps its handle until its stdin closes or it is killed. Open seeds the last error before
 * CreateMutexW, so the existed flag reflects only this call. EnvVar sets or clears one variable
 * for a scope and puts the old value back. Further tests check the record files in the runtime
 * folder, the length and stability of their hashed names, and how that folder is chosen and
 * protected.
 */
#include "kernel/detail/named_mutex.h"
#include "kernel/detail/runtime_dir.h"
#include "sandbox.h"
#include "winkernel.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace {

// Another process holding a named mutex (tests/unit/kernel/named_mutex_peer.cpp).
class Peer {
public:
    explicit Peer(const std::string& name)
    {
        // in carries nothing but its eventual closing to the peer's stdin; out brings the peer's
        // stdout back.
        int in[2], out[2];
        EXPECT_EQ(::pipe(in), 0);
        EXPECT_EQ(::pipe(out), 0);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, in[0], 0);
        posix_spawn_file_actions_adddup2(&actions, out[1], 1);
        // The child closes the ends it does not use. If it kept in[1], its own copy would hold
        // stdin open, and the peer's read loop would never see end of file.
        posix_spawn_file_actions_addclose(&actions, in[1]);
        posix_spawn_file_actions_addclose(&actions, out[0]);
        std::string path = QVX_NAMED_MUTEX_PEER;
        char* argv[] = {path.data(), const_cast<char*>(name.c_str()), nullptr};
        EXPECT_EQ(posix_spawn(&m_pid, path.c_str(), &actions, nullptr, argv, environ), 0);
        posix_spawn_file_actions_destroy(&actions);
        ::close(in[0]);
        ::close(out[1]);
        m_stdin = in[1];
        m_stdout = out[0];
    }
    ~Peer()
    {
        // Reap sets m_pid to -1, so a peer already stopped or killed is not waited for twice.
        if (m_pid > 0)
            Kill();
        ::close(m_stdout);
    }
    // What the peer found: "new", "exists" or "error <code>".
    std::string Report()
    {
        std::string line;
        char c;
        // Reads one byte at a time up to the newline, so nothing past the report is consumed. At
        // end of file it returns what it has, which is empty if the peer printed nothing.
        while (::read(m_stdout, &c, 1) == 1 && c != '\n')
            line += c;
        return line;
    }
    // Ends the peer the hard way, as a crash would.
    void Kill()
    {
        ::kill(m_pid, SIGKILL);
        Reap();
    }
    // Lets the peer end by itself.
    void Stop()
    {
        Reap();
    }

private:
    void Reap()
    {
        // Closing stdin lets a live peer's read loop end; waitpid then collects the child.
        if (m_stdin >= 0)
            ::close(m_stdin);
        m_stdin = -1;
        int status;
        ::waitpid(m_pid, &status, 0);
        m_pid = -1;
    }
    pid_t m_pid = -1;
    int m_stdin = -1;
    int m_stdout = -1;
};

// Creates the named mutex and tells whether it existed.
struct Opened {
    HANDLE h;
    bool existed;
};
Opened Open(const std::wstring& name, BOOL initialOwner = FALSE)
{
    // 12345 must be replaced by ERROR_SUCCESS or ERROR_ALREADY_EXISTS; any other value fails the
    // check below.
    SetLastError(12345);
    HANDLE h = CreateMutexW(nullptr, initialOwner, name.c_str());
    EXPECT_NE(h, nullptr);
    DWORD err = GetLastError();
    EXPECT_TRUE(err == ERROR_SUCCESS || err == ERROR_ALREADY_EXISTS) << err;
    return {h, err == ERROR_ALREADY_EXISTS};
}

class EnvVar {
public:
    // m_name keeps the caller's pointer, not a copy, so that string must outlive the guard.
    EnvVar(const char* name, const char* value) : m_name(name)
    {
        if (const char* old = std::getenv(name))
            m_old = old;
        if (value)
            ::setenv(name, value, 1);
        else
            ::unsetenv(name);
    }
    ~EnvVar()
    {
        if (m_old)
            ::setenv(m_name, m_old->c_str(), 1);
        else
            ::unsetenv(m_name);
    }

private:
    const char* m_name;
    std::optional<std::string> m_old;
};

}  // namespace

TEST(NamedMutex, SecondOpenInTheSameProcessSharesTheObject)
{
    const std::wstring name = L"/work/Quorvelix/Quorvelix.exe";
    Opened a = Open(name, TRUE);
    EXPECT_FALSE(a.existed);
    Opened b = Open(name, TRUE);
    EXPECT_TRUE(b.existed);
    EXPECT_NE(a.h, b.h);
    // One mutex behind both handles: owned through a, so b is not free for others.
    DWORD other = WAIT_FAILED;
    // The wait is made from another thread because the owning thread would simply take the mutex
    // again.
    std::thread([&] { other = WaitForSingleObject(b.h, 0); }).join();
    EXPECT_EQ(other, WAIT_TIMEOUT);
    EXPECT_TRUE(ReleaseMutex(b.h)) << "ownership is the mutex's, whichever handle";
    EXPECT_FALSE(ReleaseMutex(a.h)) << "initial ownership is not granted to an existing name";

    CloseHandle(a.h);
    Opened c = Open(name);
    EXPECT_TRUE(c.existed) << "still named by b";
    CloseHandle(c.h);
    CloseHandle(b.h);
}

TEST(NamedMutex, NameGoesWithTheLastHandle)
{
    const std::wstring name = L"name-goes";
    // If the last close did not remove the name, the second round would report that it existed.
    for (int round = 0; round < 3; ++round) {
        Opened a = Open(name);
        EXPECT_FALSE(a.existed) << round;
        CloseHandle(a.h);
    }
}

TEST(NamedMutex, NamesAreCaseSensitiveAndAnyTextIsAName)
{
    // The list includes names that differ only in case, path-like names, a 1000-character name and
    // non-ASCII text. Each must get a mutex of its own.
    const std::wstring names[] = {
        L"Quorvelix", L"quorvelix", L"a/b", L"a\\b", L"../../etc/passwd", L"..", L"with space",
        std::wstring(1000, L'x'), L"\u00e9t\u00e9/\U0001F600", L"Local\\Quorvelix",
    };
    std::vector<HANDLE> open;
    for (const auto& n : names) {
        Opened o = Open(n);
        EXPECT_FALSE(o.existed) << "each name is its own mutex";
        open.push_back(o.h);
    }
    // Nothing but hashed record files in the runtime folder, and nothing outside it.
    for (const auto& entry : std::filesystem::directory_iterator(pl::RuntimeDir())) {
        // find_first_not_of treats its argument as a set of characters, so only the letters of
        // "mutex-", hex digits, "." and "guard" may appear, and no slash or dot sequence from a
        // name carries into a file name.
        std::string file = entry.path().filename().string();
        EXPECT_EQ(file.rfind("mutex-", 0), 0u) << file;
        EXPECT_EQ(file.find_first_not_of("mutex-0123456789abcdef.guard"), std::string::npos) << file;
    }
    for (HANDLE h : open)
        CloseHandle(h);
}

TEST(NamedMutex, FileNamesAreFixedLengthHashes)
{
    std::set<std::string> seen;
    for (const wchar_t* n : {L"", L"a", L"b", L"ab", L"ba", L"A", L"a/b", L"a\\b"}) {
        std::string f = pl::NamedMutexFileName(n);
        // 38 characters: the 6-character "mutex-" prefix plus 32 hex digits, the empty name
        // included.
        EXPECT_EQ(f.size(), 6u + 32u) << f;
        EXPECT_TRUE(seen.insert(f).second) << "collision for " << f;
        EXPECT_EQ(pl::NamedMutexFileName(n), f) << "stable";
    }
}

TEST(NamedMutex, ExistsAcrossProcessesUntilTheHolderDies)
{
    const std::string name = "C:/Program Files/Quorvelix/Quorvelix.exe";
    const std::wstring wname(name.begin(), name.end());

    // The other process first: we see it.
    {
        Peer peer(name);
        ASSERT_EQ(peer.Report(), "new");
        Opened mine = Open(wname);
        EXPECT_TRUE(mine.existed);
        CloseHandle(mine.h);
        Opened again = Open(wname);
        EXPECT_TRUE(again.existed) << "the peer still holds it";
        CloseHandle(again.h);
        // SIGKILL gives the peer no chance to close its handle, so the name has to vanish because
        // the process died.
        peer.Kill();  // a crash: nothing cleans up
    }
    Opened after = Open(wname);
    EXPECT_FALSE(after.existed) << "a dead process holds no name";

    // We hold it: a peer sees it; once we close it, the next peer does not.
    {
        Peer peer(name);
        // The peer sees the name through the test's own handle, after.
        EXPECT_EQ(peer.Report(), "exists");
        peer.Stop();
    }
    // Closing the test's last handle frees the name, so the next peer reports "new".
    CloseHandle(after.h);
    {
        Peer peer(name);
        EXPECT_EQ(peer.Report(), "new");
        peer.Stop();
    }
}

TEST(NamedMutex, RuntimeFolderChoiceAndPrivacy)
{
    // The folder is wiped and recreated, so its state does not depend on earlier runs.
    auto top = qvx::test::Sandbox::Current().Top() / "runtime-choice";
    std::filesystem::remove_all(top);
    std::filesystem::create_directories(top);
    {
        // With QVX_RUNTIME_DIR cleared, the folder is XDG_RUNTIME_DIR plus a subfolder, and it
        // must come out with mode 0700.
        EnvVar qvx("QVX_RUNTIME_DIR", nullptr);
        EnvVar xdg("XDG_RUNTIME_DIR", top.c_str());
        std::string dir = pl::RuntimeDir();
        EXPECT_EQ(dir, (top / "quorvelix").string());
        struct stat st;
        ASSERT_EQ(::stat(dir.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, 0700u);

        // A link planted in place of the folder is refused.
        std::filesystem::remove(top / "quorvelix");
        std::filesystem::create_directory_symlink("/tmp", top / "quorvelix");
        // An empty string signals that no runtime folder is usable.
        EXPECT_EQ(pl::RuntimeDir(), "");
    }
    {
        auto chosen = top / "chosen" / "deeper";
        // An explicit choice is used as given, and it is created along with missing parents.
        EnvVar qvx("QVX_RUNTIME_DIR", chosen.c_str());
        EXPECT_EQ(pl::RuntimeDir(), chosen.string());
        EXPECT_TRUE(std::filesystem::is_directory(chosen));
    }
    {
        // Unusable folder: the named mutex fails the platform way; unnamed ones still work.
        auto file = top / "a-file";
        // A path below a regular file can never become a folder, so named creation fails while
        // unnamed mutexes stay usable.
        qvx::test::WriteFileBytes(file, "x");
        auto below = file / "run";
        EnvVar qvx("QVX_RUNTIME_DIR", below.c_str());
        SetLastError(0);
        EXPECT_EQ(CreateMutexW(nullptr, FALSE, L"unusable"), nullptr);
        EXPECT_NE(GetLastError(), DWORD(ERROR_SUCCESS));
        HANDLE unnamed = CreateMutexW(nullptr, FALSE, L"");
        EXPECT_NE(unnamed, nullptr);
        CloseHandle(unnamed);
    }
}
