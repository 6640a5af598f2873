#pragma once
// The cut of one triangle by the plane at height z: which edge the segment
// starts and ends on, the neighbour slot across the end edge and the corner
// the end lands on when that corner lies in the plane.

#include <cstdint>
#include <optional>
#include <polyclipping/clipper.hpp>

#include "facetweave/PolygonGroup.h"

namespace facetweave::detail {

struct CutCorner {
    std::int64_t x = 0;
    std::int64_t y = 0;
    std::int64_t z = 0;
};

struct FaceCut {
    int startFrom, startTo;
    int endFrom, endTo;
    int neighbour;
    int endVertex; // corner index, or -1
};

inline std::optional<FaceCut> cutFace(const CutCorner (&p)[3], std::int64_t z) {
    const std::int64_t z0 = p[0].z, z1 = p[1].z, z2 = p[2].z;
    if (z0 < z && z1 >= z && z2 >= z) {
        return FaceCut{0, 2, 0, 1, 0, z1 == z ? 1 : -1};
    }
    if (z0 > z && z1 < z && z2 < z) {
        return FaceCut{0, 1, 0, 2, 2, -1};
    }
    if (z1 < z && z0 >= z && z2 >= z) {
        return FaceCut{1, 0, 1, 2, 1, z2 == z ? 2 : -1};
    }
    if (z1 > z && z0 < z && z2 < z) {
        return FaceCut{1, 2, 1, 0, 0, -1};
    }
    if (z2 < z && z1 >= z && z0 >= z) {
        return FaceCut{2, 1, 2, 0, 2, z0 == z ? 0 : -1};
    }
    if (z2 > z && z1 < z && z0 < z) {
        return FaceCut{2, 0, 2, 1, 1, -1};
    }
    return std::nullopt;
}

inline ClipperLib::IntPoint pointAtHeight(const CutCorner& a, const CutCorner& b, std::int64_t z) {
    return {interpolateAt(z, a.z, b.z, a.x, b.x), interpolateAt(z, a.z, b.z, a.y, b.y)};
}

inline bool spans(const std::pair<std::int64_t, std::int64_t>& heights, std::int64_t z) {
    return heights.first <= z && z <= heights.second;
}

} // namespace facetweave::detail
