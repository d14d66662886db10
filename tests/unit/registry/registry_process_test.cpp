// The registry across processes: a writer killed at any moment never leaves a
// damaged hive, and processes saving at the same time lose nothing.
#include "registry/detail/hive.h"
#include "registry/detail/registry_internal.h"
#include "sandbox.h"
#include "winreg.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// Every test in this file works under this one key; the configuration folder each test gets from
// FreshConfig keeps their hives apart.
const wchar_t kKey[] = L"Software\\Tessavar\\Quorvelix\\3.0\\Test";

LONG SetDword(HKEY k, const std::wstring& name, DWORD v)
{
    return RegSetValueExW(k, name.c_str(), 0, REG_DWORD, reinterpret_cast<const BYTE*>(&v), 4);
}

LONG SetText(HKEY k, const std::wstring& name, const std::wstring& text)
{
    // The byte count includes the terminating null: a 3-character text is sent as (3 + 1) *
    // sizeof(WCHAR) bytes.
    return RegSetValueExW(k, name.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                          static_cast<DWORD>((text.size() + 1) * sizeof(WCHAR)));
}

bool GetDword(HKEY k, const std::wstring& name, DWORD* v)
{
    // cb starts as the size of *v; the read only counts when the stored type is REG_DWORD and
    // exactly four bytes came back, so a text value gives false.
    DWORD cb = 4, type = 0;
    return RegQueryValueExW(k, name.c_str(), nullptr, &type, reinterpret_cast<LPBYTE>(v), &cb) == ERROR_SUCCESS &&
           type == REG_DWORD && cb == 4;
}

bool GetText(HKEY k, const std::wstring& name, std::wstring* out)
{
    DWORD cb = 0, type = 0;
    if (RegQueryValueExW(k, name.c_str(), nullptr, &type, nullptr, &cb) != ERROR_SUCCESS)
        return false;
    std::wstring buf(cb / 2, L'\0');
    // The first query passed no buffer and only learned the stored byte count; the buffer holds cb
    // / 2 elements and real offers room for one more.
    DWORD real = static_cast<DWORD>((buf.size() + 1) * sizeof(WCHAR));
    if (RegQueryValueExW(k, name.c_str(), nullptr, &type, reinterpret_cast<LPBYTE>(buf.data()), &real) !=
        ERROR_SUCCESS)
        return false;
    *out = buf.c_str();
    return true;
}

HKEY CreateTestKey()
{
    HKEY k = nullptr;
    // A failure gives nullptr, which the child loop and the writer lambdas test before using the
    // key.
    if (RegCreateKeyExW(HKEY_CURRENT_USER, kKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &k, nullptr) !=
        ERROR_SUCCESS)
        return nullptr;
    return k;
}

// A large text whose every part depends on the round, so a torn write shows.
std::wstring Pattern(DWORD round)
{
    std::wstring s = L"round " + std::to_wstring(round) + L" ";
    // Round 3 fills with 'd' and so does round 29, but their numbers at both ends differ, so a
    // text mixed from two rounds equals neither Pattern.
    s.append(100000, static_cast<wchar_t>(L'a' + round % 26));
    s += L" end " + std::to_wstring(round);
    return s;
}

// Runs `body` in a child process; its result becomes the exit code.
template <class Body>
pid_t Spawn(Body body)
{
    // The child inherits the stdio buffers, so anything still pending would otherwise be printed
    // twice.
    std::fflush(nullptr);
    pid_t pid = ::fork();
    // _exit turns the body's result into the exit status without running the exit handlers and
    // static destructors the child inherited from the test process.
    if (pid == 0) {
        pl::reg::ResetForTests();
        ::_exit(body());
    }
    return pid;
}

// A configuration folder of the test's own.
void FreshConfig()
{
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    // The folder is named after the running test; the variable is overwritten before the reset so
    // the next registry call uses this folder.
    auto dir = qvx::test::Sandbox::Current().MakeDir(std::string("config-") + info->name());
    ::setenv("QVX_CONFIG_DIR", dir.c_str(), 1);
    pl::reg::ResetForTests();
}

