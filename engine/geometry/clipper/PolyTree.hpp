#pragma once

#include "engine/geometry/clipper/ClipperEnums.hpp"

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

namespace Plyvex::ClipperEngine {

// A node of a nested clipping result (and the input record of the offset
// engine). Nodes are owned by their tree's node store, never by the parent.
template <class PathT>
class PolyNode {
public:
    PathT contour;
    std::vector<PolyNode*> children;
    PolyNode* parent = nullptr;
    int32_t index = 0;
    bool is_open = false;
    JoinType join_type = JoinType::Square;
    EndType end_type = EndType::ClosedPolygon;

    PolyNode() = default;
    PolyNode(const PolyNode&) = default;
    PolyNode& operator=(const PolyNode&) = default;
    virtual ~PolyNode() = default;

    void add_child(PolyNode& child) {
        child.parent = this;
        child.index = int32_t(children.size());
        children.push_back(&child);
    }

    // Outer contours sit at odd depth below the root, holes at even depth.
    bool is_hole() const {
        bool hole = true;
        for (const PolyNode* n = parent; n; n = n->parent)
            hole = !hole;
        return hole;
    }
};

// The root of a nested result; its contour stays empty. Node addresses are
// fixed once linked (the store is reserved before the first node is made),
// so a tree is not copyable; moving re-parents the root's children.
template <class PathT>
class PolyTree : public PolyNode<PathT> {
public:
    using Node = PolyNode<PathT>;
    std::vector<Node> all_nodes;

    PolyTree() = default;
    PolyTree(const PolyTree&) = delete;
    PolyTree& operator=(const PolyTree&) = delete;
    PolyTree(PolyTree&& other) noexcept { *this = std::move(other); }
    PolyTree& operator=(PolyTree&& other) noexcept {
        this->children = std::move(other.children);
        all_nodes = std::move(other.all_nodes);
        for (Node* child : this->children)
            child->parent = this;
        other.clear();
        return *this;
    }
    ~PolyTree() override = default;

    void clear() {
        all_nodes.clear();
        this->children.clear();
    }

    // Stored nodes, without the hidden frame node a negative offset leaves.
    int32_t total() const {
        auto count = int32_t(all_nodes.size());
        if (count > 0 && (this->children.empty() || this->children.front() != &all_nodes.front()))
            --count;
        return count;
    }

    // After a negative offset into a tree: lifts the frame node's children
    // to the root, or empties the tree when there is nothing inside the frame.
    void drop_frame_node() {
        if (this->children.size() != 1 || this->children.front()->children.empty()) {
            clear();
            return;
        }
        Node* frame = this->children.front();
        this->children.front() = frame->children.front();
        this->children.front()->parent = frame->parent;
        for (size_t i = 1; i < frame->children.size(); ++i)
            this->add_child(*frame->children[i]);
    }
};

} // namespace Plyvex::ClipperEngine
