// The organic tree support driver: phases in order, then the hand-over to
// the layered support's shared steps.

#include "engine/support/organic/OrganicTreeSupport.hpp"

#include "engine/geometry/ops/BooleanFamilies.hpp"
#include "engine/geometry/ops/OffsetFamilies.hpp"
#include "engine/print/Layer.hpp"
#include "engine/print/ObjectStepStages.hpp"
#include "engine/print/Print.hpp"
#include "engine/print/PrintObject.hpp"
#include "engine/support/layered/BottomContacts.hpp"
#include "engine/support/layered/InterfaceLayers.hpp"
#include "engine/support/layered/IntermediateLayers.hpp"
#include "engine/support/layered/RaftLayers.hpp"
#include "engine/support/layered/SupportGenParams.hpp"
#include "engine/support/layered/SupportLayerInstall.hpp"
#include "engine/support/layered/SupportToolpaths.hpp"
#include "engine/support/layered/TrimmingIslands.hpp"
#include "engine/support/organic/BranchElement.hpp"
#include "engine/support/organic/BranchPlacement.hpp"
#include "engine/support/organic/InitialInfluenceAreas.hpp"
#include "engine/support/organic/LayerPathing.hpp"
#include "engine/support/organic/OrganicBranchDrawing.hpp"
#include "engine/support/organic/RaftContact.hpp"
#include "engine/support/organic/TipPlacer.hpp"
#include "engine/support/organic/TreeOverhangs.hpp"
#include "interfaces/scrivo/KVLog.h"

#include <tbb/parallel_for.h>

#include <algorithm>
#include <chrono>
#include <initializer_list>
#include <mutex>
#include <tuple>

