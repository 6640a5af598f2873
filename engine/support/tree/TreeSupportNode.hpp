#pragma once

// One node of a layer-based tree support branch on one layer, linked to the
// node above it (parent) and the one below it (child).

#include "engine/geometry/ExPolygon.hpp"
#include "engine/geometry/Point.hpp"

#include <cstdint>
#include <vector>

namespace Plyvex {

// The members are ordered so that none needs padding: a large model's tree
// holds hundreds of thousands of nodes at once.
struct TreeSupportNode {
    enum Kind : int32_t { Circle = 0, PolygonNode = 2 };

    // Millimetres from the contact point along the branch.
    double mm_from_tip = 0;
    Point position;
    // The move that made this node from its parent.
    Point last_move;
    // Cached branch radius and largest move per layer (mm); 0 until computed.
    double radius = 0;
    double max_step = 0;
    int32_t kind = Circle;
    bool merged_here = false;
    bool on_corner = false;
    bool smoothed = false;
    bool reaches_plate = false;
    // The overhang area the branch started from; not owned.
    const ExPolygon* overhang = nullptr;
    int32_t roof_layers_left = 0;
    int32_t floor_layers_above = 0;
    int32_t layer_index = 0;
    // Layers below the contact layer; negative inside the top gap.
    int32_t layers_from_tip = 0;
    // Not owned: every node of a run belongs to the run's arena.
    TreeSupportNode* parent = nullptr;
    TreeSupportNode* child = nullptr;
    std::vector<TreeSupportNode*> merged;
    double print_z = 0;
    double height = 0;

    TreeSupportNode() = default;
    // With a parent the node takes its kind and overhang and becomes the
    // child of the parent and of every node merged into it; an mm_from_tip of
    // 0 continues the parent's distance by the parent's layer height.
    TreeSupportNode(const Point& position, int32_t layers_from_tip, int32_t layer_index,
                    int32_t roof_layers_left, bool reaches_plate, TreeSupportNode* parent,
                    double print_z, double height, double mm_from_tip = 0);
    TreeSupportNode(const TreeSupportNode&) = delete;
    TreeSupportNode& operator=(const TreeSupportNode&) = delete;
};

} // namespace Plyvex
