/*
 * Answers questions about the slope and centrality of skeleton edges and nodes, and edits the
 * graph while keeping its links consistent. A quad is a chain of next and prev links that is open
 * at both ends; twin links lead from it to the neighbouring quads. The slope queries compare
 * distances to the boundary and follow flat edges onward until something rises. The editing
 * methods add ribs, split edges and collapse short ones, and each must leave next, prev, twin and
 * incident_edge agreeing with one another.
 */
#include "engine/walls/arachne/SkeletonGraph.hpp"

#include "engine/geometry/Line.hpp"
#include "engine/geometry/SegmentDistance.hpp"
#include "engine/walls/arachne/ExtrusionLine.hpp"
#include "interfaces/scrivo/KVLog.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace Plyvex::Arachne {

namespace {

// Flat chains are followed recursively; a malformed graph could cycle.
constexpr int max_flat_depth = 4096;

int32_t distance_of(const SkeletonNode* n) {
    return n->data.distance_to_boundary;
}

// Unequal distances decide at once. A flat edge rises if one that continues it does: with
// distances 3, 3, 5 the first edge counts as rising, unless strict is set.
bool rises_impl(const SkeletonEdge* e, bool strict, int depth) {
    const int32_t from = distance_of(e->from), to = distance_of(e->to);
    if (to != from)
        return to > from;
    if (strict || depth > max_flat_depth)
        return false;
    bool result = false;
    bool decided = false;
    if (e->next == nullptr)
        return true; // to lies on the outline
    e->forEachAfter([&](SkeletonEdge* o) {
        if (rises_impl(o, false, depth + 1)) {
            result = decided = true;
            return false;
        }
        // Without a twin the walk cannot go on around the node, so the answer is settled as not
        // rising.
        if (o->twin == nullptr) {
            decided = true;
            return false;
        }
        if (o->twin->next == nullptr) {
            result = decided = true;
            return false;
        }
        return true;
    });
    return decided && result;
}

// Gives the length of flat edges to cross before the distance starts to rise, or nothing if it
// does not. A flat edge of length 30, then one of length 20, then a rising one give 0 + 20 + 30 =
// 50.
std::optional<int32_t> rise_distance_impl(const SkeletonEdge* e, int depth) {
    const int32_t from = distance_of(e->from), to = distance_of(e->to);
    if (to > from)
        return 0;
    if (to < from || depth > max_flat_depth)
        return std::nullopt;
    if (e->next == nullptr)
        return 0;
    std::optional<int32_t> best;
    bool abort = false, on_outline = false;
    e->forEachAfter([&](SkeletonEdge* o) {
        if (o->twin == nullptr) {
            abort = true;
            return false;
        }
        if (const std::optional<int32_t> r = rise_distance_impl(o, depth + 1))
            best = best ? std::min(*best, *r) : *r;
        if (o->twin->next == nullptr) {
            on_outline = true;
            return false;
        }
        return true;
    });
    // The order of these tests matters: a missing twin voids whatever was found, and reaching the
    // outline outranks any measured distance.
    if (abort)
        return std::nullopt;
    if (on_outline)
        return 0;
    if (!best)
        return std::nullopt;
    // Added in 64 bits and capped, since a long flat chain could exceed 32 bits.
    return int32_t(
        std::min<int64_t>(int64_t(*best) + e->length(), std::numeric_limits<int32_t>::max()));
}

// Another half-edge leaving e.from, for when e goes.
SkeletonEdge* leaving_after_removal(const SkeletonEdge* e) {
    // The twin arrives at e.from, so its next edge leaves from there; failing that, the twin of
    // the previous edge does. The result may be null. It must be asked for while e is still
    // linked.
    if (e->twin != nullptr && e->twin->next != nullptr)
        return e->twin->next;
    return e->prev != nullptr ? e->prev->twin : nullptr;
}

} // namespace

void log_skeleton_anomaly(const char* text) {
    scrivo::KVLog::Instance().debug("{}", text);
}

int32_t SkeletonEdge::length() const {
    return int32_t(
        std::min<int64_t>(truncated_distance(from->p, to->p), std::numeric_limits<int32_t>::max()));
}

Point SkeletonEdge::vector() const {
    return to->p - from->p;
}

bool SkeletonEdge::rises(bool strict) const {
    return rises_impl(this, strict, 0);
}

std::optional<int32_t> SkeletonEdge::riseDistance() const {
    return rise_distance_impl(this, 0);
}

// Compares distances first. On a flat edge the direction with the shorter way to a rise wins, so
// 10 against 40 points up; a direction that has a rise beats one that has none.
bool SkeletonEdge::pointsUp() const {
    const int32_t from_d = distance_of(from), to_d = distance_of(to);
    if (to_d != from_d)
        return to_d > from_d;
    const std::optional<int32_t> own = riseDistance();
    const std::optional<int32_t> other = twin != nullptr ? twin->riseDistance() : std::nullopt;
    if (own && other)
        return *own < *other;
    if (own)
        return true;
    if (other)
        return false;
    // With no rise either way, the point order decides, which gives an edge and its twin opposite
    // answers when their ends differ.
    return to->p < from->p;
}

