// A deliberate data race inside a parallel loop, for the ThreadSanitizer run
// of scripts/tsan.sh to prove that it still sees races in our code running on
// the task scheduler's threads. Disabled: the script runs it on its own and
// expects the report; no other build runs it.

#include <gtest/gtest.h>
#include <tbb/blocked_range.h>
#include <tbb/parallel_for.h>

#include <atomic>
#include <vector>

namespace {

TEST(ThreadSanitizerSelfCheck, DISABLED_UnguardedSharedCountIsReported) {
    // The count is written from every task without a lock: a real race.
    std::vector<long> count(1, 0);
    std::atomic<int> tasks{0};
    tbb::parallel_for(tbb::blocked_range<int>(0, 4096, 1), [&](const tbb::blocked_range<int>& r) {
        tasks.fetch_add(1, std::memory_order_relaxed);
        for (int i = r.begin(); i != r.end(); ++i)
            count[0] += i % 3;
    });
    EXPECT_GT(tasks.load(), 0);
}

} // namespace
