/*
 * Finds the direction along which the floating edges deviate least, by summing the projections of
 * all edges onto each distinct edge normal and turning the cheapest normal by a quarter turn.
 */
#include "engine/geometry/BridgeDirection.hpp"

#include "engine/geometry/AreaMoments.hpp"

#include <cmath>
#include <limits>
#include <set>
#include <vector>

namespace Plyvex {

std::pair<double, Vec2d> bridge_direction_from_floating_edges(const Lines& floating_edges,
                                                              const Polygons& overhang_area) {
    if (floating_edges.empty()) {
        const Vec2f minor = polygons_principal_directions(overhang_area).minor;
        if (minor.norm() == 0)
            return {0.0, Vec2d(1, 0)};
        return {0.0, minor.cast<double>().normalized()};
    }
    // One candidate normal per quantised angle, the first met, in edge order.
    std::set<int64_t> seen;
    std::vector<Vec2d> normals;
    for (const Line& edge : floating_edges) {
        const Vec2d v = (edge.b - edge.a).to_vec2d();
        if (v.norm() == 0)
            continue;
        const Vec2d normal = Vec2d(v.y(), -v.x()).normalized();
        // The key is the angle in thousandths of a radian, so near-parallel edges share one
        // candidate.
        if (seen.insert(int64_t(std::ceil(std::atan2(normal.y(), normal.x()) * 1000))).second)
            normals.push_back(normal);
    }
    double best_cost = std::numeric_limits<double>::infinity();
    Vec2d best(1, 0);
    for (const Vec2d& normal : normals) {
        double cost = 0;
        for (const Line& edge : floating_edges)
            cost += std::abs((edge.b - edge.a).to_vec2d().dot(normal));
        if (cost < best_cost) {
            best_cost = cost;
            best = normal;
        }
    }
    // Reached when every edge has zero length, with best_cost still infinite.
    if (normals.empty())
        return {0.0, Vec2d(1, 0)};
    // An edge (10, 0) has the normal (0, -1), which turns into (-1, 0).
    return {best_cost, Vec2d(best.y(), -best.x())};
}

} // namespace Plyvex
