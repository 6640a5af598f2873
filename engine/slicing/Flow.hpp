#pragma once

// One kind of extrusion: line width, height, spacing between neighbouring
// centre lines, nozzle and whether it is a round bridging strand. All lengths
// in millimetres. Fields are single precision; where a formula runs in double
// precision the result is rounded back exactly as stated per operation, since
// the G-code depends on the last bit.

#include "engine/slicing/LineRole.hpp"

#include <cstdint>
#include <string>

namespace Plyvex {
class ConfigOptionFloatOrPercent;
class ConfigOptionResolver;
} // namespace Plyvex

namespace Plyvex {

class Flow {
public:
    Flow(float width, float height, float spacing, float nozzle_diameter, bool bridge)
        : m_width(width), m_height(height), m_spacing(spacing), m_nozzle_diameter(nozzle_diameter),
          m_bridge(bridge) {}

    float width() const { return m_width; }
    float height() const { return m_height; }
    float spacing() const { return m_spacing; }
    float nozzle_diameter() const { return m_nozzle_diameter; }
    bool bridge() const { return m_bridge; }

    // Cross-section in mm² (material per mm of path); throws
    // FlowErrorNegativeFlow when it is not positive.
    double mm3_per_mm() const;

    // A copy with the new width and its spacing (may throw FlowErrorNegativeSpacing).
    Flow with_width(float width) const;
    // A copy with the new spacing, keeping the gap between width and spacing.
    Flow with_spacing(float spacing) const;
    // A flow whose cross-section is `area`.
    Flow adjusted_to_cross_section(float area) const;

    // A flat flow from a line-width option: 0 (not a percentage) selects the
    // role's default width, a percentage is of the nozzle diameter. Throws
    // InvalidArgument for a height that is not positive.
    static Flow new_from_config_width(LineRole role, const ConfigOptionFloatOrPercent& width,
                                      float nozzle_diameter, float height);

    // Line width in mm of a width option for the macro language: 0 stands
    // for "line_width" (and when that is 0 too, the default width of the
    // key's role), a percentage is of the nozzle of the given extruder (the
    // first nozzle past the end of the list). Throws FlowErrorMissingVariable
    // when "line_width" or "nozzle_diameter" is needed and absent.
    static double resolve_line_width(const std::string& key, const ConfigOptionResolver& config,
                                     uint32_t first_printing_extruder);
    static double resolve_line_width(const std::string& key,
                                     const ConfigOptionFloatOrPercent& option,
                                     const ConfigOptionResolver& config,
                                     uint32_t first_printing_extruder);

    // 1 - pi/4 in single precision: the part of the height times width that the
    // rounded sides of a flat extrusion lose.
    static constexpr float flat_side_loss_f = 0.21460183f;

    // Spacing of a flat extrusion; throws FlowErrorNegativeSpacing when not positive.
    static float spacing(float width, float height);
    static float width_from_spacing(float spacing, float height);
    static float default_extrusion_width(LineRole role, float nozzle_diameter);
    static float bridge_spacing_from_diameter(float diameter);

private:
    float m_width;
    float m_height;
    float m_spacing;
    float m_nozzle_diameter;
    bool m_bridge;
};

} // namespace Plyvex
