// Holes dropped before a growth that closes them.

#include "engine/support/tree/HolesClosedByGrowth.hpp"

#include "engine/geometry/ExPolygon.hpp"
#include "engine/geometry/clipper/PathMeasures.hpp"
#include "engine/geometry/ops/ShrinkSurvival.hpp"

namespace Plyvex {

Polygons without_holes_closed_by(const Polygons& polygons, double by) {
    Polygons kept;
    kept.reserve(polygons.size());
    ExPolygon reversed;
    for (const Polygon& polygon : polygons) {
        // A hole as the offset tells one, turned round as the offset turns it.
        if (ClipperEngine::path_signed_area(polygon.points) < 0) {
            reversed.contour.points.assign(polygon.points.rbegin(), polygon.points.rend());
            if (shrink_leaves_nothing(reversed, by))
                continue;
        }
        kept.push_back(polygon);
    }
    return kept;
}

} // namespace Plyvex
