/*
 * Wraps finished polylines in heap-allocated extrusion paths that share one role, flow and size,
 * and hands them to the caller's list as raw pointers.
 */
#include "engine/fill/PolylinePaths.hpp"

#include "engine/slicing/ExtrusionPath.hpp"
#include "engine/slicing/ExtrusionPathOriented.hpp"

#include <memory>

namespace Plyvex {

void append_polylines_as_paths(ExtrusionEntitiesPtr& out, Polylines&& polylines, ExtrusionRole role,
                               double mm3_per_mm, float width, float height, bool reversible) {
    // Room is made up front, so push_back at the end of the loop need not grow the list and cannot
    // throw after release() has given up ownership.
    out.reserve(out.size() + polylines.size());
    for (Polyline& polyline : polylines) {
        if (polyline.points.size() < 2)
            continue;
        std::unique_ptr<ExtrusionPath> path = reversible
                                                  ? std::make_unique<ExtrusionPath>(role)
                                                  : std::make_unique<ExtrusionPathOriented>(role);
        path->mm3_per_mm = mm3_per_mm;
        path->width = width;
        path->height = height;
        path->polyline = std::move(polyline);
        out.push_back(path.release());
    }
    polylines.clear();
}

} // namespace Plyvex
