/*
 * Cuts a polygon into triangles by clipping ears, using x and y for everything but the
 * straightness test. polygon_triangulate passes over the corners repeatedly and removes a corner
 * once its triangle is emitted. isEar rejects straight and reflex corners before the longer scan
 * for vertices that lie in the triangle.
 */
#include "facetweave/PolygonTriangulate.h"

#include <algorithm>
#include <cmath>

namespace facetweave {

namespace {

trimesh::vec3 unitTo(const IndexedPoint& from, const IndexedPoint& to) {
    trimesh::vec3 d(to.x - from.x, to.y - from.y, to.z - from.z);
    return trimesh::normalize(d);
}

enum class EdgeHit { None, Left, Right, On };

// Tells on which side of r the edge a-b crosses the horizontal line through r. For a = (0,0), b =
// (2,2), r = (0,1) the crossing is at x = 1, so the answer is Right.
EdgeHit probe(const IndexedPoint& a, const IndexedPoint& b, const IndexedPoint& r) {
    const float dy = std::abs(a.y - b.y);
    if (dy < 1e-7f && std::abs(a.y - r.y) < 1e-7f && std::min(a.x, b.x) < r.x &&
        r.x < std::max(a.x, b.x)) {
        return EdgeHit::On;
    }
    if (dy >= 1e-8f && std::min(a.y, b.y) <= r.y && r.y <= std::max(a.y, b.y)) {
        const float x = (b.x - a.x) * (r.y - a.y) / (b.y - a.y) + a.x;
        const double gap = double(x) - double(r.x);
        if (std::abs(gap) < 1e-7) {
            return EdgeHit::On;
        }
        return gap <= 0.0 ? EdgeHit::Left : EdgeHit::Right;
    }
    return EdgeHit::None;
}

// Whether r blocks the candidate triangle (c, q, p): inside or on an edge.
bool blocks(const IndexedPoint& c, const IndexedPoint& q, const IndexedPoint& p,
            const IndexedPoint& r) {
    bool left = false;
    bool right = false;
    for (const auto& [a, b] : {std::pair{&c, &q}, std::pair{&q, &p}, std::pair{&p, &c}}) {
        switch (probe(*a, *b, r)) {
        case EdgeHit::On:
            return true;
        case EdgeHit::Left:
            left = true;
            break;
        case EdgeHit::Right:
            right = true;
            break;
        case EdgeHit::None:
            break;
        }
    }
    // From a point inside, the triangle is crossed on both sides; from one outside, on one side at
    // most.
    return left && right;
}

} // namespace

bool isEar(const std::vector<IndexedPoint>& poly, std::size_t i, const EarRule& rule) {
    const std::size_t n = poly.size();
    const IndexedPoint& c = poly[i];
    const IndexedPoint& p = poly[(i + n - 1) % n];
    const IndexedPoint& q = poly[(i + 1) % n];
    if (trimesh::dot(unitTo(c, p), unitTo(c, q)) <= rule.straightLimit) {
        return false; // c lies on a straight run
    }
    // Negative means reflex only for a polygon that runs counter-clockwise in x and y, so that
    // order is a precondition.
    if ((p.y - c.y) * (q.x - c.x) - (p.x - c.x) * (q.y - c.y) < 0.0f) {
        return false; // reflex
    }
    for (std::size_t k = 0; k < n; ++k) {
        const IndexedPoint& r = poly[k];
        const bool own = rule.skipSameId ? (r.id == c.id || r.id == q.id || r.id == p.id)
                                         : (k == i || k == (i + 1) % n || k == (i + n - 1) % n);
        if (!own && blocks(c, q, p, r)) {
            return false;
        }
    }
    return true;
}

// Consumes polygon: it ends up empty on full success, while a whole pass without an ear returns
// the triangles so far and leaves the remaining corners in it.
std::vector<trimesh::ivec3> polygon_triangulate(std::vector<IndexedPoint>& polygon) {
    std::vector<trimesh::ivec3> triangles;
    if (polygon.size() < 3) {
        return triangles;
    }
    for (;;) {
        const std::size_t before = polygon.size();
        for (std::size_t i = 0; i < polygon.size();) {
            const std::size_t n = polygon.size();
            if (n == 3) {
                triangles.emplace_back(polygon[0].id, polygon[1].id, polygon[2].id);
                polygon.clear();
                return triangles;
            }
            if (isEar(polygon, i, EarRule{})) {
                triangles.emplace_back(polygon[i].id, polygon[(i + 1) % n].id,
                                       polygon[(i + n - 1) % n].id);
                // The next corner moves into slot i, so i must not advance.
                polygon.erase(polygon.begin() + static_cast<std::ptrdiff_t>(i));
            } else {
                ++i;
            }
        }
        if (polygon.size() == before) {
            return triangles;
        }
    }
}

} // namespace facetweave
