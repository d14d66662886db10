// The kernel handle table. A HANDLE given to callers is a key into this table,
// never a pointer: a stale or foreign handle fails the lookup instead of crashing.
#pragma once
#include "detail_guard.h"
#include "wintypes.h"

#include <memory>

namespace pl {

// Base of every object behind a kernel HANDLE (threads, mutexes, events, files,
// find handles, ...). The object lives while the table or a caller holds it.
class KernelObject {
public:
    virtual ~KernelObject() = default;
    // Called when the last handle to the object is closed (CloseHandle); the
    // object may still be referenced by a waiter that looked it up earlier.
    virtual void OnClose() {}
};

// Registers the object and returns a fresh handle for it (never NULL or
// INVALID_HANDLE_VALUE).
HANDLE AddHandle(std::shared_ptr<KernelObject> obj);

// The object behind the handle, or null (last error ERROR_INVALID_HANDLE) when the
// handle is unknown or of another type.
std::shared_ptr<KernelObject> LookupHandle(HANDLE h);

template <class T>
std::shared_ptr<T> LookupHandleAs(HANDLE h)
{
    auto obj = std::dynamic_pointer_cast<T>(LookupHandle(h));
    if (!obj)
        SetLastError(ERROR_INVALID_HANDLE);
    return obj;
}

// Removes the handle; returns the object it named, or null when unknown.
std::shared_ptr<KernelObject> RemoveHandle(HANDLE h);

}  // namespace pl
