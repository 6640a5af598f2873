/*
 * Builds a travel order greedily: every end point proposes its nearest partner, a heap yields the
 * cheapest proposal, and each accepted join merges two chains until one is left. Proposals are not
 * kept up to date everywhere; a stale one is noticed when it reaches the top, recomputed and
 * queued again. The end point records are shared by the search tree, which reads their positions,
 * and the heap, which points at them, so they must stay in place once built. If the joining stops
 * early, the chains made so far are ordered as whole items by the nearest-end chaining.
 */
#include "engine/geometry/order/FlipAwareChaining.hpp"

#include "engine/geometry/Rounding.hpp"
#include "engine/geometry/order/IndexedHeap.hpp"
#include "engine/geometry/order/IndexedPointTree.hpp"
#include "engine/geometry/order/NearestEndChaining.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <utility>

namespace Plyvex {

namespace {

// Has the same value as the tree's and the heap's own none, so their results and slots can be
// compared with it directly.
constexpr size_t none = std::numeric_limits<size_t>::max();

// End point k belongs to polyline k / 2; k ^ 1 is its other end point.
struct LinkedChainEnd {
    double x;
    double y;
    // The end point this one proposes to join; none when the search found no partner, and the key
    // is then the largest double.
    size_t candidate = none;
    // Distance to the candidate plus the cost of the flips the join needs.
    double key = std::numeric_limits<double>::max();
    // Written by the heap, which resets it to none on removal; queued() relies on that.
    size_t queue_slot = none;
    // Non-zero once joined (and for the start end point); 0 for free ends.
    uint64_t chain_id = 0;
    // The joined end point of a neighbouring polyline. Links are mutual, and the outer ends of a
    // chain have none.
    size_t connection = none;
};

// Indexed by chain id. Only the entry of a root id describes a current chain; merged ids merely
// lead to it through parent.
struct ChainSummary {
    // Sum of the gaps between joined end points, without the lengths of the polylines themselves.
    double current_length = 0;
    // The sum of the connections if every polyline of the chain ran the other way.
    double flipped_length = 0;
    size_t end_a = none;
    size_t end_b = none;
    // A root is its own parent.
    uint64_t parent = 0;
};

double end_distance(const LinkedChainEnd& a, const LinkedChainEnd& b) {
    return std::sqrt((a.x - b.x) * (a.x - b.x) + (a.y - b.y) * (a.y - b.y));
}

// Needs exactly one polyline. It is reversed only if its last point is strictly nearer to the
// start, so a tie or an absent start keeps it forward.
ChainSteps chain_single_flip_aware(const Points& end_points, const std::optional<Point>& start) {
    bool reversed = false;
    if (start) {
        auto sq = [&](const Point& p) {
            const double dx = double(wrapping_sub(p.x, start->x));
            const double dy = double(wrapping_sub(p.y, start->y));
            return dx * dx + dy * dy;
        };
        reversed = sq(end_points[0]) > sq(end_points[1]);
    }
    return {{0, reversed}};
}

// Serves a single run, because run() consumes the queue and rewrites the links. The end points
// passed in must outlive the object, which keeps a reference to them.
class FlipAwareChainer {
public:
    explicit FlipAwareChainer(const Points& end_points)
        : m_points(end_points), m_n(end_points.size() / 2),
          m_tree(RecordCoordinate<LinkedChainEnd>{&m_ends}) {
        // The heap will hold pointers to these records, so all of them are added here, before the
        // first push.
        m_ends.reserve(end_points.size());
        for (const Point& p : end_points)
            m_ends.push_back({double(p.x), double(p.y)});
        m_tree.build(m_ends.size());
        // Entry 0 is a placeholder, since chain id 0 means a free end; real ids start at 1.
        m_summaries.emplace_back();
        m_queue.reserve(2 * m_ends.size());
    }

