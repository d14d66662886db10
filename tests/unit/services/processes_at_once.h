// Several processes doing the same thing at the same moment, for the tests that
// show the stores lose nothing when processes race.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

// Forks `n` children that wait at one gate until all exist, then run `body(i)`
// and exit with 0 when it returns true; expects every child to exit with 0.
// Call it under ASSERT_NO_FATAL_FAILURE.
inline void RunProcessesAtOnce(int n, const std::function<bool(int)>& body)
{
    int gate[2];
    ASSERT_EQ(::pipe(gate), 0);
    std::vector<pid_t> pids(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) {
        std::fflush(nullptr);
        pids[i] = ::fork();
        if (pids[i] == 0) {
            ::close(gate[1]);
            char c;
            (void)!::read(gate[0], &c, 1);
            ::_exit(body(i) ? 0 : 1);
        }
    }
    ::close(gate[0]);
    ::close(gate[1]);
    for (pid_t pid : pids) {
        int status = 0;
        ::waitpid(pid, &status, 0);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
}
