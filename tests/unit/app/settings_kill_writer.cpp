// Helper of the settings kill test. It starts once (the program's libraries take
// far longer to load than a save takes) and then, for every byte read from
// <command fd>, forks a writer that saves the settings over and over, flipping
// every one of them between two sets of values at each save, until it is killed.
// It runs in the test's sandbox (the environment it inherits).
//
//   settings_kill_writer <command fd> <reply fd>
//
// Replies: the writer's pid (a pid_t) once its first save is complete, then one
// byte once it has ended: 'k' when it was killed by SIGKILL, 'x' otherwise.
// End of input ends the helper.
#include "settings_kill_values.h"

#include <csignal>
#include <cstdlib>
#include <sys/wait.h>
#include <unistd.h>

int main(int argc, char** argv)
{
    if (argc != 3)
        return 2;
    const int commandFd = std::atoi(argv[1]);
    const int replyFd = std::atoi(argv[2]);
    qvxOptions opts;
    opts.Load();
    char c;
    while (::read(commandFd, &c, 1) == 1) {
        const pid_t writer = ::fork();
        if (writer < 0)
            return 3;
        if (writer == 0) {
            const pid_t self = ::getpid();
            for (int round = 1;; ++round) {
                settings_kill::Fill(opts, round % 2);
                opts.Save();
                if (round == 1 && ::write(replyFd, &self, sizeof self) != sizeof self)
                    ::_exit(4);
            }
        }
        int status = 0;
        ::waitpid(writer, &status, 0);
        const char ended = WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL ? 'k' : 'x';
        if (::write(replyFd, &ended, 1) != 1)
            return 5;
    }
    opts.m_bLoaded = FALSE;
    return 0;
}
