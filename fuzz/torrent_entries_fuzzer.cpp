// A .torrent from outside, as the add dialog reads it: either refused, or
// file entries that stay relative paths below the save folder.
#include <libtorrent/torrent_info.hpp>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "dialogs/CAddNewBtDownloadDlg.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    lt::error_code ec;
    lt::torrent_info info(lt::span<const char>(reinterpret_cast<const char*>(data), static_cast<long>(size)), ec,
                          lt::from_span);
    if (ec)
        return 0;
    qvDownload download;
    if (!CAddNewBtDownloadDlg::FillFileEntries(download, info))
        return 0;
    for (const auto& f : download.m_Files) {
        CString p = f.m_strPath;
        if (p.IsEmpty() || p[0] == L'\\' || p == L".." || p.Left(3) == L"..\\" || p.Find(L"\\..\\") >= 0 ||
            p.Right(3) == L"\\..")
            std::abort();
    }
    CAddNewBtDownloadDlg::TorrentName(info);
    CAddNewBtDownloadDlg::FillTorrentTotals(download, info);
    return 0;
}
