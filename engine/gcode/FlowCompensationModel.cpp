#include "engine/gcode/FlowCompensationModel.hpp"

#include "engine/utils/Exception.hpp"

#include <fast_float/fast_float.h>

#include <cmath>
#include <limits>
#include <string_view>

namespace Plyvex {

namespace {

// Within one representable double of the target.
bool nearly_equal(double value, double target) {
    return std::nextafter(value, -std::numeric_limits<double>::infinity()) <= target &&
           std::nextafter(value, std::numeric_limits<double>::infinity()) >= target;
}

// The number at the start of the field after white space; the rest of the field may hold
// anything. Locale-free.
double data_point_number(std::string_view field, const std::string& item) {
    size_t at = 0;
    while (at < field.size() && (field[at] == ' ' || (field[at] >= '\t' && field[at] <= '\r')))
        ++at;
    if (at < field.size() && field[at] == '+')
        ++at;
    double value = 0;
    const auto r = fast_float::from_chars(field.data() + at, field.data() + field.size(), value);
    if (r.ec != std::errc() || !std::isfinite(value))
        throw InvalidArgument(
            "Error parsing data point in small area infill compensation model:" + item + "\n");
    return value;
}

} // namespace

FlowCompensationModel::FlowCompensationModel(const GCodeConfig& config) {
    for (const std::string& item : config.small_area_infill_flow_compensation_model.values) {
        if (item.empty())
            continue;
        const std::string_view text(item);
        const size_t comma = text.find(',');
        const double length = data_point_number(text.substr(0, comma), item);
        if (comma == std::string_view::npos || comma + 1 == text.size())
            continue;
        const std::string_view rest = text.substr(comma + 1);
        lengths_.push_back(length);
        factors_.push_back(data_point_number(rest.substr(0, rest.find(',')), item));
    }

    if (lengths_.empty())
        return;
    if (!nearly_equal(lengths_.front(), 0))
        throw InvalidArgument(
            "First extrusion length for small area infill compensation model must be 0");
    for (size_t i = 1; i < lengths_.size(); ++i) {
        if (nearly_equal(lengths_[i], 0))
            throw InvalidArgument("Only the first extrusion length for small area infill "
                                  "compensation model can be 0");
        if (!(lengths_[i] > lengths_[i - 1]))
            throw InvalidArgument("Extrusion lengths for subsequent points must be increasing");
    }
    if (!nearly_equal(factors_.back(), 1))
        throw InvalidArgument(
            "Final compensation factor for small area infill flow compensation model must be 1.0");
    if (lengths_.size() >= 2) {
        curve_.fit(lengths_, factors_);
        fitted_ = true;
    }
}

double FlowCompensationModel::scaled_extrusion(double length, double extrusion,
                                               ExtrusionRole role) const {
    if (role != ExtrusionRole::InternalSolidInfill && role != ExtrusionRole::TopSurface &&
        role != ExtrusionRole::BottomSurface)
        return extrusion;
    if (!fitted_ || length == 0 || length > lengths_.back())
        return extrusion;
    return curve_.value(length) * extrusion;
}

} // namespace Plyvex
