// The one lock of the process-wide G-code state.

#include "engine/gcode/ExportStateLock.hpp"

namespace Plyvex {

std::unique_lock<std::mutex> lock_gcode_export_state() {
    static std::mutex mutex;
    return std::unique_lock<std::mutex>(mutex);
}

} // namespace Plyvex
