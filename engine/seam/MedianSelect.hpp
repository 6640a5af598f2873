#pragma once

// Partial ordering of a range around one position (quickselect with a median
// of three), which both spatial trees of the seam placer build their levels by.

#include <cstddef>
#include <span>
#include <utility>

namespace Plyvex {

// Rearranges items[left..right] (inclusive) so that items[k] is the element a
// sort by key() would put there, nothing before it has a larger key and
// nothing after it a smaller one. Comparisons are strict, so elements with the
// pivot's key may end on either side of it.
template <class T, class Key>
void median_select(std::span<T> items, size_t left, size_t right, size_t k, const Key& key) {
    using std::swap;
    while (left < right) {
        const size_t mid = (left + right) / 2;
        if (key(items[left]) > key(items[mid]))
            swap(items[left], items[mid]);
        if (key(items[left]) > key(items[right]))
            swap(items[left], items[right]);
        if (key(items[mid]) > key(items[right]))
            swap(items[mid], items[right]);
        if (right - left <= 2)
            return;
        swap(items[mid], items[right - 1]);
        const auto pivot = key(items[right - 1]);
        // items[left] and the pivot bound both scans.
        size_t i = left + 1;
        size_t j = right - 2;
        for (;;) {
            while (key(items[i]) < pivot)
                ++i;
            while (key(items[j]) > pivot)
                --j;
            if (i >= j)
                break;
            swap(items[i], items[j]);
            ++i;
            --j;
        }
        swap(items[i], items[right - 1]);
        if (k < i)
            right = i - 1;
        else if (k > i)
            left = i + 1;
        else
            return;
    }
}

} // namespace Plyvex
