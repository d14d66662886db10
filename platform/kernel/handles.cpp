#include "detail/handles.h"

#include <mutex>
#include <unordered_map>

namespace pl {
namespace {

struct Table {
    std::mutex lock;
    std::unordered_map<uintptr_t, std::shared_ptr<KernelObject>> objects;
    // Handles are never reused within a process, so a stale handle can't hit a new object.
    uintptr_t next = 0x1000;
};

Table& table()
{
    static Table* t = new Table;  // outlives every static destructor that closes handles
    return *t;
}

}  // namespace

HANDLE AddHandle(std::shared_ptr<KernelObject> obj)
{
    Table& t = table();
    std::lock_guard guard(t.lock);
    uintptr_t key = t.next;
    t.next += 4;
    t.objects.emplace(key, std::move(obj));
    return reinterpret_cast<HANDLE>(key);
}

std::shared_ptr<KernelObject> LookupHandle(HANDLE h)
{
    Table& t = table();
    std::lock_guard guard(t.lock);
    auto it = t.objects.find(reinterpret_cast<uintptr_t>(h));
    if (it == t.objects.end()) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    return it->second;
}

std::shared_ptr<KernelObject> RemoveHandle(HANDLE h)
{
    Table& t = table();
    std::lock_guard guard(t.lock);
    auto it = t.objects.find(reinterpret_cast<uintptr_t>(h));
    if (it == t.objects.end())
        return nullptr;
    auto obj = std::move(it->second);
    t.objects.erase(it);
    return obj;
}

}  // namespace pl

namespace {
thread_local DWORD t_lastError = 0;
}

DWORD GetLastError()
{
    return t_lastError;
}

void SetLastError(DWORD dwErrCode)
{
    t_lastError = dwErrCode;
}
