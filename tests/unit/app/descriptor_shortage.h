// A shortage of file descriptors in the test's own process, for tests of what
// meets one.
#pragma once

#include <sys/resource.h>
#include <unistd.h>

// No new descriptor is to be had in this process while it lives: the limit is
// set to the lowest free number, which a new descriptor would take.
class DescriptorShortage {
public:
    DescriptorShortage()
    {
        const int lowestFree = ::dup(0);
        if (lowestFree < 0)
            return;
        ::close(lowestFree);
        if (::getrlimit(RLIMIT_NOFILE, &m_saved) != 0)
            return;
        rlimit shortage = m_saved;
        shortage.rlim_cur = static_cast<rlim_t>(lowestFree);
        m_bShort = ::setrlimit(RLIMIT_NOFILE, &shortage) == 0;
    }
    ~DescriptorShortage()
    {
        if (m_bShort)
            ::setrlimit(RLIMIT_NOFILE, &m_saved);
    }
    bool Short() const { return m_bShort; }

private:
    rlimit m_saved{};
    bool m_bShort = false;
};
