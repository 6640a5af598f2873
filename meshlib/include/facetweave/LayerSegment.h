#pragma once
// One cut of one face by a layer plane.

#include <cstdint>
#include <polyclipping/clipper.hpp>

namespace facetweave {

struct LayerSegment {
    ClipperLib::IntPoint start;
    ClipperLib::IntPoint end;
    std::int32_t face = -1;
    std::int32_t endNeighbour = -1; // face across the edge the segment ends on
    std::int32_t endVertex = -1;    // mesh vertex the segment ends on when it lies in the plane
    bool flag = false;
};

} // namespace facetweave
