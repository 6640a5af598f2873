#pragma once

// One node of a layer-based tree support branch on one layer, linked to the
// node above it (parent) and the one below it (child).

#include "engine/geometry/ExPolygon.hpp"
#include "engine/geometry/Point.hpp"

#include <cstdint>

namespace Plyvex {

// A large model's tree holds hundreds of thousands of nodes at once: the
// members are ordered so that none needs padding, the flags share one byte,
// and what a layer's nodes share (where they print) or only some nodes have
// (the nodes merged into one) is kept by the arena beside them.
struct TreeSupportNode {
    enum Kind : uint8_t { Circle = 0, PolygonNode = 2 };

    // The last waves of the branch smoothing that moved and that read the
    // node; -1 for none.
    struct SmoothingWaves {
        int32_t moved;
        int32_t read;
    };

    // Millimetres from the contact point along the branch.
    double mm_from_tip = 0;
    union {
        // While the branches grow: the largest move per layer (mm), cached
        // on first use; 0 until computed.
        double max_step = 0;
        // Afterwards, while `waves_here`: the smoothing's waves of the node,
        // kept in the place of the step nothing reads any more.
        SmoothingWaves waves;
    };
    Point position;
    // The move that made this node from its parent.
    Point last_move;
    // The overhang area the branch started from; not owned.
    const ExPolygon* overhang = nullptr;
    // Not owned: every node of a run belongs to the run's arena.
    TreeSupportNode* parent = nullptr;
    TreeSupportNode* child = nullptr;
    int32_t layer_index = 0;
    // Layers below the contact layer; negative inside the top gap.
    int32_t layers_from_tip = 0;
    int32_t roof_layers_left = 0;
    // Bottom interface layers from here down to the object, counted as
    // floor_layer_count() gives them.
    int16_t floor_layers_above = 0;
    Kind kind = Circle;
    bool merged_here : 1 = false;
    bool on_corner : 1 = false;
    bool smoothed : 1 = false;
    bool reaches_plate : 1 = false;
    bool waves_here : 1 = false;

    TreeSupportNode() = default;
    // With a parent the node takes its kind and overhang and becomes the
    // parent's child. Where its layer prints and the nodes merged into the
    // parent are the arena's.
    TreeSupportNode(const Point& position, int32_t layers_from_tip, int32_t layer_index,
                    int32_t roof_layers_left, bool reaches_plate, TreeSupportNode* parent,
                    double mm_from_tip);
    TreeSupportNode(const TreeSupportNode&) = delete;
    TreeSupportNode& operator=(const TreeSupportNode&) = delete;
};

// The bottom interface layer count `floor_layers_above` is measured against:
// the configured one, within what the member holds.
int16_t floor_layer_count(int32_t configured);

} // namespace Plyvex
