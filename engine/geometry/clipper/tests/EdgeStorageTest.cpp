// Spare edge blocks: a thread reuses the block it freed last, while all
// threads together keep at most one block's worth, and what they keep is
// counted back when they give it up or end. Other tests' worker threads may
// still keep spares, so counts are taken relative to the start.

#include "engine/geometry/clipper/EdgeStorage.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <barrier>
#include <cstddef>
#include <thread>
#include <vector>

namespace Plyvex::ClipperEngine {
namespace {

TEST(SpareEdgeBlocks, ThreadsKeepAtMostOneBlockTogether) {
    const size_t before = spare_edge_bytes_kept.load();
    constexpr size_t threads = 8;
    constexpr size_t half = spare_edge_block_bytes / 2;
    size_t kept_at_once = 0;
    std::barrier freed(threads + 1);
    std::barrier checked(threads + 1);
    std::vector<std::thread> pool;
    for (size_t t = 0; t < threads; ++t)
        pool.emplace_back([&] {
            allocate_edges<std::byte>(half).reset();
            freed.arrive_and_wait();
            checked.arrive_and_wait();
            release_spare_edge_block();
            // A spare left at the thread's end is counted back as well.
            allocate_edges<std::byte>(half).reset();
        });
    freed.arrive_and_wait();
    kept_at_once = spare_edge_bytes_kept.load();
    checked.arrive_and_wait();
    for (std::thread& thread : pool)
        thread.join();
    EXPECT_LE(kept_at_once, std::max(before, spare_edge_block_bytes));
    if (before + half <= spare_edge_block_bytes) {
        EXPECT_GT(kept_at_once, before);
    }
    EXPECT_EQ(spare_edge_bytes_kept.load(), before);
}

TEST(SpareEdgeBlocks, ThreadReusesItsSpareWhileThereIsRoom) {
    std::thread([] {
        const size_t before = spare_edge_bytes_kept.load();
        const bool room = before + 1024 <= spare_edge_block_bytes;
        std::byte* first = nullptr;
        {
            EdgeBlock<std::byte> block = allocate_edges<std::byte>(1024);
            first = block.get();
        }
        EXPECT_EQ(spare_edge_bytes_kept.load(), before + (room ? 1024 : 0));
        // Taken again by a block of no more bytes, no longer counted.
        EdgeBlock<std::byte> again = allocate_edges<std::byte>(512);
        if (room) {
            EXPECT_EQ(again.get(), first);
        }
        EXPECT_EQ(spare_edge_bytes_kept.load(), before);
        // Larger than a spare may be: back to the heap, nothing kept.
        allocate_edges<std::byte>(spare_edge_block_bytes + 1).reset();
        EXPECT_EQ(spare_edge_bytes_kept.load(), before);
    }).join();
}

} // namespace
} // namespace Plyvex::ClipperEngine
