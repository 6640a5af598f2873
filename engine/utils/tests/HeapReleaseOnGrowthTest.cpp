#include "engine/utils/HeapReleaseOnGrowth.hpp"

#include <gtest/gtest.h>

#include <cstddef>
#include <memory>

namespace Plyvex {
namespace {

// The releases follow the resident size: it must be read in bytes, from the resident column,
// and move with the pages the process touches.
TEST(ResidentBytes, GrowsByThePagesTouched) {
#if !defined(__linux__)
    GTEST_SKIP() << "the resident size is read on Linux only";
#endif
    const uint64_t before = resident_bytes();
    ASSERT_GT(before, uint64_t(1) << 20);
    constexpr size_t size = size_t(32) << 20;
    const std::unique_ptr<char[]> block(new char[size]);
    volatile char* const pages = block.get();
    for (size_t i = 0; i < size; i += 4096)
        pages[i] = char(i);
    const uint64_t after = resident_bytes();
    EXPECT_GE(after, before + size * 3 / 4);
    EXPECT_LE(after, before + 2 * size);
}

} // namespace
} // namespace Plyvex
