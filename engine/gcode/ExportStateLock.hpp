#pragma once

// The one lock of the process-wide G-code state: the writer's comment flag, the processor's
// tag dialect and the shared E position of single-extruder multi-material printers. Every
// export sets and reads them from its start to its final rename, so exports (and file
// analyses, which read the dialect) run one at a time; the rest of a slice runs in parallel.

#include <mutex>

namespace Plyvex {

// Blocks until no other export or analysis holds the state; the state is the caller's until
// the lock is released.
[[nodiscard]] std::unique_lock<std::mutex> lock_gcode_export_state();

} // namespace Plyvex
