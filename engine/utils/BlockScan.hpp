#pragma once

// A running sum over fixed blocks of a range, in parallel on every block: each block
// is first summed on its own, the blocks' sums are added up in order, and each block
// then runs again from the sum of the blocks before it. Unlike a scan that sums only
// the parts other workers steal, every worker takes part in both passes, so a pass
// that writes fresh tables spreads their first touch over the workers. The blocks
// depend on the count and block size only.

#include "engine/utils/WholeParallel.hpp"

#include <algorithm>
#include <cstddef>
#include <vector>

namespace Plyvex {

// body(begin, end, running, final) adds the items of [begin, end) to `running` and
// returns it; with `final` it also writes what the items' running sums give. Each
// block is run with final false from `identity`, then with final true from the sum
// of the blocks before it (join, in block order). Returns the sum of all items.
// Every block runs even inside a task group being cancelled; what a body throws
// reaches the caller.
template <class Value, class Body, class Join>
Value parallel_scan_in_blocks(size_t count, size_t block, const Value& identity, const Body& body,
                              const Join& join) {
    block = std::max<size_t>(block, 1);
    const size_t blocks = (count + block - 1) / block;
    std::vector<Value> running(blocks, identity);
    parallel_for_whole(size_t(0), blocks, [&](size_t b) {
        running[b] = body(b * block, std::min(count, (b + 1) * block), identity, false);
    });
    Value total = identity;
    for (Value& sum : running) {
        const Value before = total;
        total = join(total, sum);
        sum = before;
    }
    parallel_for_whole(size_t(0), blocks, [&](size_t b) {
        body(b * block, std::min(count, (b + 1) * block), running[b], true);
    });
    return total;
}

} // namespace Plyvex
