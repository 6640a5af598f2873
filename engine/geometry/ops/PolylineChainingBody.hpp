#pragma once

#include "engine/geometry/Polyline.hpp"

#include <tbb/blocked_range.h>

#include <vector>

namespace Plyvex {

// Parallel-loop body that turns input polyline i into element i of the output:
// its own list ordered by chaining. Bodies of disjoint ranges touch disjoint
// elements. The input polylines keep their points and lose their arc spans.
struct PolylineChainingBody {
    std::vector<Polylines>& output;
    Polylines& input;

    void operator()(const tbb::blocked_range<size_t>& range) const;
};

} // namespace Plyvex
