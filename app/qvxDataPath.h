// Where a download's data lies on the device, as the device's disk resolves the
// path, so that two downloads that would reach one file or folder are known to
// do so whatever names they were given. The part of the path the disk holds is
// taken as it leads: every link inside the device followed to the folder it
// names, and each name as the disk holds it. The part that does not exist yet is
// kept as given. Names compare as the device's own lookup compares them: without
// regard to letter case, and nothing else (kana type and character width make
// other names).
#pragma once

#include <afxstr.h>
#include <windows.h>

#include <vector>

// The names of a device path as written, from its start: "/" read as "\\",
// empty names left out, "." and ".." kept.
std::vector<CString> DevicePathNames(const CString& path);

class qvxDataPath {
public:
    qvxDataPath() = default;
    // Looks at the disk now. An empty devicePath names nothing.
    explicit qvxDataPath(const CString& devicePath);

    BOOL IsEmpty() const { return m_bEmpty; }
    // Whether this names what `folder` names, or lies beneath it.
    BOOL IsSameOrBeneath(const qvxDataPath& folder) const;
    // Whether the two name one entry or one lies beneath the other: downloads
    // whose data paths overlap so write into each other's files.
    BOOL Overlaps(const qvxDataPath& other) const { return IsSameOrBeneath(other) || other.IsSameOrBeneath(*this); }

private:
    std::vector<CString> m_Names;  // from the device root down
    size_t m_nOnDisk = 0;          // how many leading names the disk holds, in its own letters
    BOOL m_bEmpty = TRUE;
};
