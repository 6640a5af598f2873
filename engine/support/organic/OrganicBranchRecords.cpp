// The organic branch drawing's records: radii, layer heights, the downward
// links and the trees.

#include "engine/support/organic/OrganicBranchRecords.hpp"

#include "engine/print/SlicingParameters.hpp"
#include "engine/support/organic/OrganicTreeParameters.hpp"
#include "engine/utils/Exception.hpp"
#include "engine/utils/SaturatedCast.hpp"

#include <algorithm>
#include <cmath>
#include <string>

namespace Plyvex {

// Supplies the lookups and the graph structure that the branch drawing works from: element radii,
// conversion between layer index and print height, downward links and trees. Linking goes through
// the layers from the bottom up and also builds the offsets that turn a layer and index into one
// flat slot. Collecting trees uses those slots for its visited flags, so the links must come from
// the same element layers. Elements are read and not changed.
int32_t element_radius(const OrganicElement& element, const OrganicTreeParameters& p) {
    return p.real_radius_at(element.effective_height, element.layers_to_tip, element.foot_widening);
}

OrganicLayerZ::OrganicLayerZ(const ObjectSlicingParams& slicing,
                             const std::vector<double>& raft_layers)
    : m_raft(raft_layers), m_object_bottom(slicing.object_bottom_z),
      m_first_height(slicing.object_first_layer_height), m_layer_height(slicing.layer_height) {}

// Raft layers come from the table, later ones from a formula. With 3 raft layers, object bottom
// 1.0, first height 0.3 and layer height 0.2, layer 3 prints at 1.3 and layer 5 at 1.7.
double OrganicLayerZ::layer_print_z(int64_t layer) const {
    if (layer < int64_t(m_raft.size()))
        return m_raft[size_t(std::max<int64_t>(0, layer))];
    return m_object_bottom + m_first_height +
           double(layer - int64_t(m_raft.size())) * m_layer_height;
}

// Inverts the object formula, rounding up, and does not search the raft: the lowest answer is the
// first object layer. In the example of layer_print_z, 1.4 gives ceil(0.5) = 1, so layer 4 at 1.5.
// The saturated cast keeps a huge quotient within int32_t.
int32_t OrganicLayerZ::layer_index_at_or_above(double z) const {
    const double q = std::ceil((z - m_object_bottom - m_first_height) / m_layer_height);
    return int32_t(m_raft.size()) + std::max(0, saturated_cast<int32_t>(q));
}

// Rounds down instead, so 1.4 gives layer 3 at 1.3. Heights under the first object layer give that
// layer as well, although it lies above them.
int32_t OrganicLayerZ::layer_index_at_or_below(double z) const {
    const double q = std::floor((z - m_object_bottom - m_first_height) / m_layer_height);
    return int32_t(m_raft.size()) + std::max(0, saturated_cast<int32_t>(q));
}

OrganicLinkDown link_elements_down(const OrganicElementLayers& layers) {
    OrganicLinkDown out;
    out.layer_offsets.push_back(0);
    // child[k][i]: the element below that carries element i of layer k.
    std::vector<int32_t> children;
    for (size_t k = 0; k < layers.size(); ++k) {
        const std::vector<OrganicElement>& layer = layers[k];
        // Collects the links for the layer above while this one is processed. For the top layer it
        // is empty, so a parent named there fails the range check below.
        std::vector<int32_t> next(k + 1 < layers.size() ? layers[k + 1].size() : 0, -1);
        for (size_t i = 0; i < layer.size(); ++i) {
            const int32_t child = k == 0 || i >= children.size() ? -1 : children[i];
            for (int32_t p : layer[i].parent_indices) {
                if (p < 0 || size_t(p) >= next.size())
                    throw InvalidArgument("Organic tree support: element " + std::to_string(i) +
                                          " of layer " + std::to_string(k) + " names parent " +
                                          std::to_string(p) + " of a layer holding " +
                                          std::to_string(next.size()) + " elements");
                // The unplaced parent keeps child -1 but still gets its entry, so the slots stay
                // aligned with the elements.
                if (!layers[k + 1][size_t(p)].position_set())
                    continue;
                // Several elements naming one parent: the lowest index wins.
                if (next[size_t(p)] < 0)
                    next[size_t(p)] = int32_t(i);
            }
            out.entries.push_back({int32_t(k), int32_t(i), child});
        }
        // Layers of 2 and 3 elements give offsets 0, 2, 5, so index 2 on layer 1 has slot 4.
        out.layer_offsets.push_back(out.entries.size());
        children = std::move(next);
    }
    return out;
}

namespace {

// The parent slot of `ref`'s parent `p`, on the layer above.
OrganicElementRef organic_parent(const OrganicElementRef& ref, int32_t p) {
    return {ref.layer + 1, p};
}

} // namespace

std::vector<OrganicTree> collect_organic_trees(const OrganicElementLayers& layers,
                                               const OrganicLinkDown& links,
                                               std::vector<uint8_t>& visited) {
    std::vector<OrganicTree> trees;
    visited.assign(links.entries.size(), 0);
    const auto element = [&](const OrganicElementRef& r) -> const OrganicElement& {
        return layers[size_t(r.layer)][size_t(r.index)];
    };
    const auto mark = [&](const OrganicElementRef& r) {
        visited[links.slot(r.layer, r.index)] = 1;
    };
    // Depth first: a bifurcation's own branches come before the next parent
    // of the element that led to it. Each frame is (start, next parent).
    struct Frame {
        OrganicElementRef start;
        size_t next_parent;
        // The tree had no branch when this element's collection began.
        bool at_root;
    };
    // Goes upward, so an element reached from below is already marked and does not start a tree of
    // its own. The top layer is left out since nothing lies above it.
    for (size_t k = 0; k + 1 < layers.size(); ++k)
        for (size_t i = 0; i < layers[k].size(); ++i) {
            const OrganicElementRef root{int32_t(k), int32_t(i)};
            // An element without parents cannot form a path of two, so it starts no tree.
            if (visited[links.slot(root.layer, root.index)] != 0 ||
                layers[k][i].parent_indices.empty())
                continue;
            OrganicTree& tree = trees.emplace_back();
            std::vector<Frame> stack{{root, 0, true}};
            mark(root);
            while (!stack.empty()) {
                Frame& frame = stack.back();
                const OrganicElement& s = element(frame.start);
                // All parents of this element are done; the loop returns to the bifurcation or
                // root below it.
                if (frame.next_parent >= s.parent_indices.size()) {
                    stack.pop_back();
                    continue;
                }
                const bool at_root = frame.at_root;
                // The counter advances before any push, so the frame resumes at its next parent
                // later. The push may reallocate the stack and invalidate `frame`, which is not
                // used after it.
                OrganicElementRef current =
                    organic_parent(frame.start, s.parent_indices[frame.next_parent++]);
                TreeBranchPath branch;
                branch.starts_at_root = at_root;
                // The starting element is part of the path. A bifurcation thus ends one path and
                // begins each of those above it, so the pieces join without a gap: if element C on
                // 0-1-C has parents D and E, the paths are 0-1-C, C-D and C-E, each of the last
                // two running on upward.
                branch.path = {frame.start, current};
                bool bifurcation = false;
                while (true) {
                    const OrganicElement& e = element(current);
                    // Tested before marking and stepping on, because an element with several
                    // parents closes the path and is expanded from its own frame.
                    if (e.parent_indices.size() > 1) {
                        bifurcation = true;
                        break;
                    }
                    mark(current);
                    if (e.parent_indices.empty())
                        break;
                    current = organic_parent(current, e.parent_indices.front());
                    branch.path.push_back(current);
                }
                // The walk ends in just two ways: at a bifurcation or at an element without
                // parents, which is a tip.
                branch.ends_at_tip = !bifurcation;
                tree.branches.push_back(std::move(branch));
                if (bifurcation) {
                    mark(current);
                    // Pushed on top, so the paths above this bifurcation are collected before the
                    // remaining parents of the frame below.
                    stack.push_back({current, 0, false});
                }
            }
        }
    return trees;
}

} // namespace Plyvex
