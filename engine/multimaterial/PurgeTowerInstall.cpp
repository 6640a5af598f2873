#include "engine/multimaterial/PurgeTowerInstall.hpp"

#include "engine/multimaterial/RammingWipeTower.hpp"
#include "engine/multimaterial/WipeTower.hpp"
#include "engine/print/Print.hpp"

namespace Plyvex {

void install_purge_towers(TowerTagSource tags, std::function<void(const Print&)> prepare) {
    set_tower_tag_source(std::move(tags));
    set_purge_tower_factory([prepare = std::move(prepare)](
                                const Print& print, bool mirel_printer, uint32_t first_extruder,
                                float height) -> std::unique_ptr<PurgeTower> {
        if (prepare)
            prepare(print);
        if (mirel_printer)
            return std::make_unique<WipeTower>(print.config(), 0, first_extruder, height);
        return std::make_unique<RammingWipeTower>(print.config(), print.default_region_config(), 0,
                                                  first_extruder);
    });
}

} // namespace Plyvex
