#include "engine/utils/PageBlock.hpp"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <utility>

namespace Plyvex {
namespace {

// Whole pages, page aligned, every byte writable, and the process-wide count
// follows the blocks alive: the node chunks of the tree support rest on all
// four.
TEST(PageBlock, WholePagesCountedWhileAlive) {
    const size_t page = PageBlock::page_size();
    ASSERT_GT(page, 0u);
    struct Case {
        size_t bytes;
        size_t pages;
    };
    const Case cases[] = {{1, 1}, {page - 1, 1}, {page, 1}, {page + 1, 2}, {3 * page + 5, 4}};
    for (const Case& c : cases) {
        const size_t before = PageBlock::mapped_bytes();
        {
            const PageBlock block(c.bytes);
            ASSERT_NE(block.data(), nullptr) << c.bytes;
            EXPECT_EQ(block.size(), c.pages * page) << c.bytes;
            EXPECT_EQ(reinterpret_cast<uintptr_t>(block.data()) % page, 0u) << c.bytes;
            std::memset(block.data(), 0x5a, block.size());
            EXPECT_EQ(static_cast<unsigned char*>(block.data())[block.size() - 1], 0x5a);
            EXPECT_EQ(PageBlock::mapped_bytes(), before + block.size()) << c.bytes;
        }
        EXPECT_EQ(PageBlock::mapped_bytes(), before) << c.bytes;
    }
    const PageBlock none(0);
    EXPECT_EQ(none.data(), nullptr);
    EXPECT_EQ(none.size(), 0u);
}

// A move hands the pages on and maps nothing; assigning over a block unmaps
// the pages it held.
TEST(PageBlock, MovesHandThePagesOn) {
    const size_t page = PageBlock::page_size();
    const size_t before = PageBlock::mapped_bytes();
    PageBlock a(page);
    void* const pages = a.data();
    PageBlock b(std::move(a));
    EXPECT_EQ(a.data(), nullptr);
    EXPECT_EQ(a.size(), 0u);
    EXPECT_EQ(b.data(), pages);
    EXPECT_EQ(PageBlock::mapped_bytes(), before + page);
    PageBlock c(2 * page);
    c = std::move(b);
    EXPECT_EQ(c.data(), pages);
    EXPECT_EQ(c.size(), page);
    EXPECT_EQ(b.data(), nullptr);
    EXPECT_EQ(PageBlock::mapped_bytes(), before + page);
    c = PageBlock();
    EXPECT_EQ(PageBlock::mapped_bytes(), before);
}

} // namespace
} // namespace Plyvex
