// Sector classification of ring corners and edges about a reference centre.
#include "facetweave/RingSectors.h"

#include <cmath>
#include <cstdint>
#include <numbers>

#include "facetweave/ClipperCoordinate.h"
#include "facetweave/PolygonGroup.h"

namespace facetweave {

namespace {

// Full turn in radians, added to bring angles of zero or less into the range above 0 up to 2 pi.
constexpr double kTwoPi = 2.0 * std::numbers::pi;

// Sectors are 60 degrees wide and centred on multiples of 60. An angle of 100 degrees gives 1.67,
// hence sector 2; 350 degrees gives 5.83, which rounds to 6 and wraps to sector 0.
int sectorOf(const ClipperLib::IntPoint& p, double cx, double cy) {
    double angle = std::atan2(double(p.Y) - cy, double(p.X) - cx);
    if (angle <= 0.0) {
        angle += kTwoPi;
    }
    return static_cast<int>(std::llround(angle / std::numbers::pi * 3.0) % 6);
}

} // namespace

// Fills four maps: corner to sector, sector to corner, and the same pair for edges. They exist,
// empty, even without a reference outline.
void classifyRingSectors(const ClipperLib::Paths& rings, const ClipperLib::Path& reference,
                         double length, double scale, std::vector<std::map<int, int>>& out) {
    out.assign(4, {});
    if (reference.empty()) {
        return;
    }
    double sx = 0.0;
    double sy = 0.0;
    for (const ClipperLib::IntPoint& p : reference) {
        sx += double(p.X);
        sy += double(p.Y);
    }
    // The centre is the mean of the corners, not the centroid of the area, so unevenly spaced
    // corners pull it toward the denser side.
    const double cx = std::round(sx / double(reference.size()));
    const double cy = std::round(sy / double(reference.size()));
    const std::int64_t radius = clampedInt64(std::round(length / scale));
    const ClipperLib::Paths inside{reference};
    std::map<int, int>& cornerSector = out[0];
    std::map<int, int>& sectorCorner = out[1];
    std::map<int, int>& edgeSector = out[2];
    std::map<int, int>& sectorEdge = out[3];
    for (const ClipperLib::Path& ring : rings) {
        const std::size_t n = ring.size();
        std::vector<char> isInside(n);
        std::vector<char> onCircle(n);
        std::vector<int> sector(n);
        for (std::size_t i = 0; i < n; ++i) {
            isInside[i] = PolygonGroup::containsPoint(inside, ring[i], false);
            const double d = std::round(std::hypot(double(ring[i].X) - cx, double(ring[i].Y) - cy));
            onCircle[i] = std::fabs(d - double(radius)) <= 1.0;
            sector[i] = sectorOf(ring[i], cx, cy);
        }
        for (std::size_t i = 0; i < n; ++i) {
            const int key = static_cast<int>(i);
            if (!isInside[i] && onCircle[i]) {
                // Keys are corner indices within a ring, and emplace keeps an existing entry. With
                // several rings the first one to supply an index decides it, also when it stored
                // -1; likewise the first corner found in a sector stays.
                cornerSector.emplace(key, sector[i]);
                sectorCorner.emplace(sector[i], key);
            } else {
                cornerSector.emplace(key, -1);
            }
        }
        for (std::size_t i = 0; i < n; ++i) {
            const std::size_t j = (i + 1) % n;
            const int key = static_cast<int>(i);
            // An edge needs both ends outside the reference and on the circle, and takes the
            // sector of its start corner. This needs the flags of the following corner, hence the
            // separate loop.
            if (!isInside[i] && !isInside[j] && onCircle[i] && onCircle[j]) {
                edgeSector.emplace(key, sector[i]);
                sectorEdge.emplace(sector[i], key);
            } else {
                edgeSector.emplace(key, -1);
            }
        }
    }
}

} // namespace facetweave
