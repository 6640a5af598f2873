#include "engine/print/WipeTowerStep.hpp"

#include "engine/print/Print.hpp"
#include "engine/utils/Exception.hpp"
#include "engine/utils/TranslateText.hpp"

namespace Plyvex {

namespace {

FilamentTempTypeFunction& installed_temp_type() {
    static FilamentTempTypeFunction function;
    return function;
}

} // namespace

void install_filament_temp_type_function(FilamentTempTypeFunction function) {
    installed_temp_type() = std::move(function);
}

int Print::get_filament_temp_type(const std::string& filament_type) {
    const FilamentTempTypeFunction& function = installed_temp_type();
    if (!function)
        throw RuntimeError("No filament temperature table is installed");
    return function(filament_type);
}

ValidationMessage Print::check_filament_temperature_mix() const {
    const PrintConfig& config = m_config;
    bool high = false;
    bool low = false;
    for (unsigned int extruder : collect_extruders(false)) {
        const int type = get_filament_temp_type(config.filament_type.get_at(extruder));
        high |= type == 0;
        low |= type == 1;
    }
    ValidationMessage out;
    if (high && low)
        out.message = translate_text(
            "Can not print multiple filaments which have large difference of temperature "
            "together. Otherwise, the extruder and nozzle may be blocked or damaged during "
            "printing");
    return out;
}

void Print::make_wipe_tower() {
    m_wipe_tower_results.clear();
    // Temporary stand-in for the tool plan until tool ordering lands: a
    // print with one extruder has no tool change, so its plan carries no
    // tower and the step ends here; more extruders cannot be planned yet.
    const std::vector<unsigned int> extruders = collect_extruders(true);
    if (extruders.size() > 1)
        throw RuntimeError("A wipe tower for more than one extruder needs the tool plan, which "
                           "is not built yet");
    raise_if_canceled();
}

} // namespace Plyvex
