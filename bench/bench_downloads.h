// The download manager's list as the list and screen benches paint it:
// `count` downloads with long names in a shuffled order, some stopped, some paused.
#pragma once

#include "app/qvDownload.h"
#include "app/qvxDownloads.h"

#include <mutex>
#include <vector>

namespace bench {

inline void FillManagerList(int count)
{
    std::vector<vqvObjectSPtr<qvDownload>> all;
    for (int i = 0; i < count; ++i) {
        vqvObjectSPtr<qvDownload> d;
        d.New();
        d->m_strName.Format(L"Some.Linux.Distribution-%04d-desktop-amd64.iso", (i * 7919) % count);
        d->m_nTotalSize = 700000000 + i * 1000;
        d->m_nTotalDone = i * 500000;
        d->m_bStopped = i % 7 == 0;
        d->m_bPaused = i % 11 == 0;
        d->m_AddedTime.dwLowDateTime = static_cast<DWORD>(i);
        all.push_back(d);
    }
    std::lock_guard<std::recursive_mutex> lock(g_Downloads.m_Lock);
    g_Downloads.m_Downloads = all;
}

}  // namespace bench
