/*
 * Plans which parts of the objects on one layer are printed with a newly loaded filament, so that
 * they absorb its purge volume. mark_purge_targets hands collections and supports to the new
 * extruder of a tool change until the volume is used up. ensure_wall_infill_order then deals with
 * eligible walls and infill still unassigned, going by whether a region prints infill or walls
 * first. The choices land in maps keyed by collection and object, or by object alone for supports,
 * which the query methods read. Extruder indices count from 0, while filament settings count from
 * 1, with 0 for none chosen.
 */
#include "engine/print/WipeIntoObjectsPlan.hpp"

#include "engine/print/Print.hpp"
#include "engine/print/PrintRegion.hpp"
#include "engine/print/RegionLayer.hpp"
#include "engine/print/SupportLayer.hpp"
#include "engine/print/ToolChangePlan.hpp"
#include "engine/slicing/ExtrusionEntityCollection.hpp"
#include "engine/utils/PerExtruderValue.hpp"

#include <interfaces/scrivo/KVLog.h>

#include <algorithm>

namespace Plyvex {

namespace {

bool purge_filament_soluble(const PrintConfig& config, uint32_t extruder) {
    return entry_or_first(config.filament_soluble.values, extruder);
}

bool purge_filament_is_support(const PrintConfig& config, uint32_t extruder) {
    return entry_or_first(config.filament_is_support.values, extruder);
}

// If either extruder of a tool change meets this test, none of its volume goes into the objects.
// ensure_wall_infill_order passes over such extruders too when it looks for the first and last
// usable one.
bool purge_unusable(const PrintConfig& config, uint32_t extruder) {
    return purge_filament_soluble(config, extruder) || purge_filament_is_support(config, extruder);
}

} // namespace

// Looks only at the settings and the usual extruder; whether an instance is already taken is for
// instance_assigned to tell. flush_into_objects admits any collection, flush_into_infill alone
// just sparse infill. A collection usually printed with soluble filament is refused under both, so
// it keeps its material.
bool WipeIntoObjectsPlan::can_take_purge(const ExtrusionEntity& collection,
                                         const PrintConfig& config, const PrintObject& object,
                                         const PrintRegion& region) const {
    const uint32_t usual = layer->extruder_for(collection, region);
    if (purge_filament_soluble(config, usual))
        return false;
    const PrintObjectConfig& oc = object.config();
    return oc.flush_into_objects.value ||
           (oc.flush_into_infill.value && collection.role() == ExtrusionRole::SparseInfill);
}

// A missing list, a list too short for the instance and an entry of -1 all mean unassigned.
bool WipeIntoObjectsPlan::instance_assigned(const ExtrusionEntity& collection,
                                            const PrintObject& object, size_t instance) const {
    const auto it = entity_overrides.find({&collection, &object});
    return it != entity_overrides.end() && instance < it->second.size() &&
           it->second[instance] != -1;
}

void WipeIntoObjectsPlan::assign_instance_extruder(const ExtrusionEntity& collection,
                                                   const PrintObject& object, size_t instance,
                                                   uint32_t extruder, size_t instance_count) {
    has_overrides = true;
    InstanceExtruders& list = entity_overrides[{&collection, &object}];
    // The list gets a slot for each instance, not only the one assigned: giving extruder 2 to
    // instance 1 of 3 yields {-1, 2, -1}.
    list.resize(std::max(instance_count, instance + 1), -1);
    // A second assignment is logged and still carried out. Callers in this file prevent it by
    // asking instance_assigned first.
    if (list[instance] != -1)
        scrivo::KVLog::Instance().warn(
            "Purge plan: instance {} of a collection at print_z {} was given extruder {} and now "
            "{}; the later one prints it",
            instance, layer ? layer->print_z : 0., list[instance], extruder);
    list[instance] = int32_t(extruder);
}

std::optional<WipeIntoObjectsPlan::InstanceExtruders>
WipeIntoObjectsPlan::instance_extruders(const ExtrusionEntity& collection,
                                        const PrintObject& object, uint32_t usual,
                                        size_t instance_count) const {
    const auto it = entity_overrides.find({&collection, &object});
    if (it == entity_overrides.end())
        return std::nullopt;
    // Works on a copy, so the stored list keeps -1 for unassigned instances and instance_assigned
    // goes on working.
    InstanceExtruders list = it->second;
    list.resize(instance_count, -1);
    // An unassigned instance gets its usual extruder encoded as a negative number: extruder 0
    // becomes -1 and extruder 2 becomes -3. A reader gets it back as -entry - 1, while entries of
    // 0 and above are overrides.
    for (int32_t& entry : list)
        if (entry == -1)
            entry = -int32_t(usual) - 1;
    return list;
}

// -1 means that no override was set, since extruder 0 is a valid one.
int32_t WipeIntoObjectsPlan::support_override(const PrintObject& object) const {
    const auto it = support_overrides.find(&object);
    return it == support_overrides.end() ? -1 : it->second;
}

int32_t WipeIntoObjectsPlan::support_interface_override(const PrintObject& object) const {
    const auto it = support_interface_overrides.find(&object);
    return it == support_interface_overrides.end() ? -1 : it->second;
}

bool WipeIntoObjectsPlan::support_overridden(const PrintObject& object) const {
    return support_overrides.count(&object) != 0;
}

bool WipeIntoObjectsPlan::support_interface_overridden(const PrintObject& object) const {
    return support_interface_overrides.count(&object) != 0;
}

// Returns the part of the volume that found no target, never below 0. The layer must be set before
// the call, as it is read without a check. Run this for the layer's tool changes before
// ensure_wall_infill_order, which assigns many of the same collections and so would leave fewer to
// take here.
float WipeIntoObjectsPlan::mark_purge_targets(const Print& print, uint32_t old_extruder,
                                              uint32_t new_extruder, float volume) {
    const PrintConfig& config = print.config();
    if (!has_overridable || volume <= 0.f || purge_unusable(config, old_extruder) ||
        purge_unusable(config, new_extruder))
        return std::max(volume, 0.f);
    std::vector<const PrintObject*> objects(print.objects().begin(), print.objects().end());
    // Objects that take purge into any collection come first, because the first pass below covers
    // just that front part. The ids settle the order among the rest, so it does not depend on how
    // the print lists its objects.
    std::stable_sort(objects.begin(), objects.end(),
                     [](const PrintObject* a, const PrintObject* b) {
                         const bool fa = a->config().flush_into_objects.value;
                         const bool fb = b->config().flush_into_objects.value;
                         return fa != fb ? fa : a->id() < b->id();
                     });
    // Takes one collection; true once the volume is used up.
    const auto take = [&](const ExtrusionEntity& collection, const PrintObject& object,
                          size_t instance) {
        // Skipping assigned instances keeps one collection from absorbing the volume of two tool
        // changes.
        if (instance_assigned(collection, object, instance) || collection.total_volume() <= 0)
            return false;
        assign_instance_extruder(collection, object, instance, new_extruder,
                                 object.instances().size());
        // A collection is taken whole, so the last one may overshoot: with 5 left and a collection
        // of 8, the volume becomes -3 and the method returns 0.
        volume -= float(collection.total_volume());
        return volume <= 0.f;
    };
    // Walks the support roles; true once the volume is used up.
    const auto take_support = [&](const SupportLayer& support, bool interface) {
        // Only counts volume; the caller has already set the override for the object's whole
        // support. Stopping early therefore leaves no fill out of the override. Transition fills
        // count with the body, not with the interface.
        for (const auto& entity : support.support_fills.entities) {
            const ExtrusionRole role = entity->role();
            const bool counts = interface ? role == ExtrusionRole::SupportInterface
                                          : role == ExtrusionRole::Support ||
                                                role == ExtrusionRole::SupportTransition;
            if (counts)
                volume -= float(entity->total_volume());
            if (volume <= 0.f)
                return true;
        }
        return false;
    };
    // The number of objects with flush_into_objects, which the sort has put in front.
    const size_t first_pass_end = size_t(
        std::find_if(objects.begin(), objects.end(),
                     [](const PrintObject* o) { return !o->config().flush_into_objects.value; }) -
        objects.begin());
    // For objects with flush_into_objects, the first pass takes what each region prints first,
    // walls or infill, and the second pass takes the other. Objects without that setting wait for
    // the second pass, so they get only the volume the first one left over.
    for (int pass = 0; pass < 2; ++pass) {
        const bool walls_done = pass == 1;
        const size_t end = pass == 0 ? first_pass_end : objects.size();
        for (size_t o = 0; o < end; ++o) {
            const PrintObject& object = *objects[o];
            const PrintObjectConfig& oc = object.config();
            // An object may have no layer at this height, for example when its layer heights
            // differ; it then takes nothing, its supports included.
            const Layer* object_layer = object.find_layer_at_print_z(layer->print_z, 1e-4);
            if (!object_layer)
                continue;
            for (size_t instance = 0; instance < object.instances().size(); ++instance) {
                for (const RegionLayer* region_layer : object_layer->layer_regions) {
                    if (!oc.flush_into_infill.value && !oc.flush_into_objects.value &&
                        !oc.flush_into_support.value)
                        continue;
                    const PrintRegion& region = region_layer->region();
                    const bool infill_only =
                        !oc.flush_into_objects.value && oc.flush_into_infill.value;
                    const bool infill_first = region.config().is_infill_first.value;
                    // In the first pass this holds for infill-first regions, in the second for the
                    // others. Infill-only objects are reached in the second pass alone, so for
                    // them the order of the region must not decide.
                    if (infill_first != walls_done || infill_only) {
                        for (const ExtrusionEntity* fill : region_layer->fills.entities) {
                            if (!can_take_purge(*fill, config, object, region))
                                continue;
                            // The walls of such an object are not reassigned, so its infill may
                            // move to the new extruder only if the wall extruder has its turn
                            // earlier on this layer.
                            if (infill_only && !infill_first) {
                                // The region's walls must print before the new extruder.
                                const uint32_t wall =
                                    layer->override_extruder != 0
                                        ? layer->override_extruder
                                        : uint32_t(
                                              std::max(region.config().wall_filament.value, 0));
                                // The infill would be printed right after the change, ahead of
                                // walls that use the same extruder.
                                if (wall == new_extruder + 1)
                                    continue;
                                // Whichever of the two extruders is found first decides. With
                                // extruders {0, 2, 1} and new extruder 2, wall filament 1 is index
                                // 0 and comes earlier, so the infill is taken; wall filament 2 is
                                // index 1 and comes later, so it is skipped. Wall filament 0
                                // matches no extruder, which also skips the infill.
                                const auto first = std::find_if(
                                    layer->extruders.begin(), layer->extruders.end(),
                                    [&](uint32_t e) { return e + 1 == wall || e == new_extruder; });
                                if (first == layer->extruders.end() || *first == new_extruder)
                                    continue;
                            }
                            if (take(*fill, object, instance))
                                return 0.f;
                        }
                    }
                    // The mirror of the infill condition: walls go in the first pass unless the
                    // region prints infill first.
                    if (oc.flush_into_objects.value && infill_first == walls_done) {
                        for (const ExtrusionEntity* wall : region_layer->perimeters.entities)
                            if (can_take_purge(*wall, config, object, region) &&
                                take(*wall, object, instance))
                                return 0.f;
                    }
                }
                if (!oc.flush_into_support.value)
                    continue;
                const SupportLayer* support =
                    object.find_support_layer_at_print_z(layer->print_z, 1e-4);
                if (!support)
                    continue;
                const int32_t body = oc.support_filament.value;
                const int32_t interface = oc.support_interface_filament.value;
                // Only a support body without a filament of its own may change extruder. The
                // override holds for the object, so the first instance to get here sets it, and
                // later instances and the second pass do not count the volume again.
                if (body == 0 && !support_overridden(object)) {
                    // Keeps a filament reserved for the interface out of the body. With interface
                    // filament 3, a change from or to extruder 2 is skipped. Leaving the instance
                    // here loses nothing, because the interface step below needs an interface
                    // filament of 0.
                    const bool interface_only_filament = oc.support_interface_not_for_body.value &&
                                                         interface != 0 &&
                                                         (old_extruder + 1 == uint32_t(interface) ||
                                                          new_extruder + 1 == uint32_t(interface));
                    if (interface_only_filament)
                        continue;
                    has_overrides = true;
                    // Set before the volume is counted, so it stands even when the fills use up
                    // the volume or there are none of this role.
                    support_overrides[&object] = int32_t(new_extruder);
                    if (take_support(*support, false))
                        return 0.f;
                }
                if (interface == 0 && !support_interface_overridden(object)) {
                    has_overrides = true;
                    support_interface_overrides[&object] = int32_t(new_extruder);
                    if (take_support(*support, true))
                        return 0.f;
                }
            }
        }
    }
    return volume;
}

// Leaves instances assigned by mark_purge_targets as they are and sets an extruder for the other
// eligible ones where the order calls for it. Supports are not touched.
void WipeIntoObjectsPlan::ensure_wall_infill_order(const Print& print) {
    if (!has_overridable)
        return;
    const PrintConfig& config = print.config();
    const auto usable = [&](uint32_t e) { return !purge_unusable(config, e); };
    // Searching from both ends gives the first and last extruder of the layer that is neither
    // soluble nor support filament. With a single usable extruder both are the same.
    const auto front = std::find_if(layer->extruders.begin(), layer->extruders.end(), usable);
    const auto back = std::find_if(layer->extruders.rbegin(), layer->extruders.rend(), usable);
    const uint32_t first_usable = front == layer->extruders.end() ? NO_EXTRUDER : *front;
    const uint32_t last_usable = back == layer->extruders.rend() ? NO_EXTRUDER : *back;
    // An extruder that is not on the layer gets the position past the end, and so counts as later
    // than those present.
    const auto position = [&](int64_t e) {
        const auto it = std::find(layer->extruders.begin(), layer->extruders.end(), uint32_t(e));
        return it - layer->extruders.begin();
    };
    for (const PrintObject* object : print.objects()) {
        const Layer* object_layer = object->find_layer_at_print_z(layer->print_z, 1e-4);
        if (!object_layer)
            continue;
        const PrintObjectConfig& oc = object->config();
        const size_t count = object->instances().size();
        for (size_t instance = 0; instance < count; ++instance) {
            for (const RegionLayer* region_layer : object_layer->layer_regions) {
                if (!oc.flush_into_infill.value && !oc.flush_into_objects.value)
                    continue;
                const PrintRegion& region = region_layer->region();
                const bool infill_first = region.config().is_infill_first.value;
                for (const ExtrusionEntity* fill : region_layer->fills.entities) {
                    if (!can_take_purge(*fill, config, *object, region) ||
                        instance_assigned(*fill, *object, instance))
                        continue;
                    // Infill goes to the first usable extruder and the walls below to the last, so
                    // the infill is not printed after them.
                    if (infill_first) {
                        assign_instance_extruder(*fill, *object, instance, first_usable, count);
                        continue;
                    }
                    const int32_t wall = layer->wall_extruder(region);
                    const int32_t sparse = layer->sparse_infill_extruder(region);
                    // True if the region's usual wall extruder is used on this layer and has its
                    // turn before the last usable one, so that infill moved there still follows
                    // the walls.
                    const bool wall_before_last = uint32_t(wall) != last_usable && wall >= 0 &&
                                                  layer->uses_extruder(uint32_t(wall)) &&
                                                  position(wall) < position(int64_t(last_usable));
                    // Infill is also moved when its own extruder is missing from the layer, as
                    // nothing would print it otherwise. In the remaining case it stays unassigned,
                    // and instance_extruders reports its usual extruder.
                    if (wall_before_last || sparse < 0 || !layer->uses_extruder(uint32_t(sparse)))
                        assign_instance_extruder(*fill, *object, instance, last_usable, count);
                }
                for (const ExtrusionEntity* wall : region_layer->perimeters.entities) {
                    if (!can_take_purge(*wall, config, *object, region) ||
                        instance_assigned(*wall, *object, instance))
                        continue;
                    // Walls are assigned without looking at their usual extruder: to the first
                    // usable one, or to the last where infill goes first.
                    assign_instance_extruder(*wall, *object, instance,
                                             infill_first ? last_usable : first_usable, count);
                }
            }
        }
    }
}

} // namespace Plyvex
