/*
 * Checks that the whole-loop helpers do all their work even when called from a task group that is
 * already cancelled, and that they still pass on exceptions. Both tests run in an arena of their
 * own with four slots, so the loops don't depend on the default arena's size.
 */
#include "engine/utils/WholeParallel.hpp"

#include "testing/CancelledTaskGroup.hpp"

#include <gtest/gtest.h>

#include <tbb/blocked_range.h>
#include <tbb/task_arena.h>

#include <atomic>
#include <stdexcept>

namespace Plyvex {
namespace {

using testing_support::inside_cancelled_group;

TEST(WholeParallel, EveryIndexRunsInsideACancelledGroup) {
    constexpr size_t count = 10000;
    tbb::task_arena(4).execute([&] {
        std::atomic<size_t> plain = 0;
        std::atomic<size_t> by_index = 0;
        std::atomic<size_t> by_range = 0;
        // Plain variables are enough here: they are written by the code that calls the loops, not
        // by the loop bodies.
        size_t sum = 0;
        int invoked = 0;
        inside_cancelled_group([&] {
            // What the whole loops exist for: a plain nested loop leaves indices out.
            tbb::parallel_for(size_t(0), count, [&](size_t) { ++plain; });
            parallel_for_whole(size_t(0), count, [&](size_t) { ++by_index; });
            parallel_for_whole(tbb::blocked_range<size_t>(0, count, 16),
                               [&](const tbb::blocked_range<size_t>& r) { by_range += r.size(); });
            // The running value s comes in with what was summed before, so the body has to add to
            // it and return it, not start from zero.
            sum = parallel_reduce_whole(
                tbb::blocked_range<size_t>(0, count, 16), size_t(0),
                [](const tbb::blocked_range<size_t>& r, size_t s) {
                    for (size_t i = r.begin(); i != r.end(); ++i)
                        s += i;
                    return s;
                },
                [](size_t a, size_t b) { return a + b; });
            std::atomic<int> branches = 0;
            parallel_invoke_whole([&] { ++branches; }, [&] { ++branches; }, [&] { ++branches; });
            invoked = branches.load();
        });
        // Proves that the group really was cancelled; without this the equal counts below would
        // show nothing.
        EXPECT_LT(plain.load(), count);
        EXPECT_EQ(by_index.load(), count);
        EXPECT_EQ(by_range.load(), count);
        // The sum of 0 to 9999 is 49995000, so a skipped or repeated index shows unless such
        // errors cancel out.
        EXPECT_EQ(sum, count * (count - 1) / 2);
        EXPECT_EQ(invoked, 3);
    });
}

TEST(WholeParallel, ABodysExceptionReachesTheCaller) {
    tbb::task_arena(4).execute([] {
        EXPECT_THROW(parallel_for_whole(0, 1000,
                                        [](int i) {
                                            if (i == 500)
                                                throw std::runtime_error("failed");
                                        }),
                     std::runtime_error);
    });
}

} // namespace
} // namespace Plyvex
