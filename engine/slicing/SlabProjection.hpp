#pragma once

// The raw lines of slab slicing: per projection direction, the lines lying in
// each plane and the boundary segments of the up-facing (top) or down-facing
// (bottom) facets between neighbouring planes.

#include "engine/model/IndexedMesh.hpp"
#include "engine/slicing/SliceLine.hpp"

#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

namespace Plyvex {

enum class FacetFacing : uint8_t {
    Upward = 0,
    Downward = 1,
    // Seen edge-on from above: projected area zero, three distinct vertices.
    Vertical = 2,
    // Projected area zero with two coincident vertices.
    Degenerate = 3,
};

// The lines of one projection direction, one list per plane. Top: slab i lies
// between plane i and plane i + 1 (the last above the last plane). Bottom:
// slab i lies between plane i - 1 and plane i (slab 0 below plane 0). A slab
// segment's end on a mesh edge e carries edge id e at the slab's lower plane
// and e + edge count at its upper plane.
struct SlabLines {
    std::vector<SliceLines> at_plane;
    std::vector<SliceLines> between_planes;
};

// The lines of both directions from the placed vertices (x, y in units, z in
// mm); a direction not wanted stays without lists. Each list holds its lines
// in facet order. cancel runs before facet 0 and every 65,536th facet.
std::pair<SlabLines, SlabLines>
make_slab_lines(const std::vector<Vec3f>& vertices, const std::vector<Vec3i32>& facets,
                const std::vector<Vec3i32>& facet_neighbours,
                const std::vector<Vec3i32>& facet_edge_ids, int32_t edge_count,
                const std::vector<FacetFacing>& facings, const std::vector<float>& zs,
                bool want_top, bool want_bottom, const std::function<void()>& cancel);

} // namespace Plyvex
