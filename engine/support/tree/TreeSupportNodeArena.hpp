#pragma once

// Owner of every tree support node made during one generation: nodes are
// freed together when the arena goes or is released, so a node still linked
// from another, or one left behind by an exception, is never freed early or
// leaked.

#include "engine/support/tree/TreeSupportNode.hpp"

#include <cstddef>
#include <deque>
#include <utility>

namespace Plyvex {

class TreeSupportNodeArena {
public:
    TreeSupportNodeArena() = default;
    TreeSupportNodeArena(const TreeSupportNodeArena&) = delete;
    TreeSupportNodeArena& operator=(const TreeSupportNodeArena&) = delete;

    // The node stays at its address until the arena goes.
    template <typename... Args>
    TreeSupportNode* make(Args&&... args) {
        return &m_nodes.emplace_back(std::forward<Args>(args)...);
    }
    size_t size() const { return m_nodes.size(); }
    // Frees every node at once, once nothing points to them any more.
    void release() { std::deque<TreeSupportNode>().swap(m_nodes); }

private:
    // A deque never moves what it holds when it grows.
    std::deque<TreeSupportNode> m_nodes;
};

} // namespace Plyvex
