/*
 * Turns chaining steps into results for the caller: index lists for points and regions, and
 * rearranged polylines. Regions go through the point ordering, while polylines use the flip-aware
 * chaining and may be improved afterwards.
 */
#include "engine/geometry/order/OrderingOperations.hpp"

#include "engine/geometry/order/FlipAwareChaining.hpp"
#include "engine/geometry/order/NearestEndChaining.hpp"
#include "engine/geometry/order/OrderImprovement.hpp"

#include <utility>

namespace Plyvex {

std::vector<size_t> order_points_by_chaining(const Points& points,
                                             const std::optional<Point>& start) {
    // A point serves as both ends of its item, so reversal changes nothing and the steps' flags
    // can be dropped.
    const ChainSteps steps = chain_nearest_ends(
        points.size(), [&](size_t i, bool) { return points[i]; }, [](size_t) { return true; },
        start);
    std::vector<size_t> out;
    out.reserve(steps.size());
    for (const ChainStep& s : steps)
        out.push_back(s.index);
    return out;
}

std::vector<size_t> order_expolygons_by_box_centers(const ExPolygons& regions) {
    Points centers;
    centers.reserve(regions.size());
    for (const ExPolygon& r : regions)
        centers.push_back(extents_of_expolygon(r).midpoint());
    return order_points_by_chaining(centers);
}

Polylines order_polylines_by_chaining(Polylines&& polylines, const std::optional<Point>& start) {
    Polylines out;
    if (polylines.empty())
        return out;
    const ChainSteps steps = flip_aware_chain(polylines, start);
    out.reserve(polylines.size());
    for (const ChainStep& s : steps) {
        out.push_back(std::move(polylines[s.index]));
        if (s.reversed)
            out.back().reverse_direction();
    }
    // The improvement does not count the travel from the start point and may put another polyline
    // first, so an anchored order is left alone.
    if (!start && out.size() > 1)
        improve_polyline_order(out);
    return out;
}

} // namespace Plyvex
