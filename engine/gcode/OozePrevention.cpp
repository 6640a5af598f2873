/*
 * Parks the old nozzle outside the skirt before a tool change and lets it cool there.
 * init_ooze_prevention turns the print's skirt into standby points, park_before_change picks the
 * nearest of them, and heat_after_change restores the temperature. Both return G-code text and act
 * on the writer's current extruder, so the first has to run while the old tool is still current
 * and the second once the new one is.
 */
#include "engine/gcode/OozePrevention.hpp"

#include "engine/gcode/GCodeComposer.hpp"
#include "engine/print/Layer.hpp"
#include "engine/utils/PerExtruderValue.hpp"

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
        // An extruder without an entry of its own takes the first one.
        const Vec2d offset =
            offsets.empty() ? Vec2d::Zero() : (id < offsets.size() ? offsets[id] : offsets[0]);
        Polygon polygon = hull;
        // An offset of 18 mm in x moves the hull by -18000000 units.
        polygon.shift_by(Point(-saturated_cast<int32_t>(offset.x() / 1e-6),
                               -saturated_cast<int32_t>(offset.y() / 1e-6)));
        shifted.push_back(std::move(polygon));
    }
    state.enable = true;
    // One hull round all the shifted copies gives a single loop that clears the skirt whichever
    // nozzle is in use.
    const Polygons grown =
        offset_polygons(convex_hull_of_polygons(shifted), standby_clearance, JoinType::Miter, 3.0);
    if (grown.empty())
        return;
    Polyline loop(grown.front().points);
    // Repeating the first point closes the loop, so its last side is sampled too.
    loop.points.push_back(grown.front().points.front());
    state.standby_points = loop.sample_every(standby_spacing);
}

namespace {

// The printing temperature of the tool in use: its first-layer one on the first layer.
int printing_temperature(const GCodeComposer& composer, unsigned id) {
    const bool first = composer.current_layer && composer.current_layer->layer_id == 0;
    return first ? entry_or_first(composer.config.nozzle_temperature_initial_layer.values, id)
                 : entry_or_first(composer.config.nozzle_temperature.values, id);
}

} // namespace

std::string OozePreventionState::park_before_change(GCodeComposer& composer) const {
    std::string text;
    GCodeEmitter& writer = composer.writer;
    // Without points there is no move, though the nozzle is still cooled below:
    // init_ooze_prevention can enable the state and leave them empty.
    if (!standby_points.empty()) {
        const Vec3d& at = writer.position();
        const Point here(saturated_cast<int32_t>(at.x() / 1e-6),
                         saturated_cast<int32_t>(at.y() / 1e-6));
        const Point& standby = standby_points[size_t(nearest_point_index(here, standby_points))];
        text += writer.travel_xy(Vec2d(double(standby.x) * 1e-6, double(standby.y) * 1e-6),
                                 "move to standby position");
    }
    // Added to the printing temperature: 220 with a delta of -40 gives 180. A delta of 0 emits no
    // temperature here or in heat_after_change, so the two stay paired.
    const int delta = composer.config.standby_temperature_delta.value;
    if (delta != 0 && writer.current_extruder()) {
        const unsigned id = writer.current_extruder()->id();
        text += writer.emit_nozzle_temperature(printing_temperature(composer, id) + delta, false,
                                               int(id));
    }
    return text;
}

std::string OozePreventionState::heat_after_change(GCodeComposer& composer) const {
    const Extruder* current = composer.writer.current_extruder();
    if (composer.config.standby_temperature_delta.value == 0 || !current)
        return {};
    // The new nozzle has to be hot before it extrudes, so this command waits, while the one for
    // parking does not hold up the change.
    return composer.writer.emit_nozzle_temperature(printing_temperature(composer, current->id()),
                                                   true, int(current->id()));
}

} // namespace Plyvex