// Follows next to the last edge of the chain. In a closed chain it stops just before returning to
// this edge, and the limit covers loops that do not pass through it.
SkeletonEdge* SkeletonEdge::chainEnd() const {
    const SkeletonEdge* e = this;
    for (size_t guard = 0; e->next != nullptr && e->next != this && guard < walk_limit; ++guard)
        e = e->next;
    return const_cast<SkeletonEdge*>(e);
}

SkeletonEdge* SkeletonEdge::chainStart() const {
    const SkeletonEdge* e = this;
    for (size_t guard = 0; e->prev != nullptr && e->prev != this && guard < walk_limit; ++guard)
        e = e->prev;
    return const_cast<SkeletonEdge*>(e);
}

// The last edge of a quad is joined to the neighbouring quad only by its twin, which is returned.
// The result is null if the chain is closed or too long, or if that twin is missing.
SkeletonEdge* SkeletonEdge::nextUnlinkedQuad() const {
    const SkeletonEdge* e = this;
    for (size_t guard = 0; e->next != nullptr; ++guard) {
        e = e->next;
        if (e == this || guard >= walk_limit)
            return nullptr;
    }
    return e->twin;
}

bool SkeletonEdge::isCentralEnd() const {
    if (!data.isCentral())
        return false;
    if (next == nullptr)
        return true;
    bool other_central = false;
    // The walk stops at the first central edge, so the flag ends up telling whether there was one.
    forEachAfter([&](SkeletonEdge* o) {
        other_central = o->data.isCentral();
        return !other_central;
    });
    return !other_central;
}

// A node is a peak if no edge leaving it rises. Nodes on the outline are ruled out first.
bool SkeletonNode::isPeak(bool strict) const {
    if (data.distance_to_boundary == 0)
        return false;
    return forEachLeaving([strict](SkeletonEdge* e) { return !e->rises(strict); });
}

bool SkeletonNode::touchesCentral() const {
    bool found = false;
    forEachLeaving([&found](SkeletonEdge* e) {
        found = e->data.isCentral();
        return !found;
    });
    return found;
}

bool SkeletonNode::isBranchPoint() const {
    int count = 0;
    const bool complete = forEachLeaving([&count](SkeletonEdge* e) {
        count += e->data.isCentral() ? 1 : 0;
        return true;
    });
    // An interrupted walk has not seen every edge, so its count is not relied on.
    return complete && count > 2;
}

// Drops a rib from the end of prev_edge to the nearest point on the source line and records its
// length as the node's distance. On return prev_edge is the half-edge coming back from the
// outline, ready for the next piece to be linked to it.
void SkeletonGraph::addRib(SkeletonEdge*& prev_edge, const Point& start_source_point,
                           const Point& end_source_point) {
    SkeletonNode* node = prev_edge->to;
    const Point foot =
        distance_to_line_squared(node->p, start_source_point, end_source_point).second;
    node->data.distance_to_boundary = int32_t(truncated_distance(node->p, foot));
    SkeletonNode* outline = nodes.push_front(foot, 0);
    SkeletonEdge* forth = edges.push_front(node, outline, SkeletonEdgeKind::Rib);
    SkeletonEdge* back = edges.push_front(outline, node, SkeletonEdgeKind::Rib);
    forth->twin = back;
    back->twin = forth;
    // Only the outgoing rib is linked to the chain and ends the quad there. The returning one has
    // no predecessor and so starts the next quad.
    prev_edge->next = forth;
    forth->prev = prev_edge;
    outline->incident_edge = back;
    prev_edge = back;
}

// Cuts one half-edge at m and puts a pair of ribs there, so one quad becomes two. Twins of the two
// halves are left to splitEdgeAt.
std::pair<SkeletonEdge*, SkeletonEdge*> SkeletonGraph::splitHalfEdge(SkeletonEdge* e,
                                                                     SkeletonNode* m) {
    // The ends of the chain give the line on the outline that this quad faces. They must be read
    // before relinking, because afterwards the chain stops at the new rib.
    const Point source_a = e->chainStart()->from->p;
    const Point source_b = e->chainEnd()->to->p;
    Point foot;
    line_foot_point_sq_distance(Line(source_a, source_b), m->p, foot);
    m->data.distance_to_boundary = int32_t(truncated_distance(m->p, foot));
    m->data.transition_fraction = 0.f;
    SkeletonNode* outline = nodes.push_back(foot, 0);

    SkeletonNode* a = e->from;
    SkeletonNode* b = e->to;
    SkeletonEdge* after = e->next;
    SkeletonEdge* second = edges.push_back(m, b, SkeletonEdgeKind::Skeleton);
    SkeletonEdge* outward = edges.push_back(m, outline, SkeletonEdgeKind::TransitionRib);
    SkeletonEdge* inward = edges.push_back(outline, m, SkeletonEdgeKind::TransitionRib);

    e->to = m;
    e->next = outward;
    outward->prev = e;
    inward->next = second;
    second->prev = inward;
    second->next = after;
    if (after != nullptr)
        after->prev = second;

    // Entry edges are set anew so that each node points at an edge that really leaves it.
    a->incident_edge = e;
    m->incident_edge = outward;
    outline->incident_edge = inward;
    if (after != nullptr)
        b->incident_edge = after;

    // Both halves are marked central and the new ribs are not, whatever the marks on e were.
    e->data.central = 1;
    second->data.central = 1;
    outward->data.central = 0;
    inward->data.central = 0;
    outward->twin = inward;
    inward->twin = outward;
    return {e, second};
}

