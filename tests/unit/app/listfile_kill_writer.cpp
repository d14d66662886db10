// Helper of the kill test: saves a downloads list of `count` downloads over and over,
// each round with new contents, until it is killed. It runs in the test's sandbox
// (the environment it inherits).
//
//   listfile_kill_writer <data folder (device path)> <count> <fd to signal>
//
// After the first complete save it writes one byte to the given descriptor.
#include "app/qvxDownloads.h"
#include "app/qvxOptions.h"
#include "framework/qvUtils.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

// What every download of round `round` holds; the test checks a loaded list
// against it.
static size_t ResumeBytes(int round, int index)
{
    return static_cast<size_t>((round * 7919 + index * 104729) % 6000);
}

int main(int argc, char** argv)
{
    if (argc != 4)
        return 2;
    const std::wstring folder = Utf8ToWString(argv[1]);
    const int count = std::atoi(argv[2]);
    const int signalFd = std::atoi(argv[3]);
    g_Options.strDataFolder = folder.c_str();
    ResetFolderCachesForTests();

    qvxDownloads& downloads = g_Downloads;  // one engine session is enough
    for (int i = 0; i < count; ++i) {
        vqvObjectSPtr<qvDownload> d;
        d.New();
        d->m_strName.Format(L"dl-%d.torrent", i);
        d->m_strInfoHash.Format(L"%040d", i);
        d->m_strSavePath = L"\\My Documents\\";
        downloads.m_Downloads.push_back(d);
    }
    for (int round = 1;; ++round) {
        for (int i = 0; i < count; ++i) {
            qvDownload& d = *downloads.m_Downloads[i];
            d.m_strComment.Format(L"round %d", round);
            d.m_ResumeData.assign(ResumeBytes(round, i), static_cast<char>('a' + round % 26));
            if (d.m_Events.GetCount() > 40)
                d.m_Events.Clear();
            DownloadEvent e;
            e.m_strText.Format(L"Event of round %d", round);
            d.m_Events.Add(e);
        }
        if (!downloads.SaveList())
            return 3;
        if (round == 1 && ::write(signalFd, "s", 1) != 1)
            return 4;
    }
}
