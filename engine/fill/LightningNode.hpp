#pragma once

// A node of a lightning tree: a position on a layer linked to its parent and
// children. A layer's trees hold up the solid surfaces above its sparse
// infill; going down the object each tree is copied, shortened at its tips,
// smoothed and cut back to the outlines of the layer below. Every walk over a
// tree runs on an explicit stack, so chains of any length neither recurse nor
// tear down recursively. Scaled units throughout.

#include "engine/geometry/BoundingBox.hpp"
#include "engine/geometry/Polygon.hpp"
#include "engine/geometry/Polyline.hpp"
#include "engine/geometry/SegmentGrid.hpp"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace Plyvex::FillLightning {

class Node;
using NodeSPtr = std::shared_ptr<Node>;
using NodeSPtrs = std::vector<NodeSPtr>;

// The end of an unbranched run found by Node::smooth_branches.
struct BranchJunction {
    // Summed truncated segment lengths from the junction above down to position.
    int32_t path_length = 0;
    Point position;
};

// Always owned through shared references (Node::create); never copied.
class Node : public std::enable_shared_from_this<Node> {
public:
    // A link ending this close to the outline ends on it rather than crossing
    // it: roots stand on the outline at truncated foot points.
    static constexpr int32_t outline_touch_tolerance = 10;
    // Nodes in the middle of a branch (1 to 3 links) attract new branches by
    // this many support radii more than junctions and bare roots.
    static constexpr int32_t valence_boost = 4;
    // A node closer than this to the segment joining its neighbours is merged away.
    static constexpr int64_t collinear_tolerance_sq = 100;

    // A new root at the position; last_anchor says where it last touched the outline.
    static NodeSPtr create(const Point& position,
                           const std::optional<Point>& last_anchor = std::nullopt);
    ~Node();
    Node(const Node&) = delete;
    Node& operator=(const Node&) = delete;

    NodeSPtr self() { return shared_from_this(); }
    const Point& position() const { return m_position; }
    void set_position(const Point& p) { m_position = p; }
    bool is_root() const { return m_is_root; }
    NodeSPtr parent() const { return m_parent.lock(); }
    const NodeSPtrs& children() const { return m_children; }
    const std::optional<Point>& last_anchor() const { return m_last_anchor; }
    void set_last_anchor(const std::optional<Point>& anchor) { m_last_anchor = anchor; }

    // Appends the child (its last_anchor kept) and links it to this node.
    NodeSPtr attach_child(const NodeSPtr& child);
    NodeSPtr attach_child(const Point& position);

    // The node of this subtree nearest to p; ties go to the first in pre-order.
    NodeSPtr nearest_node(const Point& p);
    // The node is this one or lies below it.
    bool has_descendant(const Node& node) const;
    // Truncated distance to p minus the valence boost of radius.
    int32_t connection_cost(const Point& p, int32_t radius) const;
    // Every node of the subtree, pre-order.
    void for_each_node(const std::function<void(const NodeSPtr&)>& visitor);

    // A deep copy; a root copy keeps its last_anchor (its position when it has none).
    NodeSPtr copy_subtree() const;
    // Shortens every branch by length from its free end; returns how far the
    // trimming reached below this node (0 for a length of 0 or less).
    int32_t trim_branch_ends(int32_t length);
    // Straightens unbranched runs (nodes move at most magnitude) and pulls
    // junctions toward their neighbours (at most 3/4 magnitude); nodes lying
    // on the segment between neighbours closer than merge distance drop out.
    BranchJunction smooth_branches(int32_t magnitude, const Point& junction_above,
                                   int32_t distance_so_far, int64_t merge_distance_sq);
    // Whether this node survives on a layer bounded by the outlines. Children
    // of a node outside, and children whose link crosses the outline near this
    // node (not merely ending on it here), become roots of their own appended
    // to cut_loose.
    bool clip_to_outlines(const Polygons& outlines, const SegmentGrid& grid, NodeSPtrs& cut_loose);
    // Copies this tree, trims, smooths and clips the copy for the layer below
    // and appends what survives (cut-loose parts first) to lower_roots.
    void carry_to_layer_below(NodeSPtrs& lower_roots, const Polygons& lower_outlines,
                              const SegmentGrid& lower_grid, int32_t trim_length,
                              int32_t smoothing_magnitude, int32_t merge_distance) const;
    // Reverses the path to the old root so that this node becomes the root,
    // or the child of new_parent when one is given.
    void make_root(const NodeSPtr& new_parent);
    // The branches as polylines, each from a tip to where it joins its parent's
    // line, its junction end pulled back by overlap; one line through each
    // junction continues into a child chosen by a generator seeded with seed.
    void to_polylines(Polylines& out, int32_t overlap, uint64_t seed) const;

private:
    explicit Node(const Point& position, const std::optional<Point>& last_anchor);

    bool m_is_root = true;
    Point m_position;
    std::weak_ptr<Node> m_parent;
    NodeSPtrs m_children;
    std::optional<Point> m_last_anchor;
};

// Box of every node position of the subtree, or of the trees (undefined for none).
BoundingBox subtree_extents(const Node& node);
BoundingBox subtree_extents(const NodeSPtrs& roots);

// Whether the straight segment a-b touches or crosses an outline segment of
// the grid (only its part inside the grid is looked at).
bool segment_hits_outline(const Point& a, const Point& b, const SegmentGrid& grid);
// The crossing of a-b with the outline nearest to b, when it lies closer to b
// than largest; out is left alone otherwise. Crossings within skip_at_end of
// b are passed over (a segment that only ends on the outline).
bool outline_crossing_near_end(const Point& a, const Point& b, const SegmentGrid& grid,
                               int32_t largest, Point& out, int32_t skip_at_end = -1);

// Truncated Euclidean distance.
int32_t truncated_distance(const Point& a, const Point& b);

} // namespace Plyvex::FillLightning
