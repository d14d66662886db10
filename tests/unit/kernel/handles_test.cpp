/*
 * Checks the handle table. A lookup under the wrong object type returns null and sets
 * ERROR_INVALID_HANDLE. A removed handle no longer resolves, and its value is not given to the
 * next object added.
 */
#include "kernel/detail/handles.h"

#include <gtest/gtest.h>

namespace {
struct Thing : pl::KernelObject {};
struct Other : pl::KernelObject {};
}  // namespace

TEST(HandleTable, LookupIsCheckedByTypeAndNeverReusesHandles)
{
    HANDLE a = pl::AddHandle(std::make_shared<Thing>());
    EXPECT_NE(pl::LookupHandleAs<Thing>(a), nullptr);
    SetLastError(0);
    EXPECT_EQ(pl::LookupHandleAs<Other>(a), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));

    EXPECT_NE(pl::RemoveHandle(a), nullptr);
    EXPECT_EQ(pl::LookupHandle(a), nullptr);
    HANDLE b = pl::AddHandle(std::make_shared<Thing>());
    EXPECT_NE(a, b);
    EXPECT_EQ(pl::LookupHandle(reinterpret_cast<HANDLE>(0x1234567)), nullptr);
    pl::RemoveHandle(b);
}
