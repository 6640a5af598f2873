#pragma once

// The tool plan of a print or of one object: for every print height the
// extruders in the order they print, whether the skirt and the purge tower
// print there, how many tool changes the tower absorbs, the custom G-code that
// runs before the height and which extrusions take purge material.

#include "engine/model/CustomGCode.hpp"
#include "engine/print/WipeIntoObjectsPlan.hpp"

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace Plyvex {

class ExtrusionEntity;
class Print;
class PrintConfig;
class PrintObject;
class PrintRegion;

// The extruder number that stands for no extruder.
inline constexpr uint32_t NO_EXTRUDER = UINT32_MAX;

struct LayerToolSet {
    // Top of the layer, mm.
    double print_z = 0;
    // An object wall or infill prints here.
    bool prints_object = false;
    // Support or support interface prints here.
    bool prints_support = false;
    // In print order, from 0 once the plan is built; distinct.
    std::vector<uint32_t> extruders;
    // From 1: every wall and infill of the layer prints with this filament; 0 for none.
    uint32_t override_extruder = 0;
    bool prints_skirt = false;
    bool prints_tower = false;
    // Tool changes the tower leaves room for here, carried down from above.
    uint64_t tower_partitions = 0;
    // This print_z less that of the previous tower layer; 0 without tower.
    double tower_layer_height = 0;
    // Emitted before the layer; the plan shares it, so it outlives the model's record.
    std::shared_ptr<const CustomGCodeItem> custom_gcode;
    WipeIntoObjectsPlan purge_plan;

    explicit LayerToolSet(double print_z = 0);
    // A copy's purge plan names the copy, never the layer it was copied from.
    LayerToolSet(const LayerToolSet& other);
    LayerToolSet(LayerToolSet&& other) noexcept;
    LayerToolSet& operator=(const LayerToolSet& other);
    LayerToolSet& operator=(LayerToolSet&& other) noexcept;

    bool operator<(const LayerToolSet& other) const { return print_z < other.print_z; }

    bool uses_extruder(uint32_t extruder) const;
    // The last of `extruders`, 0 when there is none.
    uint32_t last_extruder() const;
    // The extruder (from 0) that prints the collection here: the override,
    // else the region's filament for the collection's role (walls for any
    // non-infill role; solid or sparse infill by the role of its first
    // member). An unset filament gives 0.
    uint32_t extruder_for(const ExtrusionEntity& collection, const PrintRegion& region) const;
    // The override less 1 when set, else the region's filament less 1 (an
    // unset filament gives -1).
    int32_t wall_extruder(const PrintRegion& region) const;
    int32_t sparse_infill_extruder(const PrintRegion& region) const;
};

struct ToolChangePlan {
    // Strictly ascending print_z.
    std::vector<LayerToolSet> layers;
    // First extruder of the first layer that prints, last of the last one.
    uint32_t first_extruder = NO_EXTRUDER;
    uint32_t last_extruder = NO_EXTRUDER;
    // Every extruder used, ascending (priming may move the first to the end).
    std::vector<uint32_t> all_extruders;
    // The print's settings in a whole-print plan (switches on purge
    // marking), null in an object plan.
    const PrintConfig* print_config = nullptr;
    // The object of an object plan, null in a whole-print plan.
    const PrintObject* print_object = nullptr;
    // The printer purges by the flush matrix itself.
    bool mirel_printer = false;

    ToolChangePlan() = default;
    // The plan of the whole print, starting with `first_extruder` (NO_EXTRUDER
    // for any); `prime` moves the first extruder to the end of
    // `all_extruders` for priming. Throws RuntimeError when no construction is installed.
    ToolChangePlan(const Print& print, uint32_t first_extruder, bool prime);
    // The plan of one object printed on its own.
    static ToolChangePlan for_object(PrintObject& object, uint32_t first_extruder, bool prime);

    // The layer nearest `print_z`: the first not below print_z - 1e-4, then on
    // while the next is strictly closer. Throws RuntimeError for a plan
    // without layers.
    const LayerToolSet& layer_tools_at(double print_z) const;
    LayerToolSet& layer_tools_at(double print_z);

    // Binds the print's plate custom G-code (colour changes, pauses, custom
    // texts) to the layers before which they run. The plan keeps its own copies.
    void attach_custom_gcodes(const Print& print);
};

// Builds plans: of the whole print (`object` null) or of one object.
using ToolPlanConstruction = std::function<ToolChangePlan(const Print& print, PrintObject* object,
                                                          uint32_t first_extruder, bool prime)>;
// Replaces the installed construction.
void set_tool_plan_construction(ToolPlanConstruction construction);

} // namespace Plyvex
