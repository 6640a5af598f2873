#include "engine/print/Print.hpp"
#include "engine/print/PrintRegion.hpp"

#include <algorithm>

namespace Plyvex {

namespace {

void sort_unique(std::vector<unsigned int>& extruders) {
    std::sort(extruders.begin(), extruders.end());
    extruders.erase(std::unique(extruders.begin(), extruders.end()), extruders.end());
}

bool object_has_support(const PrintObject& object) {
    const PrintObjectConfig& c = object.config();
    return c.enable_support.value || c.enforce_support_layers.value > 0 || c.raft_layers.value > 0;
}

} // namespace

std::vector<unsigned int> Print::object_extruders() const {
    std::vector<unsigned int> extruders;
    for (const PrintRegion* region : m_regions)
        PrintRegion::collect_object_printing_extruders(m_config, region->config(), false,
                                                       extruders);
    sort_unique(extruders);
    return extruders;
}

std::vector<unsigned int> Print::support_material_extruders() const {
    const int32_t filaments = int32_t(m_config.filament_diameter.values.size());
    // A filament that names no extruder (0 is "any") prints with the first.
    auto index_of = [filaments](int32_t filament) {
        return filament < 1 || filament > filaments ? 0u : unsigned(filament - 1);
    };
    std::vector<unsigned int> extruders;
    for (const PrintObject* object : m_objects) {
        if (!object_has_support(*object))
            continue;
        extruders.push_back(index_of(object->config().support_filament.value));
        extruders.push_back(index_of(object->config().support_interface_filament.value));
    }
    sort_unique(extruders);
    return extruders;
}

std::vector<unsigned int> Print::collect_extruders(bool include_tool_changes) const {
    std::vector<unsigned int> extruders = object_extruders();
    const std::vector<unsigned int> support = support_material_extruders();
    extruders.insert(extruders.end(), support.begin(), support.end());
    if (include_tool_changes) {
        const int32_t colours = int32_t(m_config.filament_colour.values.size());
        for (const auto& [plate, info] : m_model.custom_gcodes_per_plate) {
            for (const CustomGCodeItem& item : info.gcodes) {
                // A tool change to a filament below 1 names no extruder.
                if (item.type == 2 && item.extruder >= 1 && item.extruder <= colours)
                    extruders.push_back(unsigned(item.extruder - 1));
            }
        }
    }
    sort_unique(extruders);
    return extruders;
}

} // namespace Plyvex
