/*
 * Keeps a double-precision box that can be grown, padded and scaled, leaving it to grow_box to
 * decide whether a new extent replaces or widens the corners.
 */
#include "engine/geometry/BoundingBox2d.hpp"

#include "engine/geometry/BoxGrowth.hpp"

namespace Plyvex {

BoundingBox2d::BoundingBox2d(const Vec2d& pmin, const Vec2d& pmax)
    : min(pmin), max(pmax), defined(pmax.x() > pmin.x() && pmax.y() > pmin.y()) {}

BoundingBox2d::BoundingBox2d(const Vec2ds& points) {
    for (const Vec2d& p : points)
        merge_point(p);
}

// The point serves as both corners, so a single point already defines the box.
void BoundingBox2d::merge_point(const Vec2d& p) {
    grow_box(min, max, defined, p, p);
}

void BoundingBox2d::include(const BoundingBox2d& other) {
    if (other.defined)
        grow_box(min, max, defined, other.min, other.max);
}

void BoundingBox2d::inflate(double delta) {
    min.array() -= delta;
    max.array() += delta;
}

void BoundingBox2d::scale_by(double factor) {
    min *= factor;
    max *= factor;
}

} // namespace Plyvex
