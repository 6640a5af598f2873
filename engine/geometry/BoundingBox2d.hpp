#pragma once

#include "engine/geometry/Vec.hpp"

namespace Plyvex {

// Double box in 2D.
class BoundingBox2d {
public:
    Vec2d min = Vec2d::Zero();
    Vec2d max = Vec2d::Zero();
    bool defined = false;

    BoundingBox2d() = default;
    // Defined when max > min on both axes.
    BoundingBox2d(const Vec2d& pmin, const Vec2d& pmax);
    // Defined when the list is not empty.
    explicit BoundingBox2d(const Vec2ds& points);

    void merge_point(const Vec2d& p);
    // An undefined argument is ignored.
    void include(const BoundingBox2d& other);

    Vec2d midpoint() const { return (min + max) / 2; }
    Vec2d extent() const { return max - min; }
    void inflate(double delta);
    void scale_by(double factor);
};

} // namespace Plyvex
