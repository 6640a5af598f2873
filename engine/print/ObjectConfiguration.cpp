/*
 * Turns print-wide settings and a model object's own settings into an object configuration,
 * slicing parameters and a layer height profile. Slicing parameters are made two ways:
 * slicing_parameters starts from a full configuration and a model object and needs no print, while
 * update_slicing_parameters fills the cached m_slicing_params from the owning print and m_config.
 * Both pass on the extruders as filament numbers counted from 1. The height profile is checked
 * against such parameters, so they have to be current before refresh_layer_height_profile runs.
 */
#include "engine/config/DynamicPrintConfig.hpp"
#include "engine/config/static/PrintConfig.hpp"
#include "engine/config/static/PrintRegionConfig.hpp"
#include "engine/model/ModelObject.hpp"
#include "engine/model/ModelVolume.hpp"
#include "engine/print/Print.hpp"
#include "engine/print/PrintObject.hpp"
#include "engine/print/PrintRegion.hpp"
#include "engine/print/VolumeRegionConfig.hpp"
#include "engine/utils/Exception.hpp"
#include "engine/utils/SortUnique.hpp"

#include <algorithm>
#include <cmath>

namespace Plyvex {

namespace {

// The slicing parameters number filaments from 1, extruder lists from 0.
std::vector<uint32_t> filament_numbers(const std::vector<unsigned int>& extruders) {
    // Order and repeats are kept: extruders {0, 2} become filaments {1, 3}.
    std::vector<uint32_t> filaments;
    filaments.reserve(extruders.size());
    for (unsigned int e : extruders)
        filaments.push_back(uint32_t(e) + 1);
    return filaments;
}

} // namespace

// The object's settings are completed in a copy, so the model object stays unchanged, and are then
// laid over the defaults.
PrintObjectConfig PrintObject::config_for_model_object(const PrintObjectConfig& defaults,
                                                       const ModelObject& object,
                                                       size_t extruder_count) {
    PrintObjectConfig config = defaults;
    DynamicPrintConfig own = object.config.config;
    own.complete_fdm_options(0);
    config.apply_all(own, true);
    // Checked after the merge so that the object's own values are covered too. With 4 extruders,
    // filament 5 becomes 1 while 0 stays 0; testing for > 0 first keeps a negative number from
    // turning huge in the size_t cast.
    for (ConfigOptionInt* filament : {&config.support_filament, &config.support_interface_filament})
        if (filament->value > 0 && size_t(filament->value) > extruder_count)
            filament->value = 1;
    return config;
}

ObjectSlicingParams PrintObject::slicing_parameters(const DynamicPrintConfig& full_config,
                                                    const ModelObject& object,
                                                    float object_height) {
    PrintConfig print_config;
    PrintObjectConfig object_config;
    PrintRegionConfig region_defaults;
    print_config.apply_all(full_config, true);
    object_config.apply_all(full_config, true);
    region_defaults.apply_all(full_config, true);
    // One filament diameter per extruder, so print_config must be filled before this count is
    // taken.
    const size_t extruder_count = print_config.filament_diameter.values.size();
    object_config = config_for_model_object(object_config, object, extruder_count);
    const bool has_brim =
        object_config.brim_type.value != btNoBrim && object_config.brim_width.value > 0;

    std::vector<unsigned int> extruders;
    for (const ModelVolume* volume : object.volumes) {
        if (!volume->is_model_part())
            continue;
        PrintRegion::collect_object_printing_extruders(
            print_config,
            region_config_for_volume(region_defaults, nullptr, *volume, extruder_count), has_brim,
            extruders);
        // A height range can bring in extruders that the volume's plain settings don't use, so the
        // region settings are built again for each range that sets one of these three filaments.
        for (const auto& [range, settings] : object.layer_config_ranges) {
            const DynamicPrintConfig& range_config = settings.config;
            if (range_config.has("wall_filament") || range_config.has("sparse_infill_filament") ||
                range_config.has("solid_infill_filament"))
                PrintRegion::collect_object_printing_extruders(
                    print_config,
                    region_config_for_volume(region_defaults, &range_config, *volume,
                                             extruder_count),
                    has_brim, extruders);
        }
    }
    // The same extruder may be collected for several volumes and ranges.
    sort_unique(extruders);
    const double height =
        object_height > 0 ? double(object_height) : object.raw_bounding_box().extent().z();
    return ObjectSlicingParams::from_config(print_config, object_config, height,
                                            filament_numbers(extruders));
}

void PrintObject::update_slicing_parameters() {
    // Does nothing while the cached parameters are marked valid; a change that affects them must
    // clear that flag first.
    if (m_slicing_params.valid)
        return;
    if (!m_model_object)
        throw RuntimeError("The print object was made from no model object");
    m_slicing_params =
        ObjectSlicingParams::from_config(owning_print().config(), m_config, m_model_object->max_z(),
                                         filament_numbers(used_extruders()));
}

// The profile is a flat list of pairs, z at even positions and layer height at odd ones. Returns
// true when it was taken from the object or generated from the layer ranges.
bool PrintObject::refresh_layer_height_profile(const ModelObject& object,
                                               const ObjectSlicingParams& params,
                                               HeightProfile& profile) {
    bool replaced = false;
    if (profile.empty()) {
        profile = object.layer_height_profile.values;
        replaced = true;
    }
    if (profile.size() >= 3) {
        const double shift = std::abs(profile[profile.size() - 2] - params.object_top_z);
        if (shift > 0.001) {
            for (size_t i = 0; i < profile.size(); i += 2)
                profile[i] += shift;
            // Must follow the shift: profile.front() is now the raised first z, and the generated
            // piece for the space below it goes in front.
            ObjectSlicingParams below = params;
            below.object_top_z = profile.front();
            const HeightProfile front =
                height_profile_from_layer_ranges(below, object.layer_config_ranges);
            profile.insert(profile.begin(), front.begin(), front.end());
        }
    }
    if (!profile.empty()) {
        // The odd-size test comes first, so a single entry never reaches size() - 2, which would
        // wrap around.
        if (profile.size() % 2 != 0 ||
            std::abs(profile[profile.size() - 2] - params.object_print_height()) > 0.001)
            profile.clear();
        else if (profile[1] == params.object_first_layer_height)
            return replaced;
    }
    profile = height_profile_from_layer_ranges(params, object.layer_config_ranges);
    return true;
}

// Reads colour paintings only. Painted numbers count from 1 and those below 1 are skipped, so 0,
// 3, 1, 3 gives extruders 0 and 2. Without a model object the list is empty.
std::vector<unsigned int> PrintObject::used_extruders() const {
    std::vector<unsigned int> extruders;
    if (m_model_object)
        for (const ModelVolume* volume : m_model_object->volumes)
            for (int number : volume->color_painting_extruders())
                if (number > 0)
                    extruders.push_back(unsigned(number - 1));
    sort_unique(extruders);
    return extruders;
}

} // namespace Plyvex
