// Creating a torrent of 1 GiB: the create dialog's engine work against
// mktorrent on the same data and piece size. Run on demand:
//     create_torrent_bench [work folder] [piece size index 1-9, default 5 = 256 KiB]
// The data (one 1 GiB file of pseudo-random bytes) is made once in the work
// folder and kept for later runs; each side runs three times, the best counts.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "dialogs/CCreateTorrentDlg.h"
#include "qvxdevice.h"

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

}  // namespace

int main(int argc, char** argv)
{
    fs::path work = argc > 1 ? fs::path(argv[1]) : fs::temp_directory_path() / "qvx-create-bench";
    int index = argc > 2 ? std::atoi(argv[2]) : 5;
    fs::create_directories(work / "data");
    MakeData(work / "data" / "big.bin", 1ull << 30);
    if (!pl::SetDeviceRoot(fs::canonical(work).string())) {
        std::fprintf(stderr, "cannot use %s as the device root\n", work.c_str());
        return 1;
    }
    int pieceSize = CCreateTorrentDlg::PieceSizeForIndex(index);
    int log2 = 0;
    while ((1 << log2) < pieceSize)
        ++log2;

    double ours = 1e9, theirs = 1e9;
    for (int run = 0; run < 3; ++run) {
        CCreateTorrentDlg::CreateParams p;
        p.strSource = L"\\data\\big.bin";
        p.nPieceSize = pieceSize;
        p.astrTrackers = {L"http://127.0.0.1:6969/announce"};
        std::vector<char> out;
        CString error;
        auto t0 = std::chrono::steady_clock::now();
        if (!CCreateTorrentDlg::CreateTorrent(p, out, error)) {
            std::fprintf(stderr, "create failed\n");
            return 1;
        }
        CCreateTorrentDlg::WriteTorrentFile(L"\\ours.torrent", out, error);
        ours = std::min(ours, Seconds(std::chrono::steady_clock::now() - t0));

        fs::remove(work / "theirs.torrent");
        std::string cmd = "mktorrent -q -l " + std::to_string(log2) + " -a http://127.0.0.1:6969/announce -o '" +
                          (work / "theirs.torrent").string() + "' '" + (work / "data" / "big.bin").string() + "'";
        auto t1 = std::chrono::steady_clock::now();
        if (std::system(cmd.c_str()) != 0) {
            std::fprintf(stderr, "mktorrent failed\n");
            return 1;
        }
        theirs = std::min(theirs, Seconds(std::chrono::steady_clock::now() - t1));
    }
    std::printf("piece size %d: ours %.3f s, mktorrent %.3f s, ours/mktorrent %.2f, mktorrent/ours %.2f\n", pieceSize,
                ours, theirs, ours / theirs, theirs / ours);
    return ours <= 1.2 * theirs ? 0 : 2;
}
