// Support toolpaths: the raft pass, the per-height pass and the trimming pass.

#include "engine/support/layered/SupportToolpaths.hpp"

#include "engine/fill/Fill.hpp"
#include "engine/fill/FillCross.hpp"
#include "engine/geometry/ops/BooleanFamilies.hpp"
#include "engine/geometry/ops/OffsetFamilies.hpp"
#include "engine/print/Layer.hpp"
#include "engine/print/Print.hpp"
#include "engine/print/PrintObject.hpp"
#include "engine/print/SupportLayer.hpp"
#include "engine/slicing/SurfaceType.hpp"
#include "engine/support/layered/ContactLoops.hpp"
#include "engine/support/layered/ExtrudedSupportLayer.hpp"
#include "engine/support/layered/InterfaceLayers.hpp"
#include "engine/support/layered/OverlapSplit.hpp"
#include "engine/support/layered/SupportFillCache.hpp"
#include "engine/support/layered/SupportFills.hpp"
#include "engine/support/layered/SupportGenParams.hpp"
#include "engine/utils/Exception.hpp"

#include <tbb/parallel_for.h>
#include <tbb/parallel_invoke.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>
#include <numbers>

namespace Plyvex {
namespace {

// Turns the support generator's layer lists into extrusions stored on the object's support layers.
// The driver fixes angles and shared inputs in one setup, then walks all support layers in
// parallel: the lowest ones get raft fills directly, while the others match the generated layers
// at their height to five slots, merge and fill them, and note which other layers reach into their
// thickness. A second parallel pass splits the fills by those overlaps and moves them to the
// support layers, so it may start only when filling has finished. Between the passes the data
// waits in one cache record per support layer, which holds pointers into the caller's lists; these
// must therefore outlive both passes.
constexpr double toolpath_epsilon = 1e-4;
// 45 degrees in radians. Subtracted for odd interface ids and added for even ones, it puts
// successive interface layers 90 degrees apart.
constexpr float quarter_turn = 0.785398f;

// These values index both the cache's slots and the fillers' hints, and the list of sources in
// fill_support_height is written in the same order. Reordering one without the others would pair a
// slot with the wrong layers.
enum SlotKind : size_t {
    BottomContactSlot,
    TopContactSlot,
    BaseSlot,
    InterfaceSlot,
    BaseInterfaceSlot
};

// A filled slot and the layers that reach into its thickness. The pointer leads into the slots
// array of the same cache record, so a record must not be copied or moved between filling and
// trimming.
struct OverlapEntry {
    ExtrudedSupportLayer* slot = nullptr;
    SupportGenLayerPtrs overlapping;
};

// What one support height carries from the filling pass to the trimming pass. The entries are
// ordered thickest layer first, and trimming hands the extrusions over in that order.
struct SupportLayerToolpathCache {
    std::array<ExtrudedSupportLayer, 5> slots;
    std::vector<OverlapEntry> ordered;
};

bool overlap_order(const SupportGenLayer* a, const SupportGenLayer* b) {
    return support_layer_order(a, b);
}

// The same line width and nozzle at another layer height. Spacing depends on height as well as
// width, so it is computed anew rather than copied, and the result is never a bridging flow.
Flow flow_at_height(const Flow& flow, float height) {
    return Flow(flow.width(), height, Flow::spacing(flow.width(), height), flow.nozzle_diameter(),
                false);
}

// What the stage reads, set up once by the driver.
struct ToolpathSetup {
    const PrintObject& object;
    const SupportGenParams& params;
    const SupportGenLayerLists& lists;
    bool classic;
    ContactLoopMaker loops;
    // Borrowed from the driver, which frees the cache once filling is done; nothing may fill
    // through this setup after that.
    SupportFillCache* fills;
    // Cycled by support layer index, so it must hold at least one angle. With two angles, even
    // layers take the first and odd layers the second.
    std::vector<float> base_angles;
    // The same box goes to every filler, whatever area is being filled, so it does not vary from
    // layer to layer.
    BoundingBox box{Point(-1000000, -1000000), Point(1000000, 1000000)};
    float raft_first_layer_angle = 0;
    float raft_base_angle = 0;
    float raft_interface_angle = 0;
    // Index of the first raft layer above the base ones; the raft layers below it are filled as
    // plain support.
    size_t raft_base = 0;

