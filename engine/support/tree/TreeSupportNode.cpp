// One node of a layer-based tree support branch on one layer.

#include "engine/support/tree/TreeSupportNode.hpp"

#include <algorithm>
#include <limits>

namespace Plyvex {

TreeSupportNode::TreeSupportNode(const Point& position, int32_t layers_from_tip,
                                 int32_t layer_index, int32_t roof_layers_left, bool reaches_plate,
                                 TreeSupportNode* parent, double mm_from_tip)
    : mm_from_tip(mm_from_tip), position(position), parent(parent), layer_index(layer_index),
      layers_from_tip(layers_from_tip), roof_layers_left(roof_layers_left),
      reaches_plate(reaches_plate) {
    if (parent == nullptr)
        return;
    kind = parent->kind;
    overhang = parent->overhang;
    parent->child = this;
}

int16_t floor_layer_count(int32_t configured) {
    // Below -1 no node counts any more than at -1 (none); one below the
    // largest, as the node under the bottom layer counts one more.
    return int16_t(std::clamp<int32_t>(configured, -1, std::numeric_limits<int16_t>::max() - 1));
}

} // namespace Plyvex
