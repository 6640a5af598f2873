#pragma once

// Shortens the travel of a sequence that is already in travel order by
// cutting it at two connections into three parts, rearranging and reversing
// the parts, and keeping the best strict improvement, up to 100 times. Only
// the connections count; the pieces themselves are never split.

#include "engine/geometry/Polyline.hpp"
#include "engine/geometry/Vec.hpp"

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

namespace Plyvex {

// One piece travelled from p1 to p2; swapping the points means travelling it
// backwards. source is the piece's index in the caller's list.
struct OrientedEdge {
    Vec2d p1;
    Vec2d p2;
    uint64_t source;
};

// Internal travel of a run of edges written forwards and written backwards.
struct TravelCost {
    double forward = 0;
    double backward = 0;
};

// Replaces the list by the same polylines in the improved order, each
// reversed when its edge ended up swapped.
void improve_polyline_order(Polylines& polylines);

void improve_edge_order(std::vector<OrientedEdge>& edges);

// The cheapest rearrangement of the parts [0, o), [o, m), [m, n) given the
// prefix costs; configuration 0 when none is strictly cheaper than total.
// A configuration is arrangement * 64 + bits: arrangement 0 = A B C, 1 = A C B,
// 2 = B A C; bits 2j (reverse order) and 2j + 1 (flip) belong to the j-th
// written part, and an edge is swapped when the two differ.
std::pair<double, unsigned> best_three_part_exchange(const std::vector<OrientedEdge>& edges,
                                                     const std::vector<TravelCost>& prefix,
                                                     size_t o, size_t m, double total);

} // namespace Plyvex
