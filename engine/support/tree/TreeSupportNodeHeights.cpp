// Where the grown tree support nodes print: on their object layer, or, with
// support layers independent of the object, on evenly re-spaced layers
// between the interface layers.

#include "engine/print/Layer.hpp"
#include "engine/print/Print.hpp"
#include "engine/print/PrintObject.hpp"
#include "engine/support/tree/TreeSupportGenerator.hpp"
#include "engine/support/tree/TreeSupportNode.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace Plyvex {
namespace {

void place_nodes_at(std::vector<TreeSupportNode*>& nodes, double print_z, double height) {
    for (TreeSupportNode* node : nodes) {
        node->print_z = print_z;
        node->height = height;
    }
}

} // namespace

void TreeSupportGenerator::settle_node_heights(TreeSupportNodeLists& contact_nodes) const {
    const LayerPtrs& layers = object->layers();
    if (object_config->tree_support_adaptive_layer_height.value || layers.empty())
        return;
    const size_t count = std::min(layers.size(), contact_nodes.size());
    if (!object->print()->config().independent_support_layer_height.value || is_slim) {
        for (size_t k = 0; k < count; ++k)
            place_nodes_at(contact_nodes[k], layers[k]->print_z, layers[k]->height);
        return;
    }
    const double max_height = slicing_params.max_support_layer_height;
    // A plan without a usable support layer height cannot be re-spaced.
    if (object_config->layer_height.value == slicing_params.max_layer_height || !(max_height > 0))
        return;

    const int32_t bottom_layers = object_config->support_interface_bottom_layers.value;
    std::vector<size_t> fixed{0};
    if (count > 0)
        place_nodes_at(contact_nodes[0], layers[0]->print_z, layers[0]->height);
    for (size_t k = 1; k < count; ++k) {
        const bool interface = std::any_of(
            contact_nodes[k].begin(), contact_nodes[k].end(), [&](const TreeSupportNode* node) {
                return node->roof_layers_left > 0 || node->floor_layers_above == bottom_layers;
            });
        if (interface) {
            fixed.push_back(k);
            place_nodes_at(contact_nodes[k], layers[k]->print_z, layers[k]->height);
        }
    }
    for (size_t i = 1; i < fixed.size(); ++i) {
        const size_t below = fixed[i - 1], k = fixed[i];
        const double z0 = layers[below]->print_z;
        const double gap = layers[k]->print_z - layers[k]->height - z0;
        const double steps = std::ceil(gap / max_height);
        if (!(steps > 1))
            continue;
        const double h = gap / steps;
        double z = z0 + h;
        for (size_t j = below + 1; j < k; ++j) {
            std::vector<TreeSupportNode*>& nodes = contact_nodes[j];
            if (nodes.empty())
                continue;
            if (std::abs(z - nodes.front()->print_z) < h * 0.5 + 0.0001) {
                place_nodes_at(nodes, z, h);
                z += h;
            } else {
                place_nodes_at(nodes, 0, 0);
            }
        }
    }
}

} // namespace Plyvex
