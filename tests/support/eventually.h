// Waiting for what another thread or process brings about: the one wait for a
// condition the tests use.
//
// A test that needs a condition made elsewhere (a flag set inside the work, a
// handle going invalid, a file appearing) polls for that condition rather than
// sleeping a fixed time or counting iterations: a loaded machine may take many
// times what an idle one does, so the bound is generous, and a condition that
// holds early ends the wait at once.
//
//   ASSERT_TRUE(qvx::test::Eventually([&] { return !h.is_valid(); }));
#pragma once

#include <algorithm>
#include <chrono>
#include <thread>

namespace qvx::test {

// The bound for a condition that normally holds within milliseconds.
inline constexpr std::chrono::milliseconds kEventually = std::chrono::seconds(30);

// Polls `done` until it holds (true) or `limit` has passed (false, after one
// last look). The first pause between looks is `every`; the pauses then grow
// to at most 100 ms, so that a long wait does not keep asking (a status from
// the engine's thread, a window tree from the program) many times a second.
// `every` 0 never pauses: for a condition that waits itself (for an alert).
template <class Pred>
bool Eventually(Pred&& done, std::chrono::milliseconds limit = kEventually,
                std::chrono::milliseconds every = std::chrono::milliseconds(5))
{
    const auto end = std::chrono::steady_clock::now() + limit;
    const auto longest = std::max(every, std::chrono::milliseconds(100));
    auto pause = every;
    for (;;) {
        if (done())
            return true;
        if (std::chrono::steady_clock::now() >= end)
            return done();
        std::this_thread::sleep_for(pause);
        if (pause.count() > 0)
            pause = std::min(longest, pause + std::max(pause / 2, std::chrono::milliseconds(1)));
    }
}

}  // namespace qvx::test