    ChainSteps run(const std::optional<Point>& start) {
        if (start) {
            m_start =
                m_tree.nearest(double(start->x), double(start->y), [](size_t) { return true; });
            // The start polyline is chain 1 from the outset. Its start end point has a non-zero id
            // and so counts as joined, which leaves only the other end to grow from.
            m_summaries.push_back({0, 0, m_start, m_start ^ 1, 1});
            m_ends[m_start].chain_id = 1;
        }
        for (size_t q = 0; q < m_ends.size(); ++q) {
            if (q == m_start)
                continue;
            LinkedChainEnd& e = m_ends[q];
            // Skipping both ends of its own polyline keeps a polyline from closing on itself. With
            // at least two polylines some other end point is always accepted, so the candidate is
            // a valid index.
            e.candidate = m_tree.nearest(
                e.x, e.y, [this, q](size_t k) { return k != m_start && k != q && k != (q ^ 1); });
            e.key = end_distance(e, m_ends[e.candidate]);
        }
        for (size_t q = 0; q < m_ends.size(); ++q)
            if (q != m_start)
                m_queue.push(m_ends[q]);

        size_t joins = 0;
        // A rejected proposal goes back into the queue, so the budget bounds the loop. Joining n
        // polylines takes n - 1 joins.
        for (size_t budget = 16 * m_n; budget > 0 && joins + 1 < m_n; --budget) {
            const size_t d = index_of(m_queue.top());
            // The heap yields the smallest key, so a top without a candidate means that nothing
            // queued has one.
            if (m_ends[d].candidate == none)
                break;
            if (try_join(d, joins + 2 == m_n))
                ++joins;
        }
        if (joins + 1 < m_n)
            return finish_by_nearest_ends(start);

        // Without a start, the first queued end point that has no connection leads the order. If
        // none is found, steps stays empty and the size check below takes the fallback.
        size_t a = m_start;
        while (a == none && !m_queue.empty()) {
            const size_t k = index_of(m_queue.top());
            m_queue.pop();
            if (m_ends[k].connection == none)
                a = k;
        }
        ChainSteps steps;
        steps.reserve(m_n);
        std::vector<bool> emitted(m_n, false);
        if (a != none)
            walk_chain(a, steps, emitted);
        if (steps.size() != m_n)
            return finish_by_nearest_ends(start);
        return steps;
    }

private:
    size_t index_of(const LinkedChainEnd& e) const { return size_t(&e - m_ends.data()); }
    bool queued(size_t k) const { return m_ends[k].queue_slot != none; }
    // The none test matters when there is no start: m_start would otherwise match the none ends of
    // placeholder entry 0.
    bool is_outer_end_of(size_t k, uint64_t summary) const {
        return k != none && (k == m_summaries[summary].end_a || k == m_summaries[summary].end_b);
    }

    // Follows the parents to the surviving id and shortcuts only the id asked for. With 4 -> 3 ->
    // 2 -> 1, root(4) links 4 to 1 but leaves 3 at 2.
    uint64_t root(uint64_t id) {
        if (id == 0)
            return 0;
        uint64_t r = id;
        while (m_summaries[r].parent != r)
            r = m_summaries[r].parent;
        m_summaries[id].parent = r;
        return r;
    }

    // The extra connection length if the chain is reversed. With a current length of 10 and a
    // flipped length of 25 it is 15, and after the flip it is -15.
    double flip_penalty(uint64_t id) {
        if (id == 0)
            return 0;
        const ChainSummary& s = m_summaries[root(id)];
        return s.flipped_length - s.current_length;
    }

    void remove_if_queued(size_t k) {
        if (queued(k))
            m_queue.remove(m_ends[k].queue_slot);
    }

