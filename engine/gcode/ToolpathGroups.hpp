#pragma once

// A layer's extrusions sorted for writing: by extruder, so each tool is used once per
// layer; then by object entry; by island, so an island is finished before the nozzle moves
// on; and by print region, whose settings apply to its extrusions. Also decides which tool
// prints each object's support and interface and, with purging into objects, which copies
// of an extrusion each tool prints. The groups point into the layer and the tool plan,
// which outlive them.

#include "engine/geometry/Point.hpp"
#include "engine/print/WipeIntoObjectsPlan.hpp"
#include "engine/slicing/ExtrusionRole.hpp"

#include <cstddef>
#include <map>
#include <memory>
#include <vector>

namespace Plyvex {

class ExtrusionEntity;
class ExtrusionEntityCollection;
class Layer;
class Print;
struct LayerToolSet;
struct ObjectLayerRef;

// One collection's per-instance extruders, shared with the groups that print it.
using InstanceExtrudersPtr = std::shared_ptr<const WipeIntoObjectsPlan::InstanceExtruders>;

enum class ToolpathKind { Walls, Fills };

struct RegionToolpaths {
    std::vector<const ExtrusionEntity*> perimeters;
    std::vector<const ExtrusionEntity*> infills;
    // Parallel to the lists above; a shorter list or a null entry means not overridden.
    std::vector<InstanceExtrudersPtr> infill_overrides;
    std::vector<InstanceExtrudersPtr> perimeter_overrides;

    // A sortable collection adds its members, any other collection itself (printed as one
    // unit). Throws InvalidArgument "Unknown parameter!" for a kind of neither list.
    // An entity that is not a collection is one unit too.
    void append(ToolpathKind kind, const ExtrusionEntity& collection,
                InstanceExtrudersPtr overrides);
};

struct IslandToolpaths {
    // Empty until the first extrusion arrives, then one per print region of the print.
    std::vector<RegionToolpaths> regions;

    // The regions one copy prints in a pass: without overrides the island's own list (and
    // nothing in the purge pass); otherwise copies in `cache` of the entities whose
    // override sends this copy to `extruder` in that pass.
    const std::vector<RegionToolpaths>& regions_for_copy(std::vector<RegionToolpaths>& cache,
                                                         size_t instance, unsigned extruder,
                                                         bool purge_pass) const;
};

struct ObjectToolpaths {
    const ExtrusionEntityCollection* support = nullptr;
    // Multiple for base and interface together, else Support or SupportInterface.
    ExtrusionRole support_role = ExtrusionRole::Multiple;
    // The object layer's islands and one more, last, for what lies in none.
    std::vector<IslandToolpaths> islands;
};

// Per extruder one record per entry of the layer.
using ToolpathsByExtruder = std::map<unsigned, std::vector<ObjectToolpaths>>;

// Whether some region has infill.
bool regions_have_infill(const std::vector<RegionToolpaths>& regions);
// Inside the island's box (min edges in, max edges out) and its contour (the outline
// counts as inside); holes are not tested.
bool island_contains_point(const Layer& layer, size_t island, const Point& point);

// Every extrusion of the layer's entries grouped by extruder, object entry, island and
// region.
ToolpathsByExtruder group_toolpaths_by_extruder(const Print& print,
                                                const std::vector<ObjectLayerRef>& layers,
                                                const LayerToolSet& tools);

} // namespace Plyvex
