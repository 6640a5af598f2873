/*
 * Decides how many beads the nodes of a skeleton graph carry and where along its central edges
 * that count changes. The passes mark central edges, count beads at nodes, close small gaps, place
 * a middle for each count change, drop middles that lie too close together or too near a region's
 * end, and spread the rest into lower and upper ends. Edges are finally split at those ends, so
 * the graph itself carries the result. Middles and ends live in side lists that edges refer to by
 * index, with -1 for none.
 */
#include "engine/walls/arachne/CentralTransitions.hpp"

#include "interfaces/scrivo/KVLog.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <vector>

namespace Plyvex::Arachne {

namespace {

// Recursive walks along the skeleton give up this deep (zero-length cycles).
constexpr int max_walk_depth = 2000;

// Turns a distance to the boundary into a wall thickness. The doubling is done in 64 bits:
// 1500000000 would give 3000000000, which is capped at 2147483647.
int32_t thickness_of(int32_t distance) {
    return int32_t(std::min<int64_t>(2 * int64_t(distance), std::numeric_limits<int32_t>::max()));
}

// The id stays the same when other middles of the list are removed, which a position in the list
// would not.
struct MiddleEntry {
    TransitionMiddle middle;
    uint32_t id = 0;
};

// Names a middle by edge and id, so references gathered in one walk still hold while their lists
// shrink.
struct MiddleRef {
    SkeletonEdge* edge = nullptr;
    uint32_t id = 0;
};

class TransitionPasses {
public:
    TransitionPasses(SkeletonGraph& graph, const BeadingStrategy& strategy,
                     const TransitionParams& params)
        : m_graph(graph), m_strategy(strategy), m_params(params) {}

    // The order matters: counts need the central marks, middles need the counts with gaps already
    // merged, and ends are derived only from middles that survived the filter.
    void run() {
        mark_central();
        set_bead_counts();
        merge_gaps();
        make_middles();
        filter_middles();
        make_ends();
        apply_ends();
        // The indices are reset before the lists go, so no edge is left pointing into an emptied
        // list. threshold_ribs needs only counts and distances.
        for (SkeletonEdge* e = m_graph.edges.front(); e != nullptr; e = e->list_next)
            e->data.middles = e->data.ends = -1;
        m_middles.clear();
        m_ends.clear();
        threshold_ribs();
    }

private:
    // Accepts a null edge, as a twin may be missing. The pointer holds only until another list is
    // added, since the outer vector may then move its elements.
    std::vector<MiddleEntry>* middles_of(const SkeletonEdge* e) {
        return e != nullptr && e->data.middles >= 0 ? &m_middles[size_t(e->data.middles)] : nullptr;
    }
    bool has_middles(const SkeletonEdge* e) {
        const std::vector<MiddleEntry>* list = middles_of(e);
        return list != nullptr && !list->empty();
    }
    std::vector<TransitionEnd>* ends_of(const SkeletonEdge* e) {
        return e != nullptr && e->data.ends >= 0 ? &m_ends[size_t(e->data.ends)] : nullptr;
    }
    // The returned reference, like earlier pointers into m_ends, is invalidated when a later call
    // adds a list.
    std::vector<TransitionEnd>& make_ends_list(SkeletonEdge* e) {
        if (std::vector<TransitionEnd>* list = ends_of(e))
            return *list;
        e->data.ends = int32_t(m_ends.size());
        return m_ends.emplace_back();
    }
    void remove_middle(SkeletonEdge* e, uint32_t id) {
        if (std::vector<MiddleEntry>* list = middles_of(e))
            std::erase_if(*list, [id](const MiddleEntry& m) { return m.id == id; });
    }

    void mark_central();
    void set_bead_counts();
    void merge_gaps();
    bool merge_walk(SkeletonEdge* edge, int32_t count, int64_t travelled, int64_t max,
                    std::vector<const SkeletonEdge*>& visited, int depth);
    void make_middles();
    void filter_middles();
    bool nearby_middles(SkeletonEdge* start, const TransitionMiddle& origin, int64_t travelled,
                        int64_t max, bool going_up, std::vector<MiddleRef>& out, int depth);
    void recount(SkeletonEdge* edge, int32_t from_count, int32_t to_count);
    bool end_of_central(SkeletonEdge* edge, int64_t travelled, int64_t max, int32_t count,
                        int depth);
    void make_ends();
    bool place_end(SkeletonEdge* edge, int64_t start, int64_t end, int64_t half, float start_rest,
                   float end_rest, int32_t lower, int depth);
    bool leads_down(SkeletonEdge* edge, int64_t travelled, int64_t max, int32_t lower, int depth);
    void apply_ends();
    void threshold_ribs();

