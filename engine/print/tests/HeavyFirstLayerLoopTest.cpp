/*
 * Drives parallel_for_heavy_first, which takes a flag for each index, a limit on heavy indices
 * running together, a check for cancelling and the body. One test counts runs and the highest
 * number of heavy bodies at work at once, over several sizes and thread counts. The other follows
 * exceptions out of the loop, from the check, from the body and from a surrounding task group that
 * is being cancelled. Bodies run on several threads, so what they share is atomic or under a
 * mutex.
 */
#include "engine/print/HeavyFirstLayerLoop.hpp"
#include "engine/slicing/SlicingExceptions.hpp"
#include "testing/CancelledTaskGroup.hpp"

#include <gtest/gtest.h>

#include <tbb/global_control.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstddef>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace Plyvex {
namespace {

struct HeavyFirstCase {
    std::string name;
    std::vector<bool> heavy;
    size_t max_heavy;
    int threads;
};

// The listed positions may come in any order but must be below `count`, since they are written
// without a bounds check.
std::vector<bool> heavy_first_flags(size_t count, const std::vector<size_t>& heavy) {
    std::vector<bool> flags(count, false);
    for (size_t i : heavy)
        flags[i] = true;
    return flags;
}

// Every index runs once, whatever the threads, and never more heavy ones at once than allowed;
// on one thread the indices run in their order.
TEST(HeavyFirstLayerLoop, RunsEveryIndexOnceWithinTheHeavyLimit) {
    const HeavyFirstCase cases[] = {
        {"top and bottom skins", heavy_first_flags(212, {0, 1, 2, 208, 209, 210, 211}), 3, 8},
        {"one at a time", heavy_first_flags(60, {0, 1, 2, 3, 30, 31, 58, 59}), 1, 8},
        {"every layer heavy", std::vector<bool>(40, true), 2, 8},
        {"no heavy layer", std::vector<bool>(50, false), 3, 8},
        {"a zero limit means one", heavy_first_flags(20, {4, 5, 6}), 0, 4},
        {"fewer layers than threads", heavy_first_flags(3, {2}), 3, 8},
        {"no layer", {}, 3, 8},
        {"one thread", heavy_first_flags(30, {0, 29, 15}), 3, 1},
    };
    for (const HeavyFirstCase& c : cases) {
        SCOPED_TRACE(c.name);
        // The cap lasts as long as this object, so each case sets its own and gives it back at the
        // end of its round.
        tbb::global_control limit(tbb::global_control::max_allowed_parallelism, size_t(c.threads));
        // Sized at construction because atomics cannot be copied or moved; the counters start at
        // zero.
        std::vector<std::atomic<int>> runs(c.heavy.size());
        std::atomic<size_t> heavy_now{0};
        std::atomic<size_t> heavy_most{0};
        std::mutex order_mutex;
        std::vector<size_t> order;
        parallel_for_heavy_first(
            c.heavy, c.max_heavy, [] {},
            [&](size_t i) {
                ++runs[i];
                {
                    // The lock ends with this inner block. Held through the sleep below, it would
                    // keep heavy bodies apart by itself and hide a broken limit.
                    std::lock_guard lock(order_mutex);
                    order.push_back(i);
                }
                if (!c.heavy[i])
                    return;
                const size_t now = ++heavy_now;
                size_t most = heavy_most.load();
                // Raises the peak to `now` unless another worker has already stored as much. A
                // failed exchange reloads `most`, so a worker holding 2 stops once it sees a 3.
                while (now > most && !heavy_most.compare_exchange_weak(most, now)) {
                }
                // Long enough for the other workers to reach heavy layers meanwhile.
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
                --heavy_now;
            });
        for (size_t i = 0; i < runs.size(); ++i)
            EXPECT_EQ(runs[i].load(), 1) << "index " << i;
        EXPECT_LE(heavy_most.load(), std::max<size_t>(c.max_heavy, 1));
        // On one thread the heavy flags must not reorder anything: with 0, 15 and 29 heavy, the
        // run is still 0 to 29.
        if (c.threads == 1) {
            std::vector<size_t> plain(c.heavy.size());
            for (size_t i = 0; i < plain.size(); ++i)
                plain[i] = i;
            EXPECT_EQ(order, plain);
        }
    }
}

// A cancel reaches the caller as thrown and leaves indices undone; another error of a body
// too. Nested in a task group being cancelled, the loop throws rather than return.
TEST(HeavyFirstLayerLoop, ErrorsReachTheCaller) {
    tbb::global_control limit(tbb::global_control::max_allowed_parallelism, 8);
    const std::vector<bool> heavy = heavy_first_flags(2000, {0, 1, 2, 1990, 1999});
    std::atomic<bool> canceled{false};
    std::atomic<size_t> done{0};
    EXPECT_THROW(parallel_for_heavy_first(
                     heavy, 3,
                     [&] {
                         if (canceled)
                             throw CanceledException();
                     },
                     [&](size_t i) {
                         // The body only raises the flag and returns; the exception comes from the
                         // check. Index 10 itself therefore still counts as done.
                         if (i == 10)
                             canceled = true;
                         ++done;
                     }),
                 CanceledException);
    EXPECT_LT(done.load(), 2000u);

    EXPECT_THROW(parallel_for_heavy_first(
                     heavy, 3, [] {},
                     [](size_t i) {
                         // Index 1990 is one of the heavy ones, so this error leaves from a heavy
                         // body.
                         if (i == 1990)
                             throw std::runtime_error("broken layer");
                     }),
                 std::runtime_error);

    // TBB drops the work of a cancelled group without an error, so a plain return would look like
    // a finished loop. Neither the check nor the body throws here, which leaves the loop itself as
    // the source of the exception.
    bool threw = false;
    testing_support::inside_cancelled_group([&] {
        try {
            parallel_for_heavy_first(
                heavy, 3, [] {}, [](size_t) {});
        } catch (const CanceledException&) {
            threw = true;
        }
    });
    EXPECT_TRUE(threw);
}

} // namespace
} // namespace Plyvex
