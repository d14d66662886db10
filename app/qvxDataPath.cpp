#include "app/qvxDataPath.h"

#include "qvxdevice.h"

#include <cstddef>
#include <string>

namespace {

// The names of a device path; "." dropped and ".." applied as the device applies
// them (above the root stays at the root: such a path leads nowhere else).
std::vector<CString> SplitDevicePath(const CString& path)
{
    std::vector<CString> names;
    for (const CString& name : DevicePathNames(path)) {
        if (name == L"..") {
            if (!names.empty())
                names.pop_back();
        } else if (name != L".") {
            names.push_back(name);
        }
    }
    return names;
}

CString JoinDevicePath(const std::vector<CString>& names, size_t count)
{
    CString path;
    for (size_t i = 0; i < count; ++i)
        path += L"\\" + names[i];
    return path.IsEmpty() ? CString(L"\\") : path;
}

}  // namespace

std::vector<CString> DevicePathNames(const CString& path)
{
    std::vector<CString> names;
    CString text = path;
    text.Replace(L'/', L'\\');
    int start = 0;
    while (start <= text.GetLength()) {
        int end = text.Find(L'\\', start);
        if (end < 0)
            end = text.GetLength();
        if (end > start)
            names.push_back(text.Mid(start, end - start));
        start = end + 1;
    }
    return names;
}

qvxDataPath::qvxDataPath(const CString& devicePath)
{
    if (devicePath.IsEmpty())
        return;
    m_bEmpty = FALSE;
    const std::vector<CString> given = SplitDevicePath(devicePath);
    size_t onDisk = given.size();
    while (onDisk > 0 && GetFileAttributesW(JoinDevicePath(given, onDisk)) == INVALID_FILE_ATTRIBUTES)
        --onDisk;
    std::vector<CString> held;
    if (onDisk > 0) {
        // A link leading out of the device resolves to nothing: its path is then
        // compared as given, which still finds the same text named twice.
        const std::string host = DeviceToResolvedHostPath(JoinDevicePath(given, onDisk));
        const std::wstring device = host.empty() ? std::wstring() : HostToDevicePath(host);
        if (device.empty()) {
            m_Names = given;
            return;
        }
        held = SplitDevicePath(CString(device.c_str()));
    }
    m_nOnDisk = held.size();
    m_Names = std::move(held);
    m_Names.insert(m_Names.end(), given.begin() + static_cast<std::ptrdiff_t>(onDisk), given.end());
}

BOOL qvxDataPath::IsSameOrBeneath(const qvxDataPath& folder) const
{
    if (m_bEmpty || folder.m_bEmpty || folder.m_Names.size() > m_Names.size())
        return FALSE;
    for (size_t i = 0; i < folder.m_Names.size(); ++i) {
        const CString& mine = m_Names[i];
        const CString& theirs = folder.m_Names[i];
        if (mine == theirs)
            continue;
        // Two entries the disk holds whose names differ in case only are two
        // (a host file system may hold both); a name yet to be made is found as
        // the device's lookup finds it, without regard to case.
        if (i < m_nOnDisk && i < folder.m_nOnDisk)
            return FALSE;
        if (CompareStringW(LOCALE_SYSTEM_DEFAULT, NORM_IGNORECASE, mine, mine.GetLength(), theirs,
                           theirs.GetLength()) != CSTR_EQUAL)
            return FALSE;
    }
    return TRUE;
}
