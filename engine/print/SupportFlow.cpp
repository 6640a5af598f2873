/*
 * Answers from the object settings whether a print has support material, and builds the flow of an
 * object's support base lines. The two functions are independent: the first looks at objects until
 * one qualifies, the second needs an object attached to a print, because nozzle diameters come
 * from the print's settings.
 */
#include "engine/print/SupportFlow.hpp"

#include "engine/print/Print.hpp"
#include "engine/utils/Exception.hpp"

namespace Plyvex {

bool print_has_support_material(const Print& print) {
    for (const PrintObject* object : print.objects()) {
        const PrintObjectConfig& c = object->config();
        if (c.enable_support.value || c.raft_layers.value > 0 || c.enforce_support_layers.value > 0)
            return true;
    }
    return false;
}

Flow make_support_flow(const PrintObject& object, float layer_height) {
    if (!object.print())
        throw RuntimeError("The support flow needs the object's print");
    const PrintObjectConfig& c = object.config();
    const std::vector<double>& nozzles = object.print()->config().nozzle_diameter.values;
    const int32_t filament = c.support_filament.value;
    // With nozzles 0.4 and 0.6, filament 2 takes 0.6, while 0 or 3 falls back to 0.4; an empty
    // list gives a diameter of 0.
    const double nozzle = nozzles.empty() ? 0.
                          : filament >= 1 && size_t(filament) <= nozzles.size()
                              ? nozzles[size_t(filament - 1)]
                              : nozzles.front();
    const ConfigOptionFloatOrPercent& width =
        c.support_line_width.value > 0 ? c.support_line_width : c.line_width;
    return Flow::new_from_config_width(LineRole::SupportBase, width, float(nozzle),
                                       layer_height > 0 ? layer_height
                                                        : float(c.layer_height.value));
}

} // namespace Plyvex