// Splits an edge and its twin at one shared node and returns the half that leads away from it.
SkeletonEdge* SkeletonGraph::splitEdgeAt(SkeletonEdge* edge, const Point& mid, int32_t bead_count) {
    SkeletonNode* m = nodes.push_back(mid);
    SkeletonEdge* twin = edge->twin;
    edge->twin = nullptr;
    if (twin != nullptr)
        twin->twin = nullptr;
    const auto [first, second] = splitHalfEdge(edge, m);
    if (twin != nullptr) {
        const auto [first_t, second_t] = splitHalfEdge(twin, m);
        // The twin runs the other way, so its second half lies beside the first half of the edge:
        // a to m pairs with m to a, and m to b with b to m.
        first->twin = second_t;
        second_t->twin = first;
        second->twin = first_t;
        first_t->twin = second;
    }
    m->data.bead_count = bead_count;
    return second;
}

// Visits each quad through its starting edge. A short middle edge is removed first, which may
// leave just two ribs; if the ends of these also nearly coincide, the whole quad goes.
void SkeletonGraph::collapseShortEdges(int32_t snap_distance) {
    edges.walk([&](SkeletonEdge* start) {
        if (start->prev != nullptr)
            return;
        SkeletonEdge* end = start->chainEnd();
        // A chain of only two edges has no middle edge to remove.
        SkeletonEdge* mid = start->next != end ? start->next : nullptr;
        if (mid != nullptr && is_short(mid->vector(), snap_distance)) {
            if (mid->twin == nullptr) {
                log_skeleton_anomaly("Encountered quad edge without a twin.");
                return;
            }
            SkeletonNode* keep = mid->from;
            int reattached = 0;
            // Circles the node about to vanish and moves each edge leaving it, with its twin, over
            // to keep. It ends at the outline, after a full turn, or at the step limit if the
            // links are damaged.
            for (SkeletonEdge* o = end; o != nullptr && reattached < 1001;) {
                o->from = keep;
                if (o->twin != nullptr)
                    o->twin->to = keep;
                if (++reattached >= 52)
                    scrivo::KVLog::Instance().debug("{},{} - {},{}", o->from->p.x * 1e-6,
                                                    o->from->p.y * 1e-6, o->to->p.x * 1e-6,
                                                    o->to->p.y * 1e-6);
                if (o->twin == nullptr || o->twin->next == nullptr)
                    break;
                o = o->twin->next;
                if (o == mid->twin)
                    break;
            }
            // The entry must be replaced before mid is unlinked, since the replacement is found
            // through its links.
            if (keep->incident_edge == mid)
                keep->incident_edge = leaving_after_removal(mid);
            nodes.erase(mid->to);
            // Closes the gap in both chains, so that the start of this quad is now followed
            // directly by its end.
            for (SkeletonEdge* x : {mid, mid->twin}) {
                if (x->prev != nullptr)
                    x->prev->next = x->next;
                if (x->next != nullptr)
                    x->next->prev = x->prev;
            }
            edges.erase(mid->twin);
            edges.erase(mid);
        }
        // A whole quad goes only once it is down to its two ribs.
        if (start->next != end || start->twin == nullptr || end->twin == nullptr)
            return;
        // Both pairs of rib ends must be close: the two on the outline and the two on the
        // skeleton.
        if (!is_short(end->to->p - start->from->p, snap_distance) ||
            !is_short(start->to->p - end->from->p, snap_distance))
            return;
        // The ribs of the two neighbouring quads become each other's twins. The rib that ended at
        // start->from is redirected to end->to first, because start->from is then erased.
        start->twin->to = end->to;
        end->to->incident_edge = end->twin;
        if (end->from->incident_edge == end)
            end->from->incident_edge = leaving_after_removal(end);
        nodes.erase(start->from);
        start->twin->twin = end->twin;
        end->twin->twin = start->twin;
        edges.erase(start);
        edges.erase(end);
    });
}

} // namespace Plyvex::Arachne
