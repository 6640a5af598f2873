#pragma once
// Plain records the host hands over with a scene or a model: calibration
// parameters, thumbnails and plate descriptions.

#include <cstdint>
#include <string>
#include <vector>

namespace stratum {

struct Calib_Params {
    double start = 0;
    double end = 0;
    double step = 0;
    double band_height = 0; // passed on unchanged
    bool print_numbers = false;
    int32_t CalibMode = 0; // above 0: a calibration pattern is printed
};

// One RGBA thumbnail image rendered by the host.
struct ThumbnailData {
    uint32_t width = 0;
    uint32_t height = 0;
    int32_t value0 = 0; // the three host values are passed on unchanged
    int32_t value1 = 0;
    int32_t value2 = 0;
    std::vector<unsigned char> pixels; // width x height x 4 bytes
};

// One object on a plate; its meaning belongs to the print's apply step.
struct PlateObjectInfo {
    double value = 0;
    int32_t first = 0;
    int32_t second = 0;
    std::string text0;
    std::string text1;
};

struct PlateInfo {
    int32_t index = 0;
    std::vector<PlateObjectInfo> objects;
};

} // namespace stratum
