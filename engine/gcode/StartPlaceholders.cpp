/*
 * Fills the variables that custom G-code templates can read at the start of an export: tools, bed
 * and first-layer boxes, the mesh area, temperatures and the outer wall's volumetric speed.
 * prepare_template_parser has to run before set_start_placeholders, since it replaces the whole
 * parser that the second one writes into. The first-layer box decides the mesh area, and the mesh
 * area decides the probe counts and the algorithm, so these are computed in that order. Plate
 * temperatures and wall settings are read from the composer's `config`, printer and filament
 * limits from the print's.
 */
#include "engine/config/options/ConfigOptionScalars.hpp"
#include "engine/config/options/ConfigOptionVectors.hpp"
#include "engine/gcode/GCodeComposer.hpp"
#include "engine/gcode/PlateTemperatures.hpp"
#include "engine/print/FirstLayerBounds.hpp"
#include "engine/print/Layer.hpp"
#include "engine/print/ObjectPlaceholders.hpp"
#include "engine/print/Print.hpp"
#include "engine/slicing/Flow.hpp"
#include "engine/utils/Exception.hpp"
#include "engine/utils/PerExtruderValue.hpp"
#include "engine/utils/SaturatedCast.hpp"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <memory>

namespace Plyvex {

namespace {

// A box of points in mm; defined when it has a positive extent on both axes.
struct Box2 {
    // Both corners stay at zero until a point is included, so an empty list of points publishes
    // zeros for its min, max and size.
    Vec2d min = Vec2d::Zero();
    Vec2d max = Vec2d::Zero();
    // Tells the first point from the zero default. Without it the origin would count as a point:
    // (50,50) and (60,60) would give a min of (0,0).
    bool any = false;

