// Whether integer outline paths reach into a convex polygon: exact turns in
// 128 bits, touching counted as meeting.
#include <algorithm>

#include "facetweave/AABB.h"
#include "meshlib/honeycomb/CombPipeline.h"

namespace facetweave {

namespace {

using Wide = __int128;

// Sign of the turn a -> b -> c: positive counter-clockwise.
int turn(const ClipperLib::IntPoint& a, const ClipperLib::IntPoint& b,
         const ClipperLib::IntPoint& c) {
    const Wide t = Wide(b.X - a.X) * Wide(c.Y - a.Y) - Wide(b.Y - a.Y) * Wide(c.X - a.X);
    return t > 0 ? 1 : (t < 0 ? -1 : 0);
}

// Whether the closed segments ab and cd share a point.
bool segmentsMeet(const ClipperLib::IntPoint& a, const ClipperLib::IntPoint& b,
                  const ClipperLib::IntPoint& c, const ClipperLib::IntPoint& d) {
    const int o1 = turn(a, b, c);
    const int o2 = turn(a, b, d);
    if (o1 == 0 && o2 == 0) {
        // On one line: they meet where their extents overlap.
        return std::max(std::min(a.X, b.X), std::min(c.X, d.X)) <=
                   std::min(std::max(a.X, b.X), std::max(c.X, d.X)) &&
               std::max(std::min(a.Y, b.Y), std::min(c.Y, d.Y)) <=
                   std::min(std::max(a.Y, b.Y), std::max(c.Y, d.Y));
    }
    return o1 * o2 <= 0 && turn(c, d, a) * turn(c, d, b) <= 0;
}

// Whether p lies in the closed convex polygon, wound either way.
bool inConvex(const ClipperLib::Path& convex, const ClipperLib::IntPoint& p) {
    int side = 0;
    for (std::size_t i = 0; i < convex.size(); ++i) {
        const int t = turn(convex[i], convex[(i + 1) % convex.size()], p);
        if (t != 0) {
            if (side != 0 && t != side) {
                return false;
            }
            side = t;
        }
    }
    return true;
}

} // namespace

bool outlineMeetsConvex(const ClipperLib::Paths& paths, const ClipperLib::Path& convex) {
    if (convex.empty()) {
        return false;
    }
    const AABB box{ConstPolygonRef(convex)};
    for (const ClipperLib::Path& path : paths) {
        for (std::size_t i = 0; i < path.size(); ++i) {
            const ClipperLib::IntPoint& a = path[i];
            const ClipperLib::IntPoint& b = path[(i + 1) % path.size()];
            if (std::max(a.X, b.X) < box.min.X || std::min(a.X, b.X) > box.max.X ||
                std::max(a.Y, b.Y) < box.min.Y || std::min(a.Y, b.Y) > box.max.Y) {
                continue;
            }
            if (inConvex(convex, a) || inConvex(convex, b)) {
                return true;
            }
            for (std::size_t k = 0; k < convex.size(); ++k) {
                if (segmentsMeet(a, b, convex[k], convex[(k + 1) % convex.size()])) {
                    return true;
                }
            }
        }
    }
    return false;
}

} // namespace facetweave
