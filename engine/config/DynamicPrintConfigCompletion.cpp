/*
 * Adjusts a print configuration so that settings which depend on each other agree before slicing.
 * The basic step fills in filament choices and applies the spiral and resolution rules; the prime
 * tower step then decides whether the tower stays on and, if so, turns off independent support
 * layer heights. complete_fdm_options runs both, while complete_prime_tower_options does only the
 * tower part and reports what it changed.
 */
#include "engine/config/DynamicPrintConfig.hpp"

#include "engine/config/Exception.hpp"
#include "engine/config/options/Enumerations.hpp"

namespace Plyvex {

namespace {

// Returns the option under `key`, adding it with its default when absent. A key the table lacks,
// or one of another type, throws instead of giving null.
template <class T>
T& created(DynamicPrintConfig& config, const std::string& key) {
    auto* option = dynamic_cast<T*>(config.get_option(key, true));
    if (option == nullptr)
        throw ConfigurationError("Completion needs option " + key + " of the print option table");
    return *option;
}

// Absent and wrongly typed options both give null, so callers can use getInt() or getBool() on the
// result without a further type check.
const ConfigOption* typed(const DynamicPrintConfig& config, const std::string& key,
                          ConfigOptionTypeCode type) {
    const ConfigOption* option = config.get_option(key);
    return option != nullptr && option->type() == type ? option : nullptr;
}

// Overwrites each entry but keeps the list's length; a template because the plain and nullable
// lists are different types.
template <class Bools>
void clear_flags(Bools& bools) {
    for (auto& flag : bools.values)
        flag = 0;
}

// The prime tower has nothing to do with one filament, or when objects are printed one
// by one, unless a smooth timelapse needs it.
bool prime_tower_idle(const DynamicPrintConfig& config, int32_t used_filaments,
                      bool by_object_counts) {
    // Tested first, so a smooth timelapse keeps the tower even with a single filament.
    const ConfigOption* timelapse = typed(config, "timelapse_type", coEnum);
    if (timelapse != nullptr && timelapse->getInt() == tlSmooth)
        return false;
    if (used_filaments == 1)
        return true;
    const ConfigOption* sequence = typed(config, "print_sequence", coEnum);
    return sequence != nullptr && sequence->getInt() == psByObject && by_object_counts;
}

} // namespace

void DynamicPrintConfig::complete_fdm_basic_options() {
    if (const ConfigOption* extruder = get_option("extruder")) {
        // Read before the erase, which destroys the option that `extruder` points to.
        const int32_t e = extruder->getInt();
        erase("extruder");
        if (e != 0) {
            for (const char* key : {"sparse_infill_filament", "wall_filament"})
                if (get_option(key) == nullptr)
                    created<ConfigOptionInt>(*this, key).value = e;
        }
    }
    // Must follow the block above, which may have just created the sparse infill choice. With
    // `extruder` at 2 and no other choices, all three filament options end up as 2.
    if (get_option("solid_infill_filament") == nullptr)
        if (const ConfigOption* sparse = get_option("sparse_infill_filament"))
            created<ConfigOptionInt>(*this, "solid_infill_filament").value = sparse->getInt();

    const ConfigOption* spiral = typed(*this, "spiral_mode", coBool);
    // These values replace whatever was set, and options not present are created, so the spiral
    // rules hold regardless of the table's defaults.
    if (spiral != nullptr && spiral->getBool()) {
        clear_flags(created<ConfigOptionBools>(*this, "retract_when_changing_layer"));
        clear_flags(
            created<ConfigOptionBoolsNullable>(*this, "filament_retract_when_changing_layer"));
        created<ConfigOptionInt>(*this, "wall_loops").value = 1;
        created<ConfigOptionBool>(*this, "alternate_extra_wall").value = false;
        created<ConfigOptionInt>(*this, "top_shell_layers").value = 0;
        created<ConfigOptionPercent>(*this, "sparse_infill_density").value = 0.;
    }

    // Raises smaller values, such as 0, to 0.001 but does not create a missing option. The type
    // code is checked as well because the cast also accepts classes derived from
    // ConfigOptionFloat.
    if (auto* resolution = dynamic_cast<ConfigOptionFloat*>(get_option("resolution", false));
        resolution != nullptr && resolution->type() == coFloat && resolution->value < 0.001)
        resolution->value = 0.001;
}

std::vector<std::string> DynamicPrintConfig::complete_prime_tower_options(int32_t num_objects,
                                                                          int32_t used_filaments) {
    std::vector<std::string> changed;
    auto* tower = dynamic_cast<ConfigOptionBool*>(get_option("enable_prime_tower", false));
    if (tower == nullptr || tower->type() != coBool || used_filaments <= 0)
        return changed;
    auto& independent = created<ConfigOptionBool>(*this, "independent_support_layer_height");
    // Printing by object idles the tower only with two or more objects; a single object leaves
    // nothing to print one after another.
    if (prime_tower_idle(*this, used_filaments, num_objects > 1)) {
        if (!tower->value)
            return changed;
        tower->value = false;
        changed.push_back("enable_prime_tower");
    }
    // An idle tower is off by now, so a call reports at most one of the two keys.
    if (tower->value && independent.value) {
        independent.value = false;
        changed.push_back("independent_support_layer_height");
    }
    return changed;
}

void DynamicPrintConfig::complete_fdm_options(int32_t used_filaments) {
    complete_fdm_basic_options();
    auto* tower = dynamic_cast<ConfigOptionBool*>(get_option("enable_prime_tower", false));
    if (tower == nullptr || tower->type() != coBool || used_filaments <= 0)
        return;
    auto& independent = created<ConfigOptionBool>(*this, "independent_support_layer_height");
    // Passing true makes printing by object count even for one object: with two filaments and no
    // smooth timelapse, the tower is switched off here but kept by complete_prime_tower_options.
    if (prime_tower_idle(*this, used_filaments, true))
        tower->value = false;
    if (tower->value)
        independent.value = false;
}

} // namespace Plyvex