    void include(const Vec2d& p) {
        min = any ? min.cwiseMin(p) : p;
        max = any ? max.cwiseMax(p) : p;
        any = true;
    }
    bool defined() const { return any && max.x() > min.x() && max.y() > min.y(); }
    // Touching edges overlap.
    bool overlaps(const Box2& other) const {
        return !(max.x() < other.min.x() || other.max.x() < min.x() || max.y() < other.min.y() ||
                 other.max.y() < min.y());
    }
};

Box2 box_of(const std::vector<Vec2d>& points) {
    Box2 box;
    for (const Vec2d& p : points)
        box.include(p);
    return box;
}

template <class Option, class... Args>
void put(DynamicConfig& config, const char* key, Args&&... args) {
    // The remaining arguments go straight to the option's constructor, so a moved vector is not
    // copied on its way in; the config takes ownership of the option.
    config.put_owned_option(key, std::make_unique<Option>(std::forward<Args>(args)...));
}

void put_point(DynamicConfig& config, const char* key, const Vec2d& p) {
    put<ConfigOptionFloats>(config, key, std::vector<double>{p.x(), p.y()});
}

// The union of the objects' first layers at their first placements, relative to the plate.
Box2 objects_first_layer_box(const Print& print) {
    Box2 all;
    for (const PrintObject* object : print.objects()) {
        float area = 0, height = 0;
        std::string name;
        const BoundingBox box = first_layer_bounds(*object, area, height, name);
        if (!box.defined)
            continue;
        // Two opposite corners are enough to extend the union by a whole box. Coordinates are
        // whole millionths of a mm: 5000000 becomes 5.
        for (const Point& p : {box.min, box.max})
            all.include(Vec2d(double(p.x) * 1e-6, double(p.y) * 1e-6));
    }
    return all;
}

} // namespace

void GCodeComposer::prepare_template_parser(const Print& print) {
    // Comes first, as assigning the parser discards the variables it held; the time and object
    // variables below must land in the new one.
    templates.parser = print.placeholder_parser();
    PlaceholderParser::set_time_variables(templates.parser.own_variables());
    const auto now = std::chrono::steady_clock::now().time_since_epoch();
    // The low 32 bits of a nanosecond clock serve as the seed, so random values in templates
    // differ from one export to the next.
    templates.random_engine.seed(
        uint32_t(std::chrono::duration_cast<std::chrono::nanoseconds>(now).count()));
    set_object_placeholders(print, templates.parser.own_variables(), ".gcode");
}

void GCodeComposer::set_start_placeholders(const Print& print, const StartPlaceholderInputs& in) {
    DynamicConfig& v = templates.parser.own_variables();
    const PrintConfig& pc = print.config();
    put<ConfigOptionInt>(v, "initial_tool", int32_t(in.initial_extruder));
    put<ConfigOptionInt>(v, "initial_extruder", int32_t(in.initial_extruder));
    put<ConfigOptionInt>(v, "initial_no_support_tool", int32_t(in.initial_no_support_extruder));
    put<ConfigOptionInt>(v, "initial_no_support_extruder", int32_t(in.initial_no_support_extruder));
    put<ConfigOptionInt>(v, "current_extruder", int32_t(in.initial_extruder));
    put<ConfigOptionInt>(v, "total_layer_count", total_layer_count);
    put<ConfigOptionInt>(v, "current_object_idx", 0);
    put<ConfigOptionBool>(v, "has_wipe_tower", in.has_wipe_tower);
    put<ConfigOptionInt>(v, "total_toolchanges", std::max(in.wipe_tower_tool_changes, 0));

    // At least 255 entries, so a template can index tools beyond the configured filaments and read
    // false. Ids past the end are dropped rather than growing the list.
    std::vector<uint8_t> used(std::max<size_t>(255, pc.filament_diameter.values.size()), 0);
    for (unsigned id : in.used_extruders)
        if (id < used.size())
            used[id] = 1;
    put<ConfigOptionBools>(v, "is_extruder_used", std::move(used));

    const Box2 bed = box_of(pc.printable_area.values);
    put_point(v, "print_bed_min", bed.min);
    put_point(v, "print_bed_max", bed.max);
    put_point(v, "print_bed_size", bed.max - bed.min);

    std::vector<Vec2d> hull;
    const int32_t calibration = int32_t(print.calib_params().mode);
    // In these two modes the hull is not taken from the sliced layer but is the bed's box inset by
    // 25 mm on each side: a bed from 0 to 200 gives a square from 25 to 175.
    if (calibration == 1 || calibration == 2) {
        const Vec2d lo = bed.min + Vec2d(25, 25), hi = bed.max - Vec2d(25, 25);
        hull = {lo, Vec2d(hi.x(), lo.y()), hi, Vec2d(lo.x(), hi.y())};
    } else {
        // The hull is in the print's coordinates; taking off the plate's origin makes it relative
        // to the plate, like the objects' box further down.
        const Vec2d origin = print.plate_origin().head<2>();
        for (const Point& p : print.first_layer_convex_hull().points)
            hull.emplace_back(Vec2d(double(p.x) * 1e-6, double(p.y) * 1e-6) - origin);
    }
    const Box2 first = box_of(hull);
    put<ConfigOptionPoints>(v, "first_layer_print_convex_hull", hull);
    put_point(v, "first_layer_print_min", first.min);
    put_point(v, "first_layer_print_max", first.max);
    put_point(v, "first_layer_print_size", first.max - first.min);
    put<ConfigOptionBool>(v, "in_head_wrap_detect_zone",
                          box_of(pc.head_wrap_detect_zone.values).overlaps(first));

    // The mesh covers the first layer widened by the margin, but stays within the configured mesh
    // limits. With a first layer from 50 to 150, a margin of 5 and limits of 10 and 145, the axis
    // runs from 45 to 145.
    const double margin = pc.adaptive_bed_mesh_margin.value;
    const Vec2d mesh_min(std::max(pc.bed_mesh_min.value.x(), first.min.x() - margin),
                         std::max(pc.bed_mesh_min.value.y(), first.min.y() - margin));
    const Vec2d mesh_max(std::min(pc.bed_mesh_max.value.x(), first.max.x() + margin),
                         std::min(pc.bed_mesh_max.value.y(), first.max.y() + margin));
    put_point(v, "adaptive_bed_mesh_min", mesh_min);
    put_point(v, "adaptive_bed_mesh_max", mesh_max);
    // Probe points along one side: the length over the distance, rounded up, and at least 3. A
    // distance below 1 mm counts as 1, which also rules out a division by zero. At a distance of
    // 30, a length of 100 gives 4 points and a length of 50 gives 3.
    const auto probes = [](double length, double distance) {
        const int32_t n = int32_t(std::ceil(length / std::max(distance, 1.0)));
        return n < 4 ? 3 : n;
    };
    const int32_t nx = probes(mesh_max.x() - mesh_min.x(), pc.bed_mesh_probe_distance.value.x());
    const int32_t ny = probes(mesh_max.y() - mesh_min.y(), pc.bed_mesh_probe_distance.value.y());
    put<ConfigOptionInts>(v, "bed_mesh_probe_count", std::vector<int32_t>{nx, ny});
    // Bicubic needs 4 points on both axes; a count of 3 on either one selects lagrange.
    put<ConfigOptionString>(v, "bed_mesh_algo",
                            std::string(nx >= 4 && ny >= 4 ? "bicubic" : "lagrange"));
    const Box2 objects = objects_first_layer_box(print);
    put_point(v, "first_layer_center_no_wipe_tower", (objects.min + objects.max) * 0.5);

    put<ConfigOptionBool>(v, "zkl_bed_temperature_gcode", false);
    const ConfigOptionInts& first_plate = plate_temperatures(config, true);
    put<ConfigOptionInts>(v, "bed_temperature_initial_layer", first_plate.values);
    put<ConfigOptionInts>(v, "bed_temperature", plate_temperatures(config, false).values);
    put<ConfigOptionInt>(v, "bed_temperature_initial_layer_single",
                         entry_or_first(first_plate.values, in.initial_extruder));
    put<ConfigOptionString>(v, "bed_temperature_initial_layer_vector", std::string());
    put<ConfigOptionInts>(v, "chamber_temperature", pc.chamber_temperature.values);
    // The highest chamber temperature among the tools the writer holds, not among all configured
    // filaments; it starts at 0, so the result is not negative.
    int32_t chamber = 0;
    for (const Extruder& extruder : writer.extruders())
        chamber = std::max(chamber, entry_or_first(pc.chamber_temperature.values, extruder.id()));
    put<ConfigOptionInt>(v, "overall_chamber_temperature", chamber);
    put<ConfigOptionInts>(v, "first_layer_bed_temperature", first_plate.values);
    put<ConfigOptionInts>(v, "first_layer_temperature", pc.nozzle_temperature_initial_layer.values);
    put<ConfigOptionInt>(v, "max_print_height",
                         saturated_round<int32_t>(pc.printable_height.value));
    put<ConfigOptionFloat>(v, "z_offset", pc.z_offset.value);
    put<ConfigOptionString>(v, "plate_name", print.plate_name());
    put<ConfigOptionFloat>(v, "first_layer_height", pc.initial_layer_print_height.value);
    std::vector<int32_t> exhaust;
    // Percent to a 0..255 fan value, with the fraction cut off: 50 gives 127, 100 gives 255.
    for (int32_t p : pc.during_print_exhaust_fan_speed.values)
        exhaust.push_back(int32_t(255.0 * (p / 100.0)));
    put<ConfigOptionInts>(v, "during_print_exhaust_fan_speed_num", std::move(exhaust));

    // The nozzle and the filament limit below both belong to the first extruder that is not for
    // support, as the speed computed here is that of an outer wall.
    const unsigned e = in.initial_no_support_extruder;
    const double nozzle = entry_or_first(pc.nozzle_diameter.values, e);
    // A percentage is taken of the nozzle diameter: 110 % of a 0.4 mm nozzle is 0.44 mm.
    const auto of_nozzle = [nozzle](const ConfigOptionFloatOrPercent& option) {
        return option.percent ? nozzle * option.value / 100 : option.value;
    };
    // A width of 0 means unset and falls through: the outer wall's width, then the general line
    // width, then the nozzle diameter itself.
    double width = of_nozzle(config.outer_wall_line_width);
    if (width == 0)
        width = of_nozzle(config.line_width);
    if (width == 0)
        width = nozzle;
    // Stays 0 when the flow cannot be built, and the minimum below then offers no more than 0.
    float volumetric = 0;
    try {
        const Flow flow = Flow::new_from_config_width(
            LineRole::OuterWall, ConfigOptionFloatOrPercent(width, false), float(nozzle),
            float(config.layer_height.value));
        // Cross-section in mm² times speed in mm/s: 0.08 at 200 gives 16 mm³/s, which a filament
        // limit of 12 then cuts to 12.
        volumetric = float(flow.mm3_per_mm() * config.outer_wall_speed.value);
    } catch (const InvalidArgument&) {
        // No cross-section for this width and height: no volumetric speed to offer.
    }
    put<ConfigOptionFloat>(
        v, "outer_wall_volumetric_speed",
        double(std::min(volumetric,
                        float(entry_or_first(pc.filament_max_volumetric_speed.values, e)))));
    put<ConfigOptionBool>(v, "scan_first_layer", calibration == 1);
}

} // namespace Plyvex
