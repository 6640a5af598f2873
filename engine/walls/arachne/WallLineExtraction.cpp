/*
 * Runs one extractor over the graph in passes whose order matters: layouts are made at the nodes,
 * carried up and then down the quads, cut into junctions on the rising half-edges, and linked quad
 * by quad into lines. The passes hand over their results through indices written into nodes and
 * half-edges, which point into the extractor's vectors and are set back to -1 at the end. Nodes
 * share a layout by its index, and the distances it was carried decide how two layouts blend where
 * they meet. Linking relies on each half-edge storing its junctions from the innermost bead
 * outward.
 */
#include "engine/walls/arachne/WallLineExtraction.hpp"

#include "engine/utils/IdentityMap.hpp"
#include "interfaces/scrivo/KVLog.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <numbers>
#include <queue>
#include <span>

namespace Plyvex::Arachne {

namespace {

// Propagations carried along the skeleton share their layout, which is
// never changed once made: a copy costs no allocation.
struct BeadingPropagation {
    // Index into the extractor's layouts.
    uint32_t layout = 0;
    // Distance over which the beading was carried up from where it was made.
    int32_t carried_up = 0;
    // Distance over which it was carried down from its top source.
    int32_t carried_down = 0;
    // Reached the node by upward propagation only.
    bool upward_only = false;
};

// Doubles in 64 bits and stops at the int32 maximum: 1500000000 gives 2147483647 rather than a
// negative thickness.
int32_t twice(int32_t distance) {
    return int32_t(std::min<int64_t>(2 * int64_t(distance), std::numeric_limits<int32_t>::max()));
}

// The arguments are 64-bit so that the sum itself cannot wrap before it is clamped to the int32
// range.
int32_t saturated_sum(int64_t a, int64_t b) {
    return int32_t(std::clamp<int64_t>(a + b, std::numeric_limits<int32_t>::min(),
                                       std::numeric_limits<int32_t>::max()));
}

// Blends like blend_layouts(), then makes sure that the bead which lies below the radius in the
// left layout has not been pushed past the radius by the right one. If it has, the weight of the
// left layout is raised until that bead fits.
BeadLayout blend_at_radius(const BeadLayout& left, float ratio, const BeadLayout& right,
                           int32_t radius) {
    BeadLayout r = blend_layouts(left, ratio, right);
    std::ptrdiff_t idx = -1;
    // The loop does not stop at the first hit, so idx ends on the last bead of the left layout
    // that lies below the radius.
    for (size_t i = 0; i < left.locations.size(); ++i)
        if (left.locations[i] < radius)
            idx = std::ptrdiff_t(i);
    // Without such a bead, with no bead after it, or without a counterpart in the other layouts
    // there is nothing to correct, and the plain blend stands.
    if (idx < 0 || size_t(idx) + 1 == left.locations.size() ||
        size_t(idx) >= right.locations.size() || size_t(idx) >= r.locations.size())
        return r;
    const auto i = size_t(idx);
    // Equal locations must leave here, since their difference is the divisor below.
    if (r.locations[i] <= radius || left.locations[i] == right.locations[i])
        return r;
    // Solves the blend for the weight that puts the bead on the radius, then adds 0.1 to land
    // inside it. With left 400, right 800, radius 500 and ratio 0.5 the bead came out at 600; the
    // fresh weight is 0.75 + 0.1 = 0.85, which puts it at 460.
    const float fresh =
        std::min(1.f, float(int64_t(radius) - right.locations[i]) /
                              float(int64_t(left.locations[i]) - right.locations[i]) +
                          0.1f);
    return blend_layouts(left, fresh, right);
}

// Holds the working state of a single extraction. The graph stores only indices into these
// vectors, so two extractors must not work on the same graph at once.
class WallLineExtractor {
public:
    WallLineExtractor(SkeletonGraph& graph, const BeadingStrategy& strategy,
                      int32_t propagation_transition_distance,
                      std::vector<VariableWidthLines>& output)
        : m_graph(graph), m_strategy(strategy),
          m_propagation_transition_distance(propagation_transition_distance), m_output(output) {}

