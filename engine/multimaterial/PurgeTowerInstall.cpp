/*
 * Hands the tag source on and registers the factory that picks a print's purge tower: WipeTower
 * when `mirel_printer` is set, RammingWipeTower otherwise.
 */
#include "engine/multimaterial/PurgeTowerInstall.hpp"

#include "engine/multimaterial/RammingWipeTower.hpp"
#include "engine/multimaterial/WipeTower.hpp"
#include "engine/print/Print.hpp"

#include <algorithm>

namespace Plyvex {

void install_purge_towers(TowerTagSource tags, std::function<void(const Print&)> prepare) {
    set_tower_tag_source(std::move(tags));
    set_purge_tower_factory([prepare = std::move(prepare)](
                                const Print& print, bool mirel_printer, uint32_t first_extruder,
                                float height) -> std::unique_ptr<PurgeTower> {
        // An empty `prepare` is allowed and skipped. Otherwise it runs before either constructor,
        // so the tower is built with what it sets already in place.
        if (prepare)
            prepare(print);
        // The plate's own entry of the per-plate tower positions; a print without a
        // plate takes the first.
        const size_t plate = size_t(std::max(print.plate_index(), 0));
        // RammingWipeTower takes no height here; begin_layer gives it one layer by layer.
        if (mirel_printer)
            return std::make_unique<WipeTower>(print.config(), plate, first_extruder, height);
        return std::make_unique<RammingWipeTower>(print.config(), print.default_region_config(),
                                                  plate, first_extruder);
    });
}

} // namespace Plyvex
