// A template's item count is its own claim: reading one that claims many items
// in a few bytes must not reserve room for them. This binary replaces the global
// operator new to see the largest single request, so it stands alone.
#include "user/detail/dialog_template.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <new>
#include <vector>

namespace {
std::atomic<size_t> g_largest{0};
}

void* operator new(size_t n)
{
    size_t seen = g_largest.load();
    while (n > seen && !g_largest.compare_exchange_weak(seen, n)) {
    }
    if (void* p = std::malloc(n ? n : 1))
        return p;
    throw std::bad_alloc();
}

void operator delete(void* p) noexcept
{
    std::free(p);
}

void operator delete(void* p, size_t) noexcept
{
    std::free(p);
}

namespace {

// A plain template's header: style, extended style, item count, position and size,
// then an empty menu, class and caption; `tail` bytes of zeros follow.
std::vector<unsigned char> Header(unsigned short count, size_t tail)
{
    std::vector<unsigned char> b(18 + 6 + tail, 0);
    b[8] = static_cast<unsigned char>(count & 0xFF);
    b[9] = static_cast<unsigned char>(count >> 8);
    return b;
}

TEST(DialogTemplateReserve, AClaimedCountCostsNoMoreThanTheBytesCanHold)
{
    struct Case {
        unsigned short count;
        size_t tail;
    } cases[] = {{0xFFFF, 0}, {0xFFFF, 23}, {0xFFFF, 24 * 10}, {1000, 0}};
    for (const Case& c : cases) {
        const auto bytes = Header(c.count, c.tail);
        g_largest = 0;
        const auto t = pl::user::ParseDialogTemplate(bytes.data(), bytes.size());
        EXPECT_FALSE(t) << "a template whose items are missing is refused";
        // Room for the items the bytes could hold, plus small strings: far below
        // the 65,535 items claimed (megabytes).
        EXPECT_LT(g_largest.load(), 64u * 1024) << c.count << " items claimed in " << bytes.size() << " bytes";
    }
}

}  // namespace
