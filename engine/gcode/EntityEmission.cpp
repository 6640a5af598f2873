/*
 * Turns the toolpaths stored for a layer into G-code text. The perimeter and infill writers go
 * region by region, lay that region's settings over the composer's config, and hand each entity to
 * extrude(), which picks the path, multipath or loop writer by the entity's dynamic type. Support
 * has a dispatch of its own, which also unfolds nested collections. The region's settings must be
 * in config before its first path is written. Stored entities are read but not changed: whatever
 * has to be reversed, chained or reworked is copied first.
 */
#include "engine/config/static/ApplyConfigPart.hpp"
#include "engine/gcode/GCodeComposer.hpp"
#include "engine/gcode/LoopStartsAhead.hpp"
#include "engine/gcode/WipePath.hpp"
#include "engine/print/Print.hpp"
#include "engine/print/PrintRegion.hpp"
#include "engine/slicing/ExtrusionEntityCollection.hpp"
#include "engine/slicing/ExtrusionLoop.hpp"
#include "engine/slicing/ExtrusionMultiPath.hpp"
#include "engine/slicing/ExtrusionOrdering.hpp"
#include "engine/utils/Exception.hpp"

#include <memory>
#include <typeinfo>

namespace Plyvex {

namespace {

// The region's settings laid over the composer's for the paths that follow.
void apply_region(GCodeComposer& composer, const Print& print, size_t region_index) {
    // Callers pass a position in their region list, so a list longer than the print's own stops
    // here instead of reading past the end: with 3 regions, index 3 throws.
    if (region_index >= print.regions().size())
        throw InvalidArgument("Toolpaths name print region " + std::to_string(region_index) +
                              " of " + std::to_string(print.regions().size()));
    // Copying a region's settings, strings and lists among them, took 3 % of the serial
    // generation when done again for every region of every layer.
    const PrintRegionConfig& region = print.regions()[region_index]->config();
    // The address alone tells whether the settings are in place. Code that changes region settings
    // in composer.config some other way must also change applied_region, or the next call for this
    // region returns early and leaves the changed values standing.
    if (composer.applied_region == &region)
        return;
    apply_config_part<PrintRegionConfig>(composer.config, region);
    composer.applied_region = &region;
}

} // namespace

void GCodeComposer::extrude(std::string& gcode, const ExtrusionEntity& entity,
                            const std::string& description, double speed,
                            const RegionToolpaths& region) {
    // Most entities are plain paths: their type is told by its name, without a cast's walk
    // of the class tree.
    if (typeid(entity) == typeid(ExtrusionPath))
        return write_path_and_wipe(gcode, static_cast<const ExtrusionPath&>(entity), description,
                                   speed);
    // The exact type test above misses classes derived from ExtrusionPath; this cast catches them.
    if (const auto* path = dynamic_cast<const ExtrusionPath*>(&entity))
        return write_path_and_wipe(gcode, *path, description, speed);
    if (const auto* multipath = dynamic_cast<const ExtrusionMultiPath*>(&entity))
        return write_multi_path(gcode, *multipath, description, speed);
    if (const auto* loop = dynamic_cast<const ExtrusionLoop*>(&entity)) {
        // Only a perimeter starts at its seam, and in spiral mode it turns first.
        const LoopStart* start =
            loop_starts_ahead && !config.spiral_mode.value && description == "perimeter"
                ? loop_starts_ahead->find(loop)
                : nullptr;
        // A start worked out ahead counts only if it was made for the layer being written;
        // otherwise the loop goes the ordinary way below.
        if (start && start->layer == current_layer)
            return write_loop(gcode, ExtrusionLoop(start->loop), description, speed, region,
                              &start->seam_overhang);
        // write_loop gets a copy of its own, so the stored loop stays as it is.
        return write_loop(gcode, ExtrusionLoop(*loop), description, speed, region);
    }
    // A collection ends here too, so callers must unfold it first, as write_infill does.
    throw InvalidArgument("Invalid argument supplied to extrude()");
}

void GCodeComposer::write_path_and_wipe(std::string& gcode, const ExtrusionPath& path,
                                        const std::string& description, double speed) {
    write_path(gcode, path, description, speed);
    if (wipe.enabled) {
        // The tool stands at the end of the path, so the wipe runs back over it: a path A, B, C
        // leaves the wipe path C, B, A.
        wipe.path = path.polyline;
        wipe.path.reverse_direction();
    }
}

void GCodeComposer::write_multi_path(std::string& gcode, const ExtrusionMultiPath& multipath,
                                     const std::string& description, double speed) {
    for (const ExtrusionPath& path : multipath.paths)
        write_path(gcode, path, description, speed);
    if (wipe.enabled) {
        // All parts are handed over, not just the last one written, and the result is reversed for
        // the same reason as for a single path.
        set_wipe_path_along(wipe, multipath.paths);
        wipe.path.reverse_direction();
    }
}

void GCodeComposer::write_perimeters(const Print& print,
                                     const std::vector<RegionToolpaths>& regions,
                                     std::string& gcode) {
    // The position in the list is also the print's region index, so empty regions are skipped in
    // place and must not be removed from the list beforehand.
    for (size_t i = 0; i < regions.size(); ++i) {
        const RegionToolpaths& region = regions[i];
        if (region.perimeters.empty())
            continue;
        apply_region(*this, print, i);
        // extrude() compares this description with "perimeter" to decide whether a start found
        // ahead may be used. Changing the text in one place only would silently turn those starts
        // off.
        for (const ExtrusionEntity* entity : region.perimeters)
            extrude(gcode, *entity, "perimeter", -1, region);
    }
}

void GCodeComposer::write_infill(const Print& print, const std::vector<RegionToolpaths>& regions,
                                 bool ironing, std::string& gcode) {
    const std::string description = ironing ? "ironing" : "infill";
    for (size_t i = 0; i < regions.size(); ++i) {
        const RegionToolpaths& region = regions[i];
        if (region.infills.empty())
            continue;
        ExtrusionEntitiesPtr selected;
        // One call writes either the ironing or everything else, and what it passes over needs a
        // call with the opposite flag. A collection is judged by its own role as a whole, not
        // child by child.
        for (const ExtrusionEntity* entity : region.infills)
            if ((entity->role() == ExtrusionRole::Ironing) == ironing)
                selected.push_back(const_cast<ExtrusionEntity*>(entity));
        // Tested before the settings are applied, so a region with nothing of the wanted kind
        // costs no copying.
        if (selected.empty())
            continue;
        apply_region(*this, print, i);
        // The stored entities stay as they are: one the order reverses is reversed as a copy.
        const ChainSteps order = order_of_extrusion_entities(selected, last_pos);
        for (const ChainStep& step : order) {
            // The step's index counts within the filtered list, not within region.infills: if the
            // first of three infills was filtered out, index 0 is the second stored one.
            const ExtrusionEntity* entity = selected[size_t(step.index)];
            // Owns the reversed copy until the end of this step; entity points into it while the
            // paths are written.
            std::unique_ptr<ExtrusionEntity> reversed;
            if (step.reversed) {
                reversed.reset(entity->clone());
                reversed->reverse();
                entity = reversed.get();
            }
            if (const auto* collection = dynamic_cast<const ExtrusionEntityCollection*>(entity)) {
                // Such a collection keeps the order of its children, here the order within the
                // reversed copy if the step asked for one.
                if (collection->no_sort) {
                    for (const ExtrusionEntity* child : collection->entities)
                        extrude(gcode, *child, description, -1, region);
                } else {
                    // Chained from last_pos as it stands now, whereas the outer order was fixed
                    // before the region's first entity was written. The chained collection must
                    // outlive the loop that reads its children.
                    const ExtrusionEntityCollection chained =
                        ExtrusionEntityCollection::chained_copy(collection->entities, last_pos,
                                                                ExtrusionRole::Multiple);
                    for (const ExtrusionEntity* child : chained.entities)
                        extrude(gcode, *child, description, -1, region);
                }
            } else {
                extrude(gcode, *entity, description, -1, region);
            }
        }
    }
}

// Entities are written in their stored order. A nested collection is handled by recursion, and its
// children get descriptions from their own roles; the one worked out for the collection itself
// goes unused.
std::string GCodeComposer::write_support(const ExtrusionEntityCollection& support) {
    std::string gcode;
    for (const ExtrusionEntity* entity : support.entities) {
        const ExtrusionRole role = entity->role();
        // Any role other than the two named here is described as a transition.
        const std::string description = role == ExtrusionRole::Support ? "support material"
                                        : role == ExtrusionRole::SupportInterface
                                            ? "support material interface"
                                            : "support transition";
        if (const auto* path = dynamic_cast<const ExtrusionPath*>(entity))
            write_path_and_wipe(gcode, *path, description, -1);
        else if (const auto* multipath = dynamic_cast<const ExtrusionMultiPath*>(entity))
            write_multi_path(gcode, *multipath, description, -1);
        else if (const auto* loop = dynamic_cast<const ExtrusionLoop*>(entity))
            write_loop(gcode, ExtrusionLoop(*loop), description, -1, {});
        else if (const auto* collection = dynamic_cast<const ExtrusionEntityCollection*>(entity))
            gcode += write_support(*collection);
        else
            throw InvalidArgument("Unknown extrusion type");
    }
    return gcode;
}

} // namespace Plyvex
