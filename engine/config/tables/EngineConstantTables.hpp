#pragma once

// Constant tables that areas of the engine read directly, built with the other
// load-time tables.

#include <boost/regex.hpp>

#include <cstdint>
#include <map>
#include <string>

namespace Plyvex {

// Matches a whole line setting the extruder position to zero: "G92 E0", "g92e0",
// "G92 E0.000 ; note", "G92 E.0", with blanks or tabs around the words.
const boost::regex& g92_e0_pattern();

// The speed option of each overhang degree 1 to 5.
const std::map<int32_t, std::string>& overhang_speed_keys();

// Minimum wipe tower depth (mm) by tower height (mm), linear between the points,
// constant beyond them.
const std::map<float, float>& wipe_tower_min_depth_by_height();
float wipe_tower_min_depth(float height);

// The square of the platform's cosine of thirty degrees.
double cos_30_degrees_squared();

// Two-way maps of the embossed-text attributes: value to name and back.
struct NameTable {
    std::map<int32_t, std::string> by_value;
    std::map<std::string, int32_t> by_name;
};
const NameTable& horizontal_alignment_names();
const NameTable& vertical_alignment_names();
const NameTable& font_descriptor_type_names();

// The failure text of the operating system's mesh repair.
extern const char* const mesh_repair_save_failed_message;

} // namespace Plyvex
