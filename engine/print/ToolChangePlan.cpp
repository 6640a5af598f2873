/*
 * Gives each print height its set of extruders and answers which one prints a given extrusion.
 * Plans are not built here: a construction function installed through set_tool_plan_construction
 * does it, and both the whole-print constructor and for_object go through it, so it must be
 * installed before the first plan is made. The finished layers are then looked up by height, and
 * attach_custom_gcodes binds the plate's G-code items to them. Settings number filaments from 1
 * while the plan numbers extruders from 0, so most lookups subtract 1 on the way.
 */
#include "engine/print/ToolChangePlan.hpp"

#include "engine/print/Print.hpp"
#include "engine/print/PrintRegion.hpp"
#include "engine/slicing/ExtrusionEntityCollection.hpp"
#include "engine/utils/Exception.hpp"

#include <algorithm>
#include <cmath>

namespace Plyvex {

namespace {

// Tests a range of the enum, so it relies on the infill roles being declared side by side from
// SparseInfill to InternalBridge.
bool is_infill_role(ExtrusionRole role) {
    return role >= ExtrusionRole::SparseInfill && role <= ExtrusionRole::InternalBridge;
}

// Turns a filament number from 1 into an index from 0: 3 gives 2, while 0 or a negative number
// gives 0 instead of wrapping around in the unsigned result.
uint32_t filament_index(int32_t filament) {
    return filament > 0 ? uint32_t(filament - 1) : 0;
}

// A function-local static is constructed on first use, so installing works even from another
// file's static initialisation.
ToolPlanConstruction& installed_tool_plan_construction() {
    static ToolPlanConstruction construction;
    return construction;
}

const ToolPlanConstruction& required_tool_plan_construction() {
    const ToolPlanConstruction& construction = installed_tool_plan_construction();
    if (!construction)
        throw RuntimeError("The tool plan construction is not installed");
    return construction;
}

} // namespace

LayerToolSet::LayerToolSet(double print_z) : print_z(print_z) {}

LayerToolSet::LayerToolSet(const LayerToolSet& other)
    : print_z(other.print_z), prints_object(other.prints_object),
      prints_support(other.prints_support), extruders(other.extruders),
      override_extruder(other.override_extruder), prints_skirt(other.prints_skirt),
      prints_tower(other.prints_tower), tower_partitions(other.tower_partitions),
      tower_layer_height(other.tower_layer_height), custom_gcode(other.custom_gcode),
      purge_plan(other.purge_plan) {
    // The copied plan still points at the other layer, so it has to be redirected to this one.
    purge_plan.layer = this;
}

// Being noexcept lets a growing or sorted vector of layers move its elements, and each move points
// the purge plan at the element's new address.
LayerToolSet::LayerToolSet(LayerToolSet&& other) noexcept
    : print_z(other.print_z), prints_object(other.prints_object),
      prints_support(other.prints_support), extruders(std::move(other.extruders)),
      override_extruder(other.override_extruder), prints_skirt(other.prints_skirt),
      prints_tower(other.prints_tower), tower_partitions(other.tower_partitions),
      tower_layer_height(other.tower_layer_height), custom_gcode(std::move(other.custom_gcode)),
      purge_plan(std::move(other.purge_plan)) {
    purge_plan.layer = this;
}

LayerToolSet& LayerToolSet::operator=(const LayerToolSet& other) {
    // Copying first means that an exception while copying leaves this layer unchanged, and that
    // self-assignment works.
    LayerToolSet copy(other);
    return *this = std::move(copy);
}

LayerToolSet& LayerToolSet::operator=(LayerToolSet&& other) noexcept {
    print_z = other.print_z;
    prints_object = other.prints_object;
    prints_support = other.prints_support;
    extruders = std::move(other.extruders);
    override_extruder = other.override_extruder;
    prints_skirt = other.prints_skirt;
    prints_tower = other.prints_tower;
    tower_partitions = other.tower_partitions;
    tower_layer_height = other.tower_layer_height;
    custom_gcode = std::move(other.custom_gcode);
    purge_plan = std::move(other.purge_plan);
    purge_plan.layer = this;
    return *this;
}

bool LayerToolSet::uses_extruder(uint32_t extruder) const {
    return std::find(extruders.begin(), extruders.end(), extruder) != extruders.end();
}

uint32_t LayerToolSet::last_extruder() const {
    return extruders.empty() ? 0 : extruders.back();
}

uint32_t LayerToolSet::extruder_for(const ExtrusionEntity& collection,
                                    const PrintRegion& region) const {
    // The override counts from 1 and wins over every role: 3 returns extruder 2, whatever the
    // region says.
    if (override_extruder != 0)
        return override_extruder - 1;
    const PrintRegionConfig& config = region.config();
    if (!is_infill_role(collection.role()))
        return filament_index(config.wall_filament.value);
    // A single extrusion is judged by its own role, a collection by its first member only. The
    // first member decides between solid and sparse for the whole collection, so members must not
    // be reordered carelessly.
    const auto* members = dynamic_cast<const ExtrusionEntityCollection*>(&collection);
    const ExtrusionRole first = !members                    ? collection.role()
                                : members->entities.empty() ? ExtrusionRole::Undefined
                                                            : members->entities.front()->role();
    const bool solid = is_infill_role(first) && first != ExtrusionRole::SparseInfill;
    return filament_index(solid ? config.solid_infill_filament.value
                                : config.sparse_infill_filament.value);
}

// Unlike extruder_for, this does not clamp: an unset filament 0 gives -1, which callers must
// handle before using it as an index.
int32_t LayerToolSet::wall_extruder(const PrintRegion& region) const {
    return override_extruder != 0 ? int32_t(override_extruder) - 1
                                  : region.config().wall_filament.value - 1;
}

int32_t LayerToolSet::sparse_infill_extruder(const PrintRegion& region) const {
    return override_extruder != 0 ? int32_t(override_extruder) - 1
                                  : region.config().sparse_infill_filament.value - 1;
}

ToolChangePlan::ToolChangePlan(const Print& print, uint32_t first_extruder, bool prime) {
    *this = required_tool_plan_construction()(print, nullptr, first_extruder, prime);
}

ToolChangePlan ToolChangePlan::for_object(PrintObject& object, uint32_t first_extruder,
                                          bool prime) {
    return required_tool_plan_construction()(*object.print(), &object, first_extruder, prime);
}

const LayerToolSet& ToolChangePlan::layer_tools_at(double print_z) const {
    if (layers.empty())
        throw RuntimeError("The tool plan has no layers to look up print_z " +
                           std::to_string(print_z));
    // The binary search needs the layers in ascending print_z. The tolerance keeps a height that
    // is a rounding error above its layer on that layer: with layers at 0.2 and 0.4, 0.20005
    // searches from 0.19995 and finds 0.2.
    auto it =
        std::lower_bound(layers.begin(), layers.end(), print_z - 1e-4,
                         [](const LayerToolSet& layer, double z) { return layer.print_z < z; });
    // A height above the top layer gets the top layer.
    if (it == layers.end())
        it = std::prev(layers.end());
    // The tolerance can stop one layer early when layers lie very close: for 0.20008 with layers
    // at 0.2 and 0.2001, the search finds 0.2 and this step moves on to 0.2001.
    while (std::next(it) != layers.end() &&
           std::abs(std::next(it)->print_z - print_z) < std::abs(it->print_z - print_z))
        ++it;
    return *it;
}

LayerToolSet& ToolChangePlan::layer_tools_at(double print_z) {
    // Casting const away is valid because this overload runs only on a plan that is not const.
    return const_cast<LayerToolSet&>(std::as_const(*this).layer_tools_at(print_z));
}

// Walks layers and items together from the top down, so that at each layer it is known which
// extruders still print there or higher. Items must be sorted by ascending print_z, and the
// layers' extruders must already count from 0.
void ToolChangePlan::attach_custom_gcodes(const Print& print) {
    const CustomGCodeInfo info = print.model().plate_custom_gcodes();
    if (info.gcodes.empty())
        return;
    const size_t extruder_count = print.config().filament_diameter.values.size();
    // One configured filament gives 1; several filaments with a single one used by the objects
    // give 2; anything else gives 3.
    const int32_t printing_mode =
        extruder_count == 1 ? 1 : (print.object_extruders().size() == 1 ? 2 : 3);
    // Colour changes are dropped when exactly one of the two modes is 3; modes 1 and 2 accept each
    // other's.
    const bool ignore_colour_changes = (printing_mode == 3) != (info.mode == 3);
    std::vector<bool> printing_above(extruder_count, false);
    // Points one past the item under consideration; reaching begin means none are left.
    auto cursor = info.gcodes.end();
    for (auto layer = layers.rbegin(); layer != layers.rend(); ++layer) {
        for (uint32_t extruder : layer->extruders)
            if (extruder < printing_above.size())
                printing_above[extruder] = true;
        // Items above this layer, and tool changes, fire nowhere.
        while (cursor != info.gcodes.begin() &&
               (std::prev(cursor)->print_z > layer->print_z + 1e-4 || std::prev(cursor)->type == 2))
            --cursor;
        if (cursor == info.gcodes.begin())
            break;
        const double below = std::next(layer) == layers.rend() ? 0. : std::next(layer)->print_z;
        const CustomGCodeItem& item = *std::prev(cursor);
        // An item at or under the layer below is left for that layer. With layers at 0.2, 0.4 and
        // 0.6, items at 0.3 and 0.4 both belong to 0.4.
        if (item.print_z <= below + 5e-5)
            continue;
        bool attach = item.type != 0;
        if (item.type == 0 && !ignore_colour_changes) {
            // A colour change of an extruder that prints nothing from here up changes nothing.
            attach = printing_mode == 1 ||
                     (item.extruder >= 1 && size_t(item.extruder) <= extruder_count &&
                      printing_above[size_t(item.extruder - 1)]);
        }
        if (attach)
            layer->custom_gcode = std::make_shared<const CustomGCodeItem>(item);
        // The item is used up even if it was not attached. Each layer considers one item, the
        // highest in its range; others in that range are skipped as the walk goes down.
        --cursor;
    }
}

// Affects only plans made afterwards. Installing an empty function makes the next construction
// throw.
void set_tool_plan_construction(ToolPlanConstruction construction) {
    installed_tool_plan_construction() = std::move(construction);
}

} // namespace Plyvex
