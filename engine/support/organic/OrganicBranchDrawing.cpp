// The organic branch drawing.

#include "engine/support/organic/OrganicBranchDrawing.hpp"

#include "engine/geometry/PolygonList.hpp"
#include "engine/geometry/ops/BooleanFamilies.hpp"
#include "engine/print/SlicingParameters.hpp"
#include "engine/support/organic/BranchRelaxation.hpp"
#include "engine/support/organic/BranchSlicing.hpp"
#include "engine/support/organic/TreeCollisionCache.hpp"
#include "interfaces/scrivo/KVLog.h"

#include <oneapi/tbb/blocked_range.h>
#include <oneapi/tbb/parallel_for.h>
#include <oneapi/tbb/partitioner.h>

#include <algorithm>

namespace Plyvex {

// Turns the placed elements into printable support layers in stages that each need the result of
// the one before: link, relax the centres, cut into trees, slice, combine and emit. Slicing and
// the unions inside a tree run in parallel, with each task touching just its own tree. A serial
// step then gathers the trees' slices by layer, and a last parallel loop cleans each layer and
// stores its base and bottom contact. The layer heights and the reduced cache are shared by the
// stages.
void organic_branches_to_layers(const ObjectSlicingParams& slicing, TreeCollisionCache& cache,
                                const OrganicTreeParameters& params,
                                const OrganicElementLayers& elements,
                                SupportGenLayerPtrs& bottom_contacts,
                                const SupportGenLayerPtrs& top_contacts,
                                SupportGenLayerPtrs& base_layers, SupportGenLayerStorage& storage,
                                const std::function<void()>& cancel) {
    const OrganicLinkDown links = link_elements_down(elements);
    cancel();
    const OrganicLayerZ heights(slicing, params.raft_layers);
    // Only radius-0 collision and placeable areas are asked for from here on:
    // the rest goes before the relaxation builds its obstacles beside them.
    const size_t peak = cache.reduce_for_drawing();
    scrivo::KVLog::Instance().info("Organic tree support: model-volume caches peaked at {} bytes",
                                   peak);
    const std::vector<Point> centres =
        relax_branch_centres(elements, links, cache, params, heights, slicing.layer_height, cancel);

    std::vector<uint8_t> visited;
    std::vector<OrganicTree> trees = collect_organic_trees(elements, links, visited);
    const OrganicBranchInputs in{elements, links, centres, cache, params, heights};
    // Grain size 1 with the simple partitioner gives each tree its own task, which evens out the
    // load when trees differ much in size.
    tbb::parallel_for(
        tbb::blocked_range<size_t>(0, trees.size(), 1),
        [&](const tbb::blocked_range<size_t>& range) {
            for (size_t t = range.begin(); t < range.end(); ++t)
                slice_tree_branches(in, trees[t], cancel);
        },
        tbb::simple_partitioner());
    tbb::parallel_for(
        tbb::blocked_range<size_t>(0, trees.size(), 1),
        [&](const tbb::blocked_range<size_t>& range) {
            for (size_t t = range.begin(); t < range.end(); ++t) {
                for (TreeLayerSlice& s : trees[t].slices)
                    if (s.branch_count > 1) {
                        // Branches of one tree overlap where they meet, so their slices are united
                        // here, in parallel, before trees are combined.
                        s.polygons = clip_union(s.polygons);
                        s.bottom_contacts = clip_union(s.bottom_contacts);
                        s.branch_count = 1;
                    }
                cancel();
            }
        },
        tbb::simple_partitioner());

    size_t layer_count = 0;
    // A tree with first_layer 3 and 5 slices covers layers 3 to 7 and needs a count of 8. Trees
    // without slices keep first_layer at -1 and must be skipped before the cast to size_t.
    for (const OrganicTree& tree : trees)
        if (tree.first_layer >= 0)
            layer_count = std::max(layer_count, size_t(tree.first_layer) + tree.slices.size());
    std::vector<TreeLayerSlice> slices(layer_count);
    // Runs serially in tree order, so the order of the polygons on a layer does not depend on
    // thread timing.
    for (OrganicTree& tree : trees) {
        if (tree.first_layer < 0)
            continue;
        for (size_t k = 0; k < tree.slices.size(); ++k) {
            TreeLayerSlice& src = tree.slices[k];
            if (src.polygons.empty())
                continue;
            TreeLayerSlice& dst = slices[size_t(tree.first_layer) + k];
            // From here on the count means trees, not branches. The first tree's polygons are
            // moved in and later ones appended without a union; a count of 2 or more tells the
            // emission loop to unite them.
            if (++dst.branch_count == 1) {
                dst.polygons = std::move(src.polygons);
                dst.bottom_contacts = std::move(src.bottom_contacts);
            } else {
                dst.polygons.insert(dst.polygons.end(), src.polygons.begin(), src.polygons.end());
                dst.bottom_contacts.insert(dst.bottom_contacts.end(), src.bottom_contacts.begin(),
                                           src.bottom_contacts.end());
            }
        }
    }

    // Slices above the topmost element layer are not emitted.
    const size_t emit_count = std::min(layer_count, elements.size());
    // Every layer that may get support has its entry.
    if (bottom_contacts.size() < emit_count)
        bottom_contacts.resize(emit_count, nullptr);
    if (base_layers.size() < emit_count)
        base_layers.resize(emit_count, nullptr);
    // Scaled units: 30000 is 0.03 mm, so a coarser resolution setting does not coarsen the
    // outlines further.
    const double tolerance = std::min<double>(params.resolution, 30000);
    const auto allocate = [&](SupportGenLayerType kind, size_t l) -> SupportGenLayer& {
        // Called from several threads at once, hence the lock for the allocation. The fields are
        // filled in afterwards, when the layer is not yet in either list.
        SupportGenLayer& layer = storage.allocate(storage.lock(), kind);
        layer.print_z = heights.layer_print_z(int64_t(l));
        // The lowest layer reaches down to 0, the others to the print height of the layer beneath.
        // With no raft, object bottom 0, first height 0.3 and layer height 0.2, layer 2 spans 0.5
        // to 0.7.
        layer.lower_z = l == 0 ? 0. : heights.layer_print_z(int64_t(l) - 1);
        layer.height = layer.print_z - layer.lower_z;
        return layer;
    };
    tbb::parallel_for(
        tbb::blocked_range<size_t>(0, emit_count, 1),
        [&](const tbb::blocked_range<size_t>& range) {
            // Each index writes its own entries of the two lists, which were sized beforehand, so
            // the lists need no lock.
            for (size_t l = range.begin(); l < range.end(); ++l) {
                TreeLayerSlice& s = slices[l];
                Polygons base = s.branch_count < 2 ? std::move(s.polygons) : clip_union(s.polygons);
                Polygons bottom = s.branch_count < 2 ? std::move(s.bottom_contacts)
                                                     : clip_union(s.bottom_contacts);
                if (!base.empty()) {
                    base =
                        polygons_simplify_by_tolerance(clip_union(base), params.support_line_width);
                    base = simplify_polygons_each(base, tolerance, false);
                    // Branches that ring a gap smaller than 2 mm both ways fill it:
                    // the gap's wall would stand over the branches below it, on nothing.
                    std::erase_if(base, [](const Polygon& hole) {
                        // Outer contours have positive area and stay whatever their size; removing
                        // a hole's contour is what fills it.
                        if (!(hole.signed_area() < 0))
                            return false;
                        const Point size = hole.extents().extent();
                        // Both extents must be under the limit: a hole of 1.5 by 1.5 mm is filled,
                        // one of 1.5 by 3 mm stays open.
                        return size.x < 2000000 && size.y < 2000000;
                    });
                }
                if (l < top_contacts.size() && top_contacts[l] != nullptr &&
                    !top_contacts[l]->polygons.empty() && !base.empty()) {
                    // The top contact already covers this area, so it is cut away to keep the
                    // layer from being supported twice in the same place.
                    base = clip_diff(base, top_contacts[l]->polygons);
                    if (!bottom.empty())
                        bottom = clip_diff(bottom, top_contacts[l]->polygons);
                }
                if (!bottom.empty()) {
                    // The bottom contact takes precedence over the base. It has to be trimmed by
                    // the top contact first, or the base would lose area to a part of it that is
                    // then dropped.
                    base = clip_diff(base, bottom);
                    SupportGenLayer& layer = allocate(SupportGenLayerType::BottomContact, l);
                    bottom_contacts[l] = &layer;
                    layer.polygons = std::move(bottom);
                }
                // Tested again because the subtractions may have used up the whole base; the
                // layer's base entry is then left as it was.
                if (!base.empty()) {
                    SupportGenLayer& layer = allocate(SupportGenLayerType::Base, l);
                    base_layers[l] = &layer;
                    layer.polygons = clip_union(base);
                }
                // An exception thrown here on a worker thread stops the loop, and TBB rethrows it
                // in the calling thread.
                cancel();
            }
        },
        tbb::simple_partitioner());
}

} // namespace Plyvex
