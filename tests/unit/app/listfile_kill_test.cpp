// A process killed (SIGKILL) at a random moment while it saves the downloads list
// over and over leaves a list that loads with every download, all from one save.
//
// The CI run kills 30 writers; QVX_LISTFILE_KILL_ROUNDS asks for more.
#include "listfile_test_util.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <sys/wait.h>
#include <unistd.h>

using namespace listfile_test;

namespace {

// As the writer fills round `round` (listfile_kill_writer.cpp).
size_t ResumeBytes(int round, int index)
{
    return static_cast<size_t>((round * 7919 + index * 104729) % 6000);
}

class ListFileKill : public ListFileTest {};

TEST_F(ListFileKill, AWriterKilledAtAnyMomentLeavesAListWithEveryDownload)
{
    const int downloads = 40;
    const char* env = std::getenv("QVX_LISTFILE_KILL_ROUNDS");
    const int rounds = env ? std::atoi(env) : 30;
    for (int i = 0; i < downloads; ++i) {
        const std::string digits = std::to_string(i);
        AddTorrentFile(u"dl-" + std::u16string(digits.begin(), digits.end()) + u".torrent");
    }
    const std::string folder = [] {
        CString f = GetDataFolder();
        return WideToUtf8(f);
    }();

    std::mt19937 rng(std::random_device{}());
    int midSave = 0;
    int lastRound = 0;
    for (int round = 0; round < rounds; ++round) {
        int started[2];
        ASSERT_EQ(::pipe(started), 0);
        // Everything the child needs is made before the fork: this process has
        // engine threads, so the child may only exec.
        const std::string fd = std::to_string(started[1]);
        const std::string count = std::to_string(downloads);
        std::fflush(nullptr);
        const pid_t child = ::fork();
        if (child == 0) {
            ::close(started[0]);
            ::execl(LISTFILE_KILL_WRITER, LISTFILE_KILL_WRITER, folder.c_str(), count.c_str(), fd.c_str(),
                    static_cast<char*>(nullptr));
            ::_exit(127);
        }
        ASSERT_GT(child, 0);
        ::close(started[1]);
        // Kill at a random moment once the writer saves in earnest, however slow
        // the disk or the writer's start.
        char c = 0;
        ASSERT_EQ(::read(started[0], &c, 1), 1) << "the writer never finished a first save";
        ::close(started[0]);
        ::usleep(rng() % 60000);
        ::kill(child, SIGKILL);
        int status = 0;
        ::waitpid(child, &status, 0);
        ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "writer ended with status " << status;
        if (fs::exists(BackupHost()))
            ++midSave;

        ASSERT_TRUE(fs::exists(ListHost())) << "round " << round;
        g_Options.bCrash = 0;
        qvxDownloads& loaded = Emptied();
        ASSERT_TRUE(loaded.LoadList(0)) << "round " << round;
        ASSERT_EQ(loaded.m_Downloads.size(), static_cast<size_t>(downloads)) << "round " << round;
        // One save's contents, whole: every download from the same writer round.
        int saved = 0;
        ASSERT_EQ(std::swscanf(loaded.m_Downloads[0]->m_strComment, L"round %d", &saved), 1);
        for (int i = 0; i < downloads; ++i) {
            qvDownload& d = *loaded.m_Downloads[i];
            CString name;
            name.Format(L"dl-%d.torrent", i);
            ASSERT_EQ(Wide(d.m_strName), Wide(name)) << "round " << round;
            CString comment;
            comment.Format(L"round %d", saved);
            ASSERT_EQ(Wide(d.m_strComment), Wide(comment)) << "round " << round;
            ASSERT_EQ(d.m_ResumeData.size(), ResumeBytes(saved, i)) << "round " << round;
        }
        lastRound = saved;
        // The list as it was: the next writer starts from scratch beside it.
    }
    std::printf("[ figures  ] %d writers killed, %d of them inside a save (backup left), last saved round %d\n",
                rounds, midSave, lastRound);
}

}  // namespace