    void run() {
        // A node holds one propagation at most, an edge one junction list.
        m_propagations.reserve(m_graph.nodes.size());
        m_junction_lists.reserve(m_graph.edges.size());
        const std::vector<SkeletonEdge*> middles = upward_quad_middles();
        node_layouts();
        // The list runs from the highest upper end to the lowest. Walking it backwards lets a
        // layout that has just reached a node be carried on by the edges above it.
        for (auto it = middles.rbegin(); it != middles.rend(); ++it)
            propagate_up(*it);
        // Going down needs the opposite order: the upper node of an edge should have its final
        // layout before that is handed to the lower one.
        for (SkeletonEdge* e : middles) {
            if (e->data.isCentral())
                continue;
            // A level edge has no real top. When only its start holds a layout, the twin is used
            // instead, so that the node with the layout plays the top and the other one receives
            // it.
            const bool flat =
                e->from->data.distance_to_boundary == e->to->data.distance_to_boundary;
            if (flat && has_propagation(e->from) && !has_propagation(e->to) && e->twin != nullptr)
                carry_down(e->twin);
            else
                carry_down(e);
        }
        make_junctions();
        link_junctions();
        isolated_peak_rings();
        // The indices refer to vectors that end with this extractor, and has_propagation() takes
        // anything from 0 up as valid, so none may stay behind in the graph.
        for (SkeletonEdge* e = m_graph.edges.front(); e != nullptr; e = e->list_next) {
            e->data.junctions = -1;
            e->data.linking = -1;
        }
        for (SkeletonNode* n = m_graph.nodes.front(); n != nullptr; n = n->list_next)
            n->data.propagation = -1;
    }

private:
    bool has_propagation(const SkeletonNode* n) const { return n->data.propagation >= 0; }
    // The node must have a propagation, as -1 would turn into a huge index. The reference points
    // into a vector that attach() appends to.
    BeadingPropagation& propagation(const SkeletonNode* n) {
        return m_propagations[size_t(n->data.propagation)];
    }
    // The reference is into m_layouts, which may move its elements whenever add_layout() is
    // called: finish reading it before adding another layout.
    const BeadLayout& layout_of(const BeadingPropagation& p) const { return m_layouts[p.layout]; }
    uint32_t add_layout(BeadLayout layout) {
        m_layouts.push_back(std::move(layout));
        return uint32_t(m_layouts.size() - 1);
    }
    // Takes no notice of a propagation the node already has, so callers that may meet one check
    // first.
    int32_t attach(SkeletonNode* n, const BeadingPropagation& p) {
        n->data.propagation = int32_t(m_propagations.size());
        m_propagations.push_back(p);
        return n->data.propagation;
    }
    // Empty for an edge without junctions, or none.
    std::span<const ExtrusionJunction> junctions_of(const SkeletonEdge* e) const {
        if (e == nullptr || e->data.junctions < 0)
            return {};
        const JunctionList& list = m_junction_lists[size_t(e->data.junctions)];
        // The view points into m_junctions and holds only while no junction is added. That is why
        // linking starts after every half-edge has its junctions.
        return std::span<const ExtrusionJunction>(m_junctions).subspan(list.first, list.count);
    }

    std::vector<SkeletonEdge*> upward_quad_middles();
    void node_layouts();
    void propagate_up(SkeletonEdge* e);
    void carry_down(SkeletonEdge* e);
    // Index of the propagation at the node, made when it has none.
    int32_t propagation_at(SkeletonNode* node);
    // Returns the index of the propagation with the shortest path from the node, or -1 when there
    // is none within max.
    int32_t nearest_propagation(const SkeletonNode* node, int64_t max) const;
    void make_junctions();
    void link_junctions();
    void append_segment(const ExtrusionJunction& from, const ExtrusionJunction& to, bool odd,
                        bool force_new, bool from_3way, bool to_3way);
    void isolated_peak_rings();

