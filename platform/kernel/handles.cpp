#include "detail/handles.h"
#include "detail/handle_table.h"

namespace pl {
namespace {

HandleTable<KernelObject>& table()
{
    // Keys start at 0x1000; the GDI table's lie far above them.
    // Leaked on purpose: it outlives every static destructor that closes handles.
    static auto* t = new HandleTable<KernelObject>(0x1000);
    return *t;
}

}  // namespace

HANDLE AddHandle(std::shared_ptr<KernelObject> obj)
{
    return reinterpret_cast<HANDLE>(table().Add(std::move(obj)));
}

std::shared_ptr<KernelObject> LookupHandle(HANDLE h)
{
    return table().Lookup(reinterpret_cast<uintptr_t>(h));
}

std::shared_ptr<KernelObject> RemoveHandle(HANDLE h)
{
    return table().Remove(reinterpret_cast<uintptr_t>(h));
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
