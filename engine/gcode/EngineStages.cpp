#include "engine/gcode/EngineStages.hpp"

#include "engine/gcode/GCodeComposer.hpp"
#include "engine/walls/PerimeterGenerator.hpp"

#include <mutex>

namespace Plyvex {

void install_engine_stages() {
    static std::once_flag installed;
    std::call_once(installed, [] {
        install_wall_generator();
        install_gcode_export();
    });
}

} // namespace Plyvex
