// One extruder's share of a print height: the tool change, its skirt loops, then instance
// by instance the support and, island by island, walls, infill and ironing, framed by
// object labels. With purging into objects the instances are walked twice: the purge
// extrusions first, then the normal ones.

#include "engine/config/static/ApplyConfigPart.hpp"
#include "engine/gcode/GCodeComposer.hpp"
#include "engine/gcode/LayerSteps.hpp"
#include "engine/gcode/WipeTowerIntegration.hpp"
#include "engine/print/InstanceOrdering.hpp"
#include "engine/print/Print.hpp"
#include "engine/print/SupportLayer.hpp"
#include "engine/slicing/ExtrusionEntityCollection.hpp"
#include "engine/utils/Exception.hpp"
#include "engine/utils/PerExtruderValue.hpp"
#include "engine/utils/SaturatedCast.hpp"

#include <algorithm>
#include <cmath>

namespace Plyvex {

namespace {

// Points count in units of 1e-6 mm, so 1500000 becomes 1.5 mm.
Vec2d millimetres(const Point& point) {
    return Vec2d(double(point.x) * 1e-6, double(point.y) * 1e-6);
}

// Decides whether instances are ordered from the tower. A tower counts with at least two
// extruders, and then for printing by layer in the default order or for printing by object with a
// single object.
bool has_prime_tower(const GCodeComposer& composer, const Print& print) {
    const FullPrintConfig& config = composer.config;
    // Temporary: the writer's extruders stand for the print's own list until the print
    // collects it.
    if (!config.enable_prime_tower.value || composer.writer.extruders().size() < 2)
        return false;
    return (config.print_sequence.value == psByLayer && config.print_order.value == poDefault) ||
           (config.print_sequence.value == psByObject && print.objects().size() == 1);
}

// The instances of this extruder's records: from the tower with a prime tower (the one
// the chain reaches first printed last), else in the layer's own order.
std::vector<InstanceInLayer> pass_instances(const GCodeComposer& composer,
                                            const LayerContext& context,
                                            const std::vector<ObjectToolpaths>& records) {
    const Print& print = *context.print;
    if (!has_prime_tower(composer, print))
        return order_instances_in_layer(records, *context.layers, context.ordering,
                                        context.single_instance);
    // A negative plate index counts as plate 0.
    const size_t plate = size_t(std::max(print.plate_index(), 0));
    // The tower position goes from mm to point units. An int32 holds about ±2147 mm at this scale,
    // so larger settings saturate instead of overflowing.
    const Point start(
        saturated_round<int32_t>(entry_or_first(composer.config.wipe_tower_x.values, plate) / 1e-6),
        saturated_round<int32_t>(entry_or_first(composer.config.wipe_tower_y.values, plate) /
                                 1e-6));
    PrintObjectPtrs objects;
    // Record i belongs to object i of the print. Objects with neither islands nor support on this
    // height are left out, so the chain does not detour to them.
    for (size_t i = 0; i < records.size() && i < print.objects().size(); ++i)
        if (!records[i].islands.empty() ||
            (records[i].support && !records[i].support->entities.empty()))
            objects.push_back(print.objects()[i]);
    std::vector<const PrintInstance*> chain = order_object_instances(objects, start);
    // The chain starts at the tower, so reversing it ends the pass close to the tower.
    std::reverse(chain.begin(), chain.end());
    return order_instances_in_layer(records, *context.layers, &chain, context.single_instance);
}

// A copy is identified by object and shift together, so two instances of one object count as a
// change.
void change_object(GCodeComposer& composer, const PrintObject* object, const Point& shift) {
    if (composer.last_object_copy.first != object || composer.last_object_copy.second != shift) {
        composer.router.external_route_once = true;
        composer.last_object_copy = {object, shift};
    }
    // Also for the same copy: a skirt or brim written since left the origin on the plate's.
    composer.set_origin(millimetres(shift));
}

// Writes one instance for one pass: support first, then its islands, between a start and a stop
// label. The composer's current layer, raft flag, origin and object settings are switched to this
// instance on the way and stay so afterwards, which is why each call sets them anew.
void write_instance(GCodeComposer& composer, LayerContext& context, unsigned extruder,
                    const InstanceInLayer& instance, bool purge_pass, bool overridden,
                    std::vector<RegionToolpaths>& cache, std::string& gcode) {
    const Print& print = *context.print;
    const ObjectToolpaths& record = *instance.object_entry;
    const ObjectLayerRef& entry = (*context.layers)[instance.entry_index];
    const PrintObject& object = *instance.print_object;
    const Point shift = object.instances()[instance.instance_index].shift;
    const ObjectSlicingParams& slicing = object.slicing_parameters();
    // The first object layer above the raft has the id that equals the number of raft layers: 2
    // base and 1 interface layers make it layer 3. Without a raft the sum is 0, and the test for a
    // nonzero id keeps layer 0 from matching.
    const size_t raft_layers = slicing.raft_base_layer_count + slicing.raft_interface_layer_count;
    const bool over_raft = entry.object_layer && entry.object_layer->layer_id != 0 &&
                           entry.object_layer->layer_id == raft_layers;

    // Comes before the settings are read below, so that crossing, overhang and infill order follow
    // this object's values.
    apply_config_part<PrintObjectConfig>(composer.config, object.config());
    composer.current_layer = entry.layer();
    composer.object_layer_over_raft = over_raft;
    if (composer.config.reduce_crossing_wall.value)
        composer.router.prepare_layer(*composer.current_layer);
    composer.start_instance_label(print, object, instance.instance_index, gcode);
    if (composer.config.enable_overhang_speed.value &&
        !composer.config.overhang_speed_classic.value)
        composer.overhang_estimator.current_object = &object;
    change_object(composer, &object, shift);

    if (record.support) {
        // Support is written with its own layer as the current one and without the raft flag. Both
        // are put back after the block, since the islands belong to entry.layer().
        composer.current_layer = entry.support_layer;
        composer.object_layer_over_raft = false;
        if (!purge_pass && composer.objects_with_support_brim.count(object.id()))
            gcode += composer.write_support_brim(print, object);
        change_object(composer, &object, shift);
        // Toolpaths whose role is the interface alone ask for the interface override; any other
        // role follows the override of the support body.
        const bool support_purged =
            record.support_role == ExtrusionRole::SupportInterface
                ? context.tools->purge_plan.support_interface_overridden(object)
                : context.tools->purge_plan.support_overridden(object);
        // Support is due in exactly one of the two passes: purged support in the purge pass, the
        // rest in the normal pass.
        if (support_purged == purge_pass) {
            // Unless the order is fixed, the paths are chained from the current position. That
            // differs from copy to copy, so the chaining is done anew for each instance on a copy
            // of the collection.
            const ExtrusionEntityCollection ordered =
                record.support->no_sort
                    ? *record.support
                    : ExtrusionEntityCollection::chained_copy(
                          record.support->entities, composer.last_pos, record.support_role);
            gcode += composer.write_support(ordered);
        }
        composer.current_layer = entry.layer();
        composer.object_layer_over_raft = over_raft;
    }

    for (const IslandToolpaths& island : record.islands) {
        // With overrides the regions are picked by copy, extruder and pass, because copies of one
        // object can differ in what is purged into them. Without overrides the island's own list
        // serves for every copy.
        const std::vector<RegionToolpaths>& regions =
            overridden
                ? island.regions_for_copy(cache, instance.instance_index, extruder, purge_pass)
                : island.regions;
        // Stands ahead of the empty check, so an island with nothing to print in this pass does
        // not hold the brim back.
        if (!purge_pass && composer.objects_with_brim.count(object.id()))
            gcode += composer.write_object_brim(print, object);
        change_object(composer, &object, shift);
        if (regions.empty())
            continue;
        // Runs directly before the infill in either order, and does nothing when the regions have
        // no infill, the snapshot is done or a wipe tower exists.
        const auto timelapse = [&] {
            if (context.timelapse.traditional && !context.timelapse.done &&
                !context.timelapse.has_wipe_tower && regions_have_infill(regions))
                write_timelapse(composer, context, false, gcode);
        };
        // The first layer prints its walls first even when infill first is set.
        if (composer.config.is_infill_first.value && !context.first_layer) {
            timelapse();
            composer.write_infill(print, regions, false, gcode);
            composer.write_perimeters(print, regions, gcode);
        } else {
            composer.write_perimeters(print, regions, gcode);
            timelapse();
            composer.write_infill(print, regions, false, gcode);
        }
        // Ironing needs the finished surface, so it follows both walls and infill.
        composer.write_infill(print, regions, true, gcode);
    }
    composer.stop_instance_label(print, object, instance.instance_index, gcode);
}

} // namespace

void write_extruder_pass(GCodeComposer& composer, LayerContext& context, unsigned extruder,
                         const ToolpathsByExtruder& groups, const SkirtLoops& skirt,
                         std::string& gcode) {
    const Print& print = *context.print;
    composer.current_extruder.store(int32_t(extruder));
    const LayerToolSet& tools = *context.tools;
    // The tower is told whether this is the layer's last extruder. Reading back() relies on a
    // layer that prints a tower having at least one extruder.
    if (composer.tower_integration && tools.prints_tower)
        gcode += composer.tower_integration->tool_change_gcode(composer, int(extruder),
                                                               extruder == tools.extruders.back());
    else
        gcode += composer.change_extruder(extruder, context.print_z, false);
    // Written before the early return below, so an extruder that has a skirt share but no
    // toolpaths still prints it.
    if (skirt.count(extruder))
        gcode += composer.write_skirt(print, extruder, skirt, context.first_layer);
    const auto found = groups.find(extruder);
    if (found == groups.end())
        return;
    const std::vector<InstanceInLayer> instances = pass_instances(composer, context, found->second);
    // The object skirt belongs to the first extruder of a by-object first layer, after a tool
    // change, and goes ahead of the instances it surrounds.
    if (composer.config.print_sequence.value == psByObject && context.tool_changed &&
        context.first_layer && !context.tools->extruders.empty() &&
        extruder == context.tools->extruders.front() && !print.objects().empty()) {
        const PrintObject* representative = context.layer ? context.layer->object : nullptr;
        if (representative) {
            std::vector<const PrintInstance*> placed;
            placed.reserve(instances.size());
            for (const InstanceInLayer& instance : instances)
                placed.push_back(&instance.print_object->instances()[instance.instance_index]);
            gcode += composer.write_object_skirt(print, *representative, placed);
        }
    }
    const bool overridden = context.tools->purge_plan.has_overrides;
    std::vector<RegionToolpaths> cache;
    // With overrides this runs pass 1 (purging) and then pass 0 (normal) over all instances;
    // without them just pass 0.
    for (int pass = overridden ? 1 : 0; pass >= 0; --pass) {
        if (overridden && pass == 0)
            gcode += "; PURGING FINISHED\n";
        for (const InstanceInLayer& instance : instances)
            write_instance(composer, context, extruder, instance, pass == 1, overridden, cache,
                           gcode);
    }
}

void GCodeComposer::set_origin(const Vec2d& shift) {
    // last_pos and the wipe path are relative to the origin, so they move the opposite way. When
    // the origin goes from x = 0 to x = 10 mm, a last position of 12 mm becomes 2 mm and the
    // nozzle's place on the plate is unchanged. The delta needs the old origin, so that is
    // replaced last.
    const Point delta(saturated_round<int32_t>((origin.x() - shift.x()) / 1e-6),
                      saturated_round<int32_t>((origin.y() - shift.y()) / 1e-6));
    last_pos += delta;
    wipe.path.shift_by(delta);
    origin = shift;
}

} // namespace Plyvex
