// FindFirstFileW / FindNextFileW / FindClose. A search takes a snapshot of the
// matching entries when it starts, sorted by name without regard to case.

#include "winfile.h"

#include "files/detail/attributes.h"
#include "files/detail/device.h"
#include "files/detail/names.h"
#include "kernel/detail/handles.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace pl::files {
namespace {

class FindObject : public KernelObject {
public:
    std::vector<WIN32_FIND_DATAW> entries;
    size_t next = 0;
};

bool fillFindData(const std::wstring& name, const FileInfo& info, WIN32_FIND_DATAW& out)
{
    if (name.size() >= MAX_PATH)
        return false;  // cannot be reported; the platform has no longer names
    std::memset(&out, 0, sizeof out);
    out.dwFileAttributes = info.attributes;
    out.ftCreationTime = info.creation;
    out.ftLastAccessTime = info.lastAccess;
    out.ftLastWriteTime = info.lastWrite;
    out.nFileSizeHigh = static_cast<DWORD>(info.size >> 32);
    out.nFileSizeLow = static_cast<DWORD>(info.size);
    std::wmemcpy(out.cFileName, name.c_str(), name.size() + 1);
    return true;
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
        FileInfo info;
        WIN32_FIND_DATAW data;
        if (!InfoOf(r, info))
            return INVALID_HANDLE_VALUE;
        if (!fillFindData(r.name, info, data))
            return failed(ERROR_FILENAME_EXCED_RANGE);
        search->entries.push_back(data);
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
        for (const auto& [key, i] : order) {
            FileInfo info;
            WIN32_FIND_DATAW data;
            if (InfoOf(listed[i], info) && fillFindData(listed[i].name, info, data))
                search->entries.push_back(data);
        }
    }
    if (search->entries.empty())
        return failed(ERROR_FILE_NOT_FOUND);
    *lpFindFileData = search->entries[0];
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
    *lpFindFileData = search->entries[search->next++];
    return TRUE;
}

BOOL FindClose(HANDLE hFindFile)
{
    if (!pl::LookupHandleAs<FindObject>(hFindFile))
        return FALSE;
    pl::RemoveHandle(hFindFile);
    return TRUE;
}
