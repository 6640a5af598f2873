// The working quantities of the organic tree support of one object.

#include "engine/support/organic/OrganicTreeParameters.hpp"

#include "engine/print/SlicingParameters.hpp"
#include "engine/slicing/SlicingExceptions.hpp"
#include "engine/utils/SaturatedCast.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <string>

namespace Plyvex {

namespace {

// Turns the options into scaled lengths and layer counts in one constructor; the const methods
// then only read the result. The constructor's order matters: layer height and line width are
// checked before anything divides by them, and the branch radius and tip layer count before
// radius_at can be called. radius_at holds the growth formula, real_radius_at picks the height fed
// to it, and recommended_min_radius gives a separate lower bound near the plate.
int32_t organic_move_per_layer(double angle, int32_t layer_height) {
    // Past a right angle the tangent is negative and would come out below as no move, so this case
    // is answered first. An angle of 60 degrees at 150000 units gives 259807.
    if (angle >= std::numbers::pi / 2)
        return std::numeric_limits<int32_t>::max();
    // A negative move (a negative angle) means no move at all.
    return std::max(0, saturated_cast<int32_t>(std::tan(angle) * layer_height));
}

[[noreturn]] void organic_bad_setting(const std::string& what) {
    throw SlicingError("Organic tree support: " + what);
}

} // namespace

OrganicTreeParameters::OrganicTreeParameters(const OrganicTreeSettings& s,
                                             const ObjectSlicingParams& slicing, bool zero_top_gap)
    : settings(s) {
    // Every count below divides by these; a zero would crash or loop.
    if (s.layer_height <= 0)
        organic_bad_setting("layer_height of " + std::to_string(s.layer_height * 1e-6) +
                            " mm must be above 0");
    // The tip growth below divides by a third of this in integers, and 2 / 3 would be 0.
    if (s.support_line_width < 3)
        organic_bad_setting("support_line_width of " + std::to_string(s.support_line_width) +
                            " units is under the 3 units the tip growth needs");
    support_line_width = s.support_line_width;
    layer_height = s.layer_height;
    branch_radius = s.support_tree_branch_diameter / 2;
    // Tests the halved value because a diameter of 1 unit also halves to 0, and the radius is a
    // divisor further down.
    if (branch_radius <= 0)
        organic_bad_setting("tree_support_branch_diameter_organic of " +
                            std::to_string(s.support_tree_branch_diameter * 1e-6) +
                            " mm gives a branch radius of 0");
    min_radius = s.support_tree_tip_diameter / 2;
    max_move_distance = organic_move_per_layer(s.support_tree_angle, layer_height);
    max_move_distance_slow = organic_move_per_layer(s.support_tree_angle_slow, layer_height);
    // Half a layer is added to round to the nearest count: 1000000 at 150000 gives 1075000 /
    // 150000 = 7.
    support_bottom_layers =
        s.support_bottom_enable
            ? uint64_t(std::max(0, (layer_height / 2 + s.support_bottom_height) / layer_height))
            : 0;
    // The larger count wins, so the tip widens by about a third of a line per layer at most and is
    // at least as tall as the branch radius, in whole layers. With radii 1000000 and 200000, width
    // 400000 and height 150000 both terms are 6.
    tip_layers = uint64_t(std::max((branch_radius - min_radius) / (support_line_width / 3),
                                   branch_radius / layer_height));
    if (tip_layers == 0)
        organic_bad_setting("tree_support_branch_diameter_organic of " +
                            std::to_string(s.support_tree_branch_diameter * 1e-6) +
                            " mm leaves no tip layers at a layer height of " +
                            std::to_string(layer_height * 1e-6) +
                            " mm; it must be at least twice the layer height");
    radius_increase_per_layer = std::tan(s.support_tree_branch_diameter_angle) * layer_height;
    reserved_radius = s.reserved_diameter / 2;
    // Rounds up, so the height is never undercut: 1000000 at 150000 gives 7 layers.
    min_to_model_layers = uint64_t(
        std::max(0, (s.support_tree_min_height_to_model + layer_height - 1) / layer_height));
    radius_increase_until_radius = s.support_tree_branch_diameter / 2;

    // Both radii are half the branch diameter, so the quotient is 1 and the layer equals
    // tip_layers.
    if (radius_increase_until_radius > branch_radius)
        radius_increase_until_layer = saturated_cast<uint64_t>(
            double(radius_increase_until_radius - branch_radius) / radius_increase_per_layer);
    else
        radius_increase_until_layer =
            tip_layers * uint64_t(radius_increase_until_radius / branch_radius);

    support_rests_on_model = !s.support_material_buildplate_only;
    xy_distance = s.support_xy_distance;
    base_radius = s.support_tree_base_diameter / 2;
    base_radius_increase_per_layer =
        std::min(0.5 * support_line_width, std::tan(0.7) * layer_height);
    xy_min_distance = std::min(s.support_xy_distance, s.support_xy_distance_overhang);
    z_distance_top_layers =
        saturated_round<uint64_t>(double(s.support_top_distance) / layer_height);
    z_distance_bottom_layers =
        saturated_round<uint64_t>(double(s.support_bottom_distance) / layer_height);
    angle_list = s.angle_list;
    support_roof_pattern = s.support_roof_pattern;
    support_pattern = s.support_pattern;
    support_roof_line_width = s.support_roof_line_width;
    support_line_spacing = s.support_line_spacing;
    reserved_offset = s.reserved_offset;
    support_wall_count = s.support_wall_count;
    resolution = s.resolution;
    support_roof_line_distance = s.support_roof_line_distance;
    min_feature_size = s.min_feature_size;

    base_radius_layers = saturated_cast<int32_t>(double(base_radius - branch_radius) /
                                                 base_radius_increase_per_layer);

    if (zero_top_gap) {
        // A soluble interface touches the object: keep at least 0.1 mm beside it.
        xy_min_distance = std::max(xy_min_distance, 100000);
        // Keeps the full gap from falling below the minimum just raised.
        xy_distance = std::max(xy_distance, xy_min_distance);
    }
    reserved_count = 0;

    if (slicing.raft_base_layer_count + slicing.raft_interface_layer_count > 0) {
        double z = slicing.first_layer_height;
        raft_layers.push_back(z);
        // Starts at 1 because the first layer is already in the list; the interface loop leaves
        // its last layer to the contact top. Two base and three interface layers give 1 + 1 + 2 +
        // 1 = 5 heights.
        for (uint64_t i = 1; i < slicing.raft_base_layer_count; ++i) {
            z += slicing.raft_base_layer_height;
            raft_layers.push_back(z);
        }
        for (uint64_t i = 1; i < slicing.raft_interface_layer_count; ++i) {
            z += slicing.raft_interface_layer_height;
            raft_layers.push_back(z);
        }
        if (slicing.raft_base_layer_count + slicing.raft_interface_layer_count > 1) {
            z = slicing.raft_contact_top;
            raft_layers.push_back(z);
        }
        const double gap = slicing.object_bottom_z - z;
        const double step_max = slicing.max_support_layer_height > 0
                                    ? slicing.max_support_layer_height
                                    : slicing.layer_height;
        // Splits the gap into equal steps no higher than step_max: 0.5 mm with a limit of 0.3
        // gives two steps of 0.25.
        if (gap > 1e-4 && step_max > 0) {
            const int n = int(std::ceil(gap / step_max));
            const double step = gap / n;
            for (int i = 0; i < n; ++i) {
                z += step;
                raft_layers.push_back(z);
            }
        }
    }
}

// The tip part is integer interpolation: radii 200000 to 1000000 over 6 layers give 600000 at h =
// 3. Its difference is turned unsigned, so min_radius must not exceed branch_radius. Foot steps
// add nothing where the branch already grows faster than the foot.
int32_t OrganicTreeParameters::radius_at(uint64_t h, double foot_increases) const {
    // tip_layers is never 0: the constructor refuses such settings.
    const double base =
        h <= tip_layers
            ? double(int64_t(min_radius) +
                     int64_t(uint64_t(int64_t(branch_radius) - min_radius) * h / tip_layers))
            : branch_radius + double(h - tip_layers) * radius_increase_per_layer;
    return saturated_cast<int32_t>(
        base +
        foot_increases * std::max(0., base_radius_increase_per_layer - radius_increase_per_layer));
}

int32_t OrganicTreeParameters::real_radius_at(uint64_t radius_height, uint64_t distance_to_top,
                                              double foot_increases) const {
    // With a limit of 6, a radius height of 2 and a tip 10 layers away, h is 6; with the tip 4
    // away it is 4.
    const uint64_t h = radius_height >= radius_increase_until_layer
                           ? radius_height
                           : std::min<uint64_t>(distance_to_top, radius_increase_until_layer);
    return radius_at(h, foot_increases);
}

int32_t OrganicTreeParameters::recommended_min_radius(int64_t layer) const {
    // Signed arithmetic in double lets layers above the foot go negative and return 0.
    const double n = double(base_radius_layers) - double(layer);
    return n > 0 ? saturated_cast<int32_t>(branch_radius + n * base_radius_increase_per_layer) : 0;
}

} // namespace Plyvex
