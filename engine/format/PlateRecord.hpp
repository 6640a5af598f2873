#pragma once

// One plate of a project as model_settings.config and slice_info.config
// describe it: its number, name and settings, the instances on it, the
// entries of its G-code and pictures, and the last slicing's estimates.

#include "engine/config/DynamicPrintConfig.hpp"
#include "engine/gcode/SlicingNotice.hpp"

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace Plyvex {

// A filament the plate's last slicing used.
struct PlateFilamentRecord {
    // From 0.
    int32_t id = 0;
    std::string type;
    std::string color;
    // Metres and grams.
    float used_m = 0.f;
    float used_g = 0.f;
};

struct PlateRecord {
    // From 1 as the file numbers plates; -1 until read.
    int32_t plate_index = -1;
    // Object id -> (instance id, identify id).
    std::map<int32_t, std::pair<int32_t, int32_t>> object_instances;
    std::string gcode_file;
    std::string thumbnail_file;
    std::string top_file;
    std::string pick_file;
    std::string pattern_bbox_file;
    std::string prediction;
    std::string weight;
    std::string plate_name;
    std::vector<PlateFilamentRecord> filaments;
    // "curr_bed_type", "print_sequence", "first_layer_print_sequence",
    // "spiral_mode" when the file sets them.
    DynamicPrintConfig config;
    bool support_used = false;
    bool outside = false;
    bool label_object_enabled = false;
    std::vector<SlicingNotice> warnings;
    bool locked = false;
};

} // namespace Plyvex
