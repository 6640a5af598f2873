// Filling support regions.

#include "engine/support/layered/SupportFills.hpp"

#include "engine/fill/Fill.hpp"
#include "engine/fill/PolylinePaths.hpp"
#include "engine/geometry/ops/OffsetFamilies.hpp"
#include "engine/slicing/ExtrusionEntityCollection.hpp"
#include "engine/slicing/ExtrusionPath.hpp"
#include "engine/slicing/SurfaceType.hpp"
#include "engine/utils/Exception.hpp"

#include <algorithm>
#include <cmath>
#include <memory>

namespace Plyvex {

InfillParams support_infill_params(float density) {
    InfillParams params;
    params.density = density;
    params.anchor_length = 1000.f;
    params.anchor_length_max = 1000.f;
    params.resolution = 0.0125;
    return params;
}

void fill_support_region(ExtrusionEntitiesPtr& out, const ExPolygon& region, Fill& filler,
                         const InfillParams& params, ExtrusionRole role, const Flow& flow) {
    const Surface surface(SurfaceType::Internal, region);
    Polylines lines;
    try {
        lines = filler.generate_paths(surface, params);
    } catch (const InfillFailedException&) {
        // This region only gets no support lines.
        lines.clear();
    }
    append_polylines_as_paths(out, std::move(lines), role, flow.mm3_per_mm(), flow.width(),
                              flow.height(), true);
}

void fill_support_regions(ExtrusionEntitiesPtr& out, const ExPolygons& regions, Fill& filler,
                          float density, ExtrusionRole role, const Flow& flow) {
    const InfillParams params = support_infill_params(density);
    for (const ExPolygon& region : regions)
        fill_support_region(out, region, filler, params, role, flow);
}

void fill_support_regions_with_sheath(ExtrusionEntitiesPtr& out, const Polygons& polygons,
                                      Fill& filler, float density, ExtrusionRole role,
                                      const Flow& flow, bool sheath, bool keep_order,
                                      bool reverse_holes) {
    if (polygons.empty())
        return;
    if (!sheath) {
        fill_support_regions(out, grow_then_shrink_expolygons(polygons, 100.f, 100.f), filler,
                             density, role, flow);
        return;
    }
    const auto width = float(int64_t(double(flow.width()) / 1e-6));
    const auto spacing = float(int64_t(double(flow.spacing()) / 1e-6));
    const double clip = 0.15 * double(spacing);
    const InfillParams params = support_infill_params(density);
    const double mm3_per_mm = flow.mm3_per_mm();
    for (const ExPolygon& island :
         grow_then_shrink_expolygons(polygons, 100.f, 0.5f * width + 100.f)) {
        // Owned here until it is handed on, so a failing filler leaks nothing.
        std::unique_ptr<ExtrusionEntityCollection> collection;
        if (keep_order) {
            collection = std::make_unique<ExtrusionEntityCollection>();
            collection->no_sort = true;
        }
        ExtrusionEntitiesPtr& target = collection != nullptr ? collection->entities : out;
        const auto add_loop = [&](const Polygon& outline, bool reverse) {
            Polyline loop(outline.points);
            if (reverse)
                std::reverse(loop.points.begin(), loop.points.end());
            if (!loop.points.empty())
                loop.points.push_back(loop.points.front());
            loop.shorten_end(clip);
            if (loop.points.size() < 2)
                return;
            auto* path = new ExtrusionPath(ExtrusionRole::Support);
            path->polyline = std::move(loop);
            path->mm3_per_mm = mm3_per_mm;
            path->width = flow.width();
            path->height = flow.height();
            target.push_back(path);
        };
        add_loop(island.contour, false);
        for (const Polygon& hole : island.holes)
            add_loop(hole, reverse_holes);
        for (const ExPolygon& inner : offset_to_expolygons(island, -0.4f * spacing))
            fill_support_region(target, inner, filler, params, role, flow);
        if (collection != nullptr && !collection->entities.empty())
            out.push_back(collection.release());
    }
}

} // namespace Plyvex
