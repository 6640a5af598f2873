#pragma once

// Finds where the toolpaths of two parties of a print cross within one layer:
// two objects, an object and another object's support, or an object and the
// wipe tower. Such a crossing means the nozzle would print through another
// party's extrusions. Keeps no state between calls.

#include "engine/gcode/ConflictLanes.hpp"
#include "engine/print/PathConflictReport.hpp"
#include "engine/print/PrintObject.hpp"
#include "engine/print/RegionLayer.hpp"
#include "engine/print/WipeTowerFootprint.hpp"

#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

namespace Plyvex {

class ExtrusionEntityCollection;

namespace ToolpathConflictDetector {

// The conflict in the lowest layer group that has one; none when the paths
// keep clear. Each object counts with its first instance only.
std::optional<PathConflictReport> find_conflict_between_objects(PrintObjectPtrs objects,
                                                                const WipeTowerFootprint* tower);

// One path list per tower layer (the first one with the brim), in the
// tower's own coordinates; empty for a tower without height or layer height.
std::vector<ExtrusionPaths> wipe_tower_paths(const WipeTowerFootprint& footprint);

// The walls-and-infill stack and the support stack of an object.
std::pair<LayerPathStack, LayerPathStack> object_layer_paths(const PrintObject& object);

// One set per region: its walls, then its fills.
LayerPathStack region_layer_paths(RegionLayerPtrs regions);

// Appends copies of every path of the collection at any depth (those of
// multi-paths and loops included); entities of other kinds are skipped.
void collect_extrusion_paths(const ExtrusionEntityCollection& collection, ExtrusionPaths& paths);

// The first pair of owners whose segments cross in this layer group.
std::optional<std::pair<ConflictOwner, ConflictOwner>>
find_layer_conflict(const std::vector<TaggedSegment>& segments);

// The grid cells (cell = floor(coordinate / size)) the segment passes
// through, from its start to its end.
std::vector<std::pair<int64_t, int64_t>> segment_grid_cells(const Line& segment, int64_t cell_width,
                                                            int64_t cell_height);

// The owners of a and b when they belong to different parties and cross
// clear of every end point (0.01 mm; 100 mm for support against support).
std::optional<std::pair<ConflictOwner, ConflictOwner>> segment_conflict(const TaggedSegment& a,
                                                                        const TaggedSegment& b);

} // namespace ToolpathConflictDetector

} // namespace Plyvex
