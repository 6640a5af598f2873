/*
 * Builds the settings by applying the sources one after another to a copy of the base, so the
 * order of the calls is the order of precedence, with the material last. The limits run after
 * that, on the final values.
 */
#include "engine/print/VolumeRegionConfig.hpp"

#include "engine/model/ModelMaterial.hpp"
#include "engine/model/ModelObject.hpp"
#include "engine/model/ModelVolume.hpp"
#include "engine/print/RegionConfigIdentity.hpp"

#include <algorithm>

namespace Plyvex {

PrintRegionConfig region_config_for_volume(const PrintRegionConfig& base,
                                           const DynamicPrintConfig* range_settings,
                                           const ModelVolume& volume, size_t extruder_count) {
    PrintRegionConfig config = base;
    // A part attached to no object skips this step.
    if (volume.is_model_part() && volume.get_object())
        apply_to_region_config(config, volume.get_object()->config.config);
    if (range_settings)
        apply_to_region_config(config, *range_settings);
    apply_to_region_config(config, volume.config.config);
    if (!volume.material_id().empty())
        if (const ModelMaterial* material = volume.material())
            apply_to_region_config(config, material->config.config);

    // With two extruders, 3 becomes 1 while 2 stays. Zero and negative values pass unchanged: the
    // sign is tested first, as a negative number cast to size_t would turn huge.
    for (ConfigOptionInt* filament :
         {&config.wall_filament, &config.sparse_infill_filament, &config.solid_infill_filament})
        if (filament->value > 0 && size_t(filament->value) > extruder_count)
            filament->value = 1;
    double& density = config.sparse_infill_density.value;
    // 0.0001 becomes exactly 0, 15 stays and 120 becomes 100.
    density = density < double(0.00011f) ? 0. : std::min(density, 100.);
    if (config.fuzzy_skin.value != fstNone && (config.fuzzy_skin_point_distance.value < 0.01 ||
                                               config.fuzzy_skin_thickness.value < 0.001))
        config.fuzzy_skin.value = fstNone;
    return config;
}

} // namespace Plyvex
