/*
 * Grows axis-aligned boxes around points, polygons and other boxes by taking the minimum and
 * maximum per axis. A 2D box that has taken in nothing is recognised by sentinel coordinates,
 * which isEmpty tests and expand leaves alone.
 */
#include "facetweave/AABB.h"

#include <algorithm>

namespace facetweave {

AABB::AABB(ConstPolygonRef path) {
    for (const ClipperLib::IntPoint& p : path) {
        include(p);
    }
}

AABB::AABB(const ClipperLib::Paths& paths) {
    for (const ClipperLib::Path& path : paths) {
        include(AABB(ConstPolygonRef(path)));
    }
}

// One corner with both coordinates still at their sentinel is enough to count as empty.
bool AABB::isEmpty() const {
    return (min.X == kEmptyMin && min.Y == kEmptyMin) || (max.X == kEmptyMax && max.Y == kEmptyMax);
}

void AABB::include(const ClipperLib::IntPoint& p) {
    min.X = std::min(min.X, p.X);
    min.Y = std::min(min.Y, p.Y);
    max.X = std::max(max.X, p.X);
    max.Y = std::max(max.Y, p.Y);
}

void AABB::include(const AABB& other) {
    min.X = std::min(min.X, other.min.X);
    min.Y = std::min(min.Y, other.min.Y);
    max.X = std::max(max.X, other.max.X);
    max.Y = std::max(max.Y, other.max.Y);
}

// Shifting the sentinels would make an empty box look filled, hence the early return. A negative d
// shrinks the box.
void AABB::expand(std::int32_t d) {
    if (isEmpty()) {
        return;
    }
    min.X -= d;
    min.Y -= d;
    max.X += d;
    max.Y += d;
}

void AABB3D::include(const IntPoint3& p) {
    min.x = std::min(min.x, p.x);
    min.y = std::min(min.y, p.y);
    min.z = std::min(min.z, p.z);
    max.x = std::max(max.x, p.x);
    max.y = std::max(max.y, p.y);
    max.z = std::max(max.z, p.z);
}

void AABB3D::include(const AABB3D& other) {
    include(other.min);
    include(other.max);
}

} // namespace facetweave
