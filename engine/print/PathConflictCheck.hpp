#pragma once

// How the print reaches the path-conflict checker, which sits above it: the
// checker installs itself here and the print's processing runs it last.

#include "engine/print/PathConflictReport.hpp"
#include "engine/print/PrintObject.hpp"
#include "engine/print/WipeTowerFootprint.hpp"

#include <functional>
#include <optional>

namespace Plyvex {

// The first conflict between the toolpaths of `objects` (and of the wipe
// tower `wipe_tower` describes, when given); none when the paths keep clear
// of each other.
using PathConflictCheckFunction = std::function<std::optional<PathConflictReport>(
    const PrintObjectPtrs& objects, const WipeTowerFootprint* wipe_tower)>;

// Replaces the installed checker (an empty function uninstalls it).
void install_path_conflict_check(PathConflictCheckFunction function);

// Runs the installed checker; with none installed, logs that nothing was
// checked and finds no conflict.
std::optional<PathConflictReport> run_path_conflict_check(const PrintObjectPtrs& objects,
                                                          const WipeTowerFootprint* wipe_tower);

} // namespace Plyvex
