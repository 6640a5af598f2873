#pragma once

#include "engine/geometry/Vec.hpp"

namespace Plyvex {

// A convex outline split at its leftmost and rightmost points into two
// chains ordered by x, so that containment takes two binary searches.
class ConvexPolygonChains {
public:
    // The outline's side from the leftmost to the rightmost point, in its
    // own order.
    Vec2ds lower;
    // The other side, stored left to right.
    Vec2ds upper;

    // The points of a convex outline in counter-clockwise order; fewer than
    // two distinct x give empty chains.
    explicit ConvexPolygonChains(const Vec2ds& outline);

    // Points on the outline count as inside; empty chains contain nothing.
    bool contains(const Vec2d& pt) const;
};

} // namespace Plyvex
