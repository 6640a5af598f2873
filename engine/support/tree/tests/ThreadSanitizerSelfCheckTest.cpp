// A deliberate data race between two tasks of a parallel loop, for the
// ThreadSanitizer run of scripts/tsan.sh to prove that it still sees races in
// our code running on the task scheduler's threads. Disabled: the script runs
// it on its own and expects the report; no other build runs it.

#include <gtest/gtest.h>
#include <tbb/parallel_for.h>

#include <atomic>
#include <chrono>
#include <vector>

namespace {

TEST(ThreadSanitizerSelfCheck, DISABLED_UnguardedSharedCountIsReported) {
    std::atomic<int> started{0};
    std::vector<long> count(1, 0);
    tbb::parallel_for(0, 2, 1, [&](int) {
        // Relaxed: no ordering between the tasks. Each waits (for at most a
        // few seconds) until the other runs too, so both write at once.
        started.fetch_add(1, std::memory_order_relaxed);
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(3);
        while (started.load(std::memory_order_relaxed) < 2 &&
               std::chrono::steady_clock::now() < until) {
        }
        for (int i = 0; i < 1000; ++i)
            count[0] += i % 3;
    });
    EXPECT_EQ(started.load(), 2);
}

} // namespace
