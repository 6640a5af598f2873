#pragma once

// A stable counting sort in parallel whose result does not depend on the
// thread count: fixed chunks of the items are counted by key, then each chunk
// files its items after those of the chunks before it.

#include "engine/utils/WholeParallel.hpp"

#include <algorithm>
#include <cstddef>
#include <utility>
#include <vector>

namespace Plyvex {

// Files item_of(i) for i in [0, count) into `out` (resized to the items kept)
// by key_of(item): the items of a smaller key first, each key's in the order
// of i; an item whose key is `keys` or more is left out. Returns where each
// key's items start in `out`, and their end (keys + 1 entries).
template <class Out, class ItemOf, class KeyOf>
std::vector<size_t> file_by_key(size_t count, size_t keys, size_t chunk, const ItemOf& item_of,
                                const KeyOf& key_of, Out& out) {
    const size_t chunks = (count + chunk - 1) / chunk;
    // Each chunk's count of each key, then where the chunk's next item of the key goes.
    std::vector<size_t> next(chunks * keys, 0);
    parallel_for_whole(size_t(0), chunks, [&](size_t c) {
        size_t* counts = next.data() + c * keys;
        const size_t end = std::min(count, (c + 1) * chunk);
        for (size_t i = c * chunk; i != end; ++i)
            if (const size_t key = size_t(key_of(item_of(i))); key < keys)
                ++counts[key];
    });
    std::vector<size_t> starts(keys + 1, 0);
    size_t filed = 0;
    for (size_t key = 0; key < keys; ++key) {
        starts[key] = filed;
        for (size_t c = 0; c < chunks; ++c)
            filed += std::exchange(next[c * keys + key], filed);
    }
    starts[keys] = filed;
    out.resize(filed);
    parallel_for_whole(size_t(0), chunks, [&](size_t c) {
        size_t* place = next.data() + c * keys;
        const size_t end = std::min(count, (c + 1) * chunk);
        for (size_t i = c * chunk; i != end; ++i) {
            const auto item = item_of(i);
            if (const size_t key = size_t(key_of(item)); key < keys)
                out[place[key]++] = item;
        }
    });
    return starts;
}

} // namespace Plyvex
