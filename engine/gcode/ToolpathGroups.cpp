/*
 * Sorts a layer's support and object extrusions into records keyed by extruder, then picks out
 * what one copy of an object prints in a pass. group_toolpaths_by_extruder walks the layer's
 * entries and hands supports to group_support and object layers to group_object_layer, which both
 * fill one shared map. Entry and island lists in that map are created on first use but at full
 * size, so an index means the same under any extruder. Per-copy overrides are stored beside the
 * entities while grouping; regions_for_copy reads them later with the sign convention that
 * printing_extruders decodes.
 */
#include "engine/gcode/ToolpathGroups.hpp"

#include "engine/gcode/LayersToPrint.hpp"
#include "engine/print/Print.hpp"
#include "engine/print/PrintRegion.hpp"
#include "engine/print/SupportLayer.hpp"
#include "engine/print/ToolChangePlan.hpp"
#include "engine/slicing/ExtrusionEntityCollection.hpp"
#include "engine/utils/Exception.hpp"
#include "engine/utils/PerExtruderValue.hpp"

#include <algorithm>
#include <numeric>
#include <optional>

namespace Plyvex {

namespace {

// The list gets its full length the first time an extruder is seen, so the layer's entry index can
// be used directly, and entries this extruder does not print stay default records. References into
// it survive later calls for other extruders, because a std::map does not move its values.
std::vector<ObjectToolpaths>& object_toolpaths_list(ToolpathsByExtruder& groups, unsigned extruder,
                                                    size_t entry_count) {
    std::vector<ObjectToolpaths>& list = groups[extruder];
    if (list.empty())
        list.resize(entry_count);
    return list;
}

// A record made for support alone has no islands, so the island list is sized separately, on the
// first object extrusion that reaches the record.
std::vector<IslandToolpaths>& island_list_for(ToolpathsByExtruder& groups, unsigned extruder,
                                              size_t entry, size_t entry_count,
                                              size_t island_count) {
    std::vector<IslandToolpaths>& islands =
        object_toolpaths_list(groups, extruder, entry_count)[entry].islands;
    if (islands.empty())
        islands.resize(island_count);
    return islands;
}

bool soluble(const Print& print, unsigned extruder) {
    return entry_or_first(print.config().filament_soluble.values, extruder);
}

// Which tools print the entry's support and interface, and the records that get them.
void group_support(const Print& print, const ObjectLayerRef& entry, size_t entry_index,
                   size_t entry_count, const LayerToolSet& tools, ToolpathsByExtruder& groups) {
    const ExtrusionEntityCollection& support = entry.support_layer->support_fills;
    const ExtrusionRole role = support.role();
    // Multiple sets both this flag and has_interface, and only that role can end up split over two
    // records.
    const bool has_support = role == ExtrusionRole::Support ||
                             role == ExtrusionRole::SupportTransition ||
                             role == ExtrusionRole::Multiple;
    const bool has_interface =
        role == ExtrusionRole::SupportInterface || role == ExtrusionRole::Multiple;
    const PrintObject& object = *entry.object;
    int support_filament = object.config().support_filament.value;
    int interface_filament = object.config().support_interface_filament.value;
    // Filament settings count from 1 and extruders from 0, so filament 3 becomes extruder 2. A
    // setting of 0 leaves the choice open; it also gives extruder 0 here, but only as a
    // placeholder that is replaced below.
    unsigned support_extruder = unsigned(std::max(support_filament - 1, 0));
    unsigned interface_extruder = unsigned(std::max(interface_filament - 1, 0));
    bool support_any = support_filament == 0;
    bool interface_any = interface_filament == 0;
    // The purge plan's override counts only where the setting left the choice open. Clearing the
    // flag keeps the selection below from replacing it.
    if (support_any && tools.purge_plan.support_override(object) >= 0) {
        support_extruder = unsigned(tools.purge_plan.support_override(object));
        support_any = false;
    }
    if (interface_any && tools.purge_plan.support_interface_override(object) >= 0) {
        interface_extruder = unsigned(tools.purge_plan.support_interface_override(object));
        interface_any = false;
    }
    const unsigned first = tools.extruders.empty() ? 0 : tools.extruders.front();
    // The interface tool is settled, so the base takes the first tool that is neither soluble nor
    // the interface tool. With tools 0, 1 and 2, a soluble 0 and the interface on 1, the base goes
    // to 2. When no tool qualifies, the layer's first one stays.
    if (support_any && !interface_any) {
        support_extruder = first;
        for (unsigned e : tools.extruders)
            if (!soluble(print, e) && e != interface_extruder) {
                support_extruder = e;
                break;
            }
    } else if (support_any || interface_any) {
        // Either both choices are open or just the interface's. The layer's first tool is used
        // unless it is soluble, then the first one that is not; if all are soluble, the first
        // stays. Two open choices get the same tool and so share one record.
        unsigned candidate = first;
        if (soluble(print, candidate))
            for (unsigned e : tools.extruders)
                if (!soluble(print, e)) {
                    candidate = e;
                    break;
                }
        if (support_any)
            support_extruder = candidate;
        if (interface_any)
            interface_extruder = candidate;
    }
    // With equal extruders a split would reach the same record twice, and the interface role would
    // overwrite the base role.
    const bool single = !has_support || support_extruder == interface_extruder;
    ObjectToolpaths& record = object_toolpaths_list(
        groups, has_support ? support_extruder : interface_extruder, entry_count)[entry_index];
    record.support = &support;
    record.support_role = single ? ExtrusionRole::Multiple : ExtrusionRole::Support;
    // Both records point to the same collection; support_role alone tells which part of it each
    // tool prints.
    if (!single && has_interface) {
        ObjectToolpaths& interface =
            object_toolpaths_list(groups, interface_extruder, entry_count)[entry_index];
        interface.support = &support;
        interface.support_role = ExtrusionRole::SupportInterface;
    }
}

// The extruders that print some copy of the collection, and the per-copy list when the
// plan purges into it.
std::vector<unsigned> printing_extruders(const LayerToolSet& tools,
                                         const ExtrusionEntity& collection,
                                         const PrintObject& object, unsigned correct,
                                         InstanceExtrudersPtr& overrides) {
    overrides = nullptr;
    if (tools.purge_plan.has_overrides)
        if (auto list = tools.purge_plan.instance_extruders(collection, object, correct,
                                                            object.instances().size()))
            overrides =
                std::make_shared<const WipeIntoObjectsPlan::InstanceExtruders>(std::move(*list));
    if (!overrides)
        return {correct};
    std::vector<unsigned> extruders;
    // A value of 0 or more is the extruder that purges into that copy. A negative one is the
    // regular extruder, stored as -extruder - 1 so that extruder 0 has a negative form too: -3
    // decodes to extruder 2.
    for (int x : *overrides)
        extruders.push_back(x >= 0 ? unsigned(x) : unsigned(-x - 1));
    // std::unique drops only neighbouring duplicates, hence the sort. A repeated extruder would
    // make group_object_layer append the collection to the same group twice.
    std::sort(extruders.begin(), extruders.end());
    extruders.erase(std::unique(extruders.begin(), extruders.end()), extruders.end());
    return extruders;
}

// A collection goes to one island, chosen by its first point alone, and is filed there under each
// extruder that prints one of its copies.
void group_object_layer(const Print& print, const ObjectLayerRef& entry, size_t entry_index,
                        size_t entry_count, const LayerToolSet& tools,
                        ToolpathsByExtruder& groups) {
    const Layer& layer = *entry.object_layer;
    const size_t island_count = layer.sliced_polygons.size();
    // Small islands first: a point in a small island's box is less often in another's.
    std::vector<size_t> test_order(std::min(island_count, layer.sliced_bboxes.size()));
    // The order covers only islands with both a polygon and a box, because island_contains_point
    // indexes both lists.
    std::iota(test_order.begin(), test_order.end(), size_t(0));
    // The extents become double before they are multiplied, so a large box cannot overflow an
    // integer product.
    const auto area = [&](size_t i) {
        const BoundingBox& box = layer.sliced_bboxes[i];
        return double(box.max.x - box.min.x) * double(box.max.y - box.min.y);
    };
    std::stable_sort(test_order.begin(), test_order.end(),
                     [&](size_t a, size_t b) { return area(a) < area(b); });
    for (const RegionLayer* region_layer : layer.layer_regions) {
        if (!region_layer)
            continue;
        const PrintRegion& region = region_layer->region();
        const size_t region_index = size_t(std::max(region.print_region_id(), 0));
        for (const ToolpathKind kind : {ToolpathKind::Fills, ToolpathKind::Walls}) {
            const ExtrusionEntityCollection& source =
                kind == ToolpathKind::Fills ? region_layer->fills : region_layer->perimeters;
            for (const ExtrusionEntity* collection : source.entities) {
                // An empty collection is dropped before a tool is chosen, so it creates no records
                // and is never asked for its first point.
                const auto* members = dynamic_cast<const ExtrusionEntityCollection*>(collection);
                if (members && members->entities.empty())
                    continue;
                unsigned correct = tools.extruder_for(*collection, region);
                if (!tools.uses_extruder(correct))
                    correct = tools.last_extruder();
                InstanceExtrudersPtr overrides;
                for (unsigned extruder :
                     printing_extruders(tools, *collection, *entry.object, correct, overrides)) {
                    std::vector<IslandToolpaths>& islands = island_list_for(
                        groups, extruder, entry_index, entry_count, island_count + 1);
                    // The slot after the real islands is the default, kept when no island holds
                    // the first point. With 4 islands, indexes 0 to 3 are islands and 4 takes the
                    // rest.
                    size_t island = island_count;
                    const Point first = collection->first_point();
                    for (size_t i : test_order)
                        if (island_contains_point(layer, i, first)) {
                            island = i;
                            break;
                        }
                    std::vector<RegionToolpaths>& regions = islands[island].regions;
                    if (regions.empty())
                        regions.resize(std::max(print.regions().size(), region_index + 1));
                    regions[region_index].append(kind, *collection, overrides);
                }
            }
        }
    }
}

} // namespace

void RegionToolpaths::append(ToolpathKind kind, const ExtrusionEntity& collection,
                             InstanceExtrudersPtr overrides) {
    std::vector<const ExtrusionEntity*>* entities = nullptr;
    std::vector<InstanceExtrudersPtr>* override_list = nullptr;
    switch (kind) {
    case ToolpathKind::Walls:
        entities = &perimeters;
        override_list = &perimeter_overrides;
        break;
    case ToolpathKind::Fills:
        entities = &infills;
        override_list = &infill_overrides;
        break;
    default:
        throw InvalidArgument("Unknown parameter!");
    }
    const auto* members = dynamic_cast<const ExtrusionEntityCollection*>(&collection);
    const bool spread = members && members->can_sort();
    // Read before the insert, since it marks where the new entities and their overrides begin.
    const size_t old = entities->size();
    const size_t n = spread ? members->entities.size() : 1;
    entities->reserve(old + n);
    if (spread)
        entities->insert(entities->end(), members->entities.begin(), members->entities.end());
    else
        entities->push_back(&collection);
    if (overrides) {
        // Pads with null entries for entities that came without overrides, then gives the new ones
        // the shared list. After 3 plain entities, an overridden pair makes the list 3 nulls and 2
        // pointers; without the padding the pointers would belong to the wrong entities.
        override_list->resize(old, nullptr);
        override_list->resize(old + n, overrides);
    }
}

// The result refers either to the island's own list or to the cache, so it holds only until the
// next call with the same cache.
const std::vector<RegionToolpaths>&
IslandToolpaths::regions_for_copy(std::vector<RegionToolpaths>& cache, size_t instance,
                                  unsigned extruder, bool purge_pass) const {
    const bool overridden =
        std::any_of(regions.begin(), regions.end(), [](const RegionToolpaths& r) {
            return !r.infill_overrides.empty() || !r.perimeter_overrides.empty();
        });
    cache.clear();
    if (!overridden)
        return purge_pass ? cache : regions;
    const auto take = [&](const std::vector<const ExtrusionEntity*>& entities,
                          const std::vector<InstanceExtrudersPtr>& overrides,
                          std::vector<const ExtrusionEntity*>& out) {
        for (size_t j = 0; j < entities.size(); ++j) {
            const WipeIntoObjectsPlan::InstanceExtruders* copies =
                j < overrides.size() ? overrides[j].get() : nullptr;
            // A copy index beyond the override list gives no value, and the entity is then taken
            // in neither pass.
            const std::optional<int> value = copies && instance < copies->size()
                                                 ? std::optional((*copies)[instance])
                                                 : std::nullopt;
            // For extruder 2 the purge pass takes entities whose value is 2, and the regular pass
            // takes those with -3. Entities without overrides need no extruder check, as this
            // group already belongs to the extruder that prints them.
            const bool taken = purge_pass ? value && *value == int(extruder)
                                          : !copies || (value && *value == -int(extruder) - 1);
            if (taken)
                out.push_back(entities[j]);
        }
    };
    // A region with nothing to take still gets an empty entry, so region indexes match the
    // island's own list.
    for (const RegionToolpaths& region : regions) {
        RegionToolpaths& copy = cache.emplace_back();
        take(region.perimeters, region.perimeter_overrides, copy.perimeters);
        take(region.infills, region.infill_overrides, copy.infills);
    }
    return cache;
}

bool regions_have_infill(const std::vector<RegionToolpaths>& regions) {
    return std::any_of(regions.begin(), regions.end(),
                       [](const RegionToolpaths& r) { return !r.infills.empty(); });
}

// The cheap box test comes first and spares most contour tests. The index must be valid in both
// the box list and the polygon list.
bool island_contains_point(const Layer& layer, size_t island, const Point& point) {
    const BoundingBox& box = layer.sliced_bboxes[island];
    return point.x >= box.min.x && point.x < box.max.x && point.y >= box.min.y &&
           point.y < box.max.y && layer.sliced_polygons[island].contour.contains_point(point, true);
}

ToolpathsByExtruder group_toolpaths_by_extruder(const Print& print,
                                                const std::vector<ObjectLayerRef>& layers,
                                                const LayerToolSet& tools) {
    ToolpathsByExtruder groups;
    // The position in the layer list is the entry index in the groups, so a skipped entry still
    // keeps its place.
    for (size_t i = 0; i < layers.size(); ++i) {
        const ObjectLayerRef& entry = layers[i];
        if (!entry.object)
            continue;
        if (entry.support_layer && !entry.support_layer->support_fills.entities.empty())
            group_support(print, entry, i, layers.size(), tools, groups);
        if (entry.object_layer)
            group_object_layer(print, entry, i, layers.size(), tools, groups);
    }
    return groups;
}

} // namespace Plyvex
