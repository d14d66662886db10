// The cross-process part of a named mutex: its existence. Each process that has
// the mutex open holds a shared flock on a record file in the runtime folder; a
// creator finds out whether anyone else holds it by trying for an exclusive lock,
// under a second "guard" lock so that two creators cannot both see it as new.
// Locks go with the process, so a crashed instance leaves no name behind.
#pragma once
#include "detail_guard.h"

#include <memory>
#include <string>
#include <string_view>

namespace pl {

class NamedMutexFile {
public:
    explicit NamedMutexFile(int fd) : m_fd(fd) {}
    ~NamedMutexFile();
    NamedMutexFile(const NamedMutexFile&) = delete;
    NamedMutexFile& operator=(const NamedMutexFile&) = delete;

private:
    int m_fd;
};

// The record file's name for a mutex name: a hash, so that no name (with '/',
// '\', "..", or any length) can become a path.
std::string NamedMutexFileName(std::wstring_view name);

// Opens and share-locks the record of `name`; `existed` tells whether another
// process held it already. Null with `error` (a platform error code) on failure.
std::unique_ptr<NamedMutexFile> OpenNamedMutexFile(std::wstring_view name, bool& existed, unsigned long& error);

}  // namespace pl
