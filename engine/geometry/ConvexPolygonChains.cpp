/*
 * Splits a convex outline into a lower and an upper chain of increasing x, so that contains() can
 * find the edges below and above a point by binary search. The outline must run counter-clockwise,
 * since the walk from its left to its right end is taken as the lower chain. Both chains have at
 * least two points or both are empty, and then no point is contained.
 */
#include "engine/geometry/ConvexPolygonChains.hpp"

#include <algorithm>

namespace Plyvex {

namespace {

// A vertical edge at the chain's end keeps only its first point.
void trim_vertical_end(Vec2ds& chain) {
    if (chain.size() <= 1)
        return;
    const double x = chain.back().x();
    size_t first = chain.size() - 1;
    while (first > 0 && chain[first - 1].x() == x)
        --first;
    chain.resize(first + 1);
}

double cross_z(const Vec2d& u, const Vec2d& v) {
    return u.x() * v.y() - u.y() * v.x();
}

} // namespace

ConvexPolygonChains::ConvexPolygonChains(const Vec2ds& outline) {
    if (outline.size() < 2)
        return;
    size_t left = 0;
    size_t right = 0;
    for (size_t i = 1; i < outline.size(); ++i) {
        const Vec2d& p = outline[i];
        if (p.x() < outline[left].x() || (p.x() == outline[left].x() && p.y() < outline[left].y()))
            left = i;
        if (p.x() > outline[right].x() ||
            (p.x() == outline[right].x() && p.y() > outline[right].y()))
            right = i;
    }
    if (left == right)
        return;
    const auto at = [&](size_t i) { return outline.begin() + ptrdiff_t(i); };
    Vec2ds other;
    if (left < right) {
        lower.assign(at(left), at(right + 1));
        other.assign(at(right), outline.end());
        other.insert(other.end(), outline.begin(), at(left + 1));
    } else {
        lower.assign(at(left), outline.end());
        lower.insert(lower.end(), outline.begin(), at(right + 1));
        other.assign(at(right), at(left + 1));
    }
    // Trimming must precede the reversal. For the unit square, lower loses (1, 1) and other loses
    // (0, 0), its left side's lower end.
    trim_vertical_end(lower);
    trim_vertical_end(other);
    std::reverse(other.begin(), other.end());
    upper = std::move(other);
    if (lower.size() < 2 || upper.size() < 2) {
        lower.clear();
        upper.clear();
    }
}

bool ConvexPolygonChains::contains(const Vec2d& pt) const {
    const auto by_x = [](const Vec2d& p, double x) { return p.x() < x; };
    const auto q = std::lower_bound(lower.begin(), lower.end(), pt.x(), by_x);
    const auto r = std::lower_bound(upper.begin(), upper.end(), pt.x(), by_x);
    if (q == lower.end() || r == upper.end())
        return false;
    // Here the point lies left of the outline or level with its left end, where the first points
    // bound y.
    if (q == lower.begin())
        return q->x() == pt.x() && q->y() <= pt.y() && pt.y() <= r->y();
    if (r == upper.begin())
        return false;
    const Vec2d& q0 = *(q - 1);
    const Vec2d& r0 = *(r - 1);
    // Zero is accepted, so points on the outline count as contained.
    return cross_z(*q - q0, pt - q0) >= 0 && cross_z(*r - r0, pt - r0) <= 0;
}

} // namespace Plyvex
