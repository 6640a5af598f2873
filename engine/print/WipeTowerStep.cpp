#include "engine/print/FilamentInfo.hpp"
#include "engine/print/Print.hpp"
#include "engine/utils/Exception.hpp"
#include "engine/utils/TranslateText.hpp"

#include <cmath>

namespace Plyvex {

ValidationResult Print::check_filament_temperature_mix() const {
    const PrintConfig& config = m_config;
    bool high = false;
    bool low = false;
    for (unsigned int extruder : collect_extruders(false)) {
        const int type = get_filament_temp_type(config.filament_type.get_at(extruder));
        high |= type == 0;
        low |= type == 1;
    }
    ValidationResult out;
    if (high && low)
        out.message = translate_text(
            "Can not print multiple filaments which have large difference of temperature "
            "together. Otherwise, the extruder and nozzle may be blocked or damaged during "
            "printing");
    return out;
}

void Print::make_wipe_tower() {
    m_wipe_tower_results.clear();
    m_tool_plan = ToolChangePlan(*this, NO_EXTRUDER, false);
    const std::vector<double>& matrix = m_config.flush_volumes_matrix.values;
    const size_t side = size_t(std::sqrt(double(matrix.size())) + 1e-4);
    const auto flush_volume = [&](uint32_t from, uint32_t to) {
        const size_t at = size_t(from) * side + to;
        return from < side && to < side && at < matrix.size()
                   ? float(matrix[at] * m_config.flush_multiplier.value)
                   : 0.f;
    };
    // Objects take what purge they can; the tower gets the rest.
    size_t tower_changes = 0;
    uint32_t current = m_tool_plan.first_extruder;
    for (LayerToolSet& layer : m_tool_plan.layers) {
        if (!layer.prints_tower || layer.extruders.empty())
            continue;
        layer.purge_plan.layer = &layer;
        for (uint32_t extruder : layer.extruders) {
            if (extruder == current)
                continue;
            if (current != NO_EXTRUDER) {
                layer.purge_plan.mark_purge_targets(*this, current, extruder,
                                                    flush_volume(current, extruder));
                ++tower_changes;
            }
            current = extruder;
        }
        layer.purge_plan.ensure_wall_infill_order(*this);
    }
    raise_if_canceled();
    if (tower_changes > 0)
        throw RuntimeError("The print changes tools " + std::to_string(tower_changes) +
                           " times, but the purge tower that takes those changes is not built "
                           "yet; turn the prime tower off to print without it");
}

} // namespace Plyvex
