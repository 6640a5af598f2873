#include "engine/print/SharedLayerResults.hpp"

#include <gtest/gtest.h>
#include <tbb/global_control.h>
#include <tbb/parallel_for.h>

#include <atomic>
#include <memory>

namespace Plyvex {
namespace {

// Groups {0, 1, 2}, {3}, {4, 5} and {6, 7} (7 is 6's). Each group's result is
// made once, every layer gets it, and the helper holds no copy once the
// last layer of a group has been served.
TEST(SharedLayerResults, EachGroupMadeOnceAndFreedAfterItsLastUse) {
    const std::vector<size_t> leaders{0, 0, 0, 3, 4, 4, 6, 6};
    for (const size_t threads : {1u, 8u}) {
        tbb::global_control limit(tbb::global_control::max_allowed_parallelism, threads);
        for (int round = 0; round < 20; ++round) {
            SharedLayerResults<std::shared_ptr<size_t>> shared(leaders);
            std::vector<std::atomic<int>> made(leaders.size());
            std::vector<std::shared_ptr<size_t>> got(leaders.size());
            tbb::parallel_for(size_t(0), leaders.size(), [&](size_t k) {
                got[k] = shared.of(k, [&] {
                    ++made[leaders[k]];
                    return std::make_shared<size_t>(leaders[k]);
                });
            });
            for (size_t k = 0; k < leaders.size(); ++k) {
                ASSERT_TRUE(got[k]) << k;
                EXPECT_EQ(*got[k], leaders[k]) << k;
                EXPECT_EQ(made[k].load(), leaders[k] == k ? 1 : 0) << k;
            }
            // Only the layers hold the results now: 3, 1, 2 and 2 of them.
            EXPECT_EQ(got[0].use_count(), 3);
            EXPECT_EQ(got[3].use_count(), 1);
            EXPECT_EQ(got[5].use_count(), 2);
            EXPECT_EQ(got[7].use_count(), 2);
        }
    }
}

} // namespace
} // namespace Plyvex
