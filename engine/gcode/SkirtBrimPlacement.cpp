/*
 * Decides which skirt loops a layer gets and writes skirts and brims as G-code. A skirt_loops call
 * comes first and adds the layer's height to skirt_progress; write_skirt then takes the extrusion
 * height from the last entries of that list. Brims are written once per object, tracked by the
 * sets of pending object ids, and write_object_skirt passes over instances whose brim is still
 * pending.
 */
#include "engine/gcode/SkirtBrimPlacement.hpp"

#include "engine/gcode/GCodeComposer.hpp"
#include "engine/print/Print.hpp"
#include "engine/print/PrintInstance.hpp"
#include "engine/slicing/ExtrusionLoop.hpp"
#include "engine/slicing/Flow.hpp"
#include "engine/utils/Exception.hpp"

#include <cmath>

namespace Plyvex {

namespace {

// The print's first-layer skirt flow at the height of one skirt layer.
Flow skirt_flow(const Print& print, float height) {
    if (print.objects().empty())
        throw InvalidArgument("A skirt needs an object to take its flow from");
    const Flow first = print.skirt_flow();
    // Keeps the first layer's line width and works out the spacing anew for this height.
    return Flow(first.width(), height, Flow::spacing(first.width(), height),
                first.nozzle_diameter(), first.bridge());
}

SkirtLoops all_loops_to_first_extruder(const Print& print, const SkirtLayerTools& tools) {
    return {{tools.first_extruder, {0, print.skirt().entities.size()}}};
}

} // namespace

SkirtLoops GCodeComposer::skirt_loops_first_layer(const Print& print,
                                                  const SkirtLayerTools& tools) {
    // A skirt already begun makes this return nothing, so a repeated call cannot start it twice.
    if (!skirt_progress.empty() || !print.skirt_enabled() || print.skirt().entities.empty() ||
        !tools.has_skirt)
        return {};
    skirt_progress.push_back(tools.print_z);
    return all_loops_to_first_extruder(print, tools);
}

SkirtLoops GCodeComposer::skirt_loops_later_layer(const Print& print,
                                                  const SkirtLayerTools& tools) {
    const PrintConfig& config = print.config();
    // Continues a skirt that the first layer began. With a skirt_height of 3, the skirt ends once
    // three heights are recorded, unless it goes on every layer. A negative setting is raised to
    // 0, as size_t would turn it into a huge count. The 1e-4 margin keeps a second call at the
    // same height from printing the skirt again.
    if (!print.skirt_enabled() || print.skirt().entities.empty() || !tools.has_skirt ||
        skirt_progress.empty() ||
        !(skirt_progress.size() < size_t(std::max(config.skirt_height.value, 0)) ||
          print.skirt_on_every_layer()) ||
        !(tools.print_z - 1e-4 > skirt_progress.back()))
        return {};
    skirt_progress.push_back(tools.print_z);
    return all_loops_to_first_extruder(print, tools);
}

std::string GCodeComposer::write_skirt(const Print& print, unsigned extruder,
                                       const SkirtLoops& loops, bool first_layer) {
    const auto range = loops.find(extruder);
    if (range == loops.end() || skirt_progress.empty())
        return {};
    const auto [first, last] = range->second;
    set_origin(Vec2d::Zero());
    router.external_route = true;
    const size_t n = skirt_progress.size();
    // The height is the distance from the previous skirt layer, not a value read from the layer:
    // heights 0.2 and 0.5 give 0.3, and a first entry of 0.2 gives 0.2.
    const float height = float(skirt_progress[n - 1] - (n > 1 ? skirt_progress[n - 2] : 0));
    const Flow flow = skirt_flow(print, height);
    const double mm3_per_mm = flow.mm3_per_mm();
    std::string gcode;
    const ExtrusionEntitiesPtr& skirt = print.skirt().entities;
    for (size_t i = first; i < last && i < skirt.size(); ++i) {
        if (const auto* piece = dynamic_cast<const ExtrusionPath*>(skirt[i])) {
            // What is left of a loop cut back to the bed.
            ExtrusionPath path(*piece);
            // The height and flow are changed on a copy, because the print's own skirt is used
            // again for other layers.
            path.height = flow.height();
            path.mm3_per_mm = mm3_per_mm;
            write_path(gcode, path, "skirt", config.support_speed.value);
            continue;
        }
        const auto* member = dynamic_cast<const ExtrusionLoop*>(skirt[i]);
        if (!member)
            throw InvalidArgument("Skirt member " + std::to_string(i) +
                                  " is neither a loop nor a path");
        ExtrusionLoop loop(*member);
        for (ExtrusionPath& path : loop.paths) {
            path.height = flow.height();
            path.mm3_per_mm = mm3_per_mm;
        }
        write_loop(gcode, std::move(loop), "skirt", config.support_speed.value);
    }
    router.external_route = false;
    // Applies to the extruder whose range begins at loop 0, and not on later skirt layers.
    if (first_layer && first == 0)
        router.disabled_once = true;
    return gcode;
}

std::string GCodeComposer::write_object_skirt(const Print& print, const PrintObject& object,
                                              const std::vector<const PrintInstance*>& instances) {
    std::string gcode;
    for (const PrintInstance* instance : instances) {
        // A brim that is pending and not empty holds the object skirt back; write_brim_once clears
        // the id, so the brims have to be written first. The lookup with at() throws if a pending
        // id has no entry in the brim map.
        const uint64_t id = instance->print_object->id();
        if (objects_with_support_brim.count(id) &&
            !print.object_support_brims().at(id).entities.empty())
            continue;
        if (objects_with_brim.count(id) && !print.object_brims().at(id).entities.empty())
            continue;
        // The shift is in scaled units of 1e-6 mm: 10000000 becomes 10 mm.
        set_origin(Vec2d(instance->shift.x * 1e-6, instance->shift.y * 1e-6));
        for (const ExtrusionEntity* member : object.object_extrusions().entities)
            extrude(gcode, *member, "skirt", config.support_speed.value);
    }
    return gcode;
}

namespace {

// One brim collection of `object`, once: in plate coordinates, routed around the objects,
// the travel after it straight.
std::string write_brim_once(GCodeComposer& composer, std::set<uint64_t>& pending,
                            const std::map<uint64_t, ExtrusionEntityCollection>& brims,
                            const PrintObject& object) {
    const uint64_t id = object.id();
    if (!pending.count(id))
        return {};
    composer.set_origin(Vec2d::Zero());
    composer.router.external_route = true;
    std::string gcode;
    for (const ExtrusionEntity* member : brims.at(id).entities)
        composer.extrude(gcode, *member, "brim", composer.config.support_speed.value);
    composer.router.external_route = false;
    composer.router.disabled_once = true;
    // From here on a repeated call returns nothing, and this brim no longer holds back the
    // object's skirt. An empty brim is cleared in the same way.
    pending.erase(id);
    return gcode;
}

} // namespace

// The support brim and the object brim have separate pending sets, so writing one leaves the other
// due.
std::string GCodeComposer::write_support_brim(const Print& print, const PrintObject& object) {
    return write_brim_once(*this, objects_with_support_brim, print.object_support_brims(), object);
}

std::string GCodeComposer::write_object_brim(const Print& print, const PrintObject& object) {
    return write_brim_once(*this, objects_with_brim, print.object_brims(), object);
}

} // namespace Plyvex
