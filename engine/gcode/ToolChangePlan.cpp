/*
 * Answers which tools print at a height and which tool prints a given extrusion. build_tool_plan
 * passes the print to the installed builder, or to the default one that gives every height to tool
 * 0, and gets back a plan of LayerToolSet entries sorted by height. layer_tools_at then finds the
 * entry for a height, and the entry's lookups resolve regions, copies and supports. Those lookups
 * are keyed by address, so the objects and collections must outlive the plan. Filament settings
 * count from 1 while tools count from 0.
 */
#include "engine/gcode/ToolChangePlan.hpp"

#include "engine/print/Print.hpp"
#include "engine/print/PrintRegion.hpp"
#include "engine/print/SupportLayer.hpp"
#include "engine/slicing/ExtrusionEntityCollection.hpp"
#include "engine/utils/Exception.hpp"

#include <algorithm>
#include <cmath>

namespace Plyvex {

namespace {

// A range test: it relies on the infill roles standing together in the enum, from SparseInfill to
// InternalBridge. A role added between them becomes infill here.
bool is_infill(ExtrusionRole role) {
    return role >= ExtrusionRole::SparseInfill && role <= ExtrusionRole::InternalBridge;
}

// Narrower range with the same upper end, so the solid roles must stay at the end of the infill
// range.
bool is_solid_infill(ExtrusionRole role) {
    return role >= ExtrusionRole::InternalSolidInfill && role <= ExtrusionRole::InternalBridge;
}

// Filament 3 becomes tool 2. A filament of 0 or less, which names none, falls back to tool 0.
unsigned filament_to_extruder(int filament) {
    return filament > 0 ? unsigned(filament - 1) : 0;
}

template <class Map>
int lookup_or(const Map& map, const PrintObject& object, int fallback) {
    const auto it = map.find(&object);
    return it == map.end() ? fallback : it->second;
}

// Temporary one-tool plan: every height of the objects (heights within 1e-4 mm taken
// as one) printed by tool 0, the skirt on heights that hold an object layer.
ToolChangePlan one_tool_plan(const Print& print, const PrintObject* only, int) {
    struct Height {
        double z;
        bool object_layer;
    };
    std::vector<Height> heights;
    const auto collect = [&](const PrintObject& object) {
        for (const Layer* layer : object.layers())
            heights.push_back({layer->print_z, true});
        for (const SupportLayer* layer : object.support_layers())
            heights.push_back({layer->print_z, false});
    };
    // One object printed on its own uses only its own heights; otherwise the heights of all
    // objects are mixed, which is why they are sorted afterwards.
    if (only)
        collect(*only);
    else
        for (const PrintObject* object : print.objects())
            collect(*object);
    std::sort(heights.begin(), heights.end(),
              [](const Height& a, const Height& b) { return a.z < b.z; });
    ToolChangePlan plan;
    for (const Height& h : heights) {
        // Compared with the first height of the entry, which does not move as others join, so
        // small steps cannot add up. Of 0.2, 0.20006 and 0.20012 the second joins the first and
        // the third opens a new entry.
        if (plan.layers.empty() || h.z > plan.layers.back().print_z + 1e-4) {
            LayerToolSet tools;
            tools.print_z = h.z;
            tools.extruders = {0};
            plan.layers.push_back(std::move(tools));
        }
        // Joined by "or", so a support layer that shares a height with an object layer does not
        // clear the flags, whichever sorts first.
        plan.layers.back().has_skirt |= h.object_layer;
        plan.layers.back().has_object |= h.object_layer;
    }
    // A plan without heights keeps first_extruder at -1, the sign that nothing is printed.
    if (!plan.layers.empty()) {
        plan.first_extruder = 0;
        plan.all_extruders = {0};
    }
    return plan;
}

// Holds the one builder shared by the whole program, created with the default on first use.
ToolPlanBuilder& tool_plan_builder() {
    static ToolPlanBuilder builder = one_tool_plan;
    return builder;
}

} // namespace

bool LayerToolSet::has_extruder(unsigned id) const {
    return std::find(extruders.begin(), extruders.end(), id) != extruders.end();
}

unsigned LayerToolSet::last_extruder() const {
    return extruders.empty() ? 0 : extruders.back();
}

// Everything that is not infill goes to the wall filament. For infill the first member of a
// collection decides between solid and sparse: with solid_infill_filament 2 and a solid first
// member the result is tool 1.
unsigned LayerToolSet::extruder_for(const ExtrusionEntity& collection,
                                    const PrintRegion& region) const {
    const PrintRegionConfig& config = region.config();
    const ExtrusionRole role = collection.role();
    if (!is_infill(role))
        return filament_to_extruder(config.wall_filament.value);
    // An extrusion that is no collection is judged by its own role. The empty case is tested
    // before front() is read, which needs a member.
    const auto* members = dynamic_cast<const ExtrusionEntityCollection*>(&collection);
    const ExtrusionRole first_role = members ? members->entities.empty()
                                                   ? ExtrusionRole::Undefined
                                                   : members->entities.front()->role()
                                             : role;
    const bool solid = is_solid_infill(first_role);
    return filament_to_extruder(solid ? config.solid_infill_filament.value
                                      : config.sparse_infill_filament.value);
}

const std::vector<int>* LayerToolSet::copy_extruders(const ExtrusionEntity& collection) const {
    const auto it = copy_assignments.find(&collection);
    return it == copy_assignments.end() ? nullptr : &it->second;
}

int LayerToolSet::support_extruder_override(const PrintObject& object) const {
    return lookup_or(support_overrides, object, -1);
}

int LayerToolSet::support_interface_extruder_override(const PrintObject& object) const {
    return lookup_or(support_interface_overrides, object, -1);
}

bool LayerToolSet::support_overridden(const PrintObject& object) const {
    return supports_purged.count(&object) != 0;
}

bool LayerToolSet::support_interface_overridden(const PrintObject& object) const {
    return support_interfaces_purged.count(&object) != 0;
}

// The first loop allows for rounding in the asked height, the second moves on to a closer
// neighbour. With 0.2, 0.4 and 0.6, asking for 0.3 gives 0.4. A height above the top gives the
// last entry, since both loops stop there. The reference points into the plan and lasts only as
// long as its layers are unchanged.
const LayerToolSet& ToolChangePlan::layer_tools_at(double print_z) const {
    if (layers.empty())
        throw RuntimeError("The tool plan has no layers");
    size_t i = 0;
    while (i + 1 < layers.size() && layers[i].print_z < print_z - 1e-4)
        ++i;
    while (i + 1 < layers.size() &&
           std::abs(layers[i + 1].print_z - print_z) < std::abs(layers[i].print_z - print_z))
        ++i;
    return layers[i];
}

void install_tool_plan_builder(ToolPlanBuilder builder) {
    // An empty function restores the default builder, so build_tool_plan always has something to
    // call.
    tool_plan_builder() = builder ? std::move(builder) : ToolPlanBuilder(one_tool_plan);
}

ToolChangePlan build_tool_plan(const Print& print, const PrintObject* object, int first_extruder) {
    return tool_plan_builder()(print, object, first_extruder);
}

} // namespace Plyvex