    SkeletonGraph& m_graph;
    const BeadingStrategy& m_strategy;
    int32_t m_propagation_transition_distance;
    std::vector<VariableWidthLines>& m_output;
    std::vector<BeadingPropagation> m_propagations;
    std::vector<BeadLayout> m_layouts;
    // The junctions of all edges, each edge's together: a list of its own
    // for every edge would cost an allocation each.
    struct JunctionList {
        // Position in m_junctions of the edge's first junction, the innermost one. The count may
        // be zero when no bead falls within the edge.
        uint32_t first = 0;
        uint32_t count = 0;
    };
    std::vector<ExtrusionJunction> m_junctions;
    std::vector<JunctionList> m_junction_lists;
};

// Collects the rising half-edges that have both a predecessor and a successor in their quad,
// ordered by the height of their upper end, highest first. Both propagation passes depend on this
// order, one of them reading it backwards.
std::vector<SkeletonEdge*> WallLineExtractor::upward_quad_middles() {
    struct Keyed {
        SkeletonEdge* edge;
        int32_t to_distance;
        bool flat;
        int64_t key;
    };
    std::vector<Keyed> keyed;
    for (SkeletonEdge* e = m_graph.edges.front(); e != nullptr; e = e->list_next) {
        if (e->prev == nullptr || e->next == nullptr || !e->pointsUp())
            continue;
        const bool flat = e->from->data.distance_to_boundary == e->to->data.distance_to_boundary;
        int64_t key = 0;
        if (flat) {
            constexpr int64_t missing = std::numeric_limits<int32_t>::max();
            const std::optional<int32_t> own = e->riseDistance();
            const std::optional<int32_t> other =
                e->twin != nullptr ? e->twin->riseDistance() : std::nullopt;
            // The smaller of the two rises, less the edge's own length, ranks level edges of equal
            // height. A side without a rise counts as the int32 maximum: with a rise of 3000 on
            // one side only and a length of 1000 the key is 2000.
            key = std::min<int64_t>(other ? *other : missing, own ? *own : missing) - e->length();
        }
        keyed.push_back({e, e->to->data.distance_to_boundary, flat, key});
    }
    // At equal height level edges come before sloping ones, so going down a layout crosses the
    // level stretch before it descends from there. The sort is stable, which leaves full ties in
    // graph order.
    std::stable_sort(keyed.begin(), keyed.end(), [](const Keyed& a, const Keyed& b) {
        if (a.to_distance != b.to_distance)
            return a.to_distance > b.to_distance;
        if (a.flat && b.flat)
            return a.key < b.key;
        return a.flat && !b.flat;
    });
    std::vector<SkeletonEdge*> out;
    out.reserve(keyed.size());
    for (const Keyed& k : keyed)
        out.push_back(k.edge);
    return out;
}

// Gives each node with at least one bead a layout of its own, with both carried distances at zero.
// Nodes with a count of 0 or below are left for the later passes.
void WallLineExtractor::node_layouts() {
    for (SkeletonNode* n = m_graph.nodes.front(); n != nullptr; n = n->list_next) {
        const SkeletalTrapezoidationJoint& d = n->data;
        if (d.bead_count < 1)
            continue;
        // The distance to the boundary is a radius; strategies work on the full thickness across
        // both sides.
        const int32_t thickness = twice(d.distance_to_boundary);
        BeadLayout layout;
        if (d.transition_fraction == 0.f) {
            layout = m_strategy.distribute(thickness, d.bead_count);
            if (layout.thickness != thickness)
                log_skeleton_anomaly("If transitioning to an endpoint (ratio 0), the node should "
                                     "be exactly in the middle.");
        } else {
            // A node inside a transition mixes its bead count with the next higher one. With a
            // count of 2 and a fraction of 0.25, the layout of two beads weighs 0.75 and that of
            // three 0.25. At equal thickness blend_layouts() starts from its right argument, so
            // the third bead keeps its place and width from the layout of three.
            layout = blend_layouts(m_strategy.distribute(thickness, d.bead_count),
                                   1.f - d.transition_fraction,
                                   m_strategy.distribute(thickness, d.bead_count + 1));
            if (layout.thickness != thickness)
                log_skeleton_anomaly("If merging two beads, the new bead must be exactly in the "
                                     "middle.");
        }
        BeadingPropagation p;
        p.layout = add_layout(std::move(layout));
        attach(n, p);
    }
}

// Hands the lower node's layout to the upper node, but only if that one has no decided count and
// nothing has reached it yet: the first to arrive stays. A count of 0 is decided and blocks the
// way up.
void WallLineExtractor::propagate_up(SkeletonEdge* e) {
    if (e->to->data.bead_count >= 0 || !has_propagation(e->from) || has_propagation(e->to))
        return;
    BeadingPropagation p = propagation(e->from);
    p.carried_up = saturated_sum(p.carried_up, e->length());
    p.upward_only = true;
    attach(e->to, p);
}

// Searches outward by path length with a priority queue, so the first propagation met is the
// nearest one. It only reads the graph and attaches nothing to the starting node.
int32_t WallLineExtractor::nearest_propagation(const SkeletonNode* node, int64_t max) const {
    struct Item {
        int64_t distance;
        // Breaks ties between equal distances by the order of insertion, which keeps the result
        // the same from run to run.
        uint64_t order;
        const SkeletonEdge* edge;
        bool operator>(const Item& o) const {
            return distance != o.distance ? distance > o.distance : order > o.order;
        }
    };
    std::priority_queue<Item, std::vector<Item>, std::greater<>> queue;
    uint64_t order = 0;
    node->forEachLeaving([&](SkeletonEdge* e) {
        queue.push({e->length(), order++, e});
        return true;
    });
    // Visited nodes are not remembered and a half-edge may be queued more than once, so the number
    // of steps is capped.
    for (int i = 0; i < 1000; ++i) {
        if (queue.empty())
            return -1;
        const Item item = queue.top();
        queue.pop();
        // The queue hands out distances in rising order: once one exceeds the limit, all that
        // remain do too.
        if (item.distance > max)
            return -1;
        if (item.edge->to->data.propagation >= 0)
            return item.edge->to->data.propagation;
        item.edge->forEachAfter([&](SkeletonEdge* o) {
            queue.push({item.distance + o->length(), order++, o});
            return true;
        });
    }
    return -1;
}

int32_t WallLineExtractor::propagation_at(SkeletonNode* node) {
    if (has_propagation(node))
        return node->data.propagation;
    // A node with an undecided count first borrows from its surroundings, within 100000 units or
    // 0.1 mm. The index returned then belongs to another node and is not attached here, so
    // has_propagation() for this node stays false.
    if (node->data.bead_count == -1) {
        const int32_t near = nearest_propagation(node, 100000);
        if (near >= 0)
            return near;
        int64_t dist = std::numeric_limits<int32_t>::max();
        bool central = false;
        node->forEachLeaving([&](SkeletonEdge* e) {
            // With nothing near, the thickness is estimated from the neighbours as height plus
            // edge length, taking the least. Neighbours of height 300000 at length 50000 and of
            // height 280000 at length 90000 give 350000, thus a thickness of 700000.
            dist = std::min(dist, int64_t(e->to->data.distance_to_boundary) + e->length());
            central |= e->data.isCentral();
            return true;
        });
        if (!central)
            log_skeleton_anomaly("Unknown beading for non-central node!");
        // The count is written into the graph itself, so the comparison of bead counts in
        // make_junctions() sees it for edges visited later.
        node->data.bead_count = m_strategy.idealBeadCount(twice(int32_t(dist)));
    }
    BeadingPropagation p;
    p.layout = add_layout(
        m_strategy.distribute(twice(node->data.distance_to_boundary), node->data.bead_count));
    return attach(node, p);
}

// Brings the layout of the upper end to the lower end. A lower node without one takes it over as
// it is; one that already has a layout gets a blend, weighted by how far its own was carried up.
void WallLineExtractor::carry_down(SkeletonEdge* e) {
    const int32_t len = e->length();
    const int32_t top_index = propagation_at(e->to);
    if (layout_of(m_propagations[size_t(top_index)]).thickness <
        twice(e->to->data.distance_to_boundary))
        log_skeleton_anomaly("Top bead is beyond the center of the total width.");
    const int32_t from_thickness = twice(e->from->data.distance_to_boundary);
    // The copy keeps the layout's index and only lengthens the way it has come down, so no new
    // layout is made.
    if (!has_propagation(e->from)) {
        BeadingPropagation p = m_propagations[size_t(top_index)];
        p.carried_down = saturated_sum(p.carried_down, len);
        if (layout_of(p).thickness < from_thickness)
            log_skeleton_anomaly("Propagated bead is beyond the center of the total width.");
        attach(e->from, p);
        return;
    }
    // Both references are taken after propagation_at(), the last call here that may append to the
    // vector they point into.
    const BeadingPropagation& top = m_propagations[size_t(top_index)];
    BeadingPropagation& bottom = propagation(e->from);
    // The whole way between the places where the two layouts were made. The blend spreads over
    // this way or the transition distance, whichever is shorter.
    const int64_t total = int64_t(top.carried_down) + len + bottom.carried_up;
    const int64_t span = std::min<int64_t>(total, m_propagation_transition_distance);
    // The ratio is the weight of the upper layout. With 200000 carried down, an edge of 300000,
    // 100000 carried up and a transition distance of 400000, the span is 400000 and the ratio
    // 0.25. A layout made at the lower node itself has a ratio of 0. A span of zero is handled
    // apart to avoid a division by zero.
    float ratio =
        span > 0 ? float(bottom.carried_up) / float(span) : (bottom.carried_up > 0 ? 1.f : 0.f);
    if (ratio < 0.f)
        ratio = 0.f;
    if (ratio >= 1.f) {
        // The two can be the same object: propagation_at() may have found the lower node's
        // propagation as the nearest one to the upper node. Then only its distance changes.
        if (&bottom != &top)
            bottom = top;
        bottom.carried_down = saturated_sum(top.carried_down, len);
        return;
    }
    // The blend has to be complete before the lower propagation is reset, because the reset also
    // clears the layout index that is read here.
    BeadLayout blend = blend_at_radius(layout_of(top), ratio, layout_of(bottom),
                                       e->from->data.distance_to_boundary);
    // The blend counts as made at this node, with nothing carried up. Another edge that comes down
    // to the same node later therefore gives its own layout no weight.
    bottom = BeadingPropagation{};
    bottom.layout = add_layout(std::move(blend));
    if (layout_of(bottom).thickness < from_thickness)
        log_skeleton_anomaly("Merged bead is beyond the center of the total width.");
}

// Places a junction wherever a bead of the upper node's layout crosses a half-edge. Only
// half-edges that strictly rise get junctions, so of two twins one at most holds a list. Edges
// whose ends have the same decided count are passed over.
void WallLineExtractor::make_junctions() {
    for (SkeletonEdge* e = m_graph.edges.front(); e != nullptr; e = e->list_next) {
        const SkeletalTrapezoidationJoint& from = e->from->data;
        const SkeletalTrapezoidationJoint& to = e->to->data;
        if (from.distance_to_boundary >= to.distance_to_boundary ||
            (from.bead_count == to.bead_count && from.bead_count >= 0))
            continue;
        // Read in place: nothing below adds a propagation.
        const BeadLayout& layout = layout_of(m_propagations[size_t(propagation_at(e->to))]);
        // The index is noted before the list exists, so exactly one list must be added before the
        // next edge, even if it is empty.
        e->data.junctions = int32_t(m_junction_lists.size());
        const auto first = uint32_t(m_junctions.size());
        const int64_t start = to.distance_to_boundary, end = from.distance_to_boundary;
        if (layout.thickness < 2 * start)
            log_skeleton_anomaly("Generated junction is beyond the center of total width.");
        const Point a = e->to->p;
        const int64_t abx = int64_t(e->from->p.x) - a.x, aby = int64_t(e->from->p.y) - a.y;
        const auto n = std::ptrdiff_t(std::min(layout.locations.size(), layout.widths.size()));
        // Starts at the middle bead, which is index 2 of 5 or 1 of 4, and moves outward past the
        // beads that lie beyond the upper end. Without beads idx is 0 and n is 0, so neither loop
        // runs.
        std::ptrdiff_t idx = (std::max<std::ptrdiff_t>(1, n) - 1) / 2;
        while (idx >= 0 && idx < n && layout.locations[size_t(idx)] > start + 1)
            --idx;
        if (idx + 1 < n && layout.locations[size_t(idx + 1)] <= start + 5000 &&
            layout.thickness < start + 5000)
            ++idx;
        // Steps outward until a bead lies below the lower end, so wall indices fall along the
        // list. JunctionRun and link_junctions() count on that order.
        for (; idx >= 0 && idx < n && layout.locations[size_t(idx)] >= end; --idx) {
            const int64_t location = layout.locations[size_t(idx)];
            Point p = a;
            // A bead less than 5000 units below the upper end is put exactly on the node. Others
            // are interpolated: from 1000000 down to 200000, a bead at 600000 lies at -400000 /
            // -800000, halfway. Multiplying before dividing in 64 bits keeps the fraction from
            // being cut to zero.
            if (location <= start - 5000)
                p = Point(int32_t(a.x + abx * (location - start) / (end - start)),
                          int32_t(a.y + aby * (location - start) / (end - start)));
            m_junctions.emplace_back(p, layout.widths[size_t(idx)], uint64_t(idx));
        }
        m_junction_lists.push_back({first, uint32_t(m_junctions.size()) - first});
    }
}

// Joins a segment to the last line of its wall when one of its ends meets the end of that line,
// and otherwise starts a new line. Only the last line is tried, so the result depends on segments
// arriving in the order in which the quads are walked.
void WallLineExtractor::append_segment(const ExtrusionJunction& from, const ExtrusionJunction& to,
                                       bool odd, bool force_new, bool from_3way, bool to_3way) {
    if (from == to)
        return;
    const size_t i = size_t(from.wall_index);
    if (m_output.size() < i + 1)
        m_output.resize(i + 1);
    VariableWidthLines& lines = m_output[i];
    // A line is extended only by segments of the same kind, odd or even. The flag for a new line
    // rules out extension altogether.
    if (!lines.empty() && lines.back().is_odd == odd && !lines.back().junctions.empty() &&
        lines.back().junctions.back().wall_index == i && !force_new) {
        ExtrusionLine& line = lines.back();
        const ExtrusionJunction last = line.junctions.back();
        // Ends meet when they are within 10000 units and their widths differ by less than that.
        // The line's own last junction then stands for this end, and only the far one is added. An
        // end at a branch is never joined, so each arm there keeps a line of its own.
        if (is_short(last.point - from.point, 10000) && std::abs(last.width - from.width) < 10000 &&
            !from_3way) {
            line.junctions.push_back(to);
            return;
        }
        if (is_short(last.point - to.point, 10000) && std::abs(last.width - to.width) < 10000 &&
            !to_3way) {
            if (!odd)
                log_skeleton_anomaly(
                    "Reversing even wall line causes it to be printed CCW instead of CW!");
            line.junctions.push_back(from);
            return;
        }
    }
    ExtrusionLine& line = lines.emplace_back(i, odd);
    line.junctions = {from, to};
}

// The junctions along one side of a quad: those of a half-edge, then those
// of the half-edge chained to it, after the first's junctions that do not
// lie outside the first of the second are dropped. A view: the lists are
// read in place.
class JunctionRun {
public:
    JunctionRun(std::span<const ExtrusionJunction> own, std::span<const ExtrusionJunction> extra)
        : m_head(own), m_tail(extra) {
        // Keeps the wall indices falling across the seam: a head with walls 3, 2, 1 and a tail
        // with 1, 0 becomes 3, 2 and 1, 0.
        while (!m_head.empty() && !m_tail.empty() &&
               m_head.back().wall_index <= m_tail.front().wall_index)
            m_head = m_head.first(m_head.size() - 1);
    }

