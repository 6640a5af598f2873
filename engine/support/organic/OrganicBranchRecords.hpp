#pragma once

// The records the organic branch drawing shares: the growth's placed
// elements (read only), the drawing's own view of them linked downward with
// their relaxed centres, the trees and branch paths cut from that graph, the
// per-layer slices, and the rules converting layer indices and print heights.

#include "engine/geometry/Point.hpp"
#include "engine/geometry/Polygon.hpp"

#include <cstdint>
#include <limits>
#include <vector>

namespace Plyvex {

struct ObjectSlicingParams;
struct OrganicTreeParameters;

// One placed circle of an organic branch on one support layer, as the growth
// leaves it.
struct OrganicElement {
    int32_t layer = 0;
    uint32_t effective_height = 0;
    uint32_t layers_to_tip = 0;
    // Scaled; both coordinates at the int32 maximum mean unset.
    Point position{std::numeric_limits<int32_t>::max(), std::numeric_limits<int32_t>::max()};
    double foot_widening = 0;
    // Indices into the elements of the layer above.
    std::vector<int32_t> parent_indices;
    bool rests_on_model = false;
    bool hangs_free = false;

    bool position_set() const {
        return position.x != std::numeric_limits<int32_t>::max() ||
               position.y != std::numeric_limits<int32_t>::max();
    }
};

// The elements of every support layer, index 0 the lowest.
using OrganicElementLayers = std::vector<std::vector<OrganicElement>>;

// Radius of the element in scaled units, with its foot widening.
int32_t element_radius(const OrganicElement& element, const OrganicTreeParameters& params);

// Print heights of support layers (mm): raft layers first, then the object's.
class OrganicLayerZ {
public:
    OrganicLayerZ(const ObjectSlicingParams& slicing, const std::vector<double>& raft_layers);
    double layer_print_z(int64_t layer) const;
    int32_t layer_index_at_or_above(double z) const;
    int32_t layer_index_at_or_below(double z) const;

private:
    std::vector<double> m_raft;
    double m_object_bottom = 0;
    double m_first_height = 0;
    double m_layer_height = 0;
};

// Every element with the index of the element below that carries it.
struct OrganicLinkDown {
    struct Entry {
        int32_t layer = 0;
        int32_t index = 0;
        // Index on the layer below; -1 for none.
        int32_t child = -1;
    };
    // In layer order, each layer in sequence order.
    std::vector<Entry> entries;
    // Entry k: entries of all layers below k; one more than layers.
    std::vector<uint64_t> layer_offsets;

    size_t slot(int32_t layer, int32_t index) const {
        return size_t(layer_offsets[size_t(layer)]) + size_t(index);
    }
};

// Links each element to the element below whose parents name it; a parent
// without a position gets no link. The lowest child index wins.
OrganicLinkDown link_elements_down(const OrganicElementLayers& layers);

struct OrganicElementRef {
    int32_t layer = 0;
    int32_t index = 0;
};

// Elements on consecutive layers going upward, each the parent of the one
// before; at least two.
struct TreeBranchPath {
    std::vector<OrganicElementRef> path;
    bool starts_at_root = false;
    bool ends_at_tip = false;
};

struct TreeLayerSlice {
    Polygons polygons;
    Polygons bottom_contacts;
    // How many branch slices were merged in.
    uint64_t branch_count = 0;
};

struct OrganicTree {
    std::vector<TreeBranchPath> branches;
    // Slice k belongs to layer first_layer + k.
    std::vector<TreeLayerSlice> slices;
    // -1 while the tree has no slice.
    int32_t first_layer = -1;
};

// Cuts the element graph into trees, each started by an element with a
// parent that no earlier tree reached, and each tree into branch paths
// between bifurcations, depth first. `visited` holds one flag per link-down
// slot. Iterative: deep trees cannot overflow the stack.
std::vector<OrganicTree> collect_organic_trees(const OrganicElementLayers& layers,
                                               const OrganicLinkDown& links,
                                               std::vector<uint8_t>& visited);

} // namespace Plyvex
