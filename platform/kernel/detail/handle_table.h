// A table of handles handed out to callers. A handle is a key into the table,
// never a pointer: a stale or foreign handle fails the lookup instead of
// crashing. Keys are never reused within a process, so a stale handle can't
// hit a new object. Each kind of handle (kernel, GDI) has its own table, with
// its own range of keys so a handle of one kind cannot name an object of another.
#pragma once
#include "detail_guard.h"
#include "wintypes.h"

#include <cstdint>
#include <memory>
#include <mutex>
#include <unordered_map>

namespace pl {

template <class T>
class HandleTable {
public:
    explicit HandleTable(uintptr_t firstKey) : m_next(firstKey) {}

    uintptr_t Add(std::shared_ptr<T> obj)
    {
        std::lock_guard guard(m_lock);
        uintptr_t key = m_next;
        m_next += 4;
        m_objects.emplace(key, std::move(obj));
        return key;
    }

    // Null (and ERROR_INVALID_HANDLE) when the key is unknown.
    std::shared_ptr<T> Lookup(uintptr_t key)
    {
        std::lock_guard guard(m_lock);
        auto it = m_objects.find(key);
        if (it == m_objects.end()) {
            SetLastError(ERROR_INVALID_HANDLE);
            return nullptr;
        }
        return it->second;
    }

    // The object the key named, or null when unknown. The caller drops it, so
    // its destructor never runs under the table's lock.
    std::shared_ptr<T> Remove(uintptr_t key)
    {
        std::lock_guard guard(m_lock);
        auto it = m_objects.find(key);
        if (it == m_objects.end())
            return nullptr;
        auto obj = std::move(it->second);
        m_objects.erase(it);
        return obj;
    }

private:
    std::mutex m_lock;
    std::unordered_map<uintptr_t, std::shared_ptr<T>> m_objects;
    uintptr_t m_next;
};

}  // namespace pl
