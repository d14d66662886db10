// A process killed (SIGKILL) at a random moment while it saves the settings over
// and over, each save flipping every setting, leaves settings that are wholly one
// save's: never some old and some new.
//
// The CI run kills 200 writers; QVX_SETTINGS_KILL_ROUNDS asks for another count.
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <poll.h>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

#include "sandbox.h"
#include "settings_kill_values.h"
#include "settings_test_util.h"

namespace {

TEST(SettingsKill, AWriterKilledAtAnyMomentLeavesEverySettingFromOneSave)
{
    settings_test::ClearSettingsKeys();
    const char* env = std::getenv("QVX_SETTINGS_KILL_ROUNDS");
    const int rounds = env ? std::atoi(env) : 200;
    const std::string tmp = (qvx::test::Sandbox::Current().ConfigDir() / "hkcu.reg.tmp").string();

    // How long one save takes here, so that the kills spread over a few saves.
    auto start = std::chrono::steady_clock::now();
    const int timed = 20;
    {
        qvxOptions opts;
        opts.Load();
        for (int i = 0; i < timed; ++i) {
            settings_kill::Fill(opts, i % 2);
            opts.Save();
        }
        opts.m_bLoaded = FALSE;  // no save at its end
    }
    const auto perSave = std::chrono::duration_cast<std::chrono::microseconds>(
                             std::chrono::steady_clock::now() - start) / timed;

    // The helper forks each writer from one start (see settings_kill_writer.cpp).
    int command[2], reply[2];
    ASSERT_EQ(::pipe(command), 0);
    ASSERT_EQ(::pipe(reply), 0);
    const std::string commandFd = std::to_string(command[0]);
    const std::string replyFd = std::to_string(reply[1]);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addclose(&actions, command[1]);
    posix_spawn_file_actions_addclose(&actions, reply[0]);
    char* argv[] = {const_cast<char*>(SETTINGS_KILL_WRITER), const_cast<char*>(commandFd.c_str()),
                    const_cast<char*>(replyFd.c_str()), nullptr};
    pid_t helper = 0;
    const int spawned = ::posix_spawn(&helper, SETTINGS_KILL_WRITER, &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(command[0]);
    ::close(reply[1]);
    ASSERT_EQ(spawned, 0);
    struct HelperEnd {
        int fd;
        pid_t pid;
        ~HelperEnd()
        {
            ::close(fd);  // end of input ends the helper
            int status = 0;
            ::waitpid(pid, &status, 0);
        }
    } helperEnd{command[1], helper};

    // Reads exactly n bytes, waiting 60 s at most.
    auto readReply = [&](void* buf, size_t n) {
        struct pollfd p = {reply[0], POLLIN, 0};
        size_t got = 0;
        while (got < n) {
            if (::poll(&p, 1, 60000) != 1)
                return false;
            const ssize_t r = ::read(reply[0], static_cast<char*>(buf) + got, n - got);
            if (r <= 0)
                return false;
            got += static_cast<size_t>(r);
        }
        return true;
    };

    std::mt19937 rng(std::random_device{}());
    const unsigned window = static_cast<unsigned>(perSave.count()) * 4 + 1;
    int inWrite = 0;
    int sets[2] = {0, 0};
    for (int round = 0; round < rounds; ++round) {
        ASSERT_EQ(::write(command[1], "w", 1), 1);
        pid_t writer = 0;
        ASSERT_TRUE(readReply(&writer, sizeof writer)) << "the writer never finished a first save";
        // Kill at a random moment within the next few saves.
        ::usleep(rng() % window);
        ::kill(writer, SIGKILL);
        char ended = 0;
        ASSERT_TRUE(readReply(&ended, 1));
        ASSERT_EQ(ended, 'k') << "the writer ended otherwise than by the kill";
        if (std::filesystem::exists(tmp))
            ++inWrite;

        qvxOptions loaded;
        loaded.Load();
        loaded.m_bLoaded = FALSE;
        const int set = settings_kill::WhichSet(loaded);
        ASSERT_GE(set, 0) << "round " << round << ": the stored settings mix two saves";
        ++sets[set];
    }
    std::printf("[ figures  ] %.2f ms per save; %d writers killed, %d of them while writing the hive; "
                "%d left the old set, %d the new\n",
                static_cast<double>(perSave.count()) / 1000.0, rounds, inWrite, sets[0], sets[1]);
}

}  // namespace
