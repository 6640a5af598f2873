#include "engine/utils/BlockScan.hpp"

#include <gtest/gtest.h>

#include <tbb/task_arena.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace Plyvex {
namespace {

// Item i weighs a scrambled i % 13: every item's running sum before it and the total
// are those of a serial loop, on one thread and on eight, with blocks that cut the
// range unevenly, a block larger than the range, one item a block and a block size of
// zero (one item a block too).
TEST(BlockScan, RunningSumsOfASerialLoop) {
    const auto weight = [](size_t i) { return uint64_t(i * 7 % 13); };
    for (const size_t count : {size_t(0), size_t(1), size_t(5000)})
        for (const size_t block : {size_t(0), size_t(1), size_t(97), size_t(100000)})
            for (const int threads : {1, 8}) {
                SCOPED_TRACE(testing::Message() << count << " items, blocks of " << block << ", "
                                                << threads << " threads");
                std::vector<uint64_t> expected(count);
                uint64_t sum = 0;
                for (size_t i = 0; i < count; ++i) {
                    expected[i] = sum;
                    sum += weight(i);
                }
                std::vector<uint64_t> before(count, 99);
                tbb::task_arena arena(threads);
                const uint64_t total = arena.execute([&] {
                    return parallel_scan_in_blocks(
                        count, block, uint64_t(0),
                        [&](size_t begin, size_t end, uint64_t running, bool final) {
                            for (size_t i = begin; i != end; ++i) {
                                if (final)
                                    before[i] = running;
                                running += weight(i);
                            }
                            return running;
                        },
                        std::plus<uint64_t>());
                });
                EXPECT_EQ(total, sum);
                EXPECT_EQ(before, expected);
            }
}

// The blocks' sums are joined in block order: a join that does not commute (strings
// appended) gives the serial result.
TEST(BlockScan, JoinsBlocksInOrder) {
    const std::string letters = "the quick brown fox jumps over the lazy dog";
    std::vector<std::string> prefix(letters.size());
    tbb::task_arena arena(8);
    const std::string whole = arena.execute([&] {
        return parallel_scan_in_blocks(
            letters.size(), 3, std::string(),
            [&](size_t begin, size_t end, std::string running, bool final) {
                for (size_t i = begin; i != end; ++i) {
                    if (final)
                        prefix[i] = running;
                    running += letters[i];
                }
                return running;
            },
            std::plus<std::string>());
    });
    EXPECT_EQ(whole, letters);
    for (size_t i = 0; i < letters.size(); ++i)
        EXPECT_EQ(prefix[i], letters.substr(0, i)) << "item " << i;
}

} // namespace
} // namespace Plyvex
