#include "engine/gcode/OozePrevention.hpp"

#include "engine/geometry/ConvexHull.hpp"
#include "engine/geometry/Polyline.hpp"
#include "engine/geometry/ops/OffsetFamilies.hpp"
#include "engine/print/Print.hpp"
#include "engine/slicing/ExtrusionEntity.hpp"
#include "engine/utils/SaturatedCast.hpp"

namespace Plyvex {

namespace {

constexpr float standby_clearance = 3000000.f; // 3 mm outside the skirt
constexpr double standby_spacing = 10000000.;  // 10 mm apart

} // namespace

void init_ooze_prevention(const Print& print, OozePreventionState& state) {
    const PrintConfig& config = print.config();
    if (!config.ooze_prevention.value || config.single_extruder_multi_material.value)
        return;
    Points skirt_points;
    for (const ExtrusionEntity* entity : print.skirt().entities)
        entity->collect_points(skirt_points);
    if (skirt_points.empty())
        return;
    const Polygon hull = convex_hull_of_points(std::move(skirt_points));

    // Each nozzle sits at its offset from the tool position: the tool must stop that much
    // short for the nozzle to clear the skirt.
    Polygons shifted;
    const std::vector<Vec2d>& offsets = config.extruder_offset.values;
    for (unsigned id : print.collect_extruders(false)) {
        const Vec2d offset =
            offsets.empty() ? Vec2d::Zero() : (id < offsets.size() ? offsets[id] : offsets[0]);
        Polygon polygon = hull;
        polygon.shift_by(Point(-saturated_cast<int32_t>(offset.x() / 1e-6),
                               -saturated_cast<int32_t>(offset.y() / 1e-6)));
        shifted.push_back(std::move(polygon));
    }
    state.enable = true;
    const Polygons grown =
        offset_polygons(convex_hull_of_polygons(shifted), standby_clearance, JoinType::Miter, 3.0);
    if (grown.empty())
        return;
    Polyline loop(grown.front().points);
    loop.points.push_back(grown.front().points.front());
    state.standby_points = loop.sample_every(standby_spacing);
}

} // namespace Plyvex
