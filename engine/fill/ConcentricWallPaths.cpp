/*
 * Forwards requests for concentric walls to a function installed at run time, kept in one atomic
 * pointer shared by the whole process.
 */
#include "engine/fill/ConcentricWallPaths.hpp"

#include "engine/utils/Exception.hpp"

#include <atomic>

namespace Plyvex {

namespace {

std::atomic<ConcentricWallPaths> installed_wall_paths{nullptr};

} // namespace

void set_concentric_wall_paths(ConcentricWallPaths paths) {
    installed_wall_paths.store(paths);
}

std::vector<Arachne::VariableWidthLines>
concentric_wall_paths(const Polygons& outline, int32_t bead_width, size_t wall_count,
                      double layer_height, const ConcentricBeadSettings& settings) {
    // Loaded once, so that the null test and the call see the same pointer even when another
    // thread installs or removes one in between.
    const ConcentricWallPaths paths = installed_wall_paths.load();
    if (!paths)
        throw RuntimeError("The variable-width concentric infill is not available in this build: "
                           "no wall tool paths");
    return paths(outline, bead_width, wall_count, layer_height, settings);
}

} // namespace Plyvex
