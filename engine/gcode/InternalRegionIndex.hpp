#pragma once

// The internal regions of one layer (its slice surfaces that are neither top nor bottom) in
// a balanced box tree, to tell quickly whether a travel stays inside one of them, where
// oozing ends up hidden in the infill.

#include "engine/geometry/BoundingBox.hpp"
#include "engine/geometry/ExPolygon.hpp"
#include "engine/geometry/Polyline.hpp"

#include <cstdint>
#include <vector>

namespace Plyvex {

class Layer;

class InternalRegionIndex {
public:
    struct Node {
        // -1 empty, -2 inner node, otherwise the index into the regions.
        int64_t index = -1;
        BoundingBox box{Point(INT32_MAX, INT32_MAX), Point(INT32_MIN, INT32_MIN)};
    };

    // Whether the whole travel (object coordinates) lies inside one internal region of
    // the layer. Rebuilds the index when the layer is not the one of the last call. The
    // layer must outlive the next call with it.
    bool contains_travel(const Layer& layer, const Polyline& travel);

    // The tree: node k has its children at 2k + 1 and 2k + 2.
    const std::vector<Node>& tree() const { return m_tree; }
    const std::vector<const ExPolygon*>& regions() const { return m_regions; }

private:
    void rebuild(const Layer& layer);
    void build_node(size_t node, std::vector<Node>& entries, size_t first, size_t last);

    const Layer* m_layer = nullptr;
    std::vector<const ExPolygon*> m_regions;
    std::vector<Node> m_tree;
};

} // namespace Plyvex