    SkeletonGraph& m_graph;
    const BeadingStrategy& m_strategy;
    TransitionParams m_params;
    std::vector<std::vector<MiddleEntry>> m_middles;
    std::vector<std::vector<TransitionEnd>> m_ends;
    uint32_t m_next_middle_id = 0;
};

void TransitionPasses::mark_central() {
    // Distances to the boundary are half thicknesses, hence the halving.
    const int32_t threshold = m_strategy.transitionThickness(0) / 2;
    const auto cap = float(std::sin(m_strategy.transitionAngle() * 0.5));
    for (SkeletonEdge* e = m_graph.edges.front(); e != nullptr; e = e->list_next) {
        if (e->twin == nullptr) {
            log_skeleton_anomaly("Encountered a Voronoi edge without twin!");
            continue;
        }
        int8_t& central = e->data.central;
        // A twin that is already decided is copied, so both directions of an edge agree.
        if (e->twin->data.central != -1) {
            central = e->twin->data.central == 1 ? 1 : 0;
        } else if (e->data.kind == SkeletonEdgeKind::Rib) {
            central = 0;
        } else if (std::max(e->from->data.distance_to_boundary, e->to->data.distance_to_boundary) <
                   threshold) {
            // Even the deeper end lies closer to the boundary than the point where a first bead
            // appears.
            central = 0;
        } else {
            // Central means that the distance to the boundary changes slowly along the edge. With
            // an angle of 0.5 radians the cap is about 0.247, so over a length of 1000 a rise of
            // 200 is central and one of 300 is not.
            const int64_t rise = std::llabs(int64_t(e->to->data.distance_to_boundary) -
                                            e->from->data.distance_to_boundary);
            central = float(rise) < float(e->length()) * cap ? 1 : 0;
        }
    }
}

// Setting the far node is enough where both twins are central, as the twin covers the near one.
// Peaks are counted separately because they may have no central edge leading to them.
void TransitionPasses::set_bead_counts() {
    for (SkeletonEdge* e = m_graph.edges.front(); e != nullptr; e = e->list_next)
        if (e->data.isCentral())
            e->to->data.bead_count =
                m_strategy.idealBeadCount(thickness_of(e->to->data.distance_to_boundary));
    for (SkeletonNode* n = m_graph.nodes.front(); n != nullptr; n = n->list_next) {
        if (!n->isPeak(false))
            continue;
        if (n->data.distance_to_boundary < 0) {
            log_skeleton_anomaly("Distance to boundary not yet computed for local maximum!");
            // The missing distance is estimated as the smallest sum of a neighbour's distance and
            // the edge length to it. Starting at the 32-bit maximum keeps the narrowing below in
            // range.
            int64_t best = std::numeric_limits<int32_t>::max();
            n->forEachLeaving([&best](SkeletonEdge* e) {
                best = std::min(best, int64_t(e->to->data.distance_to_boundary) + e->length());
                return true;
            });
            n->data.distance_to_boundary = int32_t(best);
        }
        n->data.bead_count = m_strategy.idealBeadCount(thickness_of(n->data.distance_to_boundary));
    }
}

// Starts at the edges where a central region ends and looks for another one within 400000 units,
// or 0.4 mm. The walk may mark further edges central while this loop is running.
void TransitionPasses::merge_gaps() {
    std::vector<const SkeletonEdge*> visited;
    for (SkeletonEdge* e = m_graph.edges.front(); e != nullptr; e = e->list_next) {
        if (!e->isCentralEnd())
            continue;
        if (e->to->data.bead_count < 0 && e->to->data.distance_to_boundary != 0)
            log_skeleton_anomaly("Encountered an uninitialized bead at the boundary!");
        visited.clear();
        merge_walk(e, e->to->data.bead_count, 0, 400000, visited, 0);
    }
}

// Follows one continuation per node, the first that does not come nearer to the boundary or is
// very short. It succeeds on a node with the same count at whatever distance, or on one differing
// by a single bead within max. Coming from count 2, a node with 3 beads after 300000 of 400000
// units merges; a node with 4 does not.
bool TransitionPasses::merge_walk(SkeletonEdge* edge, int32_t count, int64_t travelled, int64_t max,
                                  std::vector<const SkeletonEdge*>& visited, int depth) {
    // Uncounted nodes are crossed without a length bound: the visited list
    // and the depth keep a cycle of them from looping forever.
    if (depth > max_walk_depth || std::find(visited.begin(), visited.end(), edge) != visited.end())
        return false;
    visited.push_back(edge);
    const int32_t r = edge->to->data.distance_to_boundary;
    SkeletonEdge* found = nullptr;
    edge->forEachAfter([&](SkeletonEdge* o) {
        if (o->to->data.distance_to_boundary >= r || is_short(o->vector(), 10000)) {
            found = o;
            return false;
        }
        return true;
    });
    if (found == nullptr)
        return false;
    const int32_t n = found->to->data.bead_count;
    bool merge;
    if (n == count)
        merge = true;
    else if (n < 0)
        merge = merge_walk(found, count, travelled + found->length(), max, visited, depth + 1);
    else
        merge = travelled + found->length() < max && std::abs(n - count) == 1;
    if (!merge)
        return false;
    // Reached only while a successful walk unwinds, so a failed one leaves the graph unchanged and
    // a successful one marks the whole gap in both directions.
    found->data.central = 1;
    if (found->twin != nullptr)
        found->twin->data.central = 1;
    // Nodes in the gap had no count; they get the ideal one for their own thickness, as does the
    // node that ended the walk.
    found->to->data.bead_count =
        m_strategy.idealBeadCount(thickness_of(found->to->data.distance_to_boundary));
    found->to->data.transition_fraction = 0.f;
    return true;
}

// Places middles on edges that lead away from the boundary, so a pair of twins holds them on one
// side only; later passes pick that side with pointsUp.
void TransitionPasses::make_middles() {
    for (SkeletonEdge* e = m_graph.edges.front(); e != nullptr; e = e->list_next) {
        if (!e->data.isCentral())
            continue;
        const int32_t sR = e->from->data.distance_to_boundary,
                      eR = e->to->data.distance_to_boundary;
        const int32_t sN = e->from->data.bead_count, eN = e->to->data.bead_count;
        // With equal distances there is no slope on which to place a change, and the interpolation
        // below would divide by zero.
        if (sR == eR) {
            if (sN != eN)
                scrivo::KVLog::Instance().debug(
                    "Bead count {} is different from {} even though distance to boundary is the "
                    "same.",
                    sN, eN);
            continue;
        }
        if (eR < sR || sN == eN)
            continue;
        if (m_strategy.idealBeadCount(thickness_of(sR)) < sN ||
            m_strategy.idealBeadCount(thickness_of(eR)) < eN)
            log_skeleton_anomaly("transitioning segment overlap! (?)");
        const int64_t len = e->length();
        // A jump of several beads gets one middle per step: from 1 to 3 beads yields middles with
        // lower counts 1 and 2.
        for (int32_t n = sN; n < eN; ++n) {
            int32_t mid = m_strategy.transitionThickness(n) / 2;
            // Clamping to the edge's own range keeps the offset between 0 and len.
            if (mid > eR) {
                log_skeleton_anomaly("transition on segment lies outside of segment!");
                mid = eR;
            }
            if (mid < sR) {
                log_skeleton_anomaly("transition on segment lies outside of segment!");
                mid = sR;
            }
            // Linear in the distance: from 200000 to 300000 with mid at 250000, the middle falls
            // halfway along the edge.
            const int64_t offset = len * (int64_t(mid) - sR) / (int64_t(eR) - sR);
            if (offset < 0 || offset > len)
                log_skeleton_anomaly("Transition mid is out of bounds of the edge.");
            if (e->data.middles < 0) {
                e->data.middles = int32_t(m_middles.size());
                m_middles.emplace_back();
            }
            m_middles[size_t(e->data.middles)].push_back(
                {{int32_t(offset), n, mid}, m_next_middle_id++});
        }
    }
}

// Removes count changes that are undone again nearby or that the central region is too short to
// finish. The last middle is checked beyond the edge's upper end, the first one beyond its lower
// end through the twin.
void TransitionPasses::filter_middles() {
    const int64_t filter_distance = m_params.transition_filter_distance;
    std::vector<MiddleRef> refs;
    for (SkeletonEdge* e = m_graph.edges.front(); e != nullptr; e = e->list_next) {
        if (!has_middles(e))
            continue;
        const int64_t len = e->length();
        // A copy, because the removals below alter the list it comes from.
        const MiddleEntry back = middles_of(e)->back();
        refs.clear();
        bool drop_back = nearby_middles(e, back.middle, len - back.middle.offset, filter_distance,
                                        true, refs, 0) &&
                         !refs.empty();
        for (const MiddleRef& ref : refs) {
            // The stretch between the two changes falls back to the lower count. With several
            // references the later calls stop at once, since the first has already changed the
            // starting node.
            recount(e, back.middle.lower_count + 1, back.middle.lower_count);
            remove_middle(ref.edge, ref.id);
        }
        const int32_t b = back.middle.lower_count;
        // The compound assignment does not short-circuit: end_of_central runs even if the middle
        // is already to be dropped, and it may set bead counts. Its limit is the part of the
        // transition length lying above the middle.
        drop_back |= end_of_central(
            e, len - back.middle.offset,
            int64_t((1.f - m_strategy.transitionAnchor(b)) * float(m_strategy.transitionLength(b))),
            b, 0);
        if (drop_back)
            remove_middle(e, back.id);
        // The back middle may have been the only one.
        if (!has_middles(e) || e->twin == nullptr)
            continue;

        const MiddleEntry front = middles_of(e)->front();
        refs.clear();
        bool drop_front = nearby_middles(e->twin, front.middle, front.middle.offset,
                                         filter_distance, false, refs, 0) &&
                          !refs.empty();
        // Downward the correction is the opposite: the short dip between the changes is raised to
        // the upper count.
        for (const MiddleRef& ref : refs) {
            recount(e->twin, front.middle.lower_count, front.middle.lower_count + 1);
            remove_middle(ref.edge, ref.id);
        }
        const int32_t f = front.middle.lower_count;
        drop_front |= end_of_central(
            e->twin, front.middle.offset,
            int64_t(m_strategy.transitionAnchor(f) * float(m_strategy.transitionLength(f))), f + 1,
            0);
        if (drop_front)
            remove_middle(e, front.id);
    }
}

// Appends the matching middles to out; false when the answer is empty.
bool TransitionPasses::nearby_middles(SkeletonEdge* start, const TransitionMiddle& origin,
                                      int64_t travelled, int64_t max, bool going_up,
                                      std::vector<MiddleRef>& out, int depth) {
    if (travelled > max || depth > max_walk_depth)
        return false;
    // The output is shared by the whole recursion, so a failing branch rolls back to this mark and
    // leaves the entries of its callers alone.
    const size_t mark = out.size();
    bool ok = true;
    // All central continuations must lead to a matching middle; one that does not makes the whole
    // search fail.
    start->forEachAfter([&](SkeletonEdge* c) {
        if (!c->data.isCentral())
            return true;
        const bool up = c->pointsUp();
        SkeletonEdge* aligned = up ? c : c->twin;
        const int64_t deviation =
            std::llabs(int64_t(origin.radius) - c->from->data.distance_to_boundary);
        // The deviation counts double when an odd lower count is followed upward or an even one
        // downward.
        const int64_t line_deviation =
            ((origin.lower_count % 2 == 1) == going_up) ? 2 * deviation : deviation;
        if (line_deviation > m_params.allowed_filter_deviation) {
            ok = false;
            return false;
        }
        bool had = false;
        if (has_middles(aligned)) {
            const int64_t c_len = c->length();
            for (const MiddleEntry& m : *middles_of(aligned)) {
                // Offsets are stored from the lower end, so a downward walk mirrors them: 100 on
                // an edge of length 500 lies 400 ahead.
                const int64_t pos = up ? m.middle.offset : c_len - m.middle.offset;
                if (travelled + pos < max && m.middle.lower_count == origin.lower_count) {
                    out.push_back({aligned, m.id});
                    had = true;
                }
            }
        }
        // A branch with a match is finished; only one without is followed further.
        if (!had &&
            !nearby_middles(c, origin, travelled + c->length(), max, going_up, out, depth + 1)) {
            ok = false;
            return false;
        }
        return true;
    });
    if (!ok) {
        out.resize(mark);
        return false;
    }
    return out.size() > mark;
}

// Floods along central edges through nodes that still have from_count. A changed node no longer
// matches, which ends cycles; with equal counts it would go on matching, hence the early return.
void TransitionPasses::recount(SkeletonEdge* edge, int32_t from_count, int32_t to_count) {
    if (from_count == to_count)
        return;
    std::vector<SkeletonEdge*> stack{edge};
    while (!stack.empty()) {
        SkeletonEdge* e = stack.back();
        stack.pop_back();
        if (e->to->data.bead_count != from_count)
            continue;
        e->to->data.bead_count = to_count;
        e->forEachAfter([&stack](SkeletonEdge* c) {
            if (c->data.isCentral())
                stack.push_back(c);
            return true;
        });
    }
}

// True when at least one central path from the edge runs out before max. Nodes on such paths
// receive the count while the recursion unwinds, and the remaining branches are still visited
// after a success.
bool TransitionPasses::end_of_central(SkeletonEdge* edge, int64_t travelled, int64_t max,
                                      int32_t count, int depth) {
    if (travelled > max || depth > max_walk_depth)
        return false;
    bool r = false, any = false;
    edge->forEachAfter([&](SkeletonEdge* c) {
        if (c->data.isCentral()) {
            any = true;
            r |= end_of_central(c, travelled + c->length(), max, count, depth + 1);
        }
        return true;
    });
    if (!any && travelled < max)
        r = true;
    if (r)
        edge->to->data.bead_count = count;
    return r;
}

// Spreads a transition around its middle according to the anchor: a length of 400000 and an anchor
// of 0.75 puts 300000 below and 100000 above. The lower half is walked on the twin, where the
// middle lies at len minus its offset, and the fraction runs from the anchor to 0; the upper half
// runs to 1.
void TransitionPasses::make_ends() {
    for (SkeletonEdge* e = m_graph.edges.front(); e != nullptr; e = e->list_next) {
        if (!has_middles(e))
            continue;
        const int64_t len = e->length();
        const std::vector<MiddleEntry> list = *middles_of(e);
        for (const MiddleEntry& entry : list) {
            const TransitionMiddle& m = entry.middle;
            const float length = float(m_strategy.transitionLength(m.lower_count));
            const float anchor = m_strategy.transitionAnchor(m.lower_count);
            const auto lower_half = int64_t(length * anchor);
            const auto upper_half = int64_t((1.f - anchor) * length);
            if (e->twin != nullptr)
                place_end(e->twin, len - m.offset, len - m.offset + lower_half, lower_half, anchor,
                          0.f, m.lower_count, 0);
            place_end(e, m.offset, m.offset + upper_half, upper_half, anchor, 1.f, m.lower_count,
                      0);
        }
    }
}

// Places one end of a transition, carrying it over into the following central edges when it lies
// beyond this one. Start, end and len are measured in the direction of the walk. True means that
// the walk passed this edge and no branch took the end.
bool TransitionPasses::place_end(SkeletonEdge* edge, int64_t start, int64_t end, int64_t half,
                                 float start_rest, float end_rest, int32_t lower, int depth) {
    const int64_t len = edge->length();
    if (start > len)
        log_skeleton_anomaly("Start position of edge is beyond edge range.");
    const bool going_up = start_rest < end_rest;
    if (!edge->data.isCentral()) {
        log_skeleton_anomaly(
            "This function shouldn't generate ends in or beyond non-central regions.");
        return false;
    }
    if (depth > max_walk_depth)
        return false;
    if (end > len) {
        // The fraction reached at the edge's far node. With start 0, end 400, a length of 300 and
        // a fraction going from 0.5 to 1, it is 0.875. Equal start and end would divide by zero.
        const float rest = start == end ? end_rest
                                        : end_rest - (start_rest - end_rest) * float(end - len) /
                                                         float(start - end);
        int central_count = 0;
        edge->forEachAfter([&central_count](SkeletonEdge* c) {
            central_count += c->data.isCentral() ? 1 : 0;
            return true;
        });
        bool only_down = true, went = false;
        edge->forEachAfter([&](SkeletonEdge* c) {
            if (!c->data.isCentral())
                return true;
            // At a fork an upward transition skips branches that return to the lower count, as its
            // upper end does not belong there. A single continuation is taken without this test.
            if (central_count > 1 && going_up && leads_down(c, 0, end - len + half, lower, 0))
                return true;
            // Evaluated for all branches taken, so an end can be placed on several of them.
            only_down &= place_end(c, 0, end - len, half, rest, end_rest, lower, depth + 1);
            went = true;
            return true;
        });
        // The node lies inside the transition, so it keeps the lower count plus the fraction.
        if (!going_up || (went && !only_down)) {
            edge->to->data.transition_fraction = rest;
            edge->to->data.bead_count = lower;
        }
        return only_down;
    }
    const bool up = edge->pointsUp();
    SkeletonEdge* target = up ? edge : edge->twin;
    if (target == nullptr)
        return false;
    // The end is recorded from the lower end of the upward edge. The exact comparison works
    // because make_ends passes end_rest as the constant 0 or 1 and the recursion hands it on
    // unchanged.
    const TransitionEnd record{int32_t(up ? end : len - end), lower, end_rest == 0.f};
    std::vector<TransitionEnd>& list = make_ends_list(target);
    // This keeps only the smallest offset in front; apply_ends does the full sort.
    if (list.empty() || record.offset < list.front().offset)
        list.insert(list.begin(), record);
    else
        list.push_back(record);
    return false;
}

// Tells whether the branch goes back to the lower count, or reaches the boundary, before the
// transition could end on it.
bool TransitionPasses::leads_down(SkeletonEdge* edge, int64_t travelled, int64_t max, int32_t lower,
                                  int depth) {
    if (edge->to->data.distance_to_boundary == 0)
        return true;
    if (depth > max_walk_depth)
        return false;
    const bool up = edge->to->data.distance_to_boundary >= edge->from->data.distance_to_boundary;
    SkeletonEdge* aligned = up ? edge : edge->twin;
    if (edge->to->data.bead_count > lower + 1) {
        if (!has_middles(aligned))
            log_skeleton_anomaly("If the bead count is going down there has to be a transition "
                                 "mid!");
        return false;
    }
    const int64_t len = edge->length();
    if (has_middles(aligned)) {
        const std::vector<MiddleEntry>& list = *middles_of(aligned);
        // The middle met first in walking direction decides: the front one upward, the back one
        // downward.
        const TransitionMiddle& m = up ? list.front().middle : list.back().middle;
        return m.lower_count == lower && travelled + (up ? m.offset : len - m.offset) < max;
    }
    if (travelled + len > max)
        return false;
    const SkeletalTrapezoidationJoint& to = edge->to->data;
    // A node with the lower count but a positive fraction is still inside a transition, so it does
    // not count as down.
    if (to.bead_count <= lower && !(to.bead_count == lower && to.transition_fraction > 0.f))
        return true;
    bool any = false, all = true;
    edge->forEachAfter([&](SkeletonEdge* c) {
        if (!c->data.isCentral())
            return true;
        any = true;
        // Returning the result stops at the first branch that does not lead down. Without a
        // central continuation the answer is false.
        all = leads_down(c, travelled + len, max, lower, depth + 1);
        return all;
    });
    return any && all;
}

// Gathers the ends of a twin pair on one edge, then splits the edges there. In the first loop the
// edge reached first takes its twin's ends, and the twin, reached later, takes them all back
// together with the first one's own.
void TransitionPasses::apply_ends() {
    for (SkeletonEdge* e = m_graph.edges.front(); e != nullptr; e = e->list_next) {
        std::vector<TransitionEnd>* twin_list = ends_of(e->twin);
        if (twin_list == nullptr || twin_list->empty())
            continue;
        // Moved out before make_ends_list, which may add a list and so invalidate twin_list.
        const std::vector<TransitionEnd> moved = std::move(*twin_list);
        twin_list->clear();
        std::vector<TransitionEnd>& list = make_ends_list(e);
        const int32_t len = e->length();
        for (const TransitionEnd& t : moved)
            list.push_back({len - t.offset, t.lower_count, t.is_lower});
    }
    for (SkeletonEdge* e = m_graph.edges.front(); e != nullptr; e = e->list_next) {
        std::vector<TransitionEnd>* stored = ends_of(e);
        if (stored == nullptr || stored->empty())
            continue;
        std::vector<TransitionEnd> list = *stored;
        // Ascending offsets let each split continue on the edge returned by the one before.
        std::stable_sort(
            list.begin(), list.end(),
            [](const TransitionEnd& a, const TransitionEnd& b) { return a.offset < b.offset; });
        // Ends, direction and length are taken before splitting, since the offsets refer to the
        // undivided edge.
        const Point a = e->from->p;
        const int64_t abx = int64_t(e->to->p.x) - a.x, aby = int64_t(e->to->p.y) - a.y;
        const int64_t len = e->length();
        SkeletonNode* from = e->from;
        SkeletonNode* to = e->to;
        SkeletonEdge* last = e;
        for (const TransitionEnd& t : list) {
            const int32_t count = t.is_lower ? t.lower_count : t.lower_count + 1;
            SkeletonNode* close = t.offset < len / 2 ? from : to;
            // An end within 20000 units of a node that already has the right count reuses that
            // node, which avoids a tiny edge; its fraction is cleared because the transition is
            // complete there.
            if ((t.offset < 20000 || t.offset > len - 20000) && close->data.bead_count == count) {
                close->data.transition_fraction = 0.f;
                continue;
            }
            // A zero-length edge has no direction to interpolate along, so the point is shifted
            // along x instead.
            const Point mid = len == 0 ? a + Point(t.offset, 0)
                                       : Point(int32_t(a.x + abx * t.offset / len),
                                               int32_t(a.y + aby * t.offset / len));
            last = m_graph.splitEdgeAt(last, mid, count);
        }
    }
}

// Adds nodes where the strategy names further thicknesses between the two ends of a central edge.
// Only edges leading away from the boundary are used, so bR - aR is positive.
void TransitionPasses::threshold_ribs() {
    for (SkeletonEdge* e = m_graph.edges.front(); e != nullptr; e = e->list_next) {
        if (!e->data.isCentral() || is_short(e->vector(), m_params.discretization_step) ||
            e->from->data.distance_to_boundary >= e->to->data.distance_to_boundary)
            continue;
        const std::vector<int32_t> thicknesses =
            m_strategy.extraTransitionThicknesses(e->from->data.bead_count);
        if (thicknesses.empty())
            continue;
        const Point a = e->from->p;
        const int64_t abx = int64_t(e->to->p.x) - a.x, aby = int64_t(e->to->p.y) - a.y;
        const int64_t ab_len = int64_t(std::sqrt(double(abx * abx + aby * aby)));
        const int64_t len = e->length();
        const int64_t aR = e->from->data.distance_to_boundary;
        const int64_t bR = e->to->data.distance_to_boundary;
        SkeletonNode* from = e->from;
        SkeletonNode* to = e->to;
        SkeletonEdge* last = e;
        for (const int32_t t : thicknesses) {
            const int64_t r = t / 2;
            // Leaving the loop at bR relies on thicknesses in ascending order. With distances from
            // 100000 to 300000, a thickness of 400000 gives r = 200000 and a node at half the
            // length.
            if (r <= aR)
                continue;
            if (r >= bR)
                break;
            const int32_t count = std::min(e->from->data.bead_count, e->to->data.bead_count);
            const int64_t pos = len * (r - aR) / (bR - aR);
            SkeletonNode* close = pos < len / 2 ? from : to;
            if ((pos < 20000 || pos > len - 20000) && close->data.bead_count == count) {
                close->data.transition_fraction = 0.f;
                continue;
            }
            const Point mid = ab_len == 0 ? a + Point(int32_t(pos), 0)
                                          : Point(int32_t(a.x + abx * pos / ab_len),
                                                  int32_t(a.y + aby * pos / ab_len));
            last = m_graph.splitEdgeAt(last, mid, count);
        }
    }
}

} // namespace

// Changes the graph in place. The pass object lives for this call only and keeps references, so
// graph and strategy need to last no longer than the call.
void decide_bead_counts(SkeletonGraph& graph, const BeadingStrategy& strategy,
                        const TransitionParams& params) {
    TransitionPasses(graph, strategy, params).run();
}

} // namespace Plyvex::Arachne