int Wait(pid_t pid)
{
    int status = 0;
    ::waitpid(pid, &status, 0);
    // A SIGKILLed child reports 128 + 9 = 137, which the kill test expects.
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

}  // namespace

TEST(RegistryProcesses, AWriterKilledAtAnyMomentNeverLeavesADamagedHive)
{
    std::vector<std::string> warnings;
    // Set before FreshConfig so a warning raised while any hive loads in this process is
    // collected.
    pl::reg::SetWarningHook([&](const std::string& m) { warnings.push_back(m); });
    FreshConfig();
    const std::string path = pl::reg::HiveFilePath(HKEY_CURRENT_USER);

    std::mt19937 rng(std::random_device{}());
    int killedMidSave = 0, checked = 0;
    const int rounds = 30;
    for (int round = 0; round < rounds; ++round) {
        int started[2];
        ASSERT_EQ(::pipe(started), 0);
        pid_t child = Spawn([&] {
            HKEY k = CreateTestKey();
            // If the key cannot be made the loop never runs and the child returns 1; its exit
            // closes the pipe, so the parent's read returns instead of blocking, and the kill
            // check fails.
            for (DWORD i = 1; k != nullptr; ++i) {  // runs until the parent kills it
                SetText(k, L"text", Pattern(i));
                SetDword(k, L"counter", i);
                // The signal goes only after round 1's text and counter are saved, so a complete
                // hive exists before any kill.
                if (i == 1)
                    (void)!::write(started[1], "s", 1);
            }
            return 1;
        });
        ASSERT_GT(child, 0);
        ::close(started[1]);
        // Kill at a random moment once the child saves in earnest, however slow the disk.
        char c;
        (void)!::read(started[0], &c, 1);
        ::close(started[0]);
        ::usleep(rng() % 30000);
        ::kill(child, SIGKILL);
        EXPECT_EQ(Wait(child), 128 + SIGKILL);
        // A leftover temporary file means the kill came inside a save; it is only counted for the
        // figures line.
        if (fs::exists(path + ".tmp"))
            ++killedMidSave;

        ASSERT_TRUE(fs::exists(path));
        ++checked;
        pl::reg::ParseReport report;
        // The bytes exactly as the killed writer left them; a half-written line would count in
        // badLines.
        pl::reg::ParseHive(qvx::test::ReadFileBytes(path), &report);
        ASSERT_EQ(report.badLines, 0u) << "round " << round;

        // Reset so the open below reads the file the child left, not state from an earlier round.
        pl::reg::ResetForTests();
        HKEY k = nullptr;
        ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, kKey, 0, KEY_READ, &k), ERROR_SUCCESS);
        std::wstring text;
        if (GetText(k, L"text", &text)) {
            DWORD counter = 0;
            bool hasCounter = GetDword(k, L"counter", &counter);
            // The text of round i is written before the counter of round i.
            bool consistent = (hasCounter && (text == Pattern(counter) || text == Pattern(counter + 1))) ||
                              (!hasCounter && text == Pattern(1));
            EXPECT_TRUE(consistent) << "round " << round << ": counter " << counter << ", text of "
                                    << text.size() << " characters";
        }
        RegCloseKey(k);
    }
    EXPECT_EQ(checked, rounds);
    // Damage found while loading would have reached the hook as a warning.
    EXPECT_TRUE(warnings.empty());
    std::printf("[ figures  ] %d of %d kills landed inside a save, %d hives checked\n", killedMidSave, rounds,
                checked);

    // A temporary file left by a killed writer does not stop the next one.
    pl::reg::ResetForTests();
    // The last kill may have left a temporary file; a new writer must still save and leave none
    // behind.
    HKEY k = CreateTestKey();
    ASSERT_NE(k, nullptr);
    EXPECT_EQ(SetDword(k, L"after", 1), ERROR_SUCCESS);
    EXPECT_FALSE(fs::exists(path + ".tmp"));
    RegCloseKey(k);
    pl::reg::SetWarningHook(nullptr);
}

