#pragma once

// The organic tree support options of one object in the support's own units:
// lengths as scaled int32 (1e-6 mm, the millimetres divided by 1e-6 and
// truncated), angles in radians, counts and flags as read.

#include <cstdint>
#include <string>
#include <vector>

namespace Plyvex {

class PrintObject;

struct OrganicTreeSettings {
    int32_t layer_height = 150000;
    int32_t resolution = 25000;
    // Read by no tree computation; shown in the debug text and copied.
    int32_t min_feature_size = 100000;
    double support_angle = 0.8726646259971648;
    int32_t support_line_width = 400000;
    int32_t support_roof_line_width = 400000;
    bool support_bottom_enable = false;
    int32_t support_bottom_height = 1000000;
    bool support_material_buildplate_only = false;
    int32_t support_xy_distance = 700000;
    int32_t support_xy_distance_overhang = 200000;
    int32_t support_top_distance = 100000;
    int32_t support_bottom_distance = 100000;
    int32_t reserved_length = 300000;
    bool support_roof_enable = false;
    int32_t support_roof_layers = 2;
    bool support_floor_enable = false;
    int32_t support_floor_layers = 2;
    // Scaled units squared (1 mm^2); the smallest roof worth drawing.
    double reserved_area = 1e12;
    std::vector<double> angle_list;
    int32_t support_roof_pattern = 0;
    int32_t support_pattern = 1;
    int32_t support_line_spacing = 2260000;
    int32_t reserved_offset = 0;
    int32_t support_wall_count = 1;
    int32_t support_roof_line_distance = 400000;
    int32_t reserved_width_a = 0;
    int32_t reserved_width_b = 1000000;
    int32_t reserved_width_c = 0;
    double support_tree_angle = 1.0471975511965976;
    double support_tree_branch_diameter_angle = 0.08726646259971647;
    int32_t support_tree_branch_distance = 1000000;
    int32_t support_tree_branch_diameter = 2000000;
    double support_tree_angle_slow = 0.8726646259971648;
    int32_t reserved_diameter = 1000000;
    int32_t support_tree_min_height_to_model = 1000000;
    int32_t support_tree_base_diameter = 7500000;
    // A percentage.
    double support_tree_top_rate = 15.0;
    int32_t support_tree_tip_diameter = 400000;

    // The defaults above.
    OrganicTreeSettings() = default;
    // Reads the object's, its regions' and the print's options and the
    // object's slicing parameters, then logs the debug text at debug level.
    // Throws SlicingError naming the option when a length does not fit in
    // the scaled range.
    explicit OrganicTreeSettings(const PrintObject& object);

    // The smallest roof area worth drawing, under the name the driver uses.
    double min_roof_area() const { return reserved_area; }

    // The block of "label: value" lines logged on construction;
    // `threshold_angle` is the raw "support_threshold_angle" in degrees.
    std::string debug_text(int32_t threshold_angle) const;
};

// `mm` in scaled units (divided by 1e-6, truncated toward zero); throws
// SlicingError naming `option` when the result leaves the int32 range.
int32_t organic_scaled(double mm, const char* option);

} // namespace Plyvex
