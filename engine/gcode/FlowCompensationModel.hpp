#pragma once

// Flow factors over extrusion length for short solid-infill lines, which tend to be
// over-extruded: a natural cubic spline through the user's data points scales E.

#include "engine/config/static/GCodeConfig.hpp"
#include "engine/slicing/ExtrusionRole.hpp"
#include "engine/utils/CubicSpline.hpp"

#include <vector>

namespace Plyvex {

class FlowCompensationModel {
public:
    // Reads "small_area_infill_flow_compensation_model" ("length,factor" per item) and fits
    // the curve; throws InvalidArgument on bad input.
    explicit FlowCompensationModel(const GCodeConfig& config);

    // The extrusion to write for a move of `length` mm: scaled for solid infill, top and
    // bottom surfaces shorter than the last model length, unchanged otherwise.
    double scaled_extrusion(double length, double extrusion, ExtrusionRole role) const;

    const std::vector<double>& lengths() const { return lengths_; }
    const std::vector<double>& factors() const { return factors_; }

private:
    std::vector<double> lengths_;
    std::vector<double> factors_;
    // Fitted only from two points on; with fewer every extrusion stays as it is.
    bool fitted_ = false;
    CubicSpline curve_;
};

} // namespace Plyvex
