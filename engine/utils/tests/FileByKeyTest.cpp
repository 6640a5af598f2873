#include "engine/utils/FileByKey.hpp"

#include <gtest/gtest.h>

#include <tbb/task_arena.h>

#include <algorithm>
#include <cstdint>
#include <vector>

namespace Plyvex {
namespace {

// Items i = 0..n-1 keyed by a scrambled i % 13, key 12 left out: filed as a
// stable sort by key puts them, on one thread and on eight, with chunks that
// cut through runs of keys, a chunk larger than all items and one item a chunk.
TEST(FileByKey, FilesAsAStableSortByKey) {
    constexpr size_t keys = 12;
    const auto key_of = [](uint32_t item) { return size_t(item * 7u % 13u); };
    for (const size_t count : {size_t(0), size_t(1), size_t(5000)})
        for (const size_t chunk : {size_t(1), size_t(97), size_t(100000)})
            for (const int threads : {1, 8}) {
                SCOPED_TRACE(testing::Message() << count << " items, chunks of " << chunk << ", "
                                                << threads << " threads");
                std::vector<uint32_t> expected;
                for (uint32_t i = 0; i < count; ++i)
                    if (key_of(i) < keys)
                        expected.push_back(i);
                std::stable_sort(expected.begin(), expected.end(),
                                 [&](uint32_t a, uint32_t b) { return key_of(a) < key_of(b); });
                std::vector<uint32_t> filed = {99}; // replaced, not appended to
                tbb::task_arena arena(threads);
                const std::vector<size_t> starts = arena.execute([&] {
                    return file_by_key(
                        count, keys, chunk, [](size_t i) { return uint32_t(i); }, key_of, filed);
                });
                EXPECT_EQ(filed, expected);
                ASSERT_EQ(starts.size(), keys + 1);
                EXPECT_EQ(starts.front(), 0u);
                EXPECT_EQ(starts.back(), expected.size());
                for (size_t key = 0; key < keys; ++key)
                    for (size_t at = starts[key]; at < starts[key + 1]; ++at)
                        ASSERT_EQ(key_of(filed[at]), key) << "at " << at;
            }
}

} // namespace
} // namespace Plyvex