    // One iteration on the queue's top d; true when it made a join.
    bool try_join(size_t d, bool final_join) {
        LinkedChainEnd& de = m_ends[d];
        const size_t s = d ^ 1;
        const size_t e = de.candidate;
        const size_t f = e ^ 1;
        const uint64_t d0 = de.chain_id;
        const uint64_t e0 = m_ends[e].chain_id;
        // A polyline with both ends joined lies inside its chain, and no flip can bring either end
        // to the outside.
        if (e0 != 0 && m_ends[f].chain_id != 0)
            return refresh(d), false;
        // An outer polyline of a chain carries the id on its joined end only, so the other end is
        // asked when this one is free.
        const uint64_t g = root(d0 != 0 ? d0 : m_ends[s].chain_id);
        const uint64_t h = root(e0 != 0 ? e0 : m_ends[f].chain_id);
        // Joining a chain to itself would close a ring.
        if (g == h && g != 0)
            return refresh(d), false;
        // Recomputed because joins since the key was stored may have changed the flip costs. A
        // small drift is accepted: a key of 500 still joins at 550, but at 700 it is refreshed.
        const double t = end_distance(de, m_ends[e]) + (d0 != 0 ? flip_penalty(g) : 0) +
                         (e0 != 0 ? flip_penalty(h) : 0);
        if (std::abs(t - de.key) > 100.00000000000001)
            return refresh(d), false;
        // The chain that holds the start end point is never flipped.
        if (m_start != none &&
            ((d0 != 0 && is_outer_end_of(m_start, g)) || (e0 != 0 && is_outer_end_of(m_start, h))))
            return refresh(d), false;

        // This removes d only because the queue is untouched since run() read its top.
        m_queue.pop();
        remove_if_queued(e);
        // A non-zero id means d is the joined end of an outer polyline. Flipping the chain makes d
        // an outer end, which the choice of the joined ends below depends on.
        if (d0 != 0)
            flip(g);
        if (e0 != 0)
            flip(h);

        uint64_t id;
        if (g != 0 && h != 0) {
            // The smaller id survives, so the start chain keeps id 1.
            id = std::min(g, h);
            m_summaries[g].parent = m_summaries[h].parent = id;
        } else if (g != 0) {
            id = g;
        } else if (h != 0) {
            id = h;
        } else {
            id = m_summaries.size();
            m_summaries.push_back({0, 0, none, none, id});
        }
        // Built aside because v or w may point at the very entry that is overwritten at the end.
        // The pointers are taken after the push_back above, which can move the entries.
        ChainSummary joined;
        const ChainSummary* v = g != 0 ? &m_summaries[g] : nullptr;
        const ChainSummary* w = h != 0 ? &m_summaries[h] : nullptr;
        joined.end_a = v ? (v->end_a != d ? v->end_a : v->end_b) : s;
        joined.end_b = w ? (w->end_a != e ? w->end_a : w->end_b) : f;
        joined.current_length =
            (v ? v->current_length : 0) + (w ? w->current_length : 0) + end_distance(de, m_ends[e]);
        // Run the other way, the two polylines meet at s and f instead of d and e. For 0..10
        // followed by 12..20 on a line, the gap is 2 now and 20 when flipped.
        joined.flipped_length = (v ? v->flipped_length : 0) + (w ? w->flipped_length : 0) +
                                end_distance(m_ends[f], m_ends[s]);
        joined.parent = id;
        m_summaries[id] = joined;

        // If s is not the outer end, both ends of its polyline are now joined and it can take no
        // further part.
        if (s != joined.end_a)
            remove_if_queued(s);
        if (f != joined.end_b)
            remove_if_queued(f);
        de.connection = e;
        m_ends[e].connection = d;
        for (size_t k : {d, e, s, f})
            m_ends[k].chain_id = id;
        // Must follow the loop above, which also marked the outer ends. They become free again,
        // except the start, whose id keeps others from joining there.
        for (size_t k : {joined.end_a, joined.end_b})
            if (k != m_start)
                m_ends[k].chain_id = 0;
        // The inner ends of the outer polylines have a new flip cost. The outer ends need a new
        // search only where a flip changed which end is outer. After the last join nothing is left
        // to propose.
        if (!final_join) {
            refresh(joined.end_a ^ 1);
            refresh(joined.end_b ^ 1);
            if (d0 != 0)
                refresh(joined.end_a);
            if (e0 != 0)
                refresh(joined.end_b);
        }
        return true;
    }

    void refresh(size_t q) {
        LinkedChainEnd& qe = m_ends[q];
        qe.candidate = none;
        // The start never proposes, nor does the other end of its polyline once joined, because
        // that would need a flip of the start chain.
        if (m_start != none && (q == m_start || (qe.chain_id != 0 && (q ^ 1) == m_start))) {
            remove_if_queued(q);
            return;
        }
        const uint64_t c = root(std::max(qe.chain_id, m_ends[q ^ 1].chain_id));
        const size_t k = m_tree.nearest(qe.x, qe.y, [&](size_t k) {
            if (k == q || k == (q ^ 1) || k == m_start)
                return false;
            const uint64_t ck = m_ends[k].chain_id;
            const uint64_t cp = m_ends[k ^ 1].chain_id;
            if (ck != 0 && cp != 0)
                return false;
            // Equal roots mean the same chain, except that two 0 roots are two separate single
            // polylines. A joined end is offered only if its chain may be flipped, so not when it
            // holds the start.
            const uint64_t x = root(std::max(ck, cp));
            if (x == c)
                return c == 0;
            return ck == 0 || !is_outer_end_of(m_start, x);
        });
        qe.candidate = k;
        // The candidate is the nearest by distance alone; flip costs are added afterwards. A gap
        // of 50 with a flip cost of 15 gives 65.
        qe.key = k == none
                     ? std::numeric_limits<double>::max()
                     : end_distance(qe, m_ends[k]) + (qe.chain_id != 0 ? flip_penalty(c) : 0) +
                           flip_penalty(m_ends[k].chain_id);
        // Removed first, or the heap would hold the record twice.
        remove_if_queued(q);
        m_queue.push(qe);
    }

