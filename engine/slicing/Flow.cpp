/*
 * Works out the width, height, spacing and cross-section of extruded lines. A flat line of width w
 * and height h has the area (w - h * (1 - pi/4)) * h, and the bracket is also its spacing, so
 * area, spacing and width can be derived from one another at a given height. A bridge is a round
 * strand whose spacing is kept apart from its diameter. Configured widths are resolved to numbers
 * first; the modifying methods return a new Flow and leave the object as it is.
 */
#include "engine/slicing/Flow.hpp"

#include "engine/config/ConfigBase.hpp"
#include "engine/config/options/ConfigOptionScalars.hpp"
#include "engine/config/options/ConfigOptionVector.hpp"
#include "engine/slicing/FlowErrors.hpp"
#include "engine/utils/Exception.hpp"

#include <boost/format.hpp>

#include <cmath>

namespace Plyvex {

namespace {
// 1 - pi/4 in double precision (Flow::flat_side_loss_f is the single one).
constexpr double flat_side_loss = 0.21460183660255172;
constexpr double pi = 3.141592653589793;

FlowErrorMissingVariable missing_variable(const std::string& key, const std::string& missing) {
    return FlowErrorMissingVariable(
        (boost::format("Failed to calculate line width of %1%. Can not get value of \"%2%\" ") %
         key % missing)
            .str());
}

// A missing option and one of another type both give null, so callers report either as a missing
// variable. float_list works the same way.
const ConfigOptionFloatOrPercent* float_or_percent(const ConfigOptionResolver& config,
                                                   const std::string& key) {
    const ConfigOption* opt = config.get_option(key);
    return opt && opt->type() == coFloatOrPercent
               ? dynamic_cast<const ConfigOptionFloatOrPercent*>(opt)
               : nullptr;
}

const ConfigOptionVector<double>* float_list(const ConfigOptionResolver& config,
                                             const std::string& key) {
    const ConfigOption* opt = config.get_option(key);
    return opt && opt->type() == coFloats ? dynamic_cast<const ConfigOptionVector<double>*>(opt)
                                          : nullptr;
}
} // namespace

float Flow::spacing(float width, float height) {
    // Width 0.45 at height 0.2 gives about 0.407. A line too narrow for its height, such as 0.04
    // at 0.2, would come out negative and throws.
    const float spacing = width - height * flat_side_loss_f;
    if (spacing <= 0)
        throw FlowErrorNegativeSpacing();
    return spacing;
}

float Flow::width_from_spacing(float spacing, float height) {
    // The inverse of spacing(), but without its check for a result that is not positive.
    return float(double(height) * flat_side_loss + double(spacing));
}

float Flow::default_extrusion_width(LineRole role, float nozzle_diameter) {
    switch (role) {
    case LineRole::TopSurface:
    case LineRole::SupportBase:
    case LineRole::SupportInterface:
        return nozzle_diameter;
    default:
        // With a 0.4 nozzle this gives 0.45, against 0.4 for the roles above.
        return 1.125f * nozzle_diameter;
    }
}

float Flow::bridge_spacing_from_diameter(float diameter) {
    return float(double(diameter) + 0.05);
}

Flow Flow::new_from_config_width(LineRole role, const ConfigOptionFloatOrPercent& width,
                                 float nozzle_diameter, float height) {
    if (height <= 0)
        throw InvalidArgument("Invalid flow height supplied to new_from_config_width()");
    float w;
    // An absolute width of zero or less means the default for the role. A percentage is taken of
    // the nozzle, so 120 with a 0.4 nozzle gives 0.48; 0 percent is not replaced by the default
    // and makes spacing() throw.
    if (!width.percent && width.value <= 0)
        w = default_extrusion_width(role, nozzle_diameter);
    else if (width.percent)
        w = float(double(nozzle_diameter) * width.value / 100);
    else
        w = float(width.value);
    return Flow(w, height, spacing(w, height), nozzle_diameter, false);
}

double Flow::resolve_line_width(const std::string& key, const ConfigOptionResolver& config,
                                uint32_t first_printing_extruder) {
    const ConfigOptionFloatOrPercent* option = float_or_percent(config, key);
    if (!option)
        throw missing_variable(key, key);
    return resolve_line_width(key, *option, config, first_printing_extruder);
}

double Flow::resolve_line_width(const std::string& key, const ConfigOptionFloatOrPercent& option,
                                const ConfigOptionResolver& config,
                                uint32_t first_printing_extruder) {
    const ConfigOptionFloatOrPercent* in_use = &option;
    // Zero, as a percentage or as a width, defers to the general line_width.
    if (option.value == 0) {
        in_use = float_or_percent(config, "line_width");
        if (!in_use)
            throw missing_variable(key, "line_width");
    }
    const ConfigOptionVector<double>* nozzles = float_list(config, "nozzle_diameter");
    if (!nozzles)
        throw missing_variable(key, "nozzle_diameter");
    const float nozzle = float(nozzles->get_at(first_printing_extruder));
    if (in_use->percent)
        return double(nozzle) * in_use->value / 100;
    if (in_use->value != 0)
        return in_use->value;
    // Reached when line_width is an absolute zero as well. The role still comes from the key asked
    // for, not from line_width.
    return double(default_extrusion_width(opt_key_to_flow_role(key), nozzle));
}

double Flow::mm3_per_mm() const {
    const double area =
        m_bridge ? double(m_width * m_width) * 0.25 * pi
                 : (double(m_width) - double(m_height) * flat_side_loss) * double(m_height);
    // Rounded to single precision before the test, so an area too small for a float is refused as
    // well.
    const float rounded = float(area);
    if (rounded <= 0)
        throw FlowErrorNegativeFlow();
    return double(rounded);
}

Flow Flow::with_width(float width) const {
    return Flow(width, m_height, spacing(width, m_height), m_nozzle_diameter, m_bridge);
}

Flow Flow::with_spacing(float spacing) const {
    Flow out = *this;
    if (m_bridge) {
        // The gap between strands stays the same: diameter 0.4 at spacing 0.45 becomes diameter
        // 0.45 at spacing 0.5.
        const float gap = m_spacing - m_width;
        out.m_width = out.m_height = spacing - gap;
    } else {
        // At a fixed height width and spacing differ by a constant, so both change by the same
        // amount.
        out.m_width = m_width + (spacing - m_spacing);
        if (out.m_width < out.m_height)
            throw InvalidArgument("Invalid spacing supplied to Flow::with_spacing(), check your "
                                  "layer height and extrusion width");
    }
    out.m_spacing = spacing;
    return out;
}

Flow Flow::adjusted_to_cross_section(float area) const {
    const double current = mm3_per_mm();
    const double requested = double(area);
    if (requested > current + 1e-4) {
        // The spacing a flat line of this height would need to hold the requested area.
        const float full_spacing = area / m_height;
        if (full_spacing > m_spacing) {
            // More material than fits at this spacing: the extrusion grows in height.
            const float height = area / m_spacing;
            // From width 0.45, height 0.2 and spacing 0.407, an area of 0.1 gives height 0.246 and
            // width 0.46 at the same spacing.
            return Flow(width_from_spacing(m_spacing, height), height, m_spacing, m_nozzle_diameter,
                        false);
        }
        // The present spacing still has room, so the line only gets wider.
        return with_width(width_from_spacing(full_spacing, m_height));
    }
    if (requested < current - 1e-4) {
        // The flat area falls by the height for each unit of width. From 0.45 by 0.2, area 0.0814,
        // a request of 0.06 takes off 0.107 and leaves 0.343.
        const float width = m_width - (float(current) - area) / m_height;
        if (width > m_height)
            return with_width(width);
        // Too narrow for a flat extrusion: a round strand of that cross-section.
        const float diameter = float(std::sqrt(4.0 * requested / pi));
        // An area of 0.02 gives diameter 0.16. Although the bridge flag is false, the volume is
        // right: with width equal to height the flat formula becomes pi/4 times the diameter
        // squared.
        return Flow(diameter, diameter, m_spacing, m_nozzle_diameter, false);
    }
    return *this;
}

} // namespace Plyvex
