#pragma once

#include "engine/geometry/Point.hpp"

#include <cstdint>
#include <vector>

namespace Plyvex {

// The vertices of one closed polygon as a doubly linked ring inside one
// array, so vertices can be removed and inserted while the ring is walked.
// Nodes are addressed by index; removed nodes go to a free list for reuse.
class PointRing {
public:
    struct Node {
        int32_t x = 0;
        int32_t y = 0;
        int32_t prev = -1;
        int32_t next = -1;
    };

    PointRing() = default;
    // Node i is point i, linked in order and closed; head 0.
    explicit PointRing(const Points& points);

    size_t size() const { return m_count; }
    bool empty() const { return m_count == 0; }
    // A live node where walks start; -1 when the ring is empty.
    int32_t head() const { return m_head; }
    int32_t next(int32_t node) const { return m_nodes[size_t(node)].next; }
    int32_t prev(int32_t node) const { return m_nodes[size_t(node)].prev; }
    Point point(int32_t node) const {
        const Node& n = m_nodes[size_t(node)];
        return Point(n.x, n.y);
    }
    // The live points from the head in ring order.
    Points to_points() const;

    // Links a new vertex in before `node` (the first vertex when the ring is
    // empty); returns its index.
    int32_t insert_before(int32_t node, const Point& p);
    // Unlinks the vertex; returns its successor, -1 when the ring became empty.
    int32_t erase(int32_t node);
    void clear();

    // Drops vertices closer than 0.01 mm to their predecessor, then cuts off
    // every inner corner (concave on an outline, convex on a hole) sharper
    // than 135 degrees so that the cut is `width` long, following narrow
    // notches inward until their mouth is `width` wide. A ring that cannot
    // hold the width collapses to nothing.
    void fill_narrow_corners(int32_t width);
    // Drops vertices at the end of an edge shorter than `length` that lies
    // within `angle` (radians) of the chord of their neighbours.
    void remove_short_straight_vertices(int32_t length, double angle);

private:
    // The corner walk of fill_narrow_corners with its notch widening.
    class CornerPass;
    // Cut of the corner at v, already removed, between p and the node n.
    void chamfer(const Point& p, const Point& v, int32_t n, int64_t width);
    // Clears a remainder of three vertices too thin for the width, or fewer.
    void collapse_small_remainder(int64_t width);

    std::vector<Node> m_nodes;
    uint32_t m_count = 0;
    int32_t m_head = -1;
    int32_t m_free = -1;
};

} // namespace Plyvex
