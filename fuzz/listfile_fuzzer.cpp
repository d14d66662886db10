// Loads the downloads list from arbitrary bytes, as the program does at start-up.
// Whatever was read is written, loaded into a second manager and written again:
// both writes must be the same bytes. Records are kept only when their .torrent
// exists; the seed corpus (tests/fixtures/listfile) names "a" and "b.torrent",
// which the initialiser creates in a private device root.
#include "app/qvxDownloads.h"
#include "app/qvxOptions.h"
#include "framework/qvUtils.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace {

qvxDownloads* g_pFirst;
qvxDownloads* g_pSecond;

// Loads `bytes` into `manager`; false when the loader refused or threw.
bool Load(qvxDownloads& manager, std::vector<BYTE>& bytes)
{
    manager.m_Downloads.clear();
    manager.m_nNextId = 0;
    g_Options.bCrash = 0;  // no stopped marks added: the write must show what was read
    CMemFile file(bytes.data(), static_cast<UINT>(bytes.size()));
    try {
        CArchive ar(&file, CArchive::load, 64 * 1024);
        return manager.Serialize(ar, 3) != FALSE;
    } catch (CException* e) {
        e->Delete();
        return false;
    }
}

std::vector<BYTE> Store(qvxDownloads& manager)
{
    CMemFile out;
    {
        CArchive ar(&out, CArchive::store, 64 * 1024);
        manager.Serialize(ar, 3);
        ar.Close();
    }
    const auto length = static_cast<size_t>(out.GetLength());
    BYTE* data = out.Detach();
    std::vector<BYTE> bytes(data, data + length);
    std::free(data);
    return bytes;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    static char root[] = "/tmp/qvx-listfile-fuzz-XXXXXX";
    if (!::mkdtemp(root))
        std::abort();
    std::atexit([] {
        std::error_code ec;
        std::filesystem::remove_all(root, ec);
    });
    const std::string top = root;
    for (const char* dir : {"/root", "/config", "/run"})
        ::mkdir((top + dir).c_str(), 0700);
    ::setenv("QVX_DEVICE_ROOT", (top + "/root").c_str(), 1);
    ::setenv("HOME", (top + "/root").c_str(), 1);
    ::setenv("XDG_DATA_HOME", (top + "/root/.local/share").c_str(), 1);
    ::setenv("QVX_CONFIG_DIR", (top + "/config").c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", (top + "/config").c_str(), 1);
    ::setenv("QVX_RUNTIME_DIR", (top + "/run").c_str(), 1);
    g_Options.strDataFolder = L"\\Data";
    ResetFolderCachesForTests();
    GetDataFilePath(L"qvxDLDs.wsv");  // makes the data folder, then the torrents folder inside
    for (const wchar_t* name : {L"a.torrent", L"b.torrent"}) {
        HANDLE h = CreateFileW(GetTorrentsFolder() + name, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
        if (h == INVALID_HANDLE_VALUE)
            std::abort();
        CloseHandle(h);
    }
    g_pFirst = new qvxDownloads;
    g_pSecond = new qvxDownloads;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::vector<BYTE> input(data, data + size);
    Load(*g_pFirst, input);
    if (g_pFirst->m_Downloads.empty())
        return 0;
    std::vector<BYTE> written = Store(*g_pFirst);
    std::vector<BYTE> copy = written;
    if (!Load(*g_pSecond, copy) || g_pSecond->m_Downloads.size() != g_pFirst->m_Downloads.size())
        std::abort();
    if (Store(*g_pSecond) != written)
        std::abort();
    return 0;
}
