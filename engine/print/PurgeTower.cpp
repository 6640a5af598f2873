/*
 * Holds one process-wide factory that code above the print installs and the print calls to get its
 * tower, so this layer needs no generator of its own.
 */
#include "engine/print/PurgeTower.hpp"

#include "engine/utils/Exception.hpp"

namespace Plyvex {

namespace {

PurgeTowerFactory& installed_purge_tower_factory() {
    // Built on first use, so installing a factory during static initialisation works too.
    static PurgeTowerFactory factory;
    return factory;
}

} // namespace

void set_purge_tower_factory(PurgeTowerFactory factory) {
    installed_purge_tower_factory() = std::move(factory);
}

std::unique_ptr<PurgeTower> make_purge_tower(const Print& print, bool mirel_printer,
                                             uint32_t first_extruder, float height) {
    const PurgeTowerFactory& factory = installed_purge_tower_factory();
    // Calling an empty std::function would throw bad_function_call, which tells the user nothing.
    if (!factory)
        throw RuntimeError("The purge tower is not available in this build (no tower "
                           "generator installed); turn the prime tower off to print without it");
    return factory(print, mirel_printer, first_extruder, height);
}

} // namespace Plyvex
