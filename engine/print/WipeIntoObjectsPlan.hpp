#pragma once

// Which extrusions of one layer take the purge of the layer's tool changes:
// per collection and object instance the extruder that prints it right after
// a change, and per object the extruder of its support and support interface.

#include <boost/container/small_vector.hpp>

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <utility>

namespace Plyvex {

class ExtrusionEntity;
class Print;
class PrintConfig;
class PrintObject;
class PrintRegion;
struct LayerToolSet;

struct WipeIntoObjectsPlan {
    // One entry per instance: the extruder (from 0) that prints the collection
    // on that instance, -1 when the instance prints it as usual.
    using InstanceExtruders = boost::container::small_vector<int32_t, 4>;
    using EntityKey = std::pair<const ExtrusionEntity*, const PrintObject*>;

    // Looked up by address only; never walked for output.
    std::map<EntityKey, InstanceExtruders> entity_overrides;
    std::map<const PrintObject*, int32_t> support_overrides;
    std::map<const PrintObject*, int32_t> support_interface_overrides;
    // Some extrusion of the layer could take purge.
    bool has_overridable = false;
    // Some extrusion of the layer was given another extruder.
    bool has_overrides = false;
    // The layer that holds this record. Layers move when their list grows or
    // is copied, so whoever calls into the plan sets this first.
    LayerToolSet* layer = nullptr;

    // Whether the collection may print the purge: its usual filament is not
    // soluble and the object flushes into itself, or into sparse infill and
    // the collection is sparse infill.
    bool can_take_purge(const ExtrusionEntity& collection, const PrintConfig& config,
                        const PrintObject& object, const PrintRegion& region) const;
    // Gives collections and support of the layer's objects the new extruder
    // until `volume` (mm³) is used up; returns what the tower still purges.
    float mark_purge_targets(const Print& print, uint32_t old_extruder, uint32_t new_extruder,
                             float volume);
    // After every change of the layer was marked: the purge-capable
    // collections not taken yet print with the first or last usable
    // extruder, so that infill and walls keep their order.
    void ensure_wall_infill_order(const Print& print);
    void assign_instance_extruder(const ExtrusionEntity& collection, const PrintObject& object,
                                  size_t instance, uint32_t extruder, size_t instance_count);
    // Whether the instance of the collection has been given an extruder.
    bool instance_assigned(const ExtrusionEntity& collection, const PrintObject& object,
                           size_t instance) const;
    // The collection's instance list, none when it was never assigned: an
    // entry e >= 0 prints the instance in the purge pass of extruder e, e < 0
    // as usual with extruder -e - 1 (`usual` for every unassigned instance).
    std::optional<InstanceExtruders> instance_extruders(const ExtrusionEntity& collection,
                                                        const PrintObject& object, uint32_t usual,
                                                        size_t instance_count) const;
    // The extruder given to the object's support (interface), -1 for none.
    int32_t support_override(const PrintObject& object) const;
    int32_t support_interface_override(const PrintObject& object) const;
    bool support_overridden(const PrintObject& object) const;
    bool support_interface_overridden(const PrintObject& object) const;
};

} // namespace Plyvex
