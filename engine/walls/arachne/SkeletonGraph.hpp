#pragma once

// The half-edge graph of the wall skeleton: skeleton edges along the middle
// of the region and ribs that tie each skeleton vertex to its foot on the
// outline, cutting the region into quads that each stand on one outline
// segment or corner. A quad is a chain of half-edges linked by next and
// prev, from an outline node to an outline node.
//
// Coordinates and distances are scaled units. The data that passes attach
// to edges and nodes (transition lists, junctions, beading propagations) are
// indices into storage the pass owns; -1 means none.

#include "engine/geometry/Point.hpp"
#include "engine/walls/arachne/StableList.hpp"

#include <cstdint>
#include <optional>
#include <utility>

namespace Plyvex::Arachne {

struct SkeletonEdge;
struct SkeletonNode;

struct TransitionMiddle {
    // Distance of the middle from the half-edge's from node, along the edge.
    int32_t offset = 0;
    // The smaller bead count of the transition; the other side has one more.
    int32_t lower_count = 0;
    // Distance to the boundary at the middle.
    int32_t radius = 0;
};

struct TransitionEnd {
    int32_t offset = 0;
    int32_t lower_count = 0;
    // The end on the side with lower_count beads.
    bool is_lower = false;
};

enum class SkeletonEdgeKind : int8_t {
    // Made from a Voronoi edge.
    Skeleton = 0,
    // Ties a skeleton vertex to the outline.
    Rib = 1,
    // Ties a transition node to the outline.
    TransitionRib = 2,
};

// Kind and central are narrow so that the linking scratch costs no room: a
// half-edge stays 80 bytes.
struct SkeletalTrapezoidationEdge {
    SkeletonEdgeKind kind = SkeletonEdgeKind::Skeleton;
    // -1 undecided, 0 no, 1 along the middle of a wide enough region.
    int8_t central = -1;
    int32_t middles = -1;
    int32_t ends = -1;
    int32_t junctions = -1;
    // Scratch of the junction linking: a quad start's place among the quads
    // still to link, or linked_past for a half-edge a linked bead crossed.
    int32_t linking = -1;

    static constexpr int32_t linked_past = -2;

    bool isCentral() const { return central == 1; }
};

struct SkeletalTrapezoidationJoint {
    // -1 not computed; 0 on the outline.
    int32_t distance_to_boundary = -1;
    // -1 none.
    int32_t bead_count = -1;
    // Where the node lies inside a transition; 0 outside any.
    float transition_fraction = 0.f;
    int32_t propagation = -1;
    // Scratch of the construction: a quad already starts at the node. Fits
    // the node's padding.
    bool starts_quad = false;
};

struct SkeletonEdge : StableListLinks<SkeletonEdge> {
    SkeletalTrapezoidationEdge data;
    SkeletonEdge* twin = nullptr;
    SkeletonEdge* next = nullptr;
    SkeletonEdge* prev = nullptr;
    SkeletonNode* from = nullptr;
    SkeletonNode* to = nullptr;

    SkeletonEdge() = default;
    SkeletonEdge(SkeletonNode* a, SkeletonNode* b, SkeletonEdgeKind kind) : from(a), to(b) {
        data.kind = kind;
    }

    // Truncated Euclidean length.
    int32_t length() const;
    // to.p - from.p.
    Point vector() const;
    // to lies farther from the boundary than from; with equal distances
    // (and not strict) whether a way up leads on from to.
    bool rises(bool strict) const;
    // Length along flat edges to the first rising one; none when there is
    // no way up.
    std::optional<int32_t> riseDistance() const;
    // Exactly one of two twins points up.
    bool pointsUp() const;
    // The twin of the last half-edge of this chain; none when the chain
    // loops or ends without twin.
    SkeletonEdge* nextUnlinkedQuad() const;
    // The last half-edge of this chain (itself when it has no next).
    SkeletonEdge* chainEnd() const;
    SkeletonEdge* chainStart() const;
    // Central, and no other central half-edge leaves to.
    bool isCentralEnd() const;

    // Calls f(o) for every other half-edge leaving to, from next stepping
    // to twin.next, until twin or a missing link; f returns false to stop.
    template <class F>
    void forEachAfter(F&& f) const {
        size_t guard = 0;
        for (SkeletonEdge* o = next; o != nullptr && o != twin && guard < walk_limit; ++guard) {
            if (!f(o))
                return;
            o = o->twin != nullptr ? o->twin->next : nullptr;
        }
    }

    // Cap on the steps of a walk around one node, against malformed graphs.
    static constexpr size_t walk_limit = 1u << 16;
};

struct SkeletonNode : StableListLinks<SkeletonNode> {
    SkeletalTrapezoidationJoint data;
    Point p;
    SkeletonEdge* incident_edge = nullptr;

    SkeletonNode() = default;
    explicit SkeletonNode(const Point& point) : p(point) {}
    SkeletonNode(const Point& point, int32_t distance) : p(point) {
        data.distance_to_boundary = distance;
    }

    // No edge leaving the node rises (strictly, when set); false on the
    // outline.
    bool isPeak(bool strict) const;
    bool touchesCentral() const;
    // More than two central half-edges leave the node.
    bool isBranchPoint() const;

    // Calls f(e) for every half-edge leaving the node from incident_edge
    // while f returns true; true when the walk came back to incident_edge,
    // false when f stopped it or it met a missing link.
    template <class F>
    bool forEachLeaving(F&& f) const {
        SkeletonEdge* e = incident_edge;
        if (e == nullptr)
            return false;
        for (size_t guard = 0; guard < SkeletonEdge::walk_limit; ++guard) {
            if (!f(e))
                return false;
            if (e->twin == nullptr || e->twin->next == nullptr)
                return false;
            e = e->twin->next;
            if (e == incident_edge)
                return true;
        }
        return false;
    }
};

// Anomalies of the skeleton passes: logged at debug level, never thrown;
// the passes go on.
void log_skeleton_anomaly(const char* text);

// Both coordinates within +-d and the squared length at most d squared.
// Inline: the passes test millions of vectors a slice.
inline bool is_short(const Point& v, int64_t d) {
    const int64_t x = v.x, y = v.y;
    return x >= -d && x <= d && y >= -d && y <= d && x * x + y * y <= d * d;
}

class SkeletonGraph {
public:
    StableList<SkeletonEdge> edges;
    StableList<SkeletonNode> nodes;

    // Ties prev_edge.to to its foot on the line through the two source
    // points with a pair of ribs (inserted at the front); prev_edge becomes
    // the rib coming back from the outline.
    void addRib(SkeletonEdge*& prev_edge, const Point& start_source_point,
                const Point& end_source_point);
    // Puts a node with bead_count at mid on the central edge and its twin,
    // with transition ribs to the outline on both sides; returns the
    // half-edge from the new node to the old end of edge.
    SkeletonEdge* splitEdgeAt(SkeletonEdge* edge, const Point& mid, int32_t bead_count);
    // Removes quad middles and whole quads shorter than snap_distance.
    void collapseShortEdges(int32_t snap_distance);

private:
    std::pair<SkeletonEdge*, SkeletonEdge*> splitHalfEdge(SkeletonEdge* e, SkeletonNode* m);
};

} // namespace Plyvex::Arachne
