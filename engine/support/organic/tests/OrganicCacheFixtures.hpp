#pragma once

// Small layer stacks for the organic tree support's model-volume caches:
// settings in millimetres and outlines built from rectangles.

#include "engine/geometry/BoundingBox.hpp"
#include "engine/print/SlicingParameters.hpp"
#include "engine/support/organic/TreeCollisionCache.hpp"
#include "testing/ScaledMillimetre.hpp"

#include <memory>
#include <vector>

namespace Plyvex::organic_test {

using testing_support::mm;

inline Polygon organic_rect(double x0, double y0, double x1, double y1) {
    const auto s = [](double v) { return int32_t(v * mm); };
    return Polygon({{s(x0), s(y0)}, {s(x1), s(y0)}, {s(x1), s(y1)}, {s(x0), s(y1)}});
}

// Tip radius 0.2 mm, branch radius 1 mm, layers 0.2 mm, both xy distances
// `xy` mm, top gap `top_layers` layers, no bottom gap.
inline OrganicTreeSettings organic_cache_settings(double xy, int top_layers) {
    OrganicTreeSettings s;
    s.layer_height = 200000;
    s.resolution = 25000;
    s.support_line_width = 450000;
    s.support_tree_branch_diameter = 2000000;
    s.support_tree_tip_diameter = 400000;
    s.support_xy_distance = int32_t(xy * mm);
    s.support_xy_distance_overhang = int32_t(xy * mm);
    s.support_top_distance = top_layers * 200000;
    s.support_bottom_distance = 0;
    return s;
}

inline std::unique_ptr<TreeCollisionCache> organic_cache(const OrganicTreeSettings& settings,
                                                         const std::vector<Polygons>& outlines,
                                                         std::vector<Polygons> blockers = {},
                                                         const ObjectSlicingParams& slicing = {}) {
    return std::make_unique<TreeCollisionCache>(settings, slicing, outlines, std::move(blockers),
                                                1000000, 500000, false);
}

// A 10 mm square column on layers [0, 4) carrying a 30 x 10 mm shelf on
// layers [4, 6), above which nothing stands; `count` layers in all.
inline std::vector<Polygons> organic_t_shape(size_t count) {
    std::vector<Polygons> out(count);
    for (size_t l = 0; l < count && l < 6; ++l)
        out[l] = {l < 4 ? organic_rect(10, 0, 20, 10) : organic_rect(0, 0, 30, 10)};
    return out;
}

inline double organic_width_mm(const Polygons& polygons) {
    if (polygons.empty())
        return 0;
    BoundingBox box;
    for (const Polygon& p : polygons)
        box.include_points(p.points);
    return double(box.max.x - box.min.x) / mm;
}

} // namespace Plyvex::organic_test
