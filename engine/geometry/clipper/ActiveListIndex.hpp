#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// A balanced search tree over the order of the sweep's active list, so that a
// new edge finds its place by descending the tree instead of walking the list
// from its start (a walk that made rings of many local minima quadratic). The
// tree knows only the order: two edges that trade places trade nodes, an edge
// that takes over from another takes its node. E holds int32_t index_node.
// Nodes are balanced as a treap with priorities from a fixed generator, so
// the shape, like everything else of a run, is the same on every run.
namespace Plyvex::ClipperEngine {

template <class E>
class ActiveListIndex {
public:
    void clear() {
        m_nodes.clear();
        m_free.clear();
        m_root = none;
        m_state = seed;
    }
    size_t capacity_bytes() const {
        return m_nodes.capacity() * sizeof(Node) + m_free.capacity() * sizeof(int32_t);
    }

    void insert_front(E* e) {
        const int32_t n = new_node(e);
        if (m_root == none) {
            m_root = n;
            return;
        }
        int32_t m = m_root;
        while (node(m).left != none)
            m = node(m).left;
        attach(n, m, true);
    }

    void insert_after(E* pred, E* e) {
        const int32_t n = new_node(e);
        int32_t m = pred->index_node;
        if (node(m).right == none) {
            attach(n, m, false);
            return;
        }
        m = node(m).right;
        while (node(m).left != none)
            m = node(m).left;
        attach(n, m, true);
    }

    void remove(E* e) {
        const int32_t n = e->index_node;
        e->index_node = none;
        // Rotate the node down to a leaf, keeping the heap order of the rest.
        for (;;) {
            const int32_t l = node(n).left, r = node(n).right;
            if (l == none && r == none)
                break;
            if (r == none || (l != none && node(l).priority > node(r).priority))
                rotate_up(l);
            else
                rotate_up(r);
        }
        const int32_t p = node(n).parent;
        if (p == none)
            m_root = none;
        else if (node(p).left == n)
            node(p).left = none;
        else
            node(p).right = none;
        m_free.push_back(n);
    }

    // to takes the place of from, which leaves the list.
    void replace(E* from, E* to) {
        to->index_node = from->index_node;
        from->index_node = none;
        node(to->index_node).edge = to;
    }

    void exchange(E* a, E* b) {
        const int32_t na = a->index_node, nb = b->index_node;
        a->index_node = nb;
        b->index_node = na;
        node(na).edge = b;
        node(nb).edge = a;
    }

    // The first edge of the list for which before(edge) is false, when before
    // holds on a prefix of the list; null when it holds for every edge.
    template <class Before>
    E* first_not(Before before) const {
        E* found = nullptr;
        for (int32_t m = m_root; m != none;) {
            const Node& x = node(m);
            if (before(x.edge)) {
                m = x.right;
            } else {
                found = x.edge;
                m = x.left;
            }
        }
        return found;
    }

    E* last() const {
        if (m_root == none)
            return nullptr;
        int32_t m = m_root;
        while (node(m).right != none)
            m = node(m).right;
        return node(m).edge;
    }

private:
    static constexpr int32_t none = -1;
    static constexpr uint32_t seed = 2463534242u;

    struct Node {
        int32_t left;
        int32_t right;
        int32_t parent;
        uint32_t priority;
        E* edge;
    };

    Node& node(int32_t i) { return m_nodes[size_t(i)]; }
    const Node& node(int32_t i) const { return m_nodes[size_t(i)]; }

    uint32_t next_priority() {
        // xorshift32
        m_state ^= m_state << 13;
        m_state ^= m_state >> 17;
        m_state ^= m_state << 5;
        return m_state;
    }

    int32_t new_node(E* e) {
        int32_t n;
        if (m_free.empty()) {
            n = int32_t(m_nodes.size());
            m_nodes.push_back({});
        } else {
            n = m_free.back();
            m_free.pop_back();
        }
        node(n) = {none, none, none, next_priority(), e};
        e->index_node = n;
        return n;
    }

    // Hangs leaf n under m (on the side given) and restores the heap order.
    void attach(int32_t n, int32_t m, bool as_left) {
        (as_left ? node(m).left : node(m).right) = n;
        node(n).parent = m;
        while (node(n).parent != none && node(node(n).parent).priority < node(n).priority)
            rotate_up(n);
    }

    // Lifts n above its parent, keeping the in-order sequence.
    void rotate_up(int32_t n) {
        const int32_t p = node(n).parent;
        const int32_t g = node(p).parent;
        if (node(p).left == n) {
            const int32_t c = node(n).right;
            node(p).left = c;
            if (c != none)
                node(c).parent = p;
            node(n).right = p;
        } else {
            const int32_t c = node(n).left;
            node(p).right = c;
            if (c != none)
                node(c).parent = p;
            node(n).left = p;
        }
        node(p).parent = n;
        node(n).parent = g;
        if (g == none)
            m_root = n;
        else if (node(g).left == p)
            node(g).left = n;
        else
            node(g).right = n;
    }

    std::vector<Node> m_nodes;
    std::vector<int32_t> m_free;
    int32_t m_root = none;
    uint32_t m_state = seed;
};

} // namespace Plyvex::ClipperEngine
