// The organic tree support options of one object, read once.

#include "engine/support/organic/OrganicTreeSettings.hpp"

#include "engine/print/Print.hpp"
#include "engine/print/PrintObject.hpp"
#include "engine/print/PrintRegion.hpp"
#include "engine/slicing/SlicingExceptions.hpp"
#include "interfaces/scrivo/KVLog.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>
#include <sstream>

namespace Plyvex {

namespace {

// Just short of a right angle: a move per layer must stay finite.
constexpr double organic_max_angle = 1.5706963267948966;

double organic_radians(double degrees) {
    return degrees * std::numbers::pi / 180.;
}

} // namespace

// Truncates before the range check, so the final cast drops nothing more. For example, 3000 mm
// becomes 3000000000, above 2147483647, and throws.
int32_t organic_scaled(double mm, const char* option) {
    const double v = std::trunc(mm / 1e-6);
    // Written as a negated inside test so that NaN, which fails every comparison, throws as well
    // instead of reaching the cast.
    if (!(v >= double(std::numeric_limits<int32_t>::min()) &&
          v <= double(std::numeric_limits<int32_t>::max())))
        throw SlicingError(std::string("Organic tree support: ") + option + " of " +
                           std::to_string(mm) + " mm is outside the scaled range of +-2147 mm");
    return int32_t(v);
}

// Fields not assigned here keep their defaults from the header, among them
// support_tree_base_diameter, support_tree_min_height_to_model, reserved_diameter and the empty
// angle_list. Later assignments read earlier ones, so the order of the lines matters.
OrganicTreeSettings::OrganicTreeSettings(const PrintObject& object) {
    const PrintObjectConfig& config = object.config();
    const PrintConfig& print_config = object.print()->config();
    const ObjectSlicingParams& slicing = object.slicing_parameters();
    const double layer_mm = config.layer_height.value;

    // Ends as the widest outer wall of the regions, in millimetres; without regions it stays 0 and
    // so does the overhang gap derived from it.
    double outer_wall_width = 0;
    for (const PrintRegion* region : object.region_list())
        outer_wall_width =
            std::max(outer_wall_width,
                     double(region->flow(object, LineRole::OuterWall, layer_mm, false).width()));

    // Set before the bottom height, which multiplies a layer count by it.
    layer_height = organic_scaled(layer_mm, "layer_height");
    resolution = organic_scaled(print_config.resolution.value, "resolution");
    min_feature_size = organic_scaled(config.min_feature_size.value, "min_feature_size");
    const int32_t threshold = config.support_threshold_angle.value;
    // The complement of the threshold plus one degree: 30 gives 90 - 31 = 59 degrees, about 1.03
    // radians. The clamp keeps the result between 0 and a right angle, and converting to double
    // before adding 1 avoids integer overflow.
    support_angle =
        std::numbers::pi / 2 -
        std::clamp((double(threshold) + 1) * std::numbers::pi / 180., 0., std::numbers::pi / 2);
    // The flow is asked for in millimetres, so it gets the unscaled layer height and only its
    // width is scaled.
    support_line_width = organic_scaled(
        PrintObject::make_support_flow(object, float(layer_mm)).width(), "support_line_width");
    support_roof_line_width =
        organic_scaled(PrintObject::make_support_interface_flow(object, float(layer_mm)).width(),
                       "support_line_width");

    const int32_t top_layers = config.support_interface_top_layers.value;
    const int32_t bottom_layers = config.support_interface_bottom_layers.value;
    // A negative bottom count means the same number as on top, while 0 turns the bottom off. With
    // 3 top layers, -1 below and a height of 150000, the bottom is 450000 high, which
    // OrganicTreeParameters turns back into 3 layers.
    support_bottom_enable = top_layers > 0 && bottom_layers != 0;
    support_bottom_height =
        support_bottom_enable ? (bottom_layers > 0 ? bottom_layers : top_layers) * layer_height : 0;

    support_material_buildplate_only = config.support_on_build_plate_only.value;
    support_xy_distance =
        organic_scaled(config.support_object_xy_distance.value, "support_object_xy_distance");
    // Half the widest outer wall, but never more than the full xy distance: a 0.5 mm wall with 0.7
    // mm distance gives 250000.
    support_xy_distance_overhang = std::min(
        organic_scaled(0.5 * outer_wall_width, "outer_wall_line_width"), support_xy_distance);
    // Both gaps come from the slicing parameters rather than from the options; the option names
    // serve the error text.
    support_top_distance = organic_scaled(slicing.support_to_object_gap, "support_top_z_distance");
    support_bottom_distance =
        organic_scaled(slicing.object_to_support_gap, "support_bottom_z_distance");

    support_roof_enable = top_layers > 0;
    support_roof_layers = support_roof_enable ? top_layers : 0;
    // Needs a positive bottom count of its own, so a negative count leaves the floor off here
    // although support_bottom_enable is set.
    support_floor_enable = top_layers > 0 && bottom_layers > 0;
    support_floor_layers = support_floor_enable ? bottom_layers : 0;
    support_roof_pattern = int32_t(config.support_interface_pattern.value);
    support_pattern = int32_t(config.support_base_pattern.value);
    support_line_spacing =
        organic_scaled(config.support_base_pattern_spacing.value, "support_base_pattern_spacing");
    support_wall_count = 1;
    // Adding the line width turns the spacing into a line-to-line distance, so a spacing of 0
    // still leaves lines one width apart.
    support_roof_line_distance =
        organic_scaled(config.support_interface_spacing.value, "support_interface_spacing") +
        support_roof_line_width;
    support_tree_branch_distance = organic_scaled(config.tree_support_branch_distance_organic.value,
                                                  "tree_support_branch_distance_organic");

    support_tree_angle = std::clamp(organic_radians(config.tree_support_branch_angle_organic.value),
                                    0., organic_max_angle);
    support_tree_angle_slow = std::clamp(organic_radians(config.tree_support_angle_slow.value), 0.,
                                         support_tree_angle - 1e-4);
    // Read before the tip diameter, which is capped by it.
    support_tree_branch_diameter = organic_scaled(config.tree_support_branch_diameter_organic.value,
                                                  "tree_support_branch_diameter_organic");
    support_tree_branch_diameter_angle = std::clamp(
        organic_radians(config.tree_support_branch_diameter_angle.value), 0., organic_max_angle);
    support_tree_top_rate = config.tree_support_top_rate.value;
    // A tip no wider than its branch keeps min_radius at or below branch_radius, which the
    // interpolation in OrganicTreeParameters::radius_at relies on.
    support_tree_tip_diameter = std::clamp(
        organic_scaled(config.tree_support_tip_diameter.value, "tree_support_tip_diameter"), 0,
        support_tree_branch_diameter);

    // Comes last so that the text shows the final values. The raw threshold is passed along
    // because only the angle derived from it is stored. The text is built on every construction,
    // whatever the log level.
    scrivo::KVLog::Instance().debug("{}", debug_text(threshold));
}

std::string OrganicTreeSettings::debug_text(int32_t threshold_angle) const {
    std::ostringstream out;
    // The classic locale keeps a decimal point and ungrouped digits, so 150000 is not printed as
    // 150,000 under another global locale.
    out.imbue(std::locale::classic());
    out << "\n---------------\n"
        << "layer_height: " << layer_height << "\nresolution: " << resolution
        << "\nmin_feature_size: " << min_feature_size << "\nsupport_angle: " << support_angle
        << "\nconfig.support_threshold_angle: " << threshold_angle
        << "\nsupport_line_width: " << support_line_width
        << "\nsupport_roof_line_width: " << support_roof_line_width
        << "\nsupport_bottom_enable: " << int(support_bottom_enable)
        << "\nsupport_bottom_height: " << support_bottom_height
        << "\nsupport_material_buildplate_only: " << int(support_material_buildplate_only)
        << "\nsupport_xy_distance: " << support_xy_distance
        << "\nsupport_xy_distance_overhang: " << support_xy_distance_overhang
        << "\nsupport_top_distance: " << support_top_distance
        << "\nsupport_bottom_distance: " << support_bottom_distance
        << "\nsupport_roof_enable: " << int(support_roof_enable)
        << "\nsupport_roof_layers: " << support_roof_layers
        << "\nsupport_floor_enable: " << int(support_floor_enable)
        << "\nsupport_floor_layers: " << support_floor_layers
        << "\nsupport_roof_pattern: " << support_roof_pattern
        << "\nsupport_pattern: " << support_pattern
        << "\nsupport_line_spacing: " << support_line_spacing
        << "\nsupport_wall_count: " << support_wall_count
        << "\nsupport_roof_line_distance: " << support_roof_line_distance
        << "\nsupport_tree_branch_distance: " << support_tree_branch_distance
        << "\nsupport_tree_angle_slow: " << support_tree_angle_slow
        << "\nsupport_tree_branch_diameter: " << support_tree_branch_diameter
        << "\nsupport_tree_branch_diameter_angle: " << support_tree_branch_diameter_angle
        << "\nsupport_tree_top_rate: " << support_tree_top_rate
        << "\nsupport_tree_tip_diameter: " << support_tree_tip_diameter << "\n---------------\n";
    return out.str();
}

} // namespace Plyvex
