#pragma once

// Custom G-code the user placed at print heights of one plate.

#include <cstdint>
#include <string>
#include <vector>

namespace Plyvex {

struct CustomGCodeItem {
    double print_z = 0.;
    // 2: tool change.
    int32_t type = 0;
    // From 1.
    int32_t extruder = 1;
    std::string color;
    std::string extra;

    bool operator==(const CustomGCodeItem&) const = default;
};

struct CustomGCodeInfo {
    // 0: not settled yet.
    int32_t mode = 0;
    std::vector<CustomGCodeItem> gcodes;

    bool operator==(const CustomGCodeInfo&) const = default;
};

} // namespace Plyvex
