#include "engine/print/PathConflictCheck.hpp"

#include "engine/utils/Exception.hpp"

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
                                                          const std::optional<Vec2f>& wipe_tower) {
    const PathConflictCheckFunction& function = installed_check();
    if (!function)
        throw RuntimeError("The path-conflict check is not installed");
    return function(objects, wipe_tower);
}

} // namespace Plyvex
