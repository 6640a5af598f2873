#pragma once

// Inner-outer-inner wall order: from a list running outer walls first, each
// stretch that starts at an outer wall is printed as its deeper walls (from
// the deepest), then the outer wall, then the first inner wall. Shared by
// both wall roads: items are anything whose wall index wall_index() reads
// (-1 for what is not a wall loop).

#include <cstddef>
#include <cstdint>
#include <vector>

namespace Plyvex {

template <class Item, class WallIndex>
std::vector<Item> inner_outer_inner_order(const std::vector<Item>& items, WallIndex wall_index) {
    // Hold back the walls of depth 2 and more (and thin walls) until the next
    // outer wall, so that every stretch keeps its members.
    std::vector<Item> working, held;
    working.reserve(items.size());
    for (const Item& item : items) {
        const int64_t w = wall_index(item);
        if (w == 0) {
            working.insert(working.end(), held.begin(), held.end());
            held.clear();
            working.push_back(item);
        } else if (w == 1) {
            working.push_back(item);
        } else {
            held.push_back(item);
        }
    }
    working.insert(working.end(), held.begin(), held.end());

    std::vector<Item> result = items;
    const ptrdiff_t count = ptrdiff_t(working.size());
    ptrdiff_t position = 0;
    while (position < count) {
        ptrdiff_t outer = -1, first = -1, second = -1, last = count - 1, scan_end = count - 1;
        for (ptrdiff_t k = position; k < count; ++k) {
            const int64_t w = wall_index(working[size_t(k)]);
            if (w == 0 && outer < 0)
                outer = k;
            if (w == 1 && first < 0 && outer >= 0 && k > outer)
                first = k;
            if (w == 2 && second < 0 && outer >= 0 && k > first)
                second = k;
            if (outer >= 0 && first >= 0 && second >= 0 && w == 0) {
                last = scan_end = k - 1;
                break;
            }
        }
        if (outer < 0 || first < 0 || second < 0)
            break;
        ptrdiff_t out = position;
        for (ptrdiff_t k = last; k >= second; --k)
            result[size_t(out++)] = working[size_t(k)];
        for (ptrdiff_t k = position; k < second; ++k)
            result[size_t(out++)] = working[size_t(k)];
        position = scan_end + 1;
    }
    return result;
}

} // namespace Plyvex
