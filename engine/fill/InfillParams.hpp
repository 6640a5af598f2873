#pragma once

// What one fill call is asked for, filled in by its caller (the layer fill
// driver, ironing, the support generators).

#include "engine/slicing/ExtrusionRole.hpp"
#include "engine/slicing/Flow.hpp"

namespace Plyvex {

class PrintRegionConfig;

struct InfillParams {
    // Fraction; 1 is solid.
    float density = 0;
    // Millimetres: the longest anchor drawn at a line end that found no
    // partner, and the longest boundary stretch that joins two line ends.
    float anchor_length = 0;
    float anchor_length_max = 0;
    // Millimetres; the print's resolution, for patterns that simplify.
    double resolution = 0;
    // Solid fills keep the spacing instead of fitting it to the region width.
    bool keep_spacing = false;
    bool monotonic = false;
    // Set by nobody but kept in the record the patterns share.
    bool spare_flag = false;
    // Variable-width paths instead of polylines.
    bool variable_width = false;
    // Millimetres.
    double layer_height = 0;
    Flow flow{0, 0, 0, 0, false};
    ExtrusionRole role = ExtrusionRole::Undefined;
    // The flow is taken as it is; otherwise it is rederived from the
    // filler's final spacing.
    bool internal_flow = false;
    // Millimetres: the fill group's overlap, for the patterns.
    float overlap_trim = 0;
    // Not owned; may be null.
    const PrintRegionConfig* region_config = nullptr;
    // Joining line ends skips its shortest-first pass.
    bool keep_order = false;
    bool reversible = false;

    // Below 0.05 mm of boundary nothing is worth joining.
    bool joins_disabled() const { return anchor_length_max < 0.05f; }
};

} // namespace Plyvex
