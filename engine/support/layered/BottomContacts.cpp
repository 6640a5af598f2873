// Build-plate coverage and bottom contacts of the classic support generator.

#include "engine/support/layered/BottomContacts.hpp"

#include "engine/geometry/ExPolygonOutlines.hpp"
#include "engine/geometry/PolygonList.hpp"
#include "engine/geometry/ops/BooleanFamilies.hpp"
#include "engine/geometry/ops/OffsetFamilies.hpp"
#include "engine/print/Layer.hpp"
#include "engine/print/Print.hpp"
#include "engine/print/PrintObject.hpp"
#include "engine/slicing/SurfaceType.hpp"
#include "engine/support/layered/IntermediateLayers.hpp"
#include "engine/support/layered/SupportGenParams.hpp"
#include "engine/support/layered/SupportRaster.hpp"
#include "interfaces/scrivo/KVLog.h"

#include <tbb/parallel_for.h>
#include <tbb/task_group.h>

#include <algorithm>
#include <cmath>
#include <iterator>

namespace Plyvex {
namespace {

// Walks an object's layers from the second-highest to the lowest, carrying a projection of the
// support still to be stood on something and cutting it at each layer. `bottom_contact_layers`
// drives the walk: it first prepares outlines and contact projections, then on each layer runs
// `make_bottom_contact` and `project_through_layer` side by side. An empty `covered` list, which
// `buildplate_covered` returns when support may also stand on the object, decides both what trims
// the ordinary projection and which projection may form bottom contacts.
constexpr double bottom_epsilon = 1e-4;

// Both areas come from the same trimmed projection and differ in the expansion used for the raster
// extract. `area` becomes the layer's support, while `next_projection` replaces the projection the
// walk carries down.
struct ProjectedArea {
    Polygons area;
    Polygons next_projection;
};

// The layer's support area and what is handed down, from the projection
// minus the trimming area, snapped to the grid.
ProjectedArea project_through_layer(const Polygons& projection, const Polygons& trimming,
                                    const SupportRasterParams& raster_params) {
    Polygons remaining = clip_diff(projection, trimming);
    drop_spikes_and_degenerate_polygons(remaining);
    drop_degenerate_polygons(remaining);
    const SupportRaster raster(remaining, trimming, raster_params);
    ProjectedArea out;
    // Each task only reads the shared raster and writes its own member of `out`. The wait has to
    // come before the return, since the tasks hold references to locals.
    tbb::task_group extracts;
    extracts.run([&] { out.area = raster.extract(raster_params.slice_expansion, true); });
    extracts.run(
        [&] { out.next_projection = raster.extract(raster_params.propagate_expansion, true); });
    extracts.wait();
    return out;
}

// Each layer's outline grown by the clearance the projection keeps from the
// object, for the layers at or below the highest contact. Made ahead in
// parallel so that the walk down the layers, serial because each layer hands
// its projection to the one below, only clips.
std::vector<Polygons> grown_outlines_below_contacts(const LayerPtrs& layers,
                                                    const SupportGenLayerPtrs& top_contacts) {
    // Contacts are sorted upwards, so the last is the highest. Taking it needs a non-empty list,
    // which the caller ensures by returning early.
    const double highest = top_contacts.back()->print_z;
    size_t count = 0;
    // The bound leaves out the topmost layer, which the walk does not visit, and the height test
    // matches the one by which the walk takes up contacts. With layers at 0.2, 0.4, 0.6 and 0.8 mm
    // and the highest contact at 0.5, `count` ends at 2 and the first two layers are offset.
    // Higher entries stay empty and are not read, as nothing is projected there yet.
    while (count + 1 < layers.size() && layers[count]->print_z - bottom_epsilon < highest)
        ++count;
    std::vector<Polygons> out(layers.size());
    tbb::parallel_for(size_t(0), count, [&](size_t i) {
        // One unit is 1e-6 mm, so the growth of 100 is 0.0001 mm.
        out[i] = offset_polygons(layers[i]->sliced_polygons, 100.f);
    });
    return out;
}

// What each top contact hands down to the layers below: its contact area
// and its overhang grown a little, united. It depends on the contact alone,
// so it is made ahead in parallel for the contacts the walk down the layers
// reaches (those above the lowest object layer), taking their contact areas.
std::vector<Polygons> contact_projections(const LayerPtrs& layers,
                                          const SupportGenLayerPtrs& top_contacts) {
    std::vector<Polygons> out(top_contacts.size());
    if (layers.size() < 2)
        return out;
    // Same height test as the walk makes at the lowest layer. A contact failing it is not picked
    // up there, so its areas are left untouched.
    const double lowest = layers.front()->print_z - bottom_epsilon;
    tbb::parallel_for(size_t(0), top_contacts.size(), [&](size_t k) {
        SupportGenLayer& contact = *top_contacts[k];
        if (!(contact.print_z > lowest))
            return;
        // The area is moved out and the pointer cleared, so the contact has no contact area from
        // here on. The overhang is only read and stays with the contact.
        Polygons reached = contact.contact_area ? std::move(*contact.contact_area) : Polygons();
        contact.contact_area.reset();
        if (contact.overhang_area) {
            const Polygons grown = offset_polygons(*contact.overhang_area, 100.f);
            reached.insert(reached.end(), grown.begin(), grown.end());
        }
        out[k] = clip_union(reached);
    });
    return out;
}

Polygons top_surfaces_of(const Layer& layer) {
    Polygons out;
    for (const RegionLayer* region : layer.layer_regions)
        for (const Surface& surface : region->slices.surfaces)
            if (surface.surface_type == SurfaceType::Top) {
                const Polygons outline = expolygon_to_polygons(surface.expolygon);
                out.insert(out.end(), outline.begin(), outline.end());
            }
    return out;
}

// A bottom contact where the projection lands on a top surface of layer
// `index`; it carves itself out of the support areas of the layers it spans.
SupportGenLayer* make_bottom_contact(const PrintObject& object, const SupportGenParams& params,
                                     size_t index, const Polygons& projection,
                                     const SupportGenLayerPtrs& top_contacts, int64_t contact_index,
                                     SupportGenLayerStorage& storage,
                                     std::vector<Polygons>& support_areas) {
    const Layer& layer = *object.layers()[index];
    // Exists because the walk starts one below the topmost layer.
    const Layer& upper = *object.layers()[index + 1];
    const Polygons top = top_surfaces_of(layer);
    if (top.empty())
        return nullptr;
    const Polygons touching = clip_intersect(top, projection);
    if (touching.empty())
        return nullptr;
    const ObjectSlicingParams& slicing = object.slicing_parameters();
    const bool independent = object.print()->config().independent_support_layer_height.value;
    SupportGenLayer& contact = storage.allocate_unguarded(SupportGenLayerType::BottomContact);
    // With no gap, or without independent support heights, the contact is as thick as the object
    // layer above the surface.
    contact.height = !params.zero_top_gap && independent
                         ? double(params.bottom_interface_flow.height())
                         : upper.height;
    // With no gap the contact's top coincides with the top of the next object layer. Otherwise the
    // gap is added to the thickness: a surface at 2.0 mm, a height of 0.2 and a gap of 0.2 put
    // `print_z` at 2.4, while `lower_z` stays at 2.0.
    contact.print_z = params.zero_top_gap
                          ? upper.print_z
                          : layer.print_z + contact.height + slicing.object_to_support_gap;
    contact.lower_z = layer.print_z;
    contact.resting_layer_index = index;
    contact.uses_bridging_flow = !params.zero_top_gap && object.config().thick_bridges.value;
    // The footprint reaches one base line width beyond the touched area, converted from mm to
    // units of 1e-6 mm.
    contact.polygons = offset_polygons(
        touching, float(int64_t(double(params.base_flow.width()) / 1e-6)), JoinType::Square, 0.);
    // With no gap the top has to stay level with the object layer, so it is not snapped.
    // `contact_index` is the next top contact the walk has yet to take, below this layer, and is
    // -1 once all are taken, hence the clamp to 0.
    if (!params.zero_top_gap)
        snap_bottom_contact(contact, top_contacts, size_t(std::max<int64_t>(0, contact_index)),
                            params.min_support_layer_height);
    const Polygons grown = offset_polygons(touching, 100.f);
    // Runs after snapping because the final top decides how many layers are cut. For a surface at
    // 2.0 mm and a top at 2.4, the layer at 2.2 loses the touched area and the one at 2.4 keeps
    // its own. With no gap the first layer already fails the test, so nothing is cut.
    for (size_t above = index + 1;
         above < object.layers().size() &&
         object.layers()[above]->print_z <= contact.print_z - bottom_epsilon;
         ++above)
        if (!support_areas[above].empty())
            support_areas[above] = clip_diff(support_areas[above], grown);
    return &contact;
}

} // namespace

// Relies on the contacts being sorted upwards: the loop ends at the first one above the window,
// and the first acceptable one wins even if a later one is nearer. The contact's underside keeps
// its level.
void snap_bottom_contact(SupportGenLayer& contact, const SupportGenLayerPtrs& top_contacts,
                         size_t first, double min_height) {
    const double h = contact.print_z;
    for (size_t k = first;
         k < top_contacts.size() && top_contacts[k]->print_z < h + min_height + bottom_epsilon;
         ++k) {
        const double p = top_contacts[k]->print_z;
        if (!(p > h - min_height - bottom_epsilon))
            continue;
        // With a top at 2.4, a height of 0.2 and a minimum of 0.08, a top contact at 2.35 gives
        // 0.15 and is taken. A height of 0.12 would give 0.07, which is too thin, so the search
        // goes on.
        const double candidate = contact.height - (h - p);
        if (p >= h || candidate > min_height) {
            contact.height = candidate;
            contact.print_z = p;
            return;
        }
    }
}

std::vector<Polygons> buildplate_covered(const PrintObject& object) {
    const PrintObjectConfig& config = object.config();
    const bool plate_only =
        config.support_on_build_plate_only.value &&
        (config.enable_support.value || config.enforce_support_layers.value != 0);
    if (!plate_only)
        return {};
    scrivo::KVLog::Instance().debug("PrintObjectSupportMaterial::buildplate_covered() - start");
    const LayerPtrs& layers = object.layers();
    std::vector<Polygons> covered(layers.size());
    // Each entry builds on the previous one, so the loop is serial and the covered area only
    // accumulates upwards. Entry 0 stays empty because nothing lies under the first layer.
    for (size_t i = 1; i < layers.size(); ++i)
        covered[i] =
            clip_union(covered[i - 1], offset_polygons(layers[i - 1]->sliced_polygons, 10000.f));
    scrivo::KVLog::Instance().debug("PrintObjectSupportMaterial::buildplate_covered() - end");
    return covered;
}

// Keeps two projections side by side: the ordinary one, trimmed by the covered plate area in
// plate-only mode, and the enforced one, which is trimmed by the object's outlines in either mode.
// Enforced support can thus land on the object even when the rest may not.
SupportGenLayerPtrs bottom_contact_layers(const PrintObject& object, const SupportGenParams& params,
                                          const SupportGenLayerPtrs& top_contacts,
                                          std::vector<Polygons>& covered,
                                          SupportGenLayerStorage& storage,
                                          std::vector<Polygons>& support_areas) {
    SupportGenLayerPtrs bottom_contacts;
    if (top_contacts.empty())
        return bottom_contacts;
    const SupportRasterParams raster_params =
        contact_raster_params(object.config(), params.base_flow);
    const LayerPtrs& layers = object.layers();
    support_areas.assign(layers.size() + object.support_layers().size(), Polygons());
    const bool enforced_anywhere =
        std::any_of(top_contacts.begin(), top_contacts.end(),
                    [](const SupportGenLayer* c) { return c->enforced_area != nullptr; });
    // In plate-only mode with nothing enforced, no task reads an outline, so the list stays empty
    // and the offsets are saved.
    std::vector<Polygons> outlines = covered.empty() || enforced_anywhere
                                         ? grown_outlines_below_contacts(layers, top_contacts)
                                         : std::vector<Polygons>();
    std::vector<Polygons> handed_down = contact_projections(layers, top_contacts);
    Polygons projection;
    Polygons enforcer_projection;
    // Signed so that it can drop to -1 after the lowest contact is taken.
    int64_t contact_index = int64_t(top_contacts.size()) - 1;
    // The test runs before the decrement, so five layers start at index 3 and end at 0, while
    // fewer than two give no pass. The topmost layer's support area stays empty.
    for (size_t index = layers.size() >= 2 ? layers.size() - 1 : 0; index-- > 0;) {
        const Layer& layer = *layers[index];
        scrivo::KVLog::Instance().debug("Support generator - bottom_contact_layers - layer {}",
                                        index);
        // The epsilon of 0.0001 mm lets a contact level with the layer count as reached despite
        // rounding. The index carries over between layers, so a contact is taken up once.
        for (; contact_index >= 0 &&
               top_contacts[size_t(contact_index)]->print_z > layer.print_z - bottom_epsilon;
             --contact_index) {
            SupportGenLayer& contact = *top_contacts[size_t(contact_index)];
            Polygons& merged = handed_down[size_t(contact_index)];
            projection.insert(projection.end(), std::make_move_iterator(merged.begin()),
                              std::make_move_iterator(merged.end()));
            Polygons().swap(merged);
            if (contact.enforced_area) {
                enforcer_projection.insert(enforcer_projection.end(),
                                           contact.enforced_area->begin(),
                                           contact.enforced_area->end());
                contact.enforced_area.reset();
            }
        }
        if (projection.empty() && enforcer_projection.empty())
            continue;
        // Contacts just taken up are only appended and may overlap what was carried down, so the
        // lists are united before they are clipped.
        projection = clip_union(projection);
        enforcer_projection = clip_union(enforcer_projection);

        // In plate-only mode ordinary support may not rest on the object, so only the enforced
        // projection can make bottom contacts.
        const Polygons& contact_input = covered.empty() ? projection : enforcer_projection;
        SupportGenLayer* new_contact = nullptr;
        ProjectedArea main;
        ProjectedArea enforced;
        // The tasks share the projections as input, so these may not be replaced before the wait.
        // The contact task also cuts `support_areas`, but only above `index`, in entries finished
        // by earlier passes.
        tbb::task_group tasks;
        if (!contact_input.empty())
            tasks.run([&] {
                new_contact =
                    make_bottom_contact(object, params, index, contact_input, top_contacts,
                                        contact_index, storage, support_areas);
            });
        tasks.run([&] {
            if (!covered.empty()) {
                // The entry is not needed again further down, so moving it into the task frees its
                // memory when the task ends.
                const Polygons trimming = std::move(covered[index]);
                main = project_through_layer(projection, trimming, raster_params);
            } else {
                main = project_through_layer(projection, outlines[index], raster_params);
            }
        });
        if (!enforcer_projection.empty())
            tasks.run([&] {
                enforced =
                    project_through_layer(enforcer_projection, outlines[index], raster_params);
            });
        tasks.wait();
        // Released only after the wait because two tasks may read this entry.
        if (!outlines.empty())
            Polygons().swap(outlines[index]);
        support_areas[index] = std::move(main.area);
        projection = std::move(main.next_projection);
        // Repeats the condition that started the enforced task, as the list is unchanged until it
        // is assigned below. An empty ordinary area is simply replaced, which saves a union.
        if (!enforcer_projection.empty()) {
            if (!enforced.area.empty())
                support_areas[index] = support_areas[index].empty()
                                           ? std::move(enforced.area)
                                           : clip_union(support_areas[index], enforced.area);
            enforcer_projection = std::move(enforced.next_projection);
        }
        if (new_contact != nullptr)
            bottom_contacts.push_back(new_contact);
    }
    std::reverse(bottom_contacts.begin(), bottom_contacts.end());
    return bottom_contacts;
}

} // namespace Plyvex
