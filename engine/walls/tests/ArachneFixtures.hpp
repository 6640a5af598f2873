#pragma once

// Variable-width walls without the wall generator: the stock beading chain
// of a 0.4 mm nozzle and the skeleton over hand-made or sliced outlines.

#include "engine/geometry/ExPolygon.hpp"
#include "engine/walls/arachne/BeadingStrategyFactory.hpp"
#include "engine/walls/arachne/SkeletalTrapezoidation.hpp"
#include "testing/ScaledMillimetre.hpp"

#include <numbers>
#include <vector>

namespace Plyvex::arachne_test {

using testing_support::mm;

// 0.42 mm outer and 0.45 mm inner beads, 0.34 mm narrowest bead, 0.1 mm
// thinnest feature, 0.4 mm transitions at 10 degrees.
inline Arachne::BeadingStrategyPtr stock_chain(int32_t walls, int32_t min_output_width = 340000) {
    Arachne::BeadingChainParams p;
    p.outer_bead_width = 420000;
    p.inner_bead_width = 450000;
    p.transition_length = 400000;
    p.transition_angle = float(10. * std::numbers::pi / 180.);
    p.thin_walls = true;
    p.min_output_width = min_output_width;
    p.min_input_width = 100000;
    p.odd_split_ratio = 2. * 0.34 / 0.42 - 1.;
    p.even_add_ratio = 0.34 / 0.45;
    p.max_bead_count = 2 * walls;
    return Arachne::make_beading_strategy(p);
}

// Drops repeated consecutive points (zero-length segments).
inline Polygon without_repeats(const Polygon& polygon) {
    Polygon out;
    for (const Point& p : polygon.points)
        if (out.points.empty() || out.points.back() != p)
            out.points.push_back(p);
    while (out.points.size() > 1 && out.points.back() == out.points.front())
        out.points.pop_back();
    return out;
}

inline Polygons outline_of(const ExPolygon& region) {
    Polygons out{without_repeats(region.contour)};
    for (const Polygon& hole : region.holes)
        out.push_back(without_repeats(hole));
    return out;
}

inline std::vector<Arachne::VariableWidthLines>
skeleton_lines(const Polygons& outline, const Arachne::BeadingStrategy& strategy,
               bool force_rotation = false) {
    Arachne::SkeletalTrapezoidation skeleton(outline, strategy, strategy.transitionAngle(), 800000,
                                             100000000, 100000, 400000, force_rotation);
    std::vector<Arachne::VariableWidthLines> lines;
    skeleton.generateWallLines(lines);
    return lines;
}

} // namespace Plyvex::arachne_test
