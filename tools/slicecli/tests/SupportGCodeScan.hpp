/*
 * Replays a slice's G-code line by line, tracking position, extruder mode and current feature, to
 * collect where support was laid and how far the outer walls reach. The scan works on text alone
 * and asserts nothing, while expect_consumers_accept hands a written file to outside tools and
 * raises test failures. Its path and gcode must be the same slice, since the filament read from
 * one is compared with the engine's figure for the other.
 */
#pragma once

// Support extrusions read back from G-code, and the checks that real
// consumers of G-code accept a support slice.

#include "engine/gcode/tests/GCodeConsumers.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

namespace slicecli_testing {

struct SupportExtrusion {
    double x, y, z;
    bool interface;
};

// Extruding moves by feature: support moves (their end points), and the
// lowest z and the x and y extent of the outer walls.
struct SupportGCodeScan {
    std::vector<SupportExtrusion> support;
    // The limits start inverted, so the first outer wall move sets them and a scan without one
    // leaves each minimum above its maximum.
    double wall_z_min = std::numeric_limits<double>::max();
    double wall_x_min = std::numeric_limits<double>::max();
    double wall_x_max = std::numeric_limits<double>::lowest();
    double wall_y_min = std::numeric_limits<double>::max();
    double wall_y_max = std::numeric_limits<double>::lowest();
    // Feature types seen on the lowest extruding layer.
    std::vector<std::string> first_layer_types;
};

// The letter counts only after a space: for 'E', "G1 X10 E0.5" gives 0.5 and "G1 X10" the
// fallback. Callers cut the comment off first, as a text like "; End" would match and make stod
// throw.
inline double support_word(const std::string& line, char letter, double fallback) {
    const size_t at = line.find(std::string(" ") + letter);
    return at == std::string::npos ? fallback : std::stod(line.substr(at + 2));
}

inline SupportGCodeScan scan_support_gcode(const std::string& gcode) {
    SupportGCodeScan scan;
    std::istringstream in(gcode);
    std::string type;
    double x = 0, y = 0, z = 0, e = 0;
    double first_z = -1;
    bool relative_e = false;
    for (std::string line; std::getline(in, line);) {
        if (line.rfind(";TYPE:", 0) == 0) {
            type = line.substr(6);
            continue;
        }
        if (line.rfind("M83", 0) == 0 || line.rfind("M82", 0) == 0) {
            relative_e = line[2] == '3';
            continue;
        }
        if (line.rfind("G92", 0) == 0) {
            e = support_word(line.substr(0, line.find(';')), 'E', e);
            continue;
        }
        if (line.rfind("G1 ", 0) != 0 && line.rfind("G0 ", 0) != 0)
            continue;
        const std::string code = line.substr(0, line.find(';'));
        // Travels update the position too, so a later extrusion that names only X still gets the
        // right Y and Z.
        x = support_word(code, 'X', x);
        y = support_word(code, 'Y', y);
        z = support_word(code, 'Z', z);
        const bool moves =
            code.find(" X") != std::string::npos || code.find(" Y") != std::string::npos;
        const double word_e = support_word(code, 'E', relative_e ? 0. : e);
        const bool extrudes = moves && (relative_e ? word_e > 0 : word_e > e);
        // This must come before the skip below, because a retraction also moves the absolute E.
        // From e = 5, "G1 E4" sets e to 4, and "G1 X10 E4.5" then counts as extruding although 4.5
        // is less than 5.
        if (!relative_e)
            e = word_e;
        if (!extrudes)
            continue;
        if (first_z < 0)
            first_z = z;
        if (std::abs(z - first_z) < 1e-6 &&
            std::find(scan.first_layer_types.begin(), scan.first_layer_types.end(), type) ==
                scan.first_layer_types.end())
            scan.first_layer_types.push_back(type);
        if (type == "Support" || type == "Support interface")
            scan.support.push_back({x, y, z, type == "Support interface"});
        else if (type == "Outer wall") {
            scan.wall_z_min = std::min(scan.wall_z_min, z);
            scan.wall_x_min = std::min(scan.wall_x_min, x);
            scan.wall_x_max = std::max(scan.wall_x_max, x);
            scan.wall_y_min = std::min(scan.wall_y_min, y);
            scan.wall_y_max = std::max(scan.wall_y_max, y);
        }
    }
    return scan;
}

// gpx finds no syntax error; gcoder reads every layer, the engine's filament and a box on the bed.
inline void expect_consumers_accept(const std::string& path, const std::string& gcode,
                                    double height, double layer_height) {
    if (std::filesystem::exists(Plyvex::gcode_consumers::gpx_path))
        Plyvex::gcode_consumers::expect_gpx_accepts(path);
    if (!Plyvex::gcode_consumers::gcoder_available())
        return;
    Plyvex::gcode_consumers::GcoderFigures read;
    std::string printed;
    // A failed assertion returns from this function only; the calling test goes on.
    ASSERT_TRUE(Plyvex::gcode_consumers::gcoder_figures(path, read, printed)) << printed;
    const double filament = Plyvex::gcode_consumers::engine_filament_mm(gcode);
    EXPECT_NEAR(read.filament, filament, 0.005 * filament);
    // The quotient is cut to a whole number, so a height of 20 with layers of 0.3 asks for at
    // least 66.
    EXPECT_GE(read.layers, int(height / layer_height));
    EXPECT_GE(read.xmin, 0.);
    EXPECT_GE(read.ymin, 0.);
    EXPECT_LE(read.xmax, 350.);
    EXPECT_LE(read.ymax, 350.);
}

} // namespace slicecli_testing