namespace Plyvex {
namespace {

// Runs organic tree support for chosen objects of a print, from overhang detection to finished
// toolpaths. Each object gets its own parameters, collision cache and layer lists; the branch
// phases hand one BranchLayers from step to step, and the drawing turns it into support layers.
// Until the nulls are dropped, a position in a list is a layer number, so work that indexes by
// layer has to come first. An object without supportable overhangs can still get a raft contact,
// and both routes end in the same raft, install and toolpath steps. The last function hooks the
// whole into the object step stages.
double organic_elapsed_ms(std::chrono::steady_clock::time_point from,
                          std::chrono::steady_clock::time_point to) {
    // Counting microseconds first keeps fractions of a millisecond: 1234 becomes 1.234.
    return double(std::chrono::duration_cast<std::chrono::microseconds>(to - from).count()) * 0.001;
}

// Support that may stand on the build plate only leans over no part of the
// object below it: each layer loses what the object's lower layers cover,
// grown by the xy gap (mm).
void keep_off_object_below(const PrintObject& object, double xy_gap,
                           std::initializer_list<SupportGenLayerPtrs*> kinds) {
    const std::vector<Polygons> covered = buildplate_covered(object);
    const LayerPtrs& layers = object.layers();
    // The covered areas are looked up by object layer index below, so a list of another length
    // cannot be used and the support stays untrimmed.
    if (covered.size() != layers.size())
        return;
    // Grown areas are made on first use and shared by all kinds, since several support layers can
    // fall on the same object layer.
    std::vector<Polygons> grown(covered.size());
    // A once_flag can be neither copied nor moved, so the vector gets its full size here and must
    // not grow.
    std::vector<std::once_flag> made(covered.size());
    for (SupportGenLayerPtrs* kind : kinds)
        tbb::parallel_for(size_t(0), kind->size(), [&](size_t i) {
            // Each task changes only its own layer; the grown areas are the only shared data
            // written here.
            SupportGenLayer* layer = (*kind)[i];
            if (layer == nullptr || layer->polygons.empty())
                return;
            // The object layer at the support layer's height.
            const auto at =
                std::lower_bound(layers.begin(), layers.end(), layer->print_z - 1e-4,
                                 [](const Layer* l, double z) { return l->print_z < z; });
            // Support above the object's last layer has no matching area and is left as it is.
            if (at == layers.end())
                return;
            // The first object layer whose top is not below the support's top: with tops at 0.2,
            // 0.4 and 0.6, a support layer at 0.45 takes index 2. The 1e-4 keeps rounding noise
            // from skipping to the next layer.
            const size_t n = size_t(at - layers.begin());
            // The first thread to need this area grows it while others wanting the same one wait.
            // The gap is divided by 1e-6 to get scaled units.
            std::call_once(made[n],
                           [&] { grown[n] = offset_polygons(covered[n], float(xy_gap / 1e-6)); });
            layer->polygons = clip_diff(layer->polygons, grown[n]);
        });
}

// The tips stand a whole number of layers under their overhangs; a top
// contact of its own z prints the top gap as asked: it grows (or shrinks) by
// the difference, as far as the support's layer heights allow.
void lift_top_contacts(const PrintObject& object, const OrganicTreeParameters& params,
                       SupportGenLayerPtrs& top_contacts, size_t raft_count) {
    const ObjectSlicingParams& slicing = object.slicing_parameters();
    if (!object.print()->config().independent_support_layer_height.value)
        return;
    // The whole-layer gap minus the gap asked for. With 0.2 mm layers, a gap of 0.15 counts as one
    // layer and the lift is 0.05; a gap of 0.25 also counts as one and the lift is -0.05.
    const double lift =
        double(params.top_gap_layers()) * slicing.layer_height - slicing.support_to_object_gap;
    if (!(std::abs(lift) > 1e-4))
        return;
    // Skips the raft's entries, which relies on the list still being indexed by layer number; this
    // must therefore run before the null entries are dropped.
    for (size_t k = raft_count; k < top_contacts.size(); ++k) {
        SupportGenLayer* contact = top_contacts[k];
        if (contact == nullptr)
            continue;
        const double height = contact->height + lift;
        // A contact whose new height leaves the allowed range keeps its old height and z. A
        // maximum of 0 means no upper limit.
        if (height < slicing.min_layer_height - 1e-4 ||
            (slicing.max_support_layer_height > 0 &&
             height > slicing.max_support_layer_height + 1e-4))
            continue;
        // Height and top move by the same amount, so the underside of the contact stays where it
        // was.
        contact->print_z += lift;
        contact->height = height;
    }
}

// Handles the groups one after another. The storage, lists and cache are created anew for each
// group, so layers made for one are not seen by the next.
void generate_organic_tree_support(Print& print, const std::vector<size_t>& object_indices,
                                   const TreeCancel& cancel) {
    const std::vector<TreeMeshGroup> groups = group_meshes_by_settings(print, object_indices);
    const bool zero_top_gap = soluble_interface_mode(print);
    scrivo::KVLog& log = scrivo::KVLog::Instance();
    for (size_t k = 0; k < groups.size(); ++k) {
        const TreeMeshGroup& group = groups[k];
        const OrganicTreeParameters& params = group.params;
        log.debug("Processing support tree mesh group {} of {} containing {} meshes.", k + 1,
                  groups.size(), group.objects.size());
        using Clock = std::chrono::steady_clock;
        const Clock::time_point t0 = Clock::now();
        // The first object stands for the group: its slicing parameters, overhangs and
        // configuration are used throughout.
        PrintObject& object = *print.objects()[group.objects.front()];
        TreeCollisionCache cache(object, params.max_move_fast(), params.max_move_slow(),
                                 zero_top_gap);
        const std::vector<Polygons> overhangs = detect_tree_overhangs(params, object, cancel);
        size_t n = precalculate_volumes(print, overhangs, params, group.objects, cache, cancel);
        // Must be taken before n is raised to the raft count, or a raft alone would look like
        // support.
        const bool has_support = n > 0;
        const size_t raft_count = params.raft_layers_z().size();
        n = std::max(n, raft_count);
        SupportGenParams support(object, SupportGenVariant::Tree);
        support.sheath = true;
        const bool has_raft = raft_count > 0;
        SupportGenLayerStorage storage;
        SupportGenLayerLists lists;
        // One slot per layer, with null for a layer that has nothing. Lists for absent kinds stay
        // empty rather than full of nulls, except that a raft makes the contact and interface
        // lists necessary in any case.
        lists.intermediate_layers.assign(n, nullptr);
        if (support.has_top_interface || has_raft)
            lists.top_contacts.assign(n, nullptr);
        // The drawing writes a bottom contact on every layer it supports,
        // with or without a bottom interface.
        lists.bottom_contacts.assign(n, nullptr);
        if (support.top_interface_count + support.bottom_interface_count != 0 || has_raft)
            lists.interface_layers.assign(n, nullptr);
        if (support.top_base_interface_count + support.bottom_base_interface_count != 0 || has_raft)
            lists.base_interface_layers.assign(n, nullptr);
        RoofPlacer roofs(object.slicing_parameters(), support.top_interface_count,
                         support.top_base_interface_count, params, storage, lists.top_contacts,
                         lists.interface_layers, lists.base_interface_layers);
        // After this call a position in a list no longer tells the layer number.
        const auto drop_nulls = [&] {
            drop_null_layers(lists.bottom_contacts, lists.top_contacts, lists.interface_layers,
                             lists.base_interface_layers, lists.intermediate_layers);
        };
        if (has_support) {
            const Clock::time_point t1 = Clock::now();
            // The three phases below fill and refine this in turn: starting areas at the
            // overhangs, then their growth, then a point for each branch. The drawing reads the
            // result, so none of them can be moved.
            BranchLayers layers(n);
            for (size_t index : group.objects)
                create_initial_influence_areas(*print.objects()[index], cache, params, support,
                                               overhangs, layers, roofs, cancel);
            const Clock::time_point t2 = Clock::now();
            grow_influence_areas(cache, params, layers, cancel);
            const Clock::time_point t3 = Clock::now();
            place_branch_points(cache, params, layers, cancel);
            const Clock::time_point t4 = Clock::now();
            organic_branches_to_layers(object.slicing_parameters(), cache, params,
                                       organic_element_view(layers), lists.bottom_contacts,
                                       lists.top_contacts, lists.intermediate_layers, storage,
                                       cancel);
            // Comes before the trimming, so that the gaps to the object are measured from the
            // final contact heights.
            lift_top_contacts(object, params, lists.top_contacts, raft_count);
            drop_nulls();
            // The branches and roofs keep the z gaps to the object over and
            // under them, as the layered support's layers do: a tip grows round
            // its overhang, under the neighbouring steps of a slope too.
            const ObjectSlicingParams& slicing = object.slicing_parameters();
            // Built once and passed to the trimming of all three lists.
            TrimmingIslands islands(object, support.xy_gap);
            for (const SupportGenLayerPtrs* kind :
                 {&lists.top_contacts, &lists.interface_layers, &lists.intermediate_layers})
                trim_support_layers_by_object(object, support, *kind, slicing.support_to_object_gap,
                                              slicing.object_to_support_gap, islands);
            if (object.config().support_on_build_plate_only.value)
                keep_off_object_below(
                    object, support.xy_gap,
                    {&lists.top_contacts, &lists.interface_layers, &lists.intermediate_layers});
            // The drawn interfaces are moved aside because they are input to the call whose result
            // is assigned back to the same two lists.
            SupportGenLayerPtrs drawn_interfaces = std::move(lists.interface_layers);
            SupportGenLayerPtrs drawn_base_interfaces = std::move(lists.base_interface_layers);
            std::tie(lists.interface_layers, lists.base_interface_layers) =
                generate_interface_layers(object.config(), support, lists.bottom_contacts,
                                          lists.top_contacts, lists.intermediate_layers, storage,
                                          {&drawn_interfaces, &drawn_base_interfaces});
            const Clock::time_point t5 = Clock::now();
            // The first subtask figure runs from t0 to t1, so it also contains the overhang
            // detection and the set-up of the lists. Raft building and toolpaths come after t5 and
            // are not counted.
            log.debug("Total time used creating Tree support for the currently grouped meshes: "
                      "{} ms. Different subtasks:\nCalculating Avoidance: {} ms Creating inital "
                      "influence areas: {} ms Influence area creation: {}ms Placement of Points "
                      "in InfluenceAreas: {}ms Drawing result as support {} ms",
                      organic_elapsed_ms(t0, t5), organic_elapsed_ms(t0, t1),
                      organic_elapsed_ms(t1, t2), organic_elapsed_ms(t2, t3),
                      organic_elapsed_ms(t3, t4), organic_elapsed_ms(t4, t5));
        } else if (add_raft_contact(object, params, roofs) >= 0) {
            drop_nulls();
        } else {
            continue;
        }
        // Takes the contact, interface and intermediate lists in their final, null-free form, so
        // it follows both routes above.
        lists.raft_layers =
            build_raft_layers(object, support, lists.top_contacts, lists.interface_layers,
                              lists.base_interface_layers, lists.intermediate_layers, storage);
        // The layers are installed in the object before the toolpaths are built for them.
        install_support_layers(object, lists, std::nullopt);
        build_support_toolpaths(object, support, lists);
    }
}

} // namespace

// Looks at the whole print, not just the objects being processed, so one object with tree support
// and a zero top distance sets the mode for the others too. Distances under 1e-4 mm count as zero;
// objects with support off or of another type are ignored.
bool soluble_interface_mode(const Print& print) {
    for (const PrintObject* object : print.objects())
        if (object->config().enable_support.value &&
            support_type_is_tree(object->config().support_type.value) &&
            object->config().support_top_z_distance.value < 1e-4)
            return true;
    return false;
}

// Makes one group per index, in the order given, even where settings agree. Reading the settings
// may throw, and the error passes through to the caller.
std::vector<TreeMeshGroup> group_meshes_by_settings(const Print& print,
                                                    const std::vector<size_t>& objects) {
    const bool zero_top_gap = soluble_interface_mode(print);
    std::vector<TreeMeshGroup> groups;
    for (size_t index : objects) {
        const PrintObject& object = *print.objects()[index];
        groups.push_back({OrganicTreeParameters(OrganicTreeSettings(object),
                                                object.slicing_parameters(), zero_top_gap),
                          {index}});
    }
    return groups;
}

// Returns the highest layer with an overhang, less the top gap, and fills the cache up to it. With
// the highest overhang on layer 40 and a gap of 1 layer the result is 39. A result of 0 means
// nothing to support, and the cache is then left alone.
uint32_t precalculate_volumes(const Print& print, const std::vector<Polygons>& overhangs,
                              const OrganicTreeParameters& params,
                              const std::vector<size_t>& objects, TreeCollisionCache& cache,
                              const TreeCancel& cancel) {
    const size_t raft_count = params.raft_layers_z().size();
    int64_t highest = 0;
    for (size_t index : objects) {
        // Overhangs are indexed with the raft layers first, hence the added count; the limit keeps
        // the index inside the list.
        const size_t end =
            std::min(raft_count + print.objects()[index]->layers().size(), overhangs.size());
        highest = 0;
        // Compares before decrementing, so an end of 0 stops at once without wrapping. Going down
        // from the top, the lowest layer tested is the raft count, or layer 1 without a raft:
        // layer 0 rests on the plate.
        for (size_t layer = end; layer-- > std::max<size_t>(raft_count, 1);)
            if (!overhangs[layer].empty()) {
                highest = int64_t(layer);
                break;
            }
    }
    // Signed, so a gap larger than the layer number gives 0 and not a huge count: layer 1 with a
    // gap of 2 layers becomes 0.
    const int64_t result = std::max<int64_t>(highest - int64_t(params.top_gap_layers()), 0);
    if (result >= 1)
        cache.precalculate(int32_t(result), cancel);
    return uint32_t(result);
}

void drop_null_layers(SupportGenLayerPtrs& bottom_contacts, SupportGenLayerPtrs& top_contacts,
                      SupportGenLayerPtrs& interface_layers,
                      SupportGenLayerPtrs& base_interface_layers,
                      SupportGenLayerPtrs& intermediate_layers) {
    // The remaining layers keep their order within each list.
    for (SupportGenLayerPtrs* list : {&bottom_contacts, &top_contacts, &interface_layers,
                                      &base_interface_layers, &intermediate_layers})
        std::erase(*list, nullptr);
}

void organic_tree_support_generate(PrintObject& object, const TreeCancel& cancel) {
    Print& print = *object.print();
    const auto& objects = print.objects();
    // The driver works with positions in the print's object list, so the object is looked up by
    // address. If it is not there, the index equals the list size and the check below returns
    // without doing anything.
    const size_t index =
        size_t(std::find(objects.begin(), objects.end(), &object) - objects.begin());
    if (index >= objects.size())
        return;
    generate_organic_tree_support(print, {index}, cancel);
}

// Further calls have no effect, from other threads too, as the static flag lets the body complete
// only once.
void install_organic_tree_support() {
    static std::once_flag installed;
    std::call_once(installed, [] {
        // Takes the current set of stages, replaces one entry and writes the set back, so the
        // other stages stay as they were.
        ObjectStepStages stages = object_step_stages();
        stages.organic_tree_support = [](PrintObject& object, const std::function<void()>& cancel) {
            organic_tree_support_generate(object, cancel);
        };
        set_object_step_stages(std::move(stages));
    });
}

} // namespace Plyvex