    // Makes a new filler on each call. Angle, spacing and sometimes height or layer id are written
    // into a filler before use, so one must not be shared between threads.
    std::unique_ptr<Fill> filler(InfillPattern pattern) const {
        std::unique_ptr<Fill> fill = Fill::create_for_pattern(pattern);
        fill->bounding_box = box;
        fill->max_link_length = 0;
        return fill;
    }
    // The cast is unchecked: call this only with a filler created for ipCross, as both callers
    // make sure. Line width and density come from the region's sparse infill settings, not from
    // the support's.
    void configure_cross(Fill& base) const {
        const PrintRegionConfig& region = object.print()->default_region_config();
        const Point3& size = object.size();
        const BoundingBox cross_box(Point(-size.x / 2, -size.y / 2), Point(size.x / 2, size.y / 2));
        const double width = region.sparse_infill_line_width.value;
        const double density = region.sparse_infill_density.value;
        // The line distance grows as the density falls: a width of 0.4 at a density of 20 gives
        // 0.4 * 1000 * 100 / 20 = 2000. A density of zero or less would break the division and
        // takes a fixed distance instead.
        static_cast<FillCross&>(base).configure(
            cross_box, object.center_offset(), ipCross,
            density <= 0 ? 4600.f : float(width * 1000. * 100. / density), float(width * 1000.));
    }
};

void prepare_filler(Fill& filler, float angle, double spacing) {
    filler.angle = angle;
    filler.spacing = spacing;
}

// The tree areas of the shared machinery's intermediate layer i when it lies
// at this raft layer's height; null otherwise (and always for the classic
// generator, whose columns are the raft's own).
const Polygons* tree_areas_in_raft(const ToolpathSetup& setup, size_t i,
                                   const SupportLayer& support_layer) {
    const SupportGenLayerPtrs& intermediate = setup.lists.intermediate_layers;
    // A matching index is not enough, since the intermediate list need not line up with the
    // support layers. The entry may also be null, so that is tested before its height is read.
    if (setup.classic || i >= intermediate.size() || intermediate[i] == nullptr ||
        std::abs(intermediate[i]->print_z - support_layer.print_z) > toolpath_epsilon ||
        intermediate[i]->polygons.empty())
        return nullptr;
    return &intermediate[i]->polygons;
}

// Layer 0 gets a single fill with the first layer's flow. Layers from 1 up to the raft base get
// only the base fill and return early. Those above get base columns under their contact area, then
// an interface fill over the raft area. Extrusions go straight to the support layer, since raft
// layers take no part in the trimming pass.
void fill_raft_layer(const ToolpathSetup& setup, size_t i, SupportLayer& support_layer) {
    if (i >= setup.lists.raft_layers.size())
        return;
    const SupportGenParams& params = setup.params;
    const SupportGenLayer& raft = *setup.lists.raft_layers[i];
    std::unique_ptr<Fill> contact_filler =
        setup.filler(setup.classic ? params.interface_pattern : params.raft_interface_pattern);
    std::unique_ptr<Fill> base_filler = setup.filler(params.base_pattern);
    if (setup.classic && params.base_pattern == ipCross)
        setup.configure_cross(*base_filler);
    ExtrusionEntitiesPtr& out = support_layer.support_fills.entities;
    const float height = float(raft.height);
    // Tree branches standing on the bed pass through the raft: their areas at
    // this height are cut out of the raft's own and drawn as tree bases.
    const Polygons* trees = i > 0 ? tree_areas_in_raft(setup, i, support_layer) : nullptr;
    const Polygons raft_cut = trees != nullptr ? clip_diff(raft.polygons, *trees) : Polygons();
    // Without trees this refers to the raft's own polygons, which saves a copy.
    const Polygons& raft_area = trees != nullptr ? raft_cut : raft.polygons;
    if (i > 0) {
        // Base layers are filled over their whole area, the interface layers only over the contact
        // area, which may be absent.
        const Polygons* columns = i < setup.raft_base ? &raft_area : raft.contact_area.get();
        Polygons columns_cut;
        // Below the raft base the columns already are the cut area, so only the contact area still
        // needs the trees removed.
        if (trees != nullptr && columns != nullptr && i >= setup.raft_base) {
            columns_cut = clip_diff(*columns, *trees);
            columns = &columns_cut;
        }
        if (columns != nullptr && !columns->empty()) {
            prepare_filler(*base_filler, setup.raft_base_angle, double(params.base_flow.spacing()));
            fill_support_regions_with_sheath(out, *columns, *base_filler,
                                             float(params.base_density), ExtrusionRole::Support,
                                             flow_at_height(params.base_flow, height),
                                             params.sheath, false, !setup.classic, setup.fills);
        }
        // Drawn even when no columns are left, as the branches must continue through the raft to
        // the bed.
        if (trees != nullptr)
            tree_base_toolpaths(out, *trees, flow_at_height(params.base_flow, height), params);
        if (i < setup.raft_base)
            return;
    }
    float angle;
    double spacing;
    float density;
    Flow flow = params.first_layer_flow;
    if (i == 0) {
        angle = setup.raft_first_layer_angle;
        spacing = double(params.first_layer_flow.spacing());
        density = float(setup.object.config().raft_first_layer_density.value / 100.);
    } else {
        angle = setup.raft_interface_angle;
        spacing = double(params.base_flow.spacing());
        if (setup.classic) {
            density = float(params.interface_density);
            flow = Flow(params.interface_flow.width(), height,
                        Flow::spacing(params.interface_flow.width(), height),
                        params.base_flow.nozzle_diameter(), false);
        } else {
            density = float(params.raft_interface_density);
            flow = flow_at_height(params.raft_interface_flow, height);
            // Alternates by interface id, so that neighbouring raft interface layers cross.
            angle += support_layer.interface_id % 2 == 1 ? -quarter_turn : quarter_turn;
        }
    }
    prepare_filler(*contact_filler, angle, spacing);
    fill_support_regions_with_sheath(out, raft_area, *contact_filler, density,
                                     i >= setup.raft_base ? ExtrusionRole::SupportInterface
                                                          : ExtrusionRole::Support,
                                     flow, i == 0, i == 0, !setup.classic, setup.fills);
}

// The bridge angle of the object layer resting on this support height, -1 for none.
double bridge_angle_above(const ToolpathSetup& setup, const SupportLayer& support_layer) {
    // With thick bridges the contact lines are not turned, so the search is skipped and -1 reports
    // no angle.
    if (setup.object.config().thick_bridges.value)
        return -1;
    const Layer* above = setup.object.layer_with_bottom_at(
        support_layer.print_z + setup.object.slicing_parameters().support_to_object_gap, 0.001);
    if (above == nullptr)
        return -1;
    // Starting below zero lets the first bridge found win whatever its area; later ones must be
    // strictly larger. The contact thus follows the largest single bridge surface, not a sum per
    // direction.
    double best_area = -1;
    double angle = -1;
    for (const RegionLayer* region : above->layer_regions)
        for (const Surface& surface : region->fill_surfaces.surfaces) {
            if (surface.surface_type != SurfaceType::BottomBridge || surface.bridge_angle < 0)
                continue;
            const double area = surface.expolygon.net_area();
            if (area > best_area) {
                best_area = area;
                angle = surface.bridge_angle;
            }
        }
    return angle;
}

// The fillers of one block of heights, used by one task at a time. Two of them can be null: the
// first layer filler when the contact filler stands in for it, and the base interface filler when
// that list is empty. The hints remember, per slot kind, where the last height's search ended.
struct RangeFillers {
    std::unique_ptr<Fill> contact;
    std::unique_ptr<Fill> first_layer;
    std::unique_ptr<Fill> base_interface;
    std::unique_ptr<Fill> base;
    std::array<int64_t, 5> hints{-1, -1, -1, -1, -1};
};

RangeFillers range_fillers(const ToolpathSetup& setup, size_t first_index) {
    const SupportGenParams& params = setup.params;
    RangeFillers f;
    f.contact = setup.filler(params.contact_pattern);
    const InfillPattern first_pattern = setup.classic ? ipConcentric : ipZigZag;
    // Only a block that begins at index 0 can need this filler. With a raft, the blocks reaching
    // this point start above it, and a bed layer then falls back to the contact filler.
    if (first_index == 0 && params.contact_pattern != first_pattern)
        f.first_layer = setup.filler(first_pattern);
    if (!setup.lists.base_interface_layers.empty())
        f.base_interface = setup.filler(
            params.interface_density > 0.95 || params.sheath ? ipZigZag : ipSupportBase);
    f.base = setup.filler(params.base_pattern);
    if (setup.classic && params.base_pattern == ipCross)
        setup.configure_cross(*f.base);
    return f;
}

// Finds the layers at this height, merges slots that can be drawn together, fills contacts and
// interfaces, then base interface and base, and last records overlaps and islands. Merging comes
// before the contact fills because it changes which polygons a slot extrudes. The same fillers
// must be passed for the heights of a block in rising order, as the hints advance with them.
void fill_support_height(const ToolpathSetup& setup, RangeFillers& fillers, size_t id,
                         SupportLayer& support_layer, SupportLayerToolpathCache& cache) {
    const SupportGenParams& params = setup.params;
    const PrintObjectConfig& config = setup.object.config();
    const SupportGenLayerLists& lists = setup.lists;
    const bool odd = support_layer.interface_id % 2 == 1;
    float contact_angle;
    if (setup.classic)
        contact_angle =
            params.interface_angle +
            (config.support_style.value == smsSnug ? (odd ? -quarter_turn : quarter_turn) : 0.f);
    else
        contact_angle = config.support_style.value == smsGrid
                            ? params.interface_angle
                            : params.raft_interface_angle + (odd ? -quarter_turn : quarter_turn);

    const std::array<const SupportGenLayerPtrs*, 5> sources{
        &lists.bottom_contacts, &lists.top_contacts, &lists.intermediate_layers,
        &lists.interface_layers, &lists.base_interface_layers};
    for (size_t k = 0; k < 5; ++k) {
        const SupportGenLayerPtrs& list = *sources[k];
        const size_t index = first_layer_at_or_above(list, fillers.hints[k], support_layer.print_z);
        fillers.hints[k] = int64_t(index);
        // The search returns the first layer at or above this height, which may belong to a higher
        // one; the upper limit leaves the slot empty in that case.
        if (index < list.size() && list[index]->print_z < support_layer.print_z + toolpath_epsilon)
            cache.slots[k].layer = list[index];
    }
    ExtrudedSupportLayer& bottom = cache.slots[BottomContactSlot];
    ExtrudedSupportLayer& top = cache.slots[TopContactSlot];
    ExtrudedSupportLayer& base = cache.slots[BaseSlot];
    ExtrudedSupportLayer& interface = cache.slots[InterfaceSlot];
    ExtrudedSupportLayer& base_interface = cache.slots[BaseInterfaceSlot];

    const int32_t top_layers = config.support_interface_top_layers.value;
    const int32_t bottom_layers = config.support_interface_bottom_layers.value;
    // With top interface layers, the contacts get their loops before taking in the interface.
    // Without them, the contacts become part of the base, provided both use the same filament.
    if (top_layers != 0) {
        setup.loops.make_loops(top, params.interface_flow);
        if (top.mergeable_with(interface))
            top.absorb(interface);
    } else if (params.same_support_filament) {
        if (base.mergeable_with(top))
            base.absorb(top);
        else if (base.empty())
            base.take_over(top);
    }
    if ((top_layers == 0 || bottom_layers == 0) && params.same_support_filament) {
        if (base.mergeable_with(bottom))
            base.absorb(bottom);
        else if (base.empty() && !bottom.empty() && !bottom.layer->uses_bridging_flow)
            base.take_over(bottom);
    } else if (!bottom.empty()) {
        // Joining the top contact is tried first; only if that fails does the bottom contact try
        // to take in the interface.
        if (top.mergeable_with(bottom))
            top.absorb(bottom);
        else if (bottom.mergeable_with(interface))
            bottom.absorb(interface);
    }

    const double bridge_angle = setup.classic ? bridge_angle_above(setup, support_layer) : -1;
    const float base_angle = setup.base_angles[id % setup.base_angles.size()];
    for (const SlotKind kind : {TopContactSlot, BottomContactSlot, InterfaceSlot}) {
        ExtrudedSupportLayer& slot = cache.slots[kind];
        if (slot.layer == nullptr || slot.polygons_to_extrude().empty())
            continue;
        const SupportGenLayer& layer = *slot.layer;
        // Without top interface layers all three kinds are drawn with base settings; without
        // bottom ones only the bottom contact is. This switches flow, angle, density and spacing,
        // while the extrusion role stays that of an interface.
        const bool as_base = top_layers == 0 || (bottom_layers == 0 && kind == BottomContactSlot);
        const float height = float(layer.height);
        Flow flow = params.interface_flow;
        // A bridging layer is drawn as a round thread whose diameter is the layer height: a height
        // of 0.3 gives a width of 0.3 too.
        if (layer.uses_bridging_flow)
            flow = Flow(height, height, Flow::bridge_spacing_from_diameter(height),
                        params.bottom_interface_flow.nozzle_diameter(), true);
        else if (setup.classic && layer.lower_z < toolpath_epsilon)
            flow = params.first_layer_flow;
        else {
            const Flow& source = as_base ? params.base_flow : params.interface_flow;
            flow = Flow(source.width(), height, Flow::spacing(source.width(), height),
                        source.nozzle_diameter(), source.bridge());
        }
        float angle = as_base ? base_angle : contact_angle;
        // Lines parallel to the bridge above could sag between its strands, so the top contact is
        // turned to cross it. One top layer or no known bridge leaves the angle as it is.
        if (setup.classic && top_layers > 1 && kind == TopContactSlot && bridge_angle >= 0)
            angle = contact_angle_across_bridge(angle, bridge_angle);
        InfillParams fill_params =
            support_infill_params(float(as_base ? params.base_density : params.interface_density));
        Fill& filler = *fillers.contact;
        // The grid pattern overrides any angle chosen so far, including the one turned across a
        // bridge.
        if (setup.classic && config.support_interface_pattern.value == smipGrid) {
            angle = params.base_angle;
            fill_params.keep_order = true;
        }
        // The filler gets the interface id in place of a print layer index, so the interlacing
        // follows the count of interface layers.
        if (setup.classic && config.support_interface_pattern.value == smipRectilinearInterlaced)
            filler.layer_id = support_layer.interface_id;
        prepare_filler(
            filler, angle,
            double(as_base ? params.base_flow.spacing() : params.interface_flow.spacing()));
        for (ExPolygon& region : offset_to_expolygons(slot.polygons_to_extrude(), 10.f))
            fill_support_region(slot.extrusions, std::move(region), filler, fill_params,
                                ExtrusionRole::SupportInterface, flow, setup.fills);
    }

    if (base_interface.layer != nullptr && !base_interface.polygons_to_extrude().empty()) {
        // The filler exists whenever the base interface list is not empty, and this layer came
        // from that list, so the exception guards the agreement between range_fillers and this
        // method.
        if (!fillers.base_interface)
            throw RuntimeError("Support: a base interface layer came without its filler");
        // Angle, spacing and density follow the interface, but the flow and the extrusion role are
        // those of the base.
        prepare_filler(*fillers.base_interface, contact_angle,
                       double(params.interface_flow.spacing()));
        fill_support_regions(
            base_interface.extrusions,
            offset_to_expolygons(base_interface.polygons_to_extrude(), 10.f),
            *fillers.base_interface, float(params.interface_density), ExtrusionRole::Support,
            flow_at_height(params.base_flow, float(base_interface.layer->height)), setup.fills);
    }

    if (base.layer != nullptr && !base.polygons_to_extrude().empty()) {
        const SupportGenLayer& layer = *base.layer;
        // The gyroid changes with height, so the filler must know the z of the layer; successive
        // heights would otherwise repeat the same section.
        if (setup.classic && params.base_pattern == ipGyroid)
            fillers.base->z = layer.print_z;
        // A base resting on the bed takes the first layer's flow and density and a sheath,
        // whatever the base pattern is.
        if (layer.lower_z < toolpath_epsilon) {
            Fill& first = fillers.first_layer ? *fillers.first_layer : *fillers.contact;
            if (!setup.classic)
                first.angle = float((config.support_angle.value + 90.) * std::numbers::pi / 180.);
            first.spacing = double(params.first_layer_flow.spacing());
            fill_support_regions_with_sheath(base.extrusions, base.polygons_to_extrude(), first,
                                             float(config.raft_first_layer_density.value / 100.),
                                             ExtrusionRole::Support, params.first_layer_flow, true,
                                             true, !setup.classic, setup.fills);
        } else {
            // For these styles the base consists of branches, which the tree routine draws; the
            // base filler is not used.
            if (!setup.classic && (config.support_style.value == smsDefault ||
                                   config.support_style.value == smsOrganic)) {
                tree_base_toolpaths(base.extrusions, base.polygons_to_extrude(),
                                    flow_at_height(params.base_flow, float(layer.height)), params);
            } else {
                prepare_filler(*fillers.base, base_angle, double(params.base_flow.spacing()));
                fill_support_regions_with_sheath(
                    base.extrusions, base.polygons_to_extrude(), *fillers.base,
                    float(params.base_density), ExtrusionRole::Support,
                    flow_at_height(params.base_flow, float(layer.height)), params.sheath, false,
                    !setup.classic, setup.fills);
            }
        }
    }
    // Done after both are filled, unlike the merges above, so that the base interface is drawn
    // with its own pattern and density.
    if (base.mergeable_with(base_interface))
        base.absorb(base_interface);

    // Filled slots, thickest first, with the thinner layers below each.
    std::vector<ExtrudedSupportLayer*> filled;
    // The stable sort keeps this order among slots of equal height, so the base comes after
    // contacts and interfaces of the same thickness.
    for (const SlotKind kind :
         {BottomContactSlot, TopContactSlot, InterfaceSlot, BaseInterfaceSlot, BaseSlot})
        if (!cache.slots[kind].empty())
            filled.push_back(&cache.slots[kind]);
    std::stable_sort(filled.begin(), filled.end(),
                     [](const ExtrudedSupportLayer* a, const ExtrudedSupportLayer* b) {
                         return a->layer->height > b->layer->height;
                     });
    // One slot (the usual case) is united as it stands, without a copy.
    Polygons islands;
    for (ExtrudedSupportLayer* slot : filled) {
        const SupportGenLayer& layer = *slot->layer;
        if (filled.size() > 1)
            islands.insert(islands.end(), layer.polygons.begin(), layer.polygons.end());
        OverlapEntry& entry = cache.ordered.emplace_back();
        entry.slot = slot;
        entry.overlapping.reserve(20);
        // The layer's bottom, raised slightly so that a layer ending exactly there does not count.
        // For a top at 1.0 and a height of 0.3 the limit is 0.7001: a layer printed at 0.8
        // overlaps, one at 0.7 does not.
        const double z0 = layer.print_z - layer.height + toolpath_epsilon;
        const auto walk = [&](const SupportGenLayerPtrs& list, int64_t hint) {
            // Starts just below this height's own position and goes down until a layer ends under
            // the limit, which relies on the list being sorted by height. The hint equals the list
            // size when nothing lies at or above this height, so the walk then starts at the last
            // layer.
            for (int64_t j = std::min<int64_t>(hint, int64_t(list.size())) - 1; j >= 0; --j) {
                if (!(list[size_t(j)]->print_z > z0))
                    break;
                entry.overlapping.push_back(list[size_t(j)]);
            }
        };
        walk(lists.top_contacts, fillers.hints[TopContactSlot]);
        // Top contacts are checked for every slot, the other lists only for a bottom contact.
        if (layer.kind == SupportGenLayerType::BottomContact) {
            walk(lists.intermediate_layers, fillers.hints[BaseSlot]);
            walk(lists.interface_layers, fillers.hints[InterfaceSlot]);
            walk(lists.base_interface_layers, fillers.hints[BaseInterfaceSlot]);
        }
        // The walks append up to four lists, each from the top down, so the combined list has to
        // be sorted before the split uses it.
        std::stable_sort(entry.overlapping.begin(), entry.overlapping.end(), overlap_order);
    }
    const Polygons& united = filled.size() == 1 ? filled.front()->layer->polygons : islands;
    if (!united.empty())
        support_layer.support_islands = clip_union_expolygons(united, ops::FillRule::NonZero);
}

// Cuts each filled slot's extrusions by the thinner layers below it and hands
// them to the support layer, then frees what the height kept for this.
void trim_support_height(SupportLayer& support_layer, SupportLayerToolpathCache& cache) {
    ExtrusionEntitiesPtr& fills = support_layer.support_fills.entities;
    for (OverlapEntry& entry : cache.ordered) {
        split_extrusions_by_overlaps(entry.slot->extrusions, *entry.slot->layer, entry.overlapping);
        fills.insert(fills.end(), entry.slot->extrusions.begin(), entry.slot->extrusions.end());
        // Emptied after the handover so that the support layer alone lists these extrusions.
        entry.slot->extrusions.clear();
    }
    cache.ordered = {};
    for (ExtrudedSupportLayer& slot : cache.slots)
        slot.override_polygons.reset();
}

} // namespace

// Tries the given angle and the one 90 degrees further and returns whichever lies farther from the
// bridge direction, comparing whole degrees. For an angle of 0 and a bridge at 20.5 degrees, cut
// to 20, the candidates 0 and 90 differ by 20 and 70, so 90 degrees is returned, in radians.
float contact_angle_across_bridge(float angle, double bridge_angle) {
    const int a = int(angle * 180.f / std::numbers::pi_v<float>);
    const int b = int(bridge_angle * 180. / std::numbers::pi);
    int best = 0;
    float out = angle;
    for (const int candidate : {a, a + 90}) {
        int d = std::abs(candidate - b);
        // Lines have no forward direction, so 170 degrees apart is the same as 10 degrees apart.
        d = std::min(d, 180 - d);
        if (d > best) {
            best = d;
            out = float(candidate) * std::numbers::pi_v<float> / 180.f;
        }
    }
    return out;
}

void build_support_toolpaths(PrintObject& object, const SupportGenParams& params,
                             const SupportGenLayerLists& lists) {
    const PrintObjectConfig& config = object.config();
    const ObjectSlicingParams& slicing = object.slicing_parameters();
    const bool classic = params.variant == SupportGenVariant::Classic;
    // Held by pointer so that it can be freed on its own beside the trimming pass, before this
    // function ends.
    auto drawn_fills = std::make_unique<SupportFillCache>();
    ToolpathSetup setup{object,
                        params,
                        lists,
                        classic,
                        ContactLoopMaker(config.support_interface_loop_pattern.value ? 1 : 0,
                                         params.interface_flow, classic ? 1200000.f : 1500000.f),
                        drawn_fills.get(),
                        {params.base_angle}};
    // The rectilinear grid arises from alternating the two directions between successive support
    // layers.
    if (config.support_base_pattern.value == smpRectilinearGrid)
        setup.base_angles.push_back(params.interface_angle);
    const size_t base_count = slicing.raft_base_layer_count;
    const size_t interface_count = slicing.raft_interface_layer_count;
    setup.raft_base = base_count;
    // The classic raft derives its angles from the base and interface angles, depending on how
    // many base and interface layers there are; the tree variants bring theirs in the parameters.
    if (classic) {
        if (base_count > 1) {
            setup.raft_first_layer_angle = params.interface_angle;
            setup.raft_base_angle = params.base_angle;
            setup.raft_interface_angle = params.interface_angle;
        } else if (base_count == 1 || interface_count > 1) {
            setup.raft_first_layer_angle =
                params.base_angle +
                (config.enable_support.value || config.enforce_support_layers.value != 0 ? 0.7854f
                                                                                         : 0.f);
            setup.raft_interface_angle = params.interface_angle;
        }
    } else {
        setup.raft_first_layer_angle = params.raft_first_layer_angle;
        setup.raft_base_angle = params.raft_base_angle;
        setup.raft_interface_angle = params.raft_interface_angle;
    }
    SupportLayerPtrs& support_layers = object.support_layers();
    const size_t count = support_layers.size();
    // The last of the raft's layers is left to the height pass: 2 base and 3 interface layers give
    // 4, so indices 0 to 3 are filled as raft and index 4 by height. The test for zero keeps the
    // unsigned subtraction from wrapping when there is no raft.
    const size_t raft_count =
        std::min(count, base_count + interface_count > 0 ? base_count + interface_count - 1 : 0);

    // Raft layers and support heights in one pass: they read and change
    // disjoint records, and a few large raft layers on their own would leave
    // most threads idle.
    std::vector<SupportLayerToolpathCache> caches(count);
    tbb::parallel_for(
        tbb::blocked_range<size_t>(0, count, 1), [&](const tbb::blocked_range<size_t>& range) {
            size_t id = range.begin();
            // A block may straddle the end of the raft: its raft layers are done first and the
            // rest continues as heights from the same index.
            for (; id < std::min(range.end(), raft_count); ++id)
                fill_raft_layer(setup, id, *support_layers[id]);
            // A block wholly inside the raft ends here, before any fillers are created for it.
            if (id == range.end())
                return;
            RangeFillers fillers = range_fillers(setup, id);
            for (; id < range.end(); ++id)
                fill_support_height(setup, fillers, id, *support_layers[id], caches[id]);
        });
    // The trimming pass; what the heights kept for it is freed as each is
    // done, and the reused fills and outlines (no longer read) beside it,
    // rather than all of it on one thread at the end.
    tbb::parallel_invoke(
        [&] {
            tbb::parallel_for(tbb::blocked_range<size_t>(raft_count, count, 1),
                              [&](const tbb::blocked_range<size_t>& range) {
                                  for (size_t id = range.begin(); id < range.end(); ++id)
                                      trim_support_height(*support_layers[id], caches[id]);
                              });
        },
        [&] { drawn_fills.reset(); });
}

} // namespace Plyvex