    // Reverses every polyline of the chain in place, keeping their order.
    void flip(uint64_t id) {
        ChainSummary& c = m_summaries[id];
        size_t s = c.end_a;
        size_t r = none;
        for (;;) {
            const size_t p = s ^ 1;
            // Read before the link is overwritten, as it is the only way on. For 0-1 joined to 2-3
            // through 1 and 2, the result links 0 with 3 and leaves 1 and 2 as the outer ends.
            const size_t next = m_ends[p].connection;
            m_ends[p].connection = r;
            if (r != none)
                m_ends[r].connection = p;
            if (next == none)
                break;
            r = s;
            s = next;
        }
        m_ends[s].connection = none;
        std::swap(c.current_length, c.flipped_length);
        // Moves the free mark to the new outer ends; this uses the old ends, so it comes before
        // they are switched.
        std::swap(m_ends[c.end_a].chain_id, m_ends[c.end_a ^ 1].chain_id);
        std::swap(m_ends[c.end_b].chain_id, m_ends[c.end_b ^ 1].chain_id);
        c.end_a ^= 1;
        c.end_b ^= 1;
    }

    // Appends the chain entered at k and returns the end point it leaves by;
    // stops at a polyline already emitted, so broken links can never loop.
    size_t walk_chain(size_t k, ChainSteps& steps, std::vector<bool>& emitted) const {
        size_t exit = k ^ 1;
        while (k != none && !emitted[k / 2]) {
            emitted[k / 2] = true;
            // Entering at an odd end point means running backwards: k = 5 gives polyline 2
            // reversed, left by end point 4.
            steps.push_back({k / 2, k % 2 == 1});
            exit = k ^ 1;
            k = m_ends[exit].connection;
        }
        return exit;
    }

    // When the budget runs out before every polyline is joined, the chains
    // built so far become items of the nearest-end chaining, so that every
    // polyline still appears exactly once. The chain holding the start end
    // point is entered there only.
    ChainSteps finish_by_nearest_ends(const std::optional<Point>& start) {
        std::vector<size_t> entries;
        Points item_ends;
        std::vector<bool> reversible;
        ChainSteps scratch;
        std::vector<bool> seen(m_n, false);
        // Stores one chain as an item with two ends. The start is always made the entry, and that
        // item may not be reversed.
        auto add_item = [&](size_t entry, size_t exit) {
            if (exit == m_start)
                std::swap(entry, exit);
            entries.push_back(entry);
            entries.push_back(exit);
            item_ends.push_back(m_points[entry]);
            item_ends.push_back(m_points[exit]);
            reversible.push_back(entry != m_start);
        };
        // Each chain has two ends without a connection; seen makes the second one skip the chain
        // already recorded.
        for (size_t k = 0; k < m_ends.size(); ++k)
            if (!seen[k / 2] && m_ends[k].connection == none)
                add_item(k, walk_chain(k, scratch, seen));
        // Polylines no free end leads to (only after inconsistent links).
        for (size_t i = 0; i < m_n; ++i)
            if (!seen[i])
                add_item(2 * i, walk_chain(2 * i, scratch, seen));

        ChainSteps steps;
        steps.reserve(m_n);
        std::vector<bool> emitted(m_n, false);
        // Entries hold two end points per item, so item 1 reversed reads position 3, its exit, and
        // the whole chain is walked from there.
        for (const ChainStep& item : chain_end_points(item_ends, reversible, start))
            walk_chain(entries[2 * item.index + (item.reversed ? 1 : 0)], steps, emitted);
        return steps;
    }

    const Points& m_points;
    size_t m_n;
    size_t m_start = none;
    std::vector<LinkedChainEnd> m_ends;
    std::vector<ChainSummary> m_summaries;
    IndexedPointTree<RecordCoordinate<LinkedChainEnd>> m_tree;
    IndexedHeap<LinkedChainEnd, HeapSlots::Reset> m_queue;
};

} // namespace

ChainSteps flip_aware_chain_end_points(const Points& end_points,
                                       const std::optional<Point>& start) {
    const size_t n = end_points.size() / 2;
    if (n == 0)
        return {};
    // The chainer needs a second polyline to propose to, so a single one is handled apart.
    if (n == 1)
        return chain_single_flip_aware(end_points, start);
    return FlipAwareChainer(end_points).run(start);
}

ChainSteps flip_aware_chain(const Polylines& polylines, const std::optional<Point>& start) {
    Points end_points;
    // Every polyline adds two points, even an empty one, so the indices in the result match those
    // of the input.
    end_points.reserve(2 * polylines.size());
    for (const Polyline& pl : polylines) {
        // An empty polyline has no end points; it is ordered as if at the origin.
        end_points.push_back(pl.points.empty() ? Point{} : pl.points.front());
        end_points.push_back(pl.points.empty() ? Point{} : pl.final_point());
    }
    return flip_aware_chain_end_points(end_points, start);
}

} // namespace Plyvex
