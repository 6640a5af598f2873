// The sweep's heaps walk their levels by pointer. Their moves must stay those
// of the plain walk by index, so that each heap, and the order in which
// entries of one height leave it, stays as it was. Pops and root replacements
// are compared with the plain walk on heaps of every size up to a few levels,
// with many equal keys.

#include "engine/geometry/clipper/ClipperSweepImpl.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <utility>
#include <vector>

namespace Plyvex::ClipperEngine {
namespace {

using Entry = std::pair<int32_t, int32_t>; // key, payload that tells equal keys apart
constexpr auto key = [](const Entry& e) { return e.first; };

// The plain walks: the larger child by index, ties to the right one when
// popping and to the left one when replacing the root.
void plain_pop(std::vector<Entry>& h) {
    const size_t n = h.size();
    if (n > 1) {
        const Entry value = h[n - 1];
        const size_t len = n - 1;
        size_t hole = 0;
        while (hole < (len - 1) / 2) {
            size_t child = 2 * (hole + 1);
            if (h[child].first < h[child - 1].first)
                --child;
            h[hole] = h[child];
            hole = child;
        }
        if ((len & 1) == 0 && hole == (len - 2) / 2) {
            h[hole] = h[2 * hole + 1];
            hole = 2 * hole + 1;
        }
        sweep::sift_up(h.data(), hole, value, key);
    }
    h.pop_back();
}

void plain_sink_root(std::vector<Entry>& h, const Entry& entry) {
    const size_t n = h.size();
    size_t i = 0;
    for (size_t c = 1; c < n; c = 2 * i + 1) {
        if (c + 1 < n && h[c].first < h[c + 1].first)
            ++c;
        if (!(entry.first < h[c].first))
            break;
        h[i] = h[c];
        i = c;
    }
    h[i] = entry;
}

// Deterministic keys from a few distinct values, so that ties abound.
std::vector<Entry> heap_of(size_t n, uint32_t seed, int32_t distinct) {
    std::vector<Entry> h;
    uint32_t s = seed * 2654435761u + 1;
    for (size_t i = 0; i < n; ++i) {
        s = s * 1664525u + 1013904223u;
        sweep::push_heap_entry(h, Entry{int32_t(s >> 16) % distinct, int32_t(i)}, key);
    }
    return h;
}

TEST(SweepHeap, PointerWalksMakeThePlainWalksMoves) {
    for (int32_t distinct : {1, 2, 3, 7, 1000})
        for (size_t n = 1; n <= 40; ++n)
            for (uint32_t seed = 0; seed < 8; ++seed) {
                SCOPED_TRACE(testing::Message()
                             << "n " << n << " distinct " << distinct << " seed " << seed);
                const std::vector<Entry> start = heap_of(n, seed, distinct);

                // Popping the heap empty, entry by entry.
                std::vector<Entry> a = start, b = start;
                while (!a.empty()) {
                    sweep::pop_heap_entry(a, key);
                    plain_pop(b);
                    ASSERT_EQ(a, b);
                }

                // A new root at every height from above the largest key to
                // below the smallest.
                for (int32_t k = -1; k <= distinct; ++k) {
                    a = start;
                    b = start;
                    sweep::sink_root(a, Entry{k, -1}, key);
                    plain_sink_root(b, Entry{k, -1});
                    ASSERT_EQ(a, b) << "new root key " << k;
                }
            }
}

} // namespace
} // namespace Plyvex::ClipperEngine