TEST(RegistryProcesses, TwoProcessesSavingAtOnceBothKeepEveryValue)
{
    FreshConfig();
    int gate[2];
    ASSERT_EQ(::pipe(gate), 0);
    const int perProcess = 60;
    auto writer = [&](wchar_t prefix) {
        // prefix is copied because the outer lambda returns before Spawn forks; gate and
        // perProcess live on in the test body.
        return [&, prefix] {
            ::close(gate[1]);
            char c;
            (void)!::read(gate[0], &c, 1);  // both start when the parent closes the gate
            HKEY k = CreateTestKey();
            if (!k)
                return 2;
            for (int i = 0; i < perProcess; ++i) {
                // A and B names never overlap, and each child saves 120 times, so a save built
                // from a stale copy of the hive would drop the other child's values.
                std::wstring name = std::wstring(1, prefix) + std::to_wstring(i);
                if (SetDword(k, name, static_cast<DWORD>(i)) != ERROR_SUCCESS ||
                    SetText(k, name + L"-text", name + L" from another process") != ERROR_SUCCESS)
                    return 3;
            }
            RegCloseKey(k);
            return 0;
        };
    };
    pid_t a = Spawn(writer(L'A'));
    pid_t b = Spawn(writer(L'B'));
    ::close(gate[0]);
    ::close(gate[1]);
    EXPECT_EQ(Wait(a), 0);
    EXPECT_EQ(Wait(b), 0);

    pl::reg::ResetForTests();
    HKEY k = nullptr;
    ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, kKey, 0, KEY_READ, &k), ERROR_SUCCESS);
    for (wchar_t prefix : {L'A', L'B'}) {
        for (int i = 0; i < perProcess; ++i) {
            std::wstring name = std::wstring(1, prefix) + std::to_wstring(i);
            // 999 lies outside 0..59, so a read that leaves v unset passes for no i.
            DWORD v = 999;
            EXPECT_TRUE(GetDword(k, name, &v)) << i;
            EXPECT_EQ(v, static_cast<DWORD>(i));
            std::wstring text;
            EXPECT_TRUE(GetText(k, name + L"-text", &text));
            EXPECT_EQ(text, name + L" from another process");
        }
    }
    RegCloseKey(k);
}

TEST(RegistryProcesses, AChangeByAnotherProcessIsSeenWithoutARestart)
{
    FreshConfig();
    HKEY k = CreateTestKey();
    ASSERT_NE(k, nullptr);
    // The parent loads and saves the hive before the child changes the file.
    ASSERT_EQ(SetDword(k, L"shared", 1), ERROR_SUCCESS);

    pid_t child = Spawn([] {
        HKEY ck = CreateTestKey();
        return ck && SetDword(ck, L"shared", 2) == ERROR_SUCCESS && SetDword(ck, L"theirs", 3) == ERROR_SUCCESS ? 0
                                                                                                            : 1;
    });
    ASSERT_EQ(Wait(child), 0);

    DWORD v = 0;
    // Read through the handle opened before the child ran, with no reset: the value 2 can only
    // come from the child's save.
    EXPECT_TRUE(GetDword(k, L"shared", &v));
    EXPECT_EQ(v, 2u);
    // A change made here now keeps theirs.
    ASSERT_EQ(SetDword(k, L"mine", 4), ERROR_SUCCESS);
    // After the reset both theirs and mine are read back from the file, so the parent's save kept
    // the child's value.
    pl::reg::ResetForTests();
    k = CreateTestKey();
    EXPECT_TRUE(GetDword(k, L"theirs", &v));
    EXPECT_EQ(v, 3u);
    EXPECT_TRUE(GetDword(k, L"mine", &v));
    EXPECT_EQ(v, 4u);
    RegCloseKey(k);
}
