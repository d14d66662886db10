// FindFirstFileW / FindNextFileW / FindClose. A search takes a snapshot of the
// matching entries when it starts, sorted by name without regard to case.

#include "winfile.h"

#include "files/detail/attributes.h"
#include "files/detail/device.h"
#include "files/detail/names.h"
#include "kernel/detail/handles.h"

#include <algorithm>
#include <cstring>
#include <system_error>
#include <thread>
#include <vector>

namespace pl::files {
namespace {

// The snapshot keeps names and facts, not find records: a record is over a
// kilobyte, and a folder of thousands of files would otherwise cost megabytes of
// fresh memory before the caller sees its first entry.
struct FoundEntry {
    std::wstring name;
    FileInfo info;
};

class FindObject : public KernelObject {
public:
    std::vector<FoundEntry> entries;
    size_t next = 0;
};

void fillFindData(const FoundEntry& e, WIN32_FIND_DATAW& out)
{
    const std::wstring& name = e.name;
    const FileInfo& info = e.info;
    std::memset(&out, 0, sizeof out);
    out.dwFileAttributes = info.attributes;
    out.ftCreationTime = info.creation;
    out.ftLastAccessTime = info.lastAccess;
    out.ftLastWriteTime = info.lastWrite;
    out.nFileSizeHigh = static_cast<DWORD>(info.size >> 32);
    out.nFileSizeLow = static_cast<DWORD>(info.size);
    std::wmemcpy(out.cFileName, name.c_str(), name.size() + 1);
}

// Names the platform cannot report (it has no longer ones) are left out.
bool reportable(const std::wstring& name)
{
    return name.size() < MAX_PATH;
}

// The facts of the listed entries at `which`, each found or not. Every entry
// costs a few system calls; a folder of thousands of files is looked at on a few
// threads so the caller does not wait for them one after another.
void infoOfAll(const std::vector<ListedEntry>& listed, const std::vector<size_t>& which, std::vector<FileInfo>& info,
               std::vector<char>& found)
{
    info.assign(which.size(), FileInfo{});
    found.assign(which.size(), 0);
    auto run = [&](size_t from, size_t to) {
        for (size_t k = from; k < to; ++k)
            found[k] = InfoOf(listed[which[k]], info[k]) ? 1 : 0;
    };
    constexpr size_t kPerThread = 1024;
    const size_t wanted = std::min<size_t>(4, which.size() / kPerThread);
    const size_t threads = std::min<size_t>(wanted, std::max(1u, std::thread::hardware_concurrency()));
    if (threads < 2) {
        run(0, which.size());
        return;
    }
    const size_t share = (which.size() + threads - 1) / threads;
    std::vector<std::thread> helpers;
    size_t done = share;  // the caller takes the first share itself
    for (size_t t = 1; t < threads; ++t) {
        const size_t from = t * share, to = std::min(which.size(), from + share);
        try {
            helpers.emplace_back(run, from, to);
            done = std::max(done, to);
        } catch (const std::system_error&) {
            break;  // no thread to be had: the caller does the rest
        }
    }
    run(0, share);
    for (auto& h : helpers)
        h.join();
    if (done < which.size())
        run(done, which.size());
}

}  // namespace
}  // namespace pl::files

using namespace pl::files;

HANDLE FindFirstFileW(LPCWSTR lpFileName, LPWIN32_FIND_DATAW lpFindFileData)
{
    auto failed = [](DWORD err) {
        SetLastError(err);
        return INVALID_HANDLE_VALUE;
    };
    if (!lpFileName || !lpFindFileData)
        return failed(ERROR_INVALID_PARAMETER);
    std::wstring_view path = lpFileName;
    size_t sep = path.find_last_of(L"\\/");
    std::wstring_view folderPart = sep == std::wstring_view::npos ? std::wstring_view(L"\\") : path.substr(0, sep + 1);
    std::wstring_view pattern = sep == std::wstring_view::npos ? path : path.substr(sep + 1);
    if (pattern.empty() || pattern == L"." || pattern == L"..")
        return failed(ERROR_FILE_NOT_FOUND);
    if (HasWildcards(folderPart))
        return failed(ERROR_INVALID_NAME);

    auto search = std::make_shared<FindObject>();
    if (!HasWildcards(pattern)) {
        Resolved r = Resolve(path);
        if (r.error)
            return failed(r.error);
        if (!r.exists)
            return failed(r.MissingError());
        FoundEntry found{r.name, {}};
        if (!InfoOf(r, found.info))
            return INVALID_HANDLE_VALUE;
        if (!reportable(found.name))
            return failed(ERROR_FILENAME_EXCED_RANGE);
        search->entries.push_back(std::move(found));
    } else {
        Resolved folder = Resolve(folderPart);
        if (folder.error)
            return failed(folder.error);
        if (!folder.exists)
            return failed(ERROR_PATH_NOT_FOUND);
        std::vector<ListedEntry> listed;
        if (!ListFolder(folder, listed))
            return failed(GetLastError() == ERROR_DIRECTORY ? ERROR_PATH_NOT_FOUND : GetLastError());
        std::vector<std::pair<std::wstring, size_t>> order;
        for (size_t i = 0; i < listed.size(); ++i)
            if (MatchPattern(pattern, listed[i].name))
                order.emplace_back(FoldCase(listed[i].name), i);
        std::sort(order.begin(), order.end());
        std::vector<size_t> which;
        which.reserve(order.size());
        for (const auto& [key, i] : order)
            if (reportable(listed[i].name))
                which.push_back(i);
        std::vector<FileInfo> info;
        std::vector<char> found;
        infoOfAll(listed, which, info, found);
        search->entries.reserve(which.size());
        for (size_t k = 0; k < which.size(); ++k)
            if (found[k])
                search->entries.push_back(FoundEntry{std::move(listed[which[k]].name), info[k]});
    }
    if (search->entries.empty())
        return failed(ERROR_FILE_NOT_FOUND);
    fillFindData(search->entries[0], *lpFindFileData);
    search->next = 1;
    SetLastError(ERROR_SUCCESS);
    return pl::AddHandle(std::move(search));
}

BOOL FindNextFileW(HANDLE hFindFile, LPWIN32_FIND_DATAW lpFindFileData)
{
    auto search = pl::LookupHandleAs<FindObject>(hFindFile);
    if (!search)
        return FALSE;
    if (!lpFindFileData) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    // One search is walked by one thread at a time, as on the platform.
    if (search->next >= search->entries.size()) {
        SetLastError(ERROR_NO_MORE_FILES);
        return FALSE;
    }
    fillFindData(search->entries[search->next++], *lpFindFileData);
    return TRUE;
}

BOOL FindClose(HANDLE hFindFile)
{
    if (!pl::LookupHandleAs<FindObject>(hFindFile))
        return FALSE;
    pl::RemoveHandle(hFindFile);
    return TRUE;
}
