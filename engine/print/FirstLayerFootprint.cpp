/*
 * Collects what the first layer occupies on the plate and which filament and line flow it starts
 * with. Island contours and wipe tower corners are gathered as points in scaled plate coordinates,
 * and the hull step merges them with points stored earlier in the print. The remaining functions
 * read the configuration and the sliced layers through a chain of fallbacks, so they give an
 * answer even for a print without objects or regions.
 */
#include "engine/print/FirstLayerFootprint.hpp"

#include "engine/geometry/ConvexHull.hpp"
#include "engine/print/Layer.hpp"
#include "engine/print/Print.hpp"
#include "engine/print/PrintRegion.hpp"
#include "engine/print/SupportLayer.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace Plyvex {

// Only outer contours are taken, so holes count as covered. Contours are neither united nor
// sorted, and overlapping ones stay separate.
Polygons Print::first_layer_islands() const {
    Polygons islands;
    for (const PrintObject* object : m_objects) {
        if (object->layers().empty())
            continue;
        Polygons object_islands;
        for (const ExPolygon& island : object->layers().front()->sliced_polygons)
            object_islands.push_back(island.contour);
        if (!object->support_layers().empty()) {
            const SupportLayer& support = *object->support_layers().front();
            // Support type 0 gets its area from the extrusions in support_fills, type 1 from its
            // sliced polygons; other types add nothing.
            if (support.support_type == 0) {
                support.support_fills.covered_area_by_spacing(object_islands, 100.f);
            } else if (support.support_type == 1) {
                for (const ExPolygon& island : support.sliced_polygons)
                    object_islands.push_back(island.contour);
            }
        }
        for (const PrintInstance& instance : object->instances()) {
            // Copied by value on purpose: object_islands must stay unshifted for the next
            // instance.
            for (Polygon polygon : object_islands) {
                polygon.shift_by(instance.shift);
                islands.push_back(std::move(polygon));
            }
        }
    }
    return islands;
}

Points Print::first_layer_wipe_tower_corners(bool check_existence) const {
    if (check_existence) {
        // Smooth timelapse makes the tower count even with one filament or in spiral mode;
        // otherwise it takes two filaments and no spiral mode. Without the existence check the
        // corners are computed from the configuration regardless.
        const bool tower =
            m_config.enable_prime_tower.value &&
            (m_config.timelapse_type.value == tlSmooth ||
             (!m_config.spiral_mode.value && m_config.filament_diameter.values.size() >= 2));
        if (!tower || m_wipe_tower_results.tool_changes.empty())
            return {};
    }
    const double w = m_wipe_tower_results.brim_width;
    // The brim widens both sides: a 35 mm tower with a 3 mm brim gives a width of 41, with corners
    // running from x = -3 to x = 38.
    const double width = m_config.prime_tower_width.value + 2 * w;
    const double depth = m_wipe_tower_results.depth + 2 * w;
    const double corners[4][2] = {
        {-w, -w}, {-w + width, -w}, {-w + width, -w + depth}, {-w, -w + depth}};
    const double angle = m_config.wipe_tower_rotation_angle.value * std::numbers::pi / 180.;
    const double c = std::cos(angle), s = std::sin(angle);
    const double x0 = m_config.wipe_tower_x.get_at(size_t(m_plate_index)) + m_plate_origin.x();
    const double y0 = m_config.wipe_tower_y.get_at(size_t(m_plate_index)) + m_plate_origin.y();
    Points out;
    out.reserve(4);
    for (const auto& corner : corners) {
        // Rotates about the tower's own origin, the corner without brim, and moves to the plate
        // position afterwards. At 90 degrees the corner (-3, -3) becomes (3, -3) before x0 and y0
        // are added.
        const double x = corner[0] * c - corner[1] * s + x0;
        const double y = corner[0] * s + corner[1] * c + y0;
        // Millimetres become units of 1e-6 mm. In int32_t that reaches about 2147 mm, plate origin
        // included.
        out.emplace_back(int32_t(std::lround(x / 1e-6)), int32_t(std::lround(y / 1e-6)));
    }
    return out;
}

void Print::finalize_first_layer_convex_hull() {
    // The stored hull's points are taken out and take part in the new hull, so anything put there
    // earlier is kept.
    Points points = std::move(m_first_layer_hull.points);
    points.insert(points.end(), m_skirt_hull.begin(), m_skirt_hull.end());
    // Islands stand in only when neither the stored hull nor the skirt supplied points. The tower
    // corners are added after this test, so a tower alone does not suppress the islands.
    if (points.empty()) {
        for (const Polygon& island : first_layer_islands())
            points.insert(points.end(), island.points.begin(), island.points.end());
    }
    const Points corners = first_layer_wipe_tower_corners(true);
    points.insert(points.end(), corners.begin(), corners.end());
    m_first_layer_hull = convex_hull_of_points(std::move(points));
}

std::map<uint64_t, unsigned int> object_first_layer_extruders(const Print& print) {
    std::map<uint64_t, unsigned int> out;
    for (const PrintObject* object : print.objects()) {
        unsigned int extruder;
        if (!object->first_layer_wall_extruders().empty()) {
            extruder = unsigned(object->first_layer_wall_extruders().front());
        } else {
            // The filament count serves as the upper bound for the minimum below: with 4 filaments
            // and printing regions on 3 and 2 the result is 2, with no printing region it stays 4.
            extruder = unsigned(print.config().filament_diameter.values.size());
            if (!object->layers().empty()) {
                for (const RegionLayer* region_layer : object->layers().front()->layer_regions) {
                    // A region that extrudes nothing must not lower the number. One with fills but
                    // no walls still counts, through its outer-wall filament.
                    if (region_layer->perimeters.entities.empty() &&
                        region_layer->fills.entities.empty())
                        continue;
                    extruder =
                        std::min(extruder, region_layer->region().extruder(FlowRole::OuterWall));
                }
            }
        }
        out.emplace(object->id(), extruder);
    }
    return out;
}

Flow first_layer_flow(const Print& print) {
    const PrintRegionConfig& region =
        print.regions().empty() ? print.default_region_config() : print.regions().front()->config();
    const PrintObjectConfig& object =
        print.objects().empty() ? print.default_object_config() : print.objects().front()->config();
    ConfigOptionFloatOrPercent width = print.config().initial_layer_line_width;
    // Zero or less means unset and passes on to the next setting; the test looks at the raw
    // number, whether or not it is a percentage.
    if (width.value <= 0)
        width = region.inner_wall_line_width;
    if (width.value <= 0)
        width = object.line_width;
    // wall_filament counts from 1 and the nozzle list from 0: filament 2 reads index 1, and a
    // value of 0 is raised to 1 and reads index 0.
    const float nozzle = float(
        print.config().nozzle_diameter.get_at(size_t(std::max(region.wall_filament.value, 1) - 1)));
    return Flow::new_from_config_width(FlowRole::InnerWall, width, nozzle,
                                       float(print.config().initial_layer_print_height.value));
}

} // namespace Plyvex
