// The per-tree task of the organic branch drawing.

#include "engine/support/organic/BranchSlicing.hpp"

#include "engine/geometry/ops/BooleanFamilies.hpp"
#include "engine/slicing/MeshSliceOptions.hpp"
#include "engine/slicing/MeshSlicer.hpp"

#include <algorithm>
#include <numbers>

namespace Plyvex {

// Stations keep the order of the path. A centre is found through its link-down slot, while the
// radius comes from the element itself; both are scaled by 1e-6, so 2000000 units become 2 mm.
std::vector<TubeStation> organic_path_stations(const OrganicBranchInputs& in,
                                               const TreeBranchPath& branch) {
    std::vector<TubeStation> stations;
    stations.reserve(branch.path.size());
    for (const OrganicElementRef& ref : branch.path) {
        const Point& c = in.centres[in.links.slot(ref.layer, ref.index)];
        const OrganicElement& e = in.layers[size_t(ref.layer)][size_t(ref.index)];
        stations.push_back({Vec3d(c.x * 1e-6, c.y * 1e-6, in.heights.layer_print_z(ref.layer)),
                            float(double(element_radius(e, in.params)) * 1e-6)});
    }
    return stations;
}

namespace {

// Holes carry a negative signed area, so they are subtracted from the sum.
double branch_slicing_area(const Polygons& polygons) {
    double a = 0;
    for (const Polygon& p : polygons)
        a += p.signed_area();
    return a;
}

// Lets a root that stands on nothing drop towards the plate while enough of
// it stays clear of the model; returns the dropped slices, highest first.
std::vector<Polygons> drop_root_down(const OrganicBranchInputs& in, const OrganicElement& root,
                                     int32_t first_layer, const Polygons& lowest) {
    const int64_t r = element_radius(root, in.params);
    // Integer division gives whole layers: a radius of 1000000 with a layer height of 200000 lets
    // the root drop by at most 25 layers. A root that hangs free may go down to layer 0.
    const int64_t reach = (5 * r) / in.params.layer_height;
    const int32_t bottom = root.hangs_free ? 0 : int32_t(std::max<int64_t>(0, first_layer - reach));
    // The drop ends below the larger of a fifth of the root's circle and half of a circle of
    // branch_radius. The root's own circle decides once its radius exceeds about 1.58 times
    // branch_radius.
    const double stop_area = std::max(0.2 * std::numbers::pi * double(r) * double(r),
                                      0.5 * std::numbers::pi * double(in.params.branch_radius) *
                                          in.params.branch_radius);
    std::vector<Polygons> dropped;
    // Each layer is cut from the slice above it, so the shape can only shrink on the way down.
    // dropped[i] belongs to layer first_layer - 1 - i, and the layer that fails the area test is
    // not kept.
    for (int32_t l = first_layer - 1; l >= bottom; --l) {
        Polygons rest = clip_diff_cropped(dropped.empty() ? lowest : dropped.back(),
                                          in.cache.collision(0, l, false));
        if (branch_slicing_area(rest) < stop_area)
            break;
        dropped.push_back(std::move(rest));
    }
    return dropped;
}

} // namespace

void slice_tree_branches(const OrganicBranchInputs& in, OrganicTree& tree,
                         const std::function<void()>& cancel) {
    IndexedMesh mesh;
    std::vector<float> zs;
    std::vector<Polygons> bottom_contacts;
    MeshSliceOptions options;
    options.loop_mode = LoopMode::AllOuter;
    const int32_t floor_layers = in.params.settings.support_floor_layers;
    const auto no_cancel = [] {};
    for (const TreeBranchPath& branch : tree.branches) {
        // The tube is appended to the mesh, so the previous branch has to be removed first.
        mesh.clear();
        const auto [z_bottom, z_top] = mesh_branch_tube(organic_path_stations(in, branch), mesh);
        const OrganicElementRef& first_ref = branch.path.front();
        const OrganicElementRef& last_ref = branch.path.back();
        // A root starts at its own layer although its cap reaches lower. Other branches also take
        // the layers their lower cap covers, and the top end is treated likewise for tips.
        int32_t first_layer =
            branch.starts_at_root
                ? first_ref.layer
                : std::min(first_ref.layer, in.heights.layer_index_at_or_above(z_bottom));
        int32_t end_layer =
            (branch.ends_at_tip
                 ? last_ref.layer
                 : std::max(last_ref.layer, in.heights.layer_index_at_or_below(z_top))) +
            1;
        zs.clear();
        // One plane per layer, halfway between its bottom and top: print heights of 0.2 and 0.4 mm
        // for layers 0 and 1 give planes at 0.1 and 0.3 mm.
        for (int32_t l = first_layer; l < end_layer; ++l)
            zs.push_back(float(0.5 * ((l == 0 ? 0. : in.heights.layer_print_z(l - 1)) +
                                      in.heights.layer_print_z(l))));
        std::vector<Polygons> slices = slice_mesh(mesh, zs, options, cancel);
        bottom_contacts.clear();
        for (size_t k = 0; k < slices.size(); ++k)
            slices[k] =
                clip_diff_cropped(slices[k], in.cache.collision(0, first_layer + int32_t(k), true));

        size_t empty_count = 0;
        // Empty slices at the bottom are counted but stay in the list, so slices[k] still belongs
        // to first_layer + k. A root whose lowest slice is empty gets neither contacts nor a drop.
        if (!slices.empty() && slices.front().empty()) {
            while (empty_count < slices.size() && slices[empty_count].empty())
                ++empty_count;
        } else if (!slices.empty() && branch.starts_at_root) {
            const OrganicElement& root =
                in.layers[size_t(first_ref.layer)][size_t(first_ref.index)];
            if (root.rests_on_model) {
                if (floor_layers > 0)
                    bottom_contacts.push_back(clip_intersect_cropped(
                        slices.front(), in.cache.placeable_areas(0, first_layer, no_cancel)));
            } else if (first_layer > 0) {
                std::vector<Polygons> dropped =
                    drop_root_down(in, root, first_layer, slices.front());
                if (floor_layers > 0)
                    for (int64_t i = int64_t(dropped.size()) - 2; i >= 0; --i)
                        bottom_contacts.push_back(clip_intersect_cropped(
                            dropped[size_t(i)],
                            in.cache.placeable_areas(0, first_layer - int32_t(i) - 1, no_cancel)));
                // The dropped slices come highest first. They are reversed before they go in
                // front, and first_layer moves down by their number, so that index and layer still
                // agree.
                first_layer -= int32_t(dropped.size());
                std::reverse(dropped.begin(), dropped.end());
                slices.insert(slices.begin(), std::make_move_iterator(dropped.begin()),
                              std::make_move_iterator(dropped.end()));
            }
        }
        first_layer += int32_t(empty_count);
        // When all slices are empty, this takes end_layer back to the original first layer, and
        // the branch is skipped below.
        while (!slices.empty() && slices.back().empty()) {
            slices.pop_back();
            --end_layer;
        }
        if (first_layer >= end_layer)
            continue;

        // A negative first_layer marks a tree without slices. Otherwise the range becomes the
        // union of both: a tree on layers 5 to 9 and a branch on 3 to 11 give 3 and 12.
        const int32_t new_first =
            tree.first_layer < 0 ? first_layer : std::min(first_layer, tree.first_layer);
        const int32_t new_end =
            tree.first_layer < 0
                ? end_layer
                : std::max(tree.first_layer + int32_t(tree.slices.size()), end_layer);
        // Empty layers go in at the front so that the slices already merged keep their layers; the
        // resize then only extends the top.
        if (tree.first_layer >= 0 && tree.first_layer > new_first)
            tree.slices.insert(tree.slices.begin(), size_t(tree.first_layer - new_first),
                               TreeLayerSlice{});
        tree.slices.resize(size_t(new_end - new_first));
        // Takes the skipped empty slices back out: with first_layer 12 and two of them the base is
        // 10, and layer 12 reads slices[2].
        const int32_t slice_base = first_layer - int32_t(empty_count);
        for (int32_t l = first_layer; l < end_layer; ++l) {
            const size_t j = size_t(l - slice_base);
            if (j >= slices.size() || slices[j].empty())
                continue;
            TreeLayerSlice& d = tree.slices[size_t(l - new_first)];
            // branch_count counts only branches with a nonempty slice here. The first one hands
            // over its polygons; later ones are appended without a union, so polygons of one layer
            // may overlap.
            if (++d.branch_count == 1) {
                d.polygons = std::move(slices[j]);
                if (j < bottom_contacts.size())
                    d.bottom_contacts = std::move(bottom_contacts[j]);
            } else {
                d.polygons.insert(d.polygons.end(), slices[j].begin(), slices[j].end());
                if (j < bottom_contacts.size())
                    d.bottom_contacts.insert(d.bottom_contacts.end(), bottom_contacts[j].begin(),
                                             bottom_contacts[j].end());
            }
        }
        // Set last, because the steps above compare with the old value.
        tree.first_layer = new_first;
    }
}

} // namespace Plyvex
