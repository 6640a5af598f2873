/*
 * Answers which filament, line width and nozzle a print region uses for a given kind of line. The
 * region's own config comes first, and the print's and object's configs supply first-layer and
 * fallback widths. Filament numbers in the configs start at 1, while nozzle lists and the
 * collected extruder list start at 0, and the conversion happens in this code. Roles outside the
 * handled ones raise InvalidArgument.
 */
#include "engine/print/PrintRegion.hpp"

#include "engine/print/Print.hpp"
#include "engine/print/RegionConfigIdentity.hpp"
#include "engine/utils/Exception.hpp"

#include <cmath>

namespace Plyvex {

namespace {

// Returns a reference into config, so config must outlive the result.
const ConfigOptionFloatOrPercent& width_option(const PrintRegionConfig& config, FlowRole role) {
    switch (role) {
    case FlowRole::OuterWall:
        return config.outer_wall_line_width;
    case FlowRole::InnerWall:
        return config.inner_wall_line_width;
    case FlowRole::SparseInfill:
        return config.sparse_infill_line_width;
    case FlowRole::InternalSolidInfill:
        return config.internal_solid_infill_line_width;
    case FlowRole::TopSurface:
        return config.top_surface_line_width;
    default:
        throw InvalidArgument("Unknown role");
    }
}

} // namespace

// Filament 3 reads index 2. A number below 1 asks for the index just past the end and leaves the
// answer to get_at.
double entry_of_filament(const ConfigOptionFloats& list, int32_t filament) {
    const size_t index = filament >= 1 ? size_t(filament - 1) : list.values.size();
    return list.get_at(index);
}

// The hash must be renewed after each change of the config, or it would still describe the old
// values.
void PrintRegion::update_config(const PrintRegionConfig& wanted,
                                const std::vector<std::string>& keys) {
    m_config.apply_listed_keys(wanted, keys);
    m_config_hash = region_config_hash(m_config);
}

// The result is still the 1-based number from the config, so convert it before using it as an
// index.
unsigned int PrintRegion::extruder(FlowRole role) const {
    switch (role) {
    case FlowRole::OuterWall:
    case FlowRole::InnerWall:
        return unsigned(m_config.wall_filament.value);
    case FlowRole::SparseInfill:
        return unsigned(m_config.sparse_infill_filament.value);
    case FlowRole::InternalSolidInfill:
    case FlowRole::TopSurface:
        return unsigned(m_config.solid_infill_filament.value);
    default:
        throw InvalidArgument("Unknown role");
    }
}

Flow PrintRegion::flow(const PrintObject& object, FlowRole role, double layer_height,
                       bool first_layer) const {
    if (!object.print())
        throw RuntimeError("PrintRegion::flow: the object belongs to no print");
    const PrintConfig& print_config = object.print()->config();
    // The order of choice matters: the role's width, then on the first layer the print's own width
    // if it is above 0, and last the object's line_width if the chosen one is 0.
    const ConfigOptionFloatOrPercent* width = &width_option(m_config, role);
    if (first_layer && print_config.initial_layer_line_width.value > 0)
        width = &print_config.initial_layer_line_width;
    if (width->value == 0)
        width = &object.config().line_width;
    const float nozzle =
        float(entry_of_filament(print_config.nozzle_diameter, int32_t(extruder(role))));
    return Flow::new_from_config_width(role, *width, nozzle, float(layer_height));
}

// The mean nozzle diameter of the three filament settings, each counted once even if they name the
// same filament, times the root of the flow ratio. A thread's cross-section grows with the square
// of its diameter, hence the root: ratio 0.81 and three 0.4 nozzles give 0.9 * 0.4 = 0.36.
double PrintRegion::average_bridging_height(const PrintConfig& print_config) const {
    const ConfigOptionFloats& nozzles = print_config.nozzle_diameter;
    const double sum = entry_of_filament(nozzles, m_config.sparse_infill_filament.value) +
                       entry_of_filament(nozzles, m_config.wall_filament.value) +
                       entry_of_filament(nozzles, m_config.solid_infill_filament.value);
    return std::sqrt(m_config.bridge_flow.value) * sum / 3.;
}

// Appends 0-based indices to out without clearing it or removing repeats.
void PrintRegion::collect_object_printing_extruders(const PrintConfig& print_config,
                                                    const PrintRegionConfig& region_config,
                                                    bool force_walls,
                                                    std::vector<unsigned int>& out) {
    const int32_t filaments = int32_t(print_config.filament_diameter.values.size());
    auto add = [&](int32_t filament) {
        // Numbers outside the configured filaments fall back to index 0. With 4 filaments, 3
        // becomes 2, while 0 and 5 both become 0.
        const int32_t index = filament - 1;
        out.push_back(index < 0 || index >= filaments ? 0u : unsigned(index));
    };
    if (region_config.wall_loops.value > 0 || force_walls)
        add(region_config.wall_filament.value);
    if (region_config.sparse_infill_density.value > 0)
        add(region_config.sparse_infill_filament.value);
    if (region_config.top_shell_layers.value > 0 || region_config.bottom_shell_layers.value > 0)
        add(region_config.solid_infill_filament.value);
}

} // namespace Plyvex
