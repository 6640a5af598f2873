#include "engine/multimaterial/LayerInput.hpp"

#include "engine/geometry/CornerSmoothing.hpp"
#include "engine/geometry/ExPolygonOutlines.hpp"
#include "engine/geometry/ops/OffsetFamilies.hpp"
#include "engine/geometry/ops/PolyTreeOps.hpp"
#include "engine/print/Layer.hpp"
#include "engine/print/LayerPassLoop.hpp"
#include "engine/print/PrintObject.hpp"
#include "engine/print/RegionLayer.hpp"

#include <algorithm>
#include <utility>

namespace Plyvex {
namespace {

// Growing before the union and shrinking after it closes hairline gaps
// between the regions without moving the outline.
constexpr float input_gap_closing = 1000.f;
// About 0.01 mm²: (0.1 mm) squared in single precision, scaled.
constexpr double input_min_area = 10000000298.023226;
constexpr double input_simplify_tolerance = 500.00000000000006;
constexpr double input_corner_distance = 10000.;

// Corners cleaned up; holes and contours left with fewer than 3 points go,
// a dropped contour taking its holes with it.
void clean_input_corners(ExPolygons& regions) {
    for (ExPolygon& region : regions) {
        smooth_polygon_corners(region.contour, input_corner_distance);
        for (Polygon& hole : region.holes)
            smooth_polygon_corners(hole, input_corner_distance);
        region.holes.erase(std::remove_if(region.holes.begin(), region.holes.end(),
                                          [](const Polygon& p) { return p.points.size() < 3; }),
                           region.holes.end());
    }
    regions.erase(std::remove_if(regions.begin(), regions.end(),
                                 [](const ExPolygon& r) { return r.contour.points.size() < 3; }),
                  regions.end());
}

} // namespace

ExPolygons prepare_layer_input(const Layer& layer) {
    std::vector<const Surface*> surfaces;
    for (const auto& region : layer.layer_regions)
        for (const Surface& surface : region->slices.surfaces)
            surfaces.push_back(&surface);
    if (surfaces.empty())
        return {};
    // Several surfaces grow into one union in a single pass, not a union of
    // each surface's grown outline and then of them all.
    ExPolygons fused = surfaces.size() > 1
                           ? offset_to_expolygons(surfaces, input_gap_closing)
                           : offset_to_expolygons(surfaces.front()->expolygon, input_gap_closing);
    drop_small_expolygons(fused, input_min_area);
    // The islands' outlines shrink in one offset pass, not one per island and
    // hole.
    ops::PolyTree shrunk_tree = shrink_paths_to_polytree(expolygons_to_polygons(fused),
                                                         input_gap_closing, JoinType::Miter, 3.0);
    const ExPolygons shrunk = ops::polytree_to_expolygons(shrunk_tree);
    ExPolygons simplified;
    for (const ExPolygon& region : shrunk)
        region.simplify_into(input_simplify_tolerance, simplified);
    clean_input_corners(simplified);
    return simplified;
}

std::vector<ExPolygons> prepare_layer_inputs(const PrintObject& object,
                                             const std::function<void()>& cancel) {
    const LayerPtrs& layers = object.layers();
    std::vector<ExPolygons> inputs(layers.size());
    parallel_for_layers_checked(
        layers.size(),
        [&] {
            if (cancel)
                cancel();
        },
        [&](size_t i) { inputs[i] = prepare_layer_input(*layers[i]); });
    return inputs;
}

} // namespace Plyvex
