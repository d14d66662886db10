// Creating a torrent of 1 GiB: the create dialog's engine work against
// mktorrent on the same data and piece size. Run on demand:
//     create_torrent_bench [work folder] [piece size index 1-9, default 5 = 256 KiB] [rounds, default 5]
// The data (one 1 GiB file of pseudo-random bytes) is made once in the work
// folder and kept for later runs. The two sides take turns, round after round,
// so that a change in the machine's load falls on both; the medians count.
// Both torrents must carry the same piece hashes, or the figures compare
// different work and the run fails.
//
// mktorrent hashes with one thread per core by default, as our creator does
// (up to eight); its progress lines go to /dev/null, its errors stay visible.
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <libtorrent/torrent_info.hpp>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "dialogs/CCreateTorrentDlg.h"
#include "qvxdevice.h"

extern char** environ;

namespace fs = std::filesystem;

namespace {

void MakeData(const fs::path& file, std::uint64_t size)
{
    if (fs::exists(file) && fs::file_size(file) == size)
        return;
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    std::vector<std::uint64_t> block(1 << 17);
    std::uint64_t x = 88172645463325252ull;
    for (std::uint64_t done = 0; done < size; done += block.size() * 8) {
        for (auto& v : block) {
            x ^= x << 13;
            x ^= x >> 7;
            x ^= x << 17;
            v = x;
        }
        out.write(reinterpret_cast<const char*>(block.data()), static_cast<std::streamsize>(block.size() * 8));
    }
}

double Seconds(std::chrono::steady_clock::duration d)
{
    return std::chrono::duration<double>(d).count();
}

// Runs a program found in PATH with `args` (no shell), its standard output
// thrown away; its exit status, or -1 when it could not be started or was killed.
int Run(const std::vector<std::string>& args)
{
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_addopen(&fa, 1, "/dev/null", O_WRONLY, 0);
    std::vector<char*> argv;
    for (const auto& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    pid_t pid = -1;
    const int rc = posix_spawnp(&pid, argv[0], &fa, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&fa);
    if (rc != 0)
        return -1;
    int status = 0;
    while (waitpid(pid, &status, 0) < 0) {
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The concatenated piece hashes of a .torrent, empty when it cannot be read.
std::string PieceHashes(const fs::path& torrent)
{
    lt::error_code ec;
    lt::torrent_info info(torrent.string(), ec);
    if (ec)
        return {};
    std::string out;
    for (lt::piece_index_t p(0); p < info.end_piece(); ++p) {
        const lt::sha1_hash h = info.hash_for_piece(p);
        out.append(h.data(), h.size());
    }
    return out;
}

double Median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

}  // namespace

int main(int argc, char** argv)
{
    fs::path work = argc > 1 ? fs::path(argv[1]) : fs::temp_directory_path() / "qvx-create-bench";
    const int index = argc > 2 ? std::atoi(argv[2]) : 5;
    const int rounds = argc > 3 ? std::max(1, std::atoi(argv[3])) : 5;
    fs::create_directories(work / "data");
    MakeData(work / "data" / "big.bin", 1ull << 30);
    if (!pl::SetDeviceRoot(fs::canonical(work).string())) {
        std::fprintf(stderr, "cannot use %s as the device root\n", work.c_str());
        return 1;
    }
    const int pieceSize = CCreateTorrentDlg::PieceSizeForIndex(index);
    int log2 = 0;
    while ((1 << log2) < pieceSize)
        ++log2;
    const fs::path theirsFile = work / "theirs.torrent";
    const std::vector<std::string> mktorrent = {"mktorrent", "-l", std::to_string(log2), "-a",
                                                "http://127.0.0.1:6969/announce", "-o", theirsFile.string(),
                                                (work / "data" / "big.bin").string()};

    std::vector<double> ours, theirs;
    for (int round = 0; round < rounds; ++round) {
        // Who goes first alternates, so neither side always meets a cache the
        // other just warmed or a machine the other just loaded.
        for (int turn = 0; turn < 2; ++turn) {
            if ((turn == 0) == (round % 2 == 0)) {
                CCreateTorrentDlg::CreateParams p;
                p.strSource = L"\\data\\big.bin";
                p.nPieceSize = pieceSize;
                p.astrTrackers = {L"http://127.0.0.1:6969/announce"};
                std::vector<char> out;
                CString error;
                const auto t0 = std::chrono::steady_clock::now();
                if (!CCreateTorrentDlg::CreateTorrent(p, out, error) ||
                    !CCreateTorrentDlg::WriteTorrentFile(L"\\ours.torrent", out, error)) {
                    std::fprintf(stderr, "create failed: %ls\n", static_cast<LPCWSTR>(error));
                    return 1;
                }
                ours.push_back(Seconds(std::chrono::steady_clock::now() - t0));
            } else {
                // mktorrent will not write over an existing file.
                fs::remove(theirsFile);
                const auto t1 = std::chrono::steady_clock::now();
                const int status = Run(mktorrent);
                if (status != 0) {
                    std::fprintf(stderr, "mktorrent failed (status %d)\n", status);
                    return 1;
                }
                theirs.push_back(Seconds(std::chrono::steady_clock::now() - t1));
            }
        }
    }
    const std::string ourHashes = PieceHashes(work / "ours.torrent");
    if (ourHashes.empty() || ourHashes != PieceHashes(theirsFile)) {
        std::fprintf(stderr, "the two torrents do not carry the same piece hashes\n");
        return 1;
    }
    const double mo = Median(ours), mt = Median(theirs);
    std::printf("1 GiB, piece size %d, %d rounds, %u cores: ours median %.3f s (min %.3f, max %.3f), "
                "mktorrent median %.3f s (min %.3f, max %.3f); ours/mktorrent %.2f\n",
                pieceSize, rounds, std::thread::hardware_concurrency(), mo,
                *std::min_element(ours.begin(), ours.end()), *std::max_element(ours.begin(), ours.end()), mt,
                *std::min_element(theirs.begin(), theirs.end()), *std::max_element(theirs.begin(), theirs.end()),
                mo / mt);
    return mo <= 1.2 * mt ? 0 : 2;
}
