// The cost of the worker's look for links through a torrent's paths, done at
// every pass for each download in the engine: 10,000 files in 200 folders (50
// each) beneath a save folder, all there (a download well under way) or none
// there yet (just started), and what one pass looks at of such a torrent (every
// folder and 2,000 of the files). Prints the median and the 95th percentile of
// one look, in ms, over 200 looks each, on the host's file system (the page
// cache warm after the first look: the passes come every 0.3 s).
//     build/release/bench/link_walk_bench [FOLDER]
// FOLDER (default: a new folder under /tmp) becomes the device root and is
// filled with the 10,000 empty files; QVX_BENCH_FILES and QVX_BENCH_FOLDERS
// change the counts.
#include "app/qvEngineTorrent.h"
#include "qvxdevice.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

int EnvInt(const char* name, int fallback)
{
    const char* v = std::getenv(name);
    return v && *v ? std::atoi(v) : fallback;
}

void Report(const char* what, const std::string& save, const std::vector<std::string>& entries)
{
    std::vector<double> ms;
    for (int i = 0; i < 200; ++i) {
        CString link, reason;
        BOOL beneath = FALSE;
        const auto start = Clock::now();
        const BOOL clear = EngineEntriesHoldNoLink(save, entries, &link, &beneath, &reason);
        ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
        if (!clear) {
            std::printf("%s: the look found a link or failed\n", what);
            return;
        }
    }
    std::sort(ms.begin(), ms.end());
    std::printf("%-40s median %7.2f ms, p95 %7.2f ms, max %7.2f ms\n", what, ms[ms.size() / 2],
                ms[ms.size() * 95 / 100], ms.back());
}

}  // namespace

int main(int argc, char** argv)
{
    fs::path root;
    if (argc > 1) {
        root = argv[1];
    } else {
        char templ[] = "/tmp/qvx-link-walk-XXXXXX";
        if (!mkdtemp(templ))
            return 1;
        root = templ;
    }
    const int files = EnvInt("QVX_BENCH_FILES", 10000), folders = EnvInt("QVX_BENCH_FOLDERS", 200);
    fs::create_directories(root / "dl");
    if (!pl::SetDeviceRoot(fs::canonical(root).string()))
        return 1;
    const std::string save = (fs::canonical(root) / "dl").string();
    std::vector<std::string> entries;
    for (int i = 0; i < files; ++i)
        entries.push_back("big/d" + std::to_string(i % folders) + "/f" + std::to_string(i) + ".bin");
    std::sort(entries.begin(), entries.end());

    Report("none of the files there yet", save, entries);
    for (const std::string& e : entries) {
        fs::create_directories((root / "dl" / e).parent_path());
        std::ofstream(root / "dl" / e).flush();
    }
    char title[96];
    std::snprintf(title, sizeof title, "%d files in %d folders there, all", files, folders);
    Report(title, save, entries);
    // What one worker pass looks at (qvDownload::Refresh): every folder, and
    // 2,000 of the files.
    std::vector<std::string> pass;
    for (int d = 0; d < folders; ++d)
        pass.push_back("big/d" + std::to_string(d));
    pass.push_back("big");
    for (int i = 0; i < 2000 && i < files; ++i)
        pass.push_back(entries[static_cast<size_t>(i) * 7 % entries.size()]);
    std::snprintf(title, sizeof title, "one pass: %d folders, 2000 files", folders);
    Report(title, save, pass);
    if (argc <= 1)
        fs::remove_all(root);
    return 0;
}
