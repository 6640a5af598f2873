/*
 * Links, reshapes and measures trees of layer points and turns them into polylines. A parent owns
 * its children through shared references and a child points back weakly, so moving a node means
 * keeping child list, parent link and root flag in step. carry_to_layer_below runs the reshaping
 * steps on a private copy. The bottom-up walks share one scheme: a finished frame leaves its
 * result in a local and raises child_done, and the frame beneath takes that result in before it
 * goes on to its next child.
 */
#include "engine/fill/LightningNode.hpp"

#include "engine/geometry/SegmentDistance.hpp"
#include "engine/geometry/clipper/Clipper.hpp"
#include "engine/geometry/ops/SegmentCrossingVisitor.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

namespace Plyvex::FillLightning {

namespace {

int64_t node_squared_distance(const Point& a, const Point& b) {
    const int64_t dx = int64_t(b.x) - a.x;
    const int64_t dy = int64_t(b.y) - a.y;
    return dx * dx + dy * dy;
}

// The unit vector from a toward b scaled by length, truncated per
// coordinate; zero when the points coincide.
Point node_step_toward(const Point& a, const Point& b, double length) {
    const double dx = double(b.x) - a.x;
    const double dy = double(b.y) - a.y;
    const double norm = std::sqrt(dx * dx + dy * dy);
    if (norm == 0)
        return {0, 0};
    return {int32_t(dx / norm * length), int32_t(dy / norm * length)};
}

// The children picked at junctions of to_polylines: a SplitMix64 stream, the
// same on every platform and thread.
class NodeBranchPicker {
public:
    explicit NodeBranchPicker(uint64_t seed) : m_state(seed) {}
    size_t pick(size_t count) {
        m_state += 0x9e3779b97f4a7c15ULL;
        uint64_t z = m_state;
        z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
        z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
        return size_t((z ^ (z >> 31)) % count);
    }

private:
    uint64_t m_state;
};

// Pulls the junction end of every line back by r; lines left with fewer than
// two points are replaced by the last line of the list.
void node_shorten_line_ends(Polylines& lines, int32_t r) {
    const auto drop = [&lines](size_t i) {
        // The guard keeps the last line from being moved onto itself. The line moved into the gap
        // has not been shortened yet, so the loop has to look at index i again.
        if (i + 1 != lines.size())
            lines[i] = std::move(lines.back());
        lines.pop_back();
    };
    size_t i = 0;
    while (i < lines.size()) {
        Points& p = lines[i].points;
        if (p.size() < 2) {
            drop(i);
            continue;
        }
        Point a = p.back();
        double remaining = r;
        // Eats whole segments from the junction end until the rest of r fits into one. With r = 10
        // and points (0,0), (20,0), (24,0), the last segment takes 4 and its end point goes; the
        // remaining 6 are 0.3 of the 20 before it, so the line ends at (14,0).
        for (size_t k = p.size() - 1; k-- > 0;) {
            const Point b = p[k];
            const int32_t d = truncated_distance(a, b);
            if (double(d) >= remaining) {
                // A zero-length last segment with nothing left to take stays as it is.
                if (d > 0)
                    p.back() = Point(int32_t(a.x + (double(b.x) - a.x) * (remaining / d)),
                                     int32_t(a.y + (double(b.y) - a.y) * (remaining / d)));
                break;
            }
            p.pop_back();
            remaining -= d;
            a = b;
        }
        if (p.size() < 2)
            drop(i);
        else
            ++i;
    }
}

// Inside the outlines: on the boundary of any, or inside an odd number.
bool node_inside_outlines(const Point& p, const Polygons& outlines) {
    bool odd = false;
    for (const Polygon& polygon : outlines) {
        if (polygon.points.size() < 3)
            continue;
        const int r = ClipperLib::point_in_path(p, polygon.points);
        if (r < 0)
            return true;
        // A point in a hole lies within the contour and within the hole, so two toggles leave odd
        // false and it counts as outside.
        odd ^= r == 1;
    }
    return odd;
}

} // namespace

int32_t truncated_distance(const Point& a, const Point& b) {
    return int32_t(std::sqrt(double(node_squared_distance(a, b))));
}

Node::Node(const Point& position, const std::optional<Point>& last_anchor)
    : m_position(position), m_last_anchor(last_anchor) {}

// The constructor is private, so std::make_shared could not reach it. Giving the node to a shared
// pointer at once also makes self() work, since shared_from_this throws on an unowned object.
NodeSPtr Node::create(const Point& position, const std::optional<Point>& last_anchor) {
    return NodeSPtr(new Node(position, last_anchor));
}

Node::~Node() {
    // Children whose last owner is this node are emptied before they go, so
    // a long chain is released one node at a time.
    NodeSPtrs pending = std::move(m_children);
    while (!pending.empty()) {
        NodeSPtr node = std::move(pending.back());
        pending.pop_back();
        // A count of 1 means the local reference is the last one, so the node dies in this pass
        // and its children are taken over first. A node held elsewhere keeps its subtree.
        if (node.use_count() == 1) {
            for (NodeSPtr& child : node->m_children)
                pending.push_back(std::move(child));
            node->m_children.clear();
        }
    }
}

// A former parent's list is not updated here. The child has to be taken out of it separately, or
// two nodes would own the child and walks from both would reach it.
NodeSPtr Node::attach_child(const NodeSPtr& child) {
    m_children.push_back(child);
    child->m_parent = self();
    child->m_is_root = false;
    return child;
}

NodeSPtr Node::attach_child(const Point& position) {
    return attach_child(create(position));
}

NodeSPtr Node::nearest_node(const Point& p) {
    NodeSPtr best = self();
    int32_t best_distance = truncated_distance(m_position, p);
    for_each_node([&](const NodeSPtr& node) {
        const int32_t d = truncated_distance(node->m_position, p);
        if (d < best_distance) {
            best_distance = d;
            best = node;
        }
    });
    return best;
}

bool Node::has_descendant(const Node& node) const {
    std::vector<const Node*> stack{this};
    while (!stack.empty()) {
        const Node* n = stack.back();
        stack.pop_back();
        if (n == &node)
            return true;
        for (const NodeSPtr& child : n->m_children)
            stack.push_back(child.get());
    }
    return false;
}

// The parent link counts as well, so a node inside an unbranched run has 2 links. With radius 100
// such a node 500 away costs 500 - 400 = 100 and beats a junction of 4 links at 150. Costs can be
// negative and serve for comparison, not as distances.
int32_t Node::connection_cost(const Point& p, int32_t radius) const {
    const size_t valence = m_children.size() + (m_is_root ? 0 : 1);
    const int32_t boost = valence >= 1 && valence <= 3 ? valence_boost * radius : 0;
    return truncated_distance(m_position, p) - boost;
}

// Children are pushed in reverse so that the first is popped first. They are read after the
// visitor has run, so changes it makes to the visited node's children steer the rest of the walk.
void Node::for_each_node(const std::function<void(const NodeSPtr&)>& visitor) {
    NodeSPtrs stack{self()};
    while (!stack.empty()) {
        NodeSPtr node = std::move(stack.back());
        stack.pop_back();
        visitor(node);
        for (auto it = node->m_children.rbegin(); it != node->m_children.rend(); ++it)
            stack.push_back(*it);
    }
}

NodeSPtr Node::copy_subtree() const {
    const auto copy_of = [](const Node& source) {
        NodeSPtr copy = create(source.m_position);
        copy->m_is_root = source.m_is_root;
        copy->m_children.reserve(source.m_children.size());
        return copy;
    };
    NodeSPtr root = copy_of(*this);
    // The other nodes lose their last_anchor in the copy. A root that clip_to_outlines left
    // without an anchor gets its own position here, the next time it is copied.
    if (m_is_root)
        root->m_last_anchor = m_last_anchor ? m_last_anchor : std::optional<Point>(m_position);
    std::vector<std::pair<const Node*, Node*>> stack{{this, root.get()}};
    while (!stack.empty()) {
        const auto [source, copy] = stack.back();
        stack.pop_back();
        for (const NodeSPtr& child : source->m_children) {
            NodeSPtr child_copy = copy_of(*child);
            child_copy->m_parent = copy->weak_from_this();
            copy->m_children.push_back(child_copy);
            stack.emplace_back(child.get(), child_copy.get());
        }
    }
    return root;
}

// A node reports upward how much of length is used up below it, the longest branch deciding. With
// length 10, a lone tip 4 from its parent B is erased and B reports 4; if B is 20 from A, it moves
// the remaining 6 toward A, and A reports 10, which ends the trimming on that branch.
int32_t Node::trim_branch_ends(int32_t length) {
    if (length <= 0)
        return 0;
    // Post-order: a node's result is final once all its children are done.
    struct Frame {
        Node* node;
        size_t next = 0;
        int32_t result = 0;
    };
    std::vector<Frame> stack{{this}};
    int32_t finished = 0;
    bool child_done = false;
    while (!stack.empty()) {
        Frame& f = stack.back();
        NodeSPtrs& children = f.node->m_children;
        if (child_done) {
            child_done = false;
            const int32_t r = finished;
            Node& child = *children[f.next];
            if (r >= length) {
                f.result = std::max(f.result, r);
                ++f.next;
            } else {
                const int32_t d = truncated_distance(child.m_position, f.node->m_position);
                if (int64_t(r) + d <= length) {
                    f.result = std::max(f.result, r + d);
                    // A child that reported less than length has no children left, so no remaining
                    // branch goes with it. The index stays put because the next child slides into
                    // it.
                    children.erase(children.begin() + std::ptrdiff_t(f.next));
                } else {
                    child.m_position +=
                        node_step_toward(child.m_position, f.node->m_position, double(length - r));
                    f.result = std::max(f.result, length);
                    ++f.next;
                }
            }
        }
        if (f.next < children.size()) {
            // The push can move the frames in memory, so f must not be used after it; the loop
            // starts over and fetches it again.
            stack.push_back({children[f.next].get()});
            continue;
        }
        finished = f.result;
        stack.pop_back();
        child_done = !stack.empty();
    }
    return finished;
}

// One-child nodes pass junction_above and the summed distance down, so the end of a run knows its
// length; on the way back they are moved toward the straight line between both ends. Tips stay
// where they are. A junction starts new runs from its own position and moves once they are done,
// so the run above is aligned to its new place.
BranchJunction Node::smooth_branches(int32_t magnitude, const Point& junction_above,
                                     int32_t distance_so_far, int64_t merge_distance_sq) {
    const int32_t junction_move = magnitude * 3 / 4;
    const int64_t magnitude_sq = int64_t(magnitude) * magnitude;
    struct Frame {
        // A shared reference is needed: when a node is merged away, its parent's list drops it
        // while this frame still uses it.
        NodeSPtr node;
        Point above;
        int32_t distance;
        size_t next = 0;
        Point dir;
        bool blocked = false;
        bool started = false;
    };
    std::vector<Frame> stack;
    stack.push_back({self(), junction_above, distance_so_far, 0, Point(0, 0), false, false});
    BranchJunction below;
    bool child_done = false;
    while (!stack.empty()) {
        Frame& f = stack.back();
        Node& n = *f.node;
        if (n.m_children.size() == 1 && (!f.started || child_done)) {
            if (!f.started) {
                f.started = true;
                const Node& c = *n.m_children.front();
                const int32_t d = truncated_distance(n.m_position, c.m_position);
                stack.push_back(
                    {n.m_children.front(), f.above, f.distance + d, 0, Point(0, 0), false, false});
                continue;
            }
            child_done = false;
            const Point a = f.above;
            if (below.position != a) {
                // The node's share of the path length gives its place on the straight line. From
                // (0,0) to (100,0) with a path of 120, a node 40 along goes to x = 100 * 40 / 120
                // = 33. The lower bound of 1 covers runs whose truncated lengths add up to 0.
                const int64_t divisor = std::max<int64_t>(1, below.path_length);
                const Point destination(
                    int32_t(a.x + (int64_t(below.position.x) - a.x) * f.distance / divisor),
                    int32_t(a.y + (int64_t(below.position.y) - a.y) * f.distance / divisor));
                if (node_squared_distance(n.m_position, destination) <= magnitude_sq)
                    n.m_position = destination;
                else
                    n.m_position += node_step_toward(n.m_position, destination, magnitude);
            }
            const NodeSPtr& child = n.m_children.front();
            const NodeSPtr parent = n.m_is_root ? nullptr : n.m_parent.lock();
            if (parent &&
                node_squared_distance(child->m_position, parent->m_position) < merge_distance_sq &&
                point_segment_sq_distance(n.m_position, parent->m_position, child->m_position) <
                    double(collinear_tolerance_sq)) {
                // The child takes over the parent's slot instead of being appended, so the index
                // next in the frame of a junction above still stands for the same branch.
                child->m_parent = n.m_parent;
                auto slot = std::find(parent->m_children.begin(), parent->m_children.end(), f.node);
                if (slot != parent->m_children.end())
                    *slot = child;
            }
            stack.pop_back();
            child_done = !stack.empty();
            continue;
        }
        // No child, or a junction of several.
        if (!f.started) {
            // The pull begins with the direction to the junction above and gains a vector of about
            // 1000 units per child, toward the far end of its run. Opposite pulls cancel.
            f.started = true;
            f.dir = node_step_toward(n.m_position, f.above, 1000.);
        }
        if (child_done) {
            child_done = false;
            f.dir += node_step_toward(n.m_position, below.position, 1000.);
            f.blocked = f.blocked || below.path_length < magnitude;
            ++f.next;
        }
        if (f.next < n.m_children.size()) {
            const NodeSPtr& child = n.m_children[f.next];
            const int32_t d = truncated_distance(n.m_position, child->m_position);
            stack.push_back({child, n.m_position, d, 0, Point(0, 0), false, false});
            continue;
        }
        if (f.dir != Point(0, 0) && !n.m_children.empty() && !n.m_is_root && !f.blocked) {
            Point dir = f.dir;
            const auto len = int32_t(std::sqrt(double(
                int32_t(uint32_t(dir.x) * uint32_t(dir.x) + uint32_t(dir.y) * uint32_t(dir.y)))));
            // A longer sum is cut to junction_move: (2000,0) with a limit of 750 becomes (750,0).
            // A shorter one is the step itself, so a nearly balanced junction barely moves.
            if (len > junction_move && len > 0) {
                dir.x = int32_t(std::round(double(dir.x) * junction_move)) / len;
                dir.y = int32_t(std::round(double(dir.y) * junction_move)) / len;
            }
            n.m_position += dir;
        }
        below = {f.distance, n.m_position};
        stack.pop_back();
        child_done = !stack.empty();
    }
    return below;
}

// Works bottom-up. A child that did not survive just drops out of the list, because its own
// surviving children were cut loose while it was handled. With no outlines the whole tree goes and
// cut_loose stays unchanged.
bool Node::clip_to_outlines(const Polygons& outlines, const SegmentGrid& grid,
                            NodeSPtrs& cut_loose) {
    if (outlines.empty())
        return false;
    const int32_t reach = 2 * grid.resolution();
    struct Frame {
        Node* node;
        bool inside;
        size_t next = 0;
        NodeSPtrs kept;
        bool reanchor = false;
    };
    const auto cut = [&cut_loose](const NodeSPtr& child, const std::optional<Point>& anchor) {
        child->m_last_anchor = anchor;
        child->m_parent.reset();
        child->m_is_root = true;
        cut_loose.push_back(child);
    };
    std::vector<Frame> stack;
    stack.push_back({this, node_inside_outlines(m_position, outlines), 0, {}, false});
    bool survived = false;
    bool child_done = false;
    while (!stack.empty()) {
        Frame& f = stack.back();
        NodeSPtrs& children = f.node->m_children;
        if (child_done) {
            child_done = false;
            const NodeSPtr& child = children[f.next];
            if (survived) {
                Point crossing;
                // Under a node outside, the child is anchored at that node's position. Under a
                // node inside, a crossing within reach separates the two and both lose their
                // anchors, since the old one no longer describes either part.
                if (!f.inside)
                    cut(child, f.node->m_position);
                else if (outline_crossing_near_end(child->m_position, f.node->m_position, grid,
                                                   reach, crossing, outline_touch_tolerance)) {
                    cut(child, std::nullopt);
                    f.reanchor = true;
                } else
                    f.kept.push_back(child);
            }
            ++f.next;
        }
        if (f.next < children.size()) {
            Node* child = children[f.next].get();
            stack.push_back(
                {child, node_inside_outlines(child->m_position, outlines), 0, {}, false});
            continue;
        }
        children = std::move(f.kept);
        if (f.reanchor)
            f.node->m_last_anchor.reset();
        survived = f.inside;
        stack.pop_back();
        child_done = !stack.empty();
    }
    return survived;
}

// Trimming comes first so that smoothing sees the shortened branches, and clipping last so that
// final positions are tested against the lower outlines. Passing the root as its own
// junction_above at distance 0 keeps it in place.
void Node::carry_to_layer_below(NodeSPtrs& lower_roots, const Polygons& lower_outlines,
                                const SegmentGrid& lower_grid, int32_t trim_length,
                                int32_t smoothing_magnitude, int32_t merge_distance) const {
    NodeSPtr copy = copy_subtree();
    copy->trim_branch_ends(trim_length);
    copy->smooth_branches(smoothing_magnitude, copy->m_position, 0,
                          int64_t(merge_distance) * merge_distance);
    if (copy->clip_to_outlines(lower_outlines, lower_grid, lower_roots))
        lower_roots.push_back(std::move(copy));
}

// Going down from the old root, each path node adopts its former parent and drops the child that
// becomes its parent. For R over A over this node, R loses A, A gains R and loses this node, and
// this node gains A. The child list of new_parent is not touched.
void Node::make_root(const NodeSPtr& new_parent) {
    // The path up to the old root, each node held while the links turn over.
    NodeSPtrs path{self()};
    while (!path.back()->m_is_root) {
        NodeSPtr up = path.back()->m_parent.lock();
        if (!up)
            break;
        path.push_back(std::move(up));
    }
    for (size_t i = path.size(); i-- > 0;) {
        Node& n = *path[i];
        if (i + 1 < path.size())
            n.m_children.push_back(path[i + 1]);
        const NodeSPtr& up = i > 0 ? path[i - 1] : new_parent;
        if (up) {
            std::erase(n.m_children, up);
            n.m_is_root = false;
            n.m_parent = up;
        } else {
            n.m_is_root = true;
            n.m_parent.reset();
        }
    }
}

// Lines fill from the tips up, since a node's position is added after a child is finished. The
// picked child inherits the line handed down from above, which therefore runs on through the
// junction; the others get new lines that end there. With three children and a pick of 1, the
// order is 1, 2, 0 and child 1 shares the upward line. A lone node gives one point, which the
// shortening drops.
void Node::to_polylines(Polylines& out, int32_t overlap, uint64_t seed) const {
    NodeBranchPicker picker(seed);
    Polylines lines(1);
    struct Frame {
        const Node* node;
        size_t line;
        size_t pick = 0;
        size_t visited = 0;
    };
    std::vector<Frame> stack{{this, 0}};
    while (!stack.empty()) {
        Frame& f = stack.back();
        const NodeSPtrs& children = f.node->m_children;
        if (children.empty()) {
            lines[f.line].points.push_back(f.node->m_position);
            stack.pop_back();
            continue;
        }
        if (f.visited == 0)
            f.pick = picker.pick(children.size());
        else
            lines[f.line].points.push_back(f.node->m_position);
        if (f.visited == children.size()) {
            stack.pop_back();
            continue;
        }
        const Node* child = children[(f.pick + f.visited) % children.size()].get();
        size_t line = f.line;
        if (f.visited > 0) {
            lines.emplace_back();
            line = lines.size() - 1;
            // The junction ends the line of the previous child; this child's
            // line ends there too once it is done.
            f.line = line;
        }
        ++f.visited;
        stack.push_back({child, line});
    }
    node_shorten_line_ends(lines, overlap);
    out.insert(out.end(), std::make_move_iterator(lines.begin()),
               std::make_move_iterator(lines.end()));
}

BoundingBox subtree_extents(const Node& node) {
    BoundingBox box;
    std::vector<const Node*> stack{&node};
    while (!stack.empty()) {
        const Node* n = stack.back();
        stack.pop_back();
        box.include(n->position());
        for (const NodeSPtr& child : n->children())
            stack.push_back(child.get());
    }
    return box;
}

BoundingBox subtree_extents(const NodeSPtrs& roots) {
    BoundingBox box;
    for (const NodeSPtr& root : roots)
        box.include(subtree_extents(*root));
    return box;
}

bool segment_hits_outline(const Point& a, const Point& b, const SegmentGrid& grid) {
    SegmentCrossingVisitor visitor{grid, a, b};
    grid.visit_cells_along_segment(a, b, visitor);
    return visitor.crossed;
}

// Solves s + t * u = a + q * v per outline segment, with t and q both in 0..1, ends included. For
// b = (100,0) and skip_at_end 10, a crossing at (95,0) has squared distance 25 and is passed over;
// one at (80,0) has 400 and counts if largest is above 20.
bool outline_crossing_near_end(const Point& a, const Point& b, const SegmentGrid& grid,
                               int32_t largest, Point& out, int32_t skip_at_end) {
    // A negative skip becomes -1 so that a crossing exactly at b, at distance 0, still counts; a
    // skip of 0 passes it over.
    const double skip_sq = skip_at_end < 0 ? -1. : double(skip_at_end) * skip_at_end;
    double best = std::numeric_limits<double>::max();
    double best_x = 0;
    double best_y = 0;
    const double vx = double(b.x) - a.x;
    const double vy = double(b.y) - a.y;
    grid.visit_cells_along_segment(a, b, [&](uint64_t row, uint64_t column) {
        for (const auto& [c, i] : grid.cell_entries(row, column)) {
            const GridContour& contour = grid.contours()[c];
            const Point& s = contour.point(i);
            const Point& e = contour.segment_end(i);
            const double ux = double(e.x) - s.x;
            const double uy = double(e.y) - s.y;
            const double den = ux * vy - uy * vx;
            if (std::abs(den) < 1e-4)
                continue;
            const double wx = double(a.x) - s.x;
            const double wy = double(a.y) - s.y;
            const double t = (wx * vy - wy * vx) / den;
            const double q = (wx * uy - wy * ux) / den;
            if (t < 0 || t > 1 || q < 0 || q > 1)
                continue;
            const double x = s.x + t * ux;
            const double y = s.y + t * uy;
            const double d = (x - b.x) * (x - b.x) + (y - b.y) * (y - b.y);
            if (d > skip_sq && d < best) {
                best = d;
                best_x = x;
                best_y = y;
            }
        }
        // The walk goes on after a hit because a crossing nearer to b can still turn up in a later
        // cell.
        return true;
    });
    if (!(best < double(largest) * double(largest)))
        return false;
    out = Point(int32_t(std::round(best_x)), int32_t(std::round(best_y)));
    return true;
}

} // namespace Plyvex::FillLightning
