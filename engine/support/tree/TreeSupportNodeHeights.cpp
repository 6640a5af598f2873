// Where the grown tree support nodes print: on their object layer, or, with
// support layers independent of the object, on evenly re-spaced layers
// between the interface layers.

#include "engine/print/Layer.hpp"
#include "engine/print/Print.hpp"
#include "engine/print/PrintObject.hpp"
#include "engine/support/tree/TreeSupportGenerator.hpp"
#include "engine/support/tree/TreeSupportNode.hpp"
#include "engine/support/tree/TreeSupportNodeArena.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <utility>
#include <vector>

namespace Plyvex {
namespace {

// Moves where list `k`'s nodes print; an empty list has none to move.
void place_listed(const TreeSupportNodeLists& contact_nodes, TreeSupportNodeArena& arena, size_t k,
                  double print_z, double height) {
    if (!contact_nodes[k].empty())
        arena.place(k, print_z, height);
}

// Whether list `k` holds nodes that print.
bool used(const TreeSupportNodeLists& contact_nodes, const TreeSupportNodeArena& arena, size_t k) {
    return !contact_nodes[k].empty() && arena.placement(k).height > 1e-4;
}

} // namespace

void TreeSupportGenerator::lift_contact_layers(const TreeSupportNodeLists& contact_nodes,
                                               TreeSupportNodeArena& arena) const {
    // The object's layers put a branch's first printed layer a whole number of
    // layers under the overhang; support layers of their own print the gap
    // as asked: such a layer moves up by the difference, each layer stretching
    // or shrinking to meet the one under it.
    const double layer_height = object_config->layer_height.value;
    const double lift = double(top_gap_layer_count() - 1) * layer_height - top_z_gap();
    if (!object->print()->config().independent_support_layer_height.value || !(lift > 1e-4))
        return;
    std::vector<size_t> in_use;
    for (size_t k = 0; k < contact_nodes.size(); ++k)
        if (used(contact_nodes, arena, k))
            in_use.push_back(k);
    // The first layer keeps the print's first layer height.
    std::vector<bool> lifted(in_use.size(), false);
    for (size_t u = 1; u < in_use.size(); ++u) {
        const std::vector<TreeSupportNode*>& nodes = contact_nodes[in_use[u]];
        lifted[u] = std::any_of(nodes.begin(), nodes.end(), [](const TreeSupportNode* node) {
            return node->layers_from_tip == 0;
        });
    }
    const auto z_of = [&](size_t u) {
        return arena.placement(in_use[u]).print_z + (lifted[u] ? lift : 0.);
    };
    // Heights stay within what the support may print; a layer that cannot
    // keep them stays where it is.
    const double max_height = slicing_params.max_support_layer_height;
    const auto fits = [&](size_t u) {
        if (u == 0 || u >= in_use.size() || !(lifted[u] || lifted[u - 1]))
            return true;
        const double h = z_of(u) - z_of(u - 1);
        return h >= slicing_params.min_layer_height - 1e-4 &&
               (!(max_height > 0) || h <= max_height + 1e-4);
    };
    for (size_t u = 1; u < in_use.size(); ++u)
        if (lifted[u] && (!fits(u) || !fits(u + 1)))
            lifted[u] = false;
    std::vector<std::pair<double, double>> placed(in_use.size());
    for (size_t u = 1; u < in_use.size(); ++u)
        placed[u] = {z_of(u), z_of(u) - z_of(u - 1)};
    for (size_t u = 1; u < in_use.size(); ++u)
        if (lifted[u] || lifted[u - 1])
            place_listed(contact_nodes, arena, in_use[u], placed[u].first, placed[u].second);
}

void TreeSupportGenerator::settle_node_heights(const TreeSupportNodeLists& contact_nodes,
                                               TreeSupportNodeArena& arena) const {
    const LayerPtrs& layers = object->layers();
    if (layers.empty())
        return;
    // On a raft the branches stand on its top: their first layer reaches down
    // through the object's gap above the raft.
    const auto stand_on_raft = [&] {
        if (raft_layers > 0 && !contact_nodes.empty() && used(contact_nodes, arena, 0))
            place_listed(contact_nodes, arena, 0, arena.placement(0).print_z,
                         arena.placement(0).print_z - slicing_params.raft_contact_top);
    };
    if (object_config->tree_support_adaptive_layer_height.value) {
        stand_on_raft();
        lift_contact_layers(contact_nodes, arena);
        return;
    }
    const size_t count = std::min(layers.size(), contact_nodes.size());
    if (!object->print()->config().independent_support_layer_height.value || is_slim) {
        for (size_t k = 0; k < count; ++k)
            place_listed(contact_nodes, arena, k, layers[k]->print_z, layers[k]->height);
        stand_on_raft();
        lift_contact_layers(contact_nodes, arena);
        return;
    }
    const double max_height = slicing_params.max_support_layer_height;
    // A plan without a usable support layer height cannot be re-spaced.
    if (object_config->layer_height.value == slicing_params.max_layer_height || !(max_height > 0)) {
        stand_on_raft();
        return;
    }

    const int16_t bottom_layers =
        floor_layer_count(object_config->support_interface_bottom_layers.value);
    std::vector<size_t> fixed{0};
    if (count > 0)
        place_listed(contact_nodes, arena, 0, layers[0]->print_z, layers[0]->height);
    for (size_t k = 1; k < count; ++k) {
        const bool interface = std::any_of(
            contact_nodes[k].begin(), contact_nodes[k].end(), [&](const TreeSupportNode* node) {
                return node->roof_layers_left > 0 || node->floor_layers_above == bottom_layers;
            });
        if (interface) {
            fixed.push_back(k);
            place_listed(contact_nodes, arena, k, layers[k]->print_z, layers[k]->height);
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
            if (contact_nodes[j].empty())
                continue;
            if (std::abs(z - arena.placement(j).print_z) < h * 0.5 + 0.0001) {
                place_listed(contact_nodes, arena, j, z, h);
                z += h;
            } else {
                place_listed(contact_nodes, arena, j, 0, 0);
            }
        }
    }
    stand_on_raft();
    lift_contact_layers(contact_nodes, arena);
}

} // namespace Plyvex
