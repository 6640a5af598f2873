#pragma once

// Owner of every tree support node made during one generation, kept by the
// layer each node is made on: nodes are freed together, a layer's at once
// when it is released or all when the arena goes or is released, so a node
// still linked from another, or one left behind by an exception, is never
// freed early or leaked.

#include "engine/support/tree/TreeSupportNode.hpp"
#include "engine/utils/Exception.hpp"

#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace Plyvex {

class TreeSupportNodeArena {
public:
    TreeSupportNodeArena() = default;
    TreeSupportNodeArena(const TreeSupportNodeArena&) = delete;
    TreeSupportNodeArena& operator=(const TreeSupportNodeArena&) = delete;

    // The node, made with TreeSupportNode's arguments, stays at its address
    // until its layer (`layer_index`) is released or the arena goes. Throws
    // InvalidArgument for a negative layer.
    template <typename... Rest>
    TreeSupportNode* make(const Point& position, int32_t layers_from_tip, int32_t layer_index,
                          Rest&&... rest) {
        if (layer_index < 0)
            throw InvalidArgument("Tree support node arena: no layer " +
                                  std::to_string(layer_index));
        if (size_t(layer_index) >= m_layers.size())
            m_layers.resize(size_t(layer_index) + 1);
        std::unique_ptr<Nodes>& nodes = m_layers[size_t(layer_index)];
        if (!nodes)
            nodes = std::make_unique<Nodes>();
        return &nodes->emplace_back(position, layers_from_tip, layer_index,
                                    std::forward<Rest>(rest)...);
    }
    // Nodes held, over every layer.
    size_t size() const {
        size_t count = 0;
        for (const std::unique_ptr<Nodes>& nodes : m_layers)
            count += nodes ? nodes->size() : 0;
        return count;
    }
    // Frees the nodes made on the layer, once nothing reads them any more.
    // Layers may be released side by side, while no node is made.
    void release_layer(size_t layer) {
        if (layer < m_layers.size())
            m_layers[layer].reset();
    }
    // Frees every node at once, once nothing points to them any more.
    void release() { std::vector<std::unique_ptr<Nodes>>().swap(m_layers); }

private:
    // A deque never moves what it holds when it grows.
    using Nodes = std::deque<TreeSupportNode>;
    std::vector<std::unique_ptr<Nodes>> m_layers;
};

} // namespace Plyvex
