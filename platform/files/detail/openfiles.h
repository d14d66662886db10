// Files open through CreateFileW in this process, for the share-mode checks.
#pragma once
#include "detail_guard.h"
#include "wintypes.h"

#include "kernel/detail/handles.h"

#include <string>
#include <sys/types.h>

namespace pl::files {

// An open file behind a HANDLE. The descriptor is closed when the last reference
// goes (CloseHandle drops the table's), so a call running on another thread keeps
// its descriptor valid until it returns.
class FileObject : public KernelObject {
public:
    FileObject(int fd, DWORD access, DWORD share, dev_t dev, ino_t ino);
    ~FileObject() override;
    FileObject(const FileObject&) = delete;
    FileObject& operator=(const FileObject&) = delete;

    int Fd() const { return m_fd; }
    bool CanRead() const { return m_read; }
    bool CanWrite() const { return m_write; }

private:
    friend class ShareTable;
    int m_fd;
    bool m_read;
    bool m_write;
    DWORD m_share;
    dev_t m_dev;
    ino_t m_ino;
    bool m_registered = false;
};

class ShareTable {
public:
    // Registers the file unless an open of the same host file forbids it (then
    // false, ERROR_SHARING_VIOLATION).
    static bool Register(FileObject& f);
    static void Unregister(FileObject& f);
    // True when every open of the host file allows deleting and renaming it.
    static bool MayDelete(const std::string& host);
    // True when every open of the host file allows reading it.
    static bool MayRead(const std::string& host);

private:
    static bool EveryOpenShares(const std::string& host, DWORD shareBit, bool follow);
};

}  // namespace pl::files