    size_t size() const { return m_head.size() + m_tail.size(); }
    // The k-th junction counted from the end.
    const ExtrusionJunction& from_back(size_t k) const {
        // Requires k below size(), as the unsigned subtraction would wrap otherwise. With k = 0 it
        // yields the outermost junction of the run.
        const size_t i = size() - 1 - k;
        return i < m_head.size() ? m_head[i] : m_tail[i - m_head.size()];
    }

private:
    std::span<const ExtrusionJunction> m_head, m_tail;
};

// The quad starts still to link, in list order as removals change it: the
// last takes the place of one removed. Each start keeps its place in its
// linking field, so that no look-up is needed.
class UnlinkedQuads {
public:
    explicit UnlinkedQuads(SkeletonGraph& graph) {
        for (SkeletonEdge* e = graph.edges.front(); e != nullptr; e = e->list_next)
            if (e->prev == nullptr) {
                e->data.linking = int32_t(m_quads.size());
                m_quads.push_back(e);
            }
    }

    bool empty() const { return m_quads.empty(); }
    SkeletonEdge* front() const { return m_quads.front(); }
    bool contains(const SkeletonEdge* quad) const { return quad->data.linking >= 0; }
    // Removes in constant time: taking B from A, B, C, D leaves A, D, C. Erasing a quad that is
    // already gone does nothing.
    void erase(SkeletonEdge* quad) {
        if (!contains(quad))
            return;
        const auto hole = size_t(quad->data.linking);
        quad->data.linking = -1;
        // For the last quad the move is skipped, since it would write the position back into the
        // quad just cleared, and contains() would still report it.
        if (hole + 1 != m_quads.size()) {
            m_quads[hole] = m_quads.back();
            m_quads[hole]->data.linking = int32_t(hole);
        }
        m_quads.pop_back();
    }

private:
    std::vector<SkeletonEdge*> m_quads;
};

// Walks from quad to quad around one domain after another, and in each quad connects the junctions
// of the rising flank with those of the falling flank. Successive quads add to the lines begun by
// the first one.
void WallLineExtractor::link_junctions() {
    UnlinkedQuads unprocessed(m_graph);
    // A quad start is never marked linked past: only the half-edges that
    // follow one are.
    const auto passed = [](const SkeletonEdge* e) {
        return e->data.linking == SkeletalTrapezoidationEdge::linked_past;
    };

    while (!unprocessed.empty()) {
        SkeletonEdge* domain_start = unprocessed.front();
        SkeletonEdge* quad = domain_start;
        bool new_domain = true;
        do {
            // Each round removes its quad before moving on, so the walk around a domain comes to
            // an end even if it never returns to the start.
            unprocessed.erase(quad);
            SkeletonEdge* quad_end = quad->chainEnd();
            SkeletonEdge* peak = quad;
            for (SkeletonEdge* e = quad; e != nullptr; e = e->next) {
                if (e->to->data.distance_to_boundary > peak->to->data.distance_to_boundary)
                    peak = e;
                if (e == quad_end)
                    break;
            }
            // When the last half-edge is the highest but gains less than 5000 units, the one
            // before it serves as the peak, so that a half-edge leading down follows it.
            if (peak->next == nullptr && int64_t(peak->to->data.distance_to_boundary) - 5000 <
                                             peak->from->data.distance_to_boundary)
                peak = peak->prev;
            SkeletonEdge* down = peak != nullptr ? peak->next : nullptr;
            // A quad without a peak that leads down again cannot be linked.
            if (peak != nullptr && down != nullptr && down->twin != nullptr) {
                // The falling flank is read through its twins, because only rising half-edges
                // carry junctions. Both runs then go from the inside outward and can be paired.
                const JunctionRun from_list(junctions_of(peak), junctions_of(peak->prev));
                const JunctionRun to_list(junctions_of(down->twin),
                                          down->next != nullptr
                                              ? junctions_of(down->next->twin)
                                              : std::span<const ExtrusionJunction>());
                if (peak->prev != nullptr && peak->prev->prev != nullptr)
                    log_skeleton_anomaly("The edge we're about to connect is already connected.");
                if (down->next != nullptr && down->next->next != nullptr)
                    log_skeleton_anomaly("The edge we're about to connect is already connected!");
                if (std::abs(int64_t(from_list.size()) - int64_t(to_list.size())) > 1)
                    scrivo::KVLog::Instance().debug(
                        "Can't create a transition when connecting two perimeters where the "
                        "number of beads differs too much! {} vs. {}",
                        from_list.size(), to_list.size());
                // Pairs are counted from the outermost junction. With walls 2, 1, 0 on one flank
                // and 1, 0 on the other, walls 0 and 1 are linked and the junction of wall 2 stays
                // without a partner.
                const size_t pairs = std::min(from_list.size(), to_list.size());
                for (size_t k = 0; k < pairs; ++k) {
                    const ExtrusionJunction& fj = from_list.from_back(k);
                    const ExtrusionJunction& tj = to_list.from_back(k);
                    if (fj.wall_index != tj.wall_index)
                        scrivo::KVLog::Instance().debug(
                            "Connecting two perimeters with different indices! Perimeter {} and "
                            "{}",
                            fj.wall_index, tj.wall_index);
                    const bool last_pair = k + 1 == pairs;
                    // Tells whether a junction is the single middle bead at a node: the count is
                    // odd and settled, the pair is the innermost one, and the point lies on the
                    // node within 5000 units.
                    auto odd_end = [last_pair](const SkeletonNode* n, const ExtrusionJunction& j) {
                        return n->data.bead_count > 0 && n->data.bead_count % 2 == 1 &&
                               n->data.transition_fraction == 0.f && last_pair &&
                               is_short(j.point - n->p, 5000);
                    };
                    const bool from_odd = odd_end(quad->to, fj);
                    const bool to_odd = odd_end(quad_end->from, tj);
                    const bool odd = from_odd && to_odd;
                    // A middle bead runs along the skeleton edge shared by two quads. If the quad
                    // across has been linked, the segment exists already and would be laid twice.
                    if (odd && quad->next != nullptr && quad->next->twin != nullptr &&
                        passed(quad->next->twin))
                        continue;
                    const bool from_3way = from_odd && quad->to->isBranchPoint();
                    const bool to_3way = to_odd && quad_end->from->isBranchPoint();
                    if (quad->next != nullptr)
                        quad->next->data.linking = SkeletalTrapezoidationEdge::linked_past;
                    // In the first quad of a domain every segment opens a new line, which keeps it
                    // from being attached to a line left by the domain before.
                    append_segment(fj, tj, odd, new_domain, from_3way, to_3way);
                }
            }
            new_domain = false;
            quad = quad->nextUnlinkedQuad();
            // A chain that ends without twin, or a walk that meets a quad
            // linked already, ends this domain.
        } while (quad != nullptr && quad != domain_start && unprocessed.contains(quad));
    }
}

// Adds a small six-cornered ring for the middle bead of a peak that touches no central edge. It
// comes after linking, so that append_segment() never finds such a ring as the last line of a
// wall.
void WallLineExtractor::isolated_peak_rings() {
    for (SkeletonNode* n = m_graph.nodes.front(); n != nullptr; n = n->list_next) {
        if (!has_propagation(n))
            continue;
        const BeadLayout& layout = layout_of(propagation(n));
        if (layout.widths.size() % 2 == 0 || !n->isPeak(true) || n->touchesCentral())
            continue;
        // With an odd number of beads this is the middle one, for example 1 of 3.
        const size_t idx = layout.widths.size() / 2;
        if (m_output.size() < idx + 1)
            m_output.resize(idx + 1);
        ExtrusionLine& line = m_output[idx].emplace_back(idx, true);
        const int32_t w = layout.widths[idx];
        // A width of 400000 gives a radius of 50000. The corners go from 0 to 300 degrees, and the
        // first one is not repeated.
        const float r = float(w / 8);
        for (int s = 0; s < 6; ++s) {
            const float angle = float(s) * std::numbers::pi_v<float> / 3.f;
            const Point offset(round_half_away(double(std::cos(angle) * r)),
                               round_half_away(double(std::sin(angle) * r)));
            line.junctions.emplace_back(n->p + offset, w, idx);
        }
    }
}

} // namespace

// Beads beyond the shorter layout keep the values of the copy. At equal thickness the copy is made
// from the right layout, which matters when the two have different bead counts.
BeadLayout blend_layouts(const BeadLayout& left, float ratio, const BeadLayout& right) {
    BeadLayout r = left.thickness > right.thickness ? left : right;
    const float inverse = 1.f - ratio;
    const size_t n = std::min(
        {left.widths.size(), right.widths.size(), left.locations.size(), right.locations.size()});
    for (size_t i = 0; i < n; ++i) {
        // A width of zero on either side stays zero instead of being averaged. Such beads mark the
        // edge of the inner area, and WallToolPaths::extractInnerContour() recognises them by
        // exactly that width.
        r.widths[i] =
            left.widths[i] == 0 || right.widths[i] == 0
                ? 0
                : int32_t(ratio * float(left.widths[i]) + inverse * float(right.widths[i]));
        r.locations[i] =
            int32_t(ratio * float(left.locations[i]) + inverse * float(right.locations[i]));
    }
    return r;
}

void extract_wall_lines(SkeletonGraph& graph, const BeadingStrategy& strategy,
                        int32_t propagation_transition_distance,
                        std::vector<VariableWidthLines>& output) {
    WallLineExtractor(graph, strategy, propagation_transition_distance, output).run();
}

} // namespace Plyvex::Arachne
