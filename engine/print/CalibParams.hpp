#pragma once

// The calibration a slice prints, as the host hands it over.

#include <cstdint>

namespace Plyvex {

enum class CalibMode : int32_t {
    None = 0,
    // Lines printed slow, fast, slow, one per pressure-advance value, instead of the layers.
    PressureAdvanceLine = 1,
    // Paths are simplified with the region's arc tolerance instead of the
    // print's resolution.
    ArcTolerance = 14,
};

struct Calib_Params {
    double start = 0;
    double end = 0;
    double step = 0;
    double band_height = 0;
    bool print_numbers = false;
    CalibMode mode = CalibMode::None;
};

} // namespace Plyvex
