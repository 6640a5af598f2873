// One node of a layer-based tree support branch on one layer.

#include "engine/support/tree/TreeSupportNode.hpp"

namespace Plyvex {

TreeSupportNode::TreeSupportNode(const Point& position, int32_t layers_from_tip,
                                 int32_t layer_index, int32_t roof_layers_left, bool reaches_plate,
                                 TreeSupportNode* parent, double print_z, double height,
                                 double mm_from_tip)
    : mm_from_tip(mm_from_tip), position(position), reaches_plate(reaches_plate),
      roof_layers_left(roof_layers_left), layer_index(layer_index),
      layers_from_tip(layers_from_tip), parent(parent), print_z(print_z), height(height) {
    if (parent == nullptr)
        return;
    kind = parent->kind;
    overhang = parent->overhang;
    if (mm_from_tip == 0)
        this->mm_from_tip = parent->mm_from_tip + parent->height;
    parent->child = this;
    for (TreeSupportNode* merged_node : parent->merged)
        merged_node->child = this;
}

} // namespace Plyvex
