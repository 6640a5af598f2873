/*
 * Works out which extruders a print needs, as sorted lists of zero-based indices without
 * duplicates. The lists build on one another: what the objects print with, what their supports
 * print with, and the two joined, with the plates' tool changes on request. The support list falls
 * back on the object list when a support names no filament of its own.
 */
#include "engine/model/ModelObject.hpp"
#include "engine/model/ModelVolume.hpp"
#include "engine/print/Print.hpp"
#include "engine/print/PrintRegion.hpp"
#include "engine/utils/SortUnique.hpp"

#include <algorithm>

namespace Plyvex {

std::vector<unsigned int> Print::object_extruders() const {
    std::vector<unsigned int> extruders;
    extruders.reserve(3 * m_regions.size() * m_objects.size());
    // Every region prints with its own filaments, whatever the painting adds.
    for (const PrintRegion* region : m_regions)
        PrintRegion::collect_object_printing_extruders(m_config, region->config(), false,
                                                       extruders);
    for (const PrintObject* object : m_objects) {
        if (!object->model_object())
            continue;
        // Painted states only: a volume's own extruder prints through its region.
        for (const ModelVolume* volume : object->model_object()->volumes)
            for (const int state : volume->color_painting_states())
                extruders.push_back(unsigned(state - 1));
        // A range counts only when it sets a positive extruder: 3 adds index 2, while 0 or a
        // missing option adds nothing.
        for (const auto& [range, config] : object->model_object()->layer_config_ranges)
            if (const ConfigOption* option = config.config.get_option("extruder"))
                if (option->getInt() > 0)
                    extruders.push_back(unsigned(option->getInt() - 1));
    }
    sort_unique(extruders);
    return extruders;
}

std::vector<unsigned int> Print::support_material_extruders() const {
    const size_t filaments = m_config.filament_diameter.values.size();
    std::vector<unsigned int> extruders;
    bool current_extruder = false;
    for (const PrintObject* object : m_objects) {
        if (!object->has_support())
            continue;
        // A filament outside the configured ones counts as the first: with 4 filaments, 4 gives
        // index 3 and 5 gives 0. A negative number turns huge as size_t, so it gives 0 too.
        for (const int32_t filament : {object->config().support_filament.value,
                                       object->config().support_interface_filament.value}) {
            // 0 prints with whichever extruder is current.
            if (filament == 0)
                current_extruder = true;
            else
                extruders.push_back(size_t(filament - 1) < filaments ? unsigned(filament - 1) : 0u);
        }
    }
    // The current extruder is not known here, so every extruder of the objects counts, even if
    // just one of the two support filaments is 0.
    if (current_extruder) {
        const std::vector<unsigned int> objects = object_extruders();
        extruders.insert(extruders.end(), objects.begin(), objects.end());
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
        // The changes of all plates are read, not those of one. With 4 colours, a change to 4 adds
        // index 3 and one to 5 is skipped.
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
