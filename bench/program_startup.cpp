// Start-up of the real program: the time from starting quorvelix until its first
// frame is painted and it is idle, with an empty downloads list and with 1,000
// downloads in the list file, and the resident anonymous memory (RssAnon) of the
// idle program. Run by hand (never in CI):
//     build/release/bench/program_startup_bench
// It prints the figures; the target is at most 1 s to the first painted frame.
#include "listfile_test_util.h"
#include "program_driver.h"
#include "sandbox.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <thread>

namespace {

using namespace std::chrono_literals;

long RssAnonKiB(pid_t pid)
{
    std::ifstream in("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(in, line))
        if (line.rfind("RssAnon:", 0) == 0)
            return std::stol(line.substr(8));
    return -1;
}

void Measure(const char* what, int downloads)
{
    std::vector<double> ms;
    long rss = -1;
    for (int run = 0; run < 5; ++run) {
        qvx::test::Program app(std::string(what) + "-" + std::to_string(run));
        if (downloads) {
            std::vector<listfile_test::RecordSpec> records;
            for (int i = 0; i < downloads; ++i) {
                listfile_test::RecordSpec r = listfile_test::RichRecord(i % 3);
                char hash[41];
                std::snprintf(hash, sizeof hash, "%040x", i + 1);
                r.infoHash = std::u16string(hash, hash + 40);
                r.id = static_cast<uint32_t>(i + 1);
                r.stopped = 1;  // kept out of the engine: the list is what is measured
                records.push_back(r);
            }
            std::filesystem::create_directories(app.DataFolder());
            qvx::test::WriteFileBytes(app.DataFolder() / "qvxDLDs.wsv", listfile_test::EncodeList(records));
        }
        const auto start = std::chrono::steady_clock::now();
        ASSERT_TRUE(app.Start());
        ms.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
        std::this_thread::sleep_for(3s);
        rss = RssAnonKiB(app.Pid());
        EXPECT_EQ(app.Exit(), 0);
    }
    std::sort(ms.begin(), ms.end());
    std::printf("start-up to first painted frame, %s: median %.0f ms (min %.0f, max %.0f over %zu runs); "
                "idle RssAnon %ld KiB\n",
                what, ms[ms.size() / 2], ms.front(), ms.back(), ms.size(), rss);
}

TEST(ProgramStartup, EmptyList)
{
    Measure("empty list", 0);
}

TEST(ProgramStartup, AThousandDownloads)
{
    Measure("1000 downloads", 1000);
}

}  // namespace
