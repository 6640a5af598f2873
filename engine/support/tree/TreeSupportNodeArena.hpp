#pragma once

// Owner of every tree support node made during one generation, kept by the
// layer each node is made on: nodes are freed together, a layer's at once
// when it is released or all when the arena goes or is released, so a node
// still linked from another, or one left behind by an exception, is never
// freed early or leaked. It also keeps where each layer's nodes print and,
// for the nodes that have them, the nodes merged into each.

#include "engine/support/tree/TreeSupportNode.hpp"
#include "engine/utils/Exception.hpp"
#include "engine/utils/PageBlock.hpp"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <type_traits>
#include <unordered_map>
#include <utility>
#include <vector>

namespace Plyvex {

class TreeSupportNodeArena {
public:
    using NodeList = std::vector<TreeSupportNode*>;
    // Where the nodes of a layer print: they all share it.
    struct Placement {
        double print_z = 0;
        double height = 0;
    };

    TreeSupportNodeArena() = default;
    TreeSupportNodeArena(const TreeSupportNodeArena&) = delete;
    TreeSupportNodeArena& operator=(const TreeSupportNodeArena&) = delete;

    // The node, made with TreeSupportNode's arguments, stays at its address
    // until its layer (`layer_index`) is released or the arena goes; its
    // layer prints at `print_z` and `height`, which every node made on the
    // layer gives alike. With a parent an mm_from_tip of 0 continues the
    // parent's distance by the parent's layer height, and the node is also
    // the child of every node merged into the parent. Throws InvalidArgument
    // for a negative layer.
    TreeSupportNode* make(const Point& position, int32_t layers_from_tip, int32_t layer_index,
                          int32_t roof_layers_left, bool reaches_plate, TreeSupportNode* parent,
                          double print_z, double height, double mm_from_tip = 0) {
        if (layer_index < 0)
            throw InvalidArgument("Tree support node arena: no layer " +
                                  std::to_string(layer_index));
        if (size_t(layer_index) >= m_layers.size())
            m_layers.resize(size_t(layer_index) + 1);
        if (parent != nullptr && mm_from_tip == 0)
            mm_from_tip = parent->mm_from_tip + placement(size_t(parent->layer_index)).height;
        Layer& layer = m_layers[size_t(layer_index)];
        layer.placement = {print_z, height};
        TreeSupportNode* node = layer.place();
        // A node freed with its layer may have merged others.
        if (!m_merged.empty())
            m_merged.erase(node);
        std::construct_at(node, position, layers_from_tip, layer_index, roof_layers_left,
                          reaches_plate, parent, mm_from_tip);
        if (parent != nullptr)
            for (TreeSupportNode* merged_node : merged(*parent))
                merged_node->child = node;
        return node;
    }
    // Nodes held, over every layer.
    size_t size() const {
        size_t count = 0;
        for (const Layer& layer : m_layers)
            count += layer.count;
        return count;
    }
    // Where the layer's nodes print; nowhere (zero) for a layer without any.
    const Placement& placement(size_t layer) const {
        static const Placement nowhere;
        return layer < m_layers.size() ? m_layers[layer].placement : nowhere;
    }
    const Placement& placement(const TreeSupportNode& node) const {
        return placement(size_t(node.layer_index));
    }
    // Moves where the layer's nodes print.
    void place(size_t layer, double print_z, double height) {
        if (layer >= m_layers.size())
            m_layers.resize(layer + 1);
        m_layers[layer].placement = {print_z, height};
    }
    // The nodes merged into `node`, in the order they were merged.
    const NodeList& merged(const TreeSupportNode& node) const {
        static const NodeList none;
        const auto found = m_merged.find(&node);
        return found == m_merged.end() ? none : found->second;
    }
    // The same list, to add to.
    NodeList& merged_list(const TreeSupportNode& node) { return m_merged[&node]; }
    // Frees the merged lists, once no node is made or merged any more.
    void release_merged() { decltype(m_merged)().swap(m_merged); }
    // Frees the nodes made on the layer, once nothing reads them any more.
    // Layers may be released side by side, while no node is made or merged.
    void release_layer(size_t layer) {
        if (layer < m_layers.size())
            m_layers[layer] = Layer();
    }
    // Frees every node at once, once nothing points to them any more.
    void release() {
        std::vector<Layer>().swap(m_layers);
        release_merged();
    }

private:
    static_assert(std::is_trivially_destructible_v<TreeSupportNode>,
                  "the arena reuses and frees places without destroying nodes");

    // A layer's nodes in chunks that never move, each of whole pages mapped
    // for it: the layers drawn side by side free their nodes on other threads
    // than the one that made them, and in that thread's heap the freed
    // chunks stayed resident (elephant100 on eight threads: some 10 MB of the
    // drawing's high). A layer's first chunk is one page, the others two: the
    // part of its last chunk that no node fills stays small.
    struct Layer {
        static constexpr size_t first_chunk_pages = 1;
        static constexpr size_t chunk_pages = 2;

        std::vector<PageBlock> chunks;
        Placement placement;
        size_t count = 0;
        // Places used in the last chunk.
        size_t used = 0;

        TreeSupportNode* place() {
            if (chunks.empty() || used == chunks.back().size() / sizeof(TreeSupportNode)) {
                chunks.emplace_back((chunks.empty() ? first_chunk_pages : chunk_pages) *
                                    PageBlock::page_size());
                used = 0;
            }
            ++count;
            return static_cast<TreeSupportNode*>(chunks.back().data()) + used++;
        }
    };

    std::vector<Layer> m_layers;
    // Looked up only, never iterated.
    std::unordered_map<const TreeSupportNode*, NodeList> m_merged;
};

} // namespace Plyvex
