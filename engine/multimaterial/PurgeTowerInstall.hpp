#pragma once

// Installs the purge-tower generators into the print's wipe-tower step.

#include "engine/multimaterial/TowerGCodeWriter.hpp"

#include <functional>

namespace Plyvex {

class Print;

// `tags` names the G-code processor's tags as they stand when a block is
// written; `prepare` runs before a print's tower is made (it sets the tag set
// the print's G-code uses). Call once before slicing, from one thread.
void install_purge_towers(TowerTagSource tags, std::function<void(const Print&)> prepare = {});

} // namespace Plyvex
