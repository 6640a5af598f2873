#pragma once

// The tool plan the G-code follows: for every print height the extruders in the order
// they print, and whether the height carries the skirt or the wipe tower.
// Temporary: until the multi-material tool ordering lands, plans come from an installable
// builder whose default gives every height the one tool 0.

#include "engine/print/PrintObject.hpp"

#include <cstddef>
#include <functional>
#include <map>
#include <set>
#include <vector>

namespace Plyvex {

class ExtrusionEntity;
class Print;
class PrintRegion;

// The tools of one print height.
struct LayerToolSet {
    double print_z = 0;
    // In print order, ids from 0.
    std::vector<unsigned> extruders;
    bool has_skirt = false;
    bool has_wipe_tower = false;
    // Some object (not only support) prints at this height.
    bool has_object = false;
    // Some extrusion of the height is printed by another tool's purge pass.
    bool wiping_overridden = false;

    bool has_extruder(unsigned id) const;
    // The last of `extruders`, 0 when there is none.
    unsigned last_extruder() const;
    // The region's filament for the collection's role: walls, solid infill (the first
    // member's role is solid) or sparse infill; ids from 0.
    unsigned extruder_for(const ExtrusionEntity& collection, const PrintRegion& region) const;
    // Per-copy extruders of a collection printed in a purge pass: x >= 0 prints that copy
    // with tool x in the purge pass, x < 0 with tool -x - 1 in the normal pass. Null when
    // the collection is not purged into.
    const std::vector<int>* copy_extruders(const ExtrusionEntity& collection) const;
    // The tool a purge pass assigned to the object's support (interface), -1 for none.
    int support_extruder_override(const PrintObject& object) const;
    int support_interface_extruder_override(const PrintObject& object) const;
    // Whether the object's support (interface) is printed in the purge pass.
    bool support_overridden(const PrintObject& object) const;
    bool support_interface_overridden(const PrintObject& object) const;

    // Purge assignments, set by the plan's builder: per collection one entry per copy,
    // unassigned copies already given to the normal pass of the collection's own tool.
    std::map<const ExtrusionEntity*, std::vector<int>> copy_assignments;
    std::map<const PrintObject*, int> support_overrides;
    std::map<const PrintObject*, int> support_interface_overrides;
    std::set<const PrintObject*> supports_purged;
    std::set<const PrintObject*> support_interfaces_purged;
};

struct ToolChangePlan {
    // Increasing print_z.
    std::vector<LayerToolSet> layers;
    // -1 when nothing is printed.
    int first_extruder = -1;
    unsigned last_extruder = 0;
    // Every extruder used, ascending.
    std::vector<unsigned> all_extruders;

    // The set nearest `print_z`: the first not below print_z - 1e-4, then on while the
    // next is strictly closer. Throws RuntimeError for a plan without layers.
    const LayerToolSet& layer_tools_at(double print_z) const;
};

// The plan of the whole print (`object` null) or of one object printed on its own,
// starting from `first_extruder` (-1 for any).
using ToolPlanBuilder =
    std::function<ToolChangePlan(const Print&, const PrintObject* object, int first_extruder)>;
void install_tool_plan_builder(ToolPlanBuilder builder);
ToolChangePlan build_tool_plan(const Print& print, const PrintObject* object, int first_extruder);

} // namespace Plyvex
