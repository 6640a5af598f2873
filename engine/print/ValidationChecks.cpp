/*
 * Holds checks on line widths and option limits, and a cache that computes each object's layer
 * height profile on demand.
 */
#include "engine/print/ValidationChecks.hpp"

#include "engine/print/Print.hpp"
#include "engine/utils/TranslateText.hpp"

namespace Plyvex {

// The width is resolved against both nozzles, so one given relative to the nozzle is tested at its
// narrowest and widest. With a 0.4 nozzle and 0.2 layers, a width of 0.2 is too small and 2.1 too
// large.
bool validate_line_width(double min_nozzle, double max_nozzle, const ConfigBase& config,
                         const std::string& key, double layer_height, std::string& error) {
    const double smallest = config.get_abs_value(key, min_nozzle);
    const double largest = config.get_abs_value(key, max_nozzle);
    // Must come before the height test, which would reject 0 as too small.
    if (smallest == 0)
        return true;
    if (layer_height >= smallest) {
        error = translate_text("Too small line width");
        return false;
    }
    if (largest > 5 * max_nozzle) {
        error = translate_text("Too large line width");
        return false;
    }
    return true;
}

std::string first_option_above(const Print& print, std::span<const std::string> keys,
                               double limit) {
    for (const std::string& key : keys)
        if (print.default_object_config().get_abs_value(key) > limit)
            return key;
    return {};
}

const HeightProfile& LayerHeightProfileCache::profile(size_t object_index) {
    // Sized once, so references returned earlier stay valid while other profiles are filled.
    if (m_profiles.empty())
        m_profiles.resize(m_print.objects().size());
    HeightProfile& profile = m_profiles.at(object_index);
    // An empty profile marks one not yet computed; an object without a model object keeps it
    // empty.
    if (profile.empty()) {
        const PrintObject& object = *m_print.objects().at(object_index);
        if (!object.model_object())
            return profile;
        PrintObject::refresh_layer_height_profile(*object.model_object(),
                                                  object.slicing_parameters(), profile);
    }
    return profile;
}

} // namespace Plyvex
