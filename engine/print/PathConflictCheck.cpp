#include "engine/print/PathConflictCheck.hpp"
#include "engine/utils/LogLine.hpp"

#include <utility>

namespace Plyvex {

namespace {

PathConflictCheckFunction& installed_check() {
    static PathConflictCheckFunction function;
    return function;
}

} // namespace

void install_path_conflict_check(PathConflictCheckFunction function) {
    installed_check() = std::move(function);
}

std::optional<PathConflictReport> run_path_conflict_check(const PrintObjectPtrs& objects,
                                                          const WipeTowerFootprint* wipe_tower) {
    const PathConflictCheckFunction& function = installed_check();
    if (!function) {
        // The check only warns the user; a library built without the checker
        // still slices, and says that nothing was checked.
        LogLine(scrivo::Level::warn)
            << "The path-conflict check is not available: toolpaths were not checked "
               "for collisions";
        return std::nullopt;
    }
    return function(objects, wipe_tower);
}

} // namespace Plyvex
