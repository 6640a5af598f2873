#include "engine/print/FilamentInfo.hpp"
#include "engine/print/Print.hpp"
#include "engine/utils/Exception.hpp"
#include "engine/utils/TranslateText.hpp"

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
