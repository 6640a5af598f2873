/*
 * Builds one closed space-filling curve over a square and clips it to each region. The square is
 * cut into two right triangles, which are halved repeatedly into a tree; a sequence holds the
 * chosen triangles in curve order, and replacing one by its children makes the curve denser there.
 * The SierpinskiFill constructor splits triangles towards the requested length, passing what a
 * triangle cannot realise to its neighbours as left and right errors, and ends with a dithering
 * walk. Generating a curve only reads that sequence, so FillCross must be configured, which builds
 * it, before it fills.
 */
#include "engine/fill/FillCross.hpp"

#include "engine/geometry/ops/BooleanFamilies.hpp"
#include "engine/utils/Exception.hpp"
#include "interfaces/scrivo/KVLog.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>

namespace Plyvex {

namespace Cross {

namespace {

// mm of curve length a triangle may be off without being corrected.
constexpr float cross_allowed_error = 0.01f;
// Bounds the refinement loop in case errors keep moving between triangles without settling.
constexpr int32_t cross_max_passes = 999;

// The sum is taken in 64 bits because two large coordinates can overflow 32. The division
// truncates towards zero, so -3 and 0 give -1.
Point cross_midpoint(const Point& a, const Point& b) {
    return Point(int32_t((int64_t(a.x) + b.x) / 2), int32_t((int64_t(a.y) + b.y) / 2));
}

// Converting before subtracting keeps far apart coordinates from overflowing.
double cross_length(const Point& a, const Point& b) {
    const double dx = double(b.x) - a.x;
    const double dy = double(b.y) - a.y;
    return std::sqrt(dx * dx + dy * dy);
}

// v scaled to length d, truncated; (d, 0) for a vector shorter than 1.
Point cross_normal(const Point& v, int64_t d) {
    // The length is truncated before it divides. A vector of (300, 400) scaled to 100 has length
    // 500 and gives (60, 80).
    const auto length = int64_t(cross_length(Point(), v));
    if (length < 1)
        return Point(int32_t(d), 0);
    return Point(int32_t(int64_t(v.x) * d / length), int32_t(int64_t(v.y) * d / length));
}

// Saturates at the 32-bit limits instead of wrapping around.
int32_t cross_clamped(int64_t v) {
    return int32_t(std::clamp<int64_t>(v, std::numeric_limits<int32_t>::min(),
                                       std::numeric_limits<int32_t>::max()));
}

} // namespace

// Does all the building. With unusable arguments it returns early and leaves the sequence empty,
// which the curve methods answer with an empty polygon.
SierpinskiFill::SierpinskiFill(const DensityProvider& density, const BoundingBox& aabb,
                               int32_t max_depth, int32_t line_width)
    : m_aabb(aabb), m_line_width(line_width), m_max_depth(max_depth) {
    if (max_depth <= 0 || line_width <= 0 || !aabb.defined)
        return;
    // The tree is built in full whatever the density, and the triangles double with each level:
    // depth 3 already takes 2 + 4 + 8 = 14. Hence the limit is checked before anything is
    // allocated.
    if (max_depth > max_supported_depth) {
        scrivo::KVLog::Instance().warn(
            "Cross infill: a fractal depth of {} would build more than 2^{} triangles; the "
            "object gets no cross infill",
            max_depth, max_supported_depth + 1);
        m_max_depth = 0;
        return;
    }
    const Point lo = aabb.min;
    const Point hi = aabb.max;
    // The two halves share the diagonal. The first runs along it from the lower to the upper
    // corner and the second runs back, so together they close the curve.
    Triangle first;
    first.apex = Point(hi.x, lo.y);
    first.first_corner = lo;
    first.second_corner = hi;
    first.depth = 1;
    Triangle second;
    second.apex = Point(lo.x, hi.y);
    second.first_corner = hi;
    second.second_corner = lo;
    second.depth = 1;
    // The tree is grown on the stored copies, not on the locals. The sequence will point into
    // these child vectors, so they must not be resized once it is in use.
    m_root.children = {first, second};
    for (Triangle& t : m_root.children)
        build_tree(t);
    // The order counts: request_lengths needs the areas and realized lengths that measure sets,
    // and the passes below need both.
    measure(m_root);
    request_lengths(m_root, density);
    insert_entry(m_sequence.end(), m_root);

    for (m_passes = 0; m_passes < cross_max_passes;) {
        bool changed = refine_pass();
        // The call stands before `||` so that errors are pushed on even when the refinement
        // already changed something.
        changed = push_constrained_errors() || changed;
        ++m_passes;
        if (!changed) {
            scrivo::KVLog::Instance().debug("Finished after {} iterations, with a max depth of {}.",
                                            m_passes, m_max_depth);
            break;
        }
    }
    for (const Triangle* t : m_sequence)
        if (t->value_error() < -cross_allowed_error)
            scrivo::KVLog::Instance().error(
                "Node is subdivided without the appropriate value! value_error: {} from base {} "
                "el: {} er: {}, while the realized_length = {}",
                t->value_error(), t->requested_length, t->error_left, t->error_right,
                t->realized_length);
    log_error_checks(true);
    // Each triangle is now treated alone, so surplus it took over but cannot use goes back to the
    // neighbours it came from. No entry is added or removed here, so the buckets stay valid.
    for (const std::vector<Triangle*>& bucket : depth_buckets())
        for (Triangle* t : bucket)
            redistribute_leftover_errors(t->entry, std::next(t->entry), false);
    dither_sequence();
}

// The triangle remembers its own entry, so the passes reach its neighbours without a search. This
// relies on entries staying valid while others are inserted or erased.
SierpinskiFill::Entry SierpinskiFill::insert_entry(Entry before, Triangle& t) {
    t.entry = m_sequence.insert(before, &t);
    t.in_sequence = true;
    return t.entry;
}

// Cuts the triangle from its apex to the middle of its hypotenuse, so that the old legs become the
// children's hypotenuses. Corners (0, 0) and (8, 8) with apex (8, 0) give the middle (4, 4) and
// children running from (0, 0) to (8, 0) and from (8, 0) to (8, 8), which keeps the order along
// the curve.
void SierpinskiFill::build_tree(Triangle& t) {
    if (t.depth >= m_max_depth)
        return;
    const Point middle = cross_midpoint(t.first_corner, t.second_corner);
    Triangle a, b;
    a.apex = b.apex = middle;
    // The new apex lies on the other side of the direction of travel, so the side flips with each
    // level.
    a.apex_on_left = b.apex_on_left = !t.apex_on_left;
    a.depth = b.depth = t.depth + 1;
    a.first_corner = t.first_corner;
    a.second_corner = t.apex;
    b.first_corner = t.apex;
    b.second_corner = t.second_corner;
    // The children meet at the cut, which is a leg for both: the first has to leave through a leg
    // and the second to enter through one. Their outer edges follow from where the parent is
    // entered and left. A parent entered by a leg, for example, hands that leg to its first child
    // as hypotenuse.
    switch (t.crossing) {
    case Crossing::LegToHypotenuse:
        a.crossing = Crossing::HypotenuseToLeg;
        b.crossing = Crossing::LegToLeg;
        break;
    case Crossing::LegToLeg:
        a.crossing = Crossing::HypotenuseToLeg;
        b.crossing = Crossing::LegToHypotenuse;
        break;
    case Crossing::HypotenuseToLeg:
        a.crossing = Crossing::LegToLeg;
        b.crossing = Crossing::LegToHypotenuse;
        break;
    }
    t.children.reserve(2);
    t.children.push_back(a);
    t.children.push_back(b);
    for (Triangle& child : t.children)
        build_tree(child);
}

// Turns micrometres into mm² and mm. The curve joins the middles of two edges, which is half the
// hypotenuse between the two legs and half a leg otherwise. A leg of 2000 gives an area of 2 mm²
// and a length of 1 mm, or about 1.41 mm from leg to leg.
void SierpinskiFill::measure(Triangle& t) {
    const double leg = cross_length(t.apex, t.first_corner);
    t.area = float(leg * leg / 1e6 / 2.);
    t.realized_length = float(
        (t.crossing == Crossing::LegToLeg ? cross_length(t.first_corner, t.second_corner) : leg) /
        1000. / 2.);
    for (Triangle& child : t.children)
        measure(child);
}

void SierpinskiFill::request_lengths(Triangle& t, const DensityProvider& density) {
    if (t.children.empty()) {
        // The density is asked for the triangle's bounding box, which is larger than the triangle
        // itself.
        DensityBox box;
        box.min = Point(std::min({t.apex.x, t.first_corner.x, t.second_corner.x}),
                        std::min({t.apex.y, t.first_corner.y, t.second_corner.y}));
        box.max = Point(std::max({t.apex.x, t.first_corner.x, t.second_corner.x}),
                        std::max({t.apex.y, t.first_corner.y, t.second_corner.y}));
        box.min_z = 0;
        box.max_z = 1;
        // Area covered divided by line width is length: a density of 0.2 on 2 mm² with a line of
        // 400 micrometres asks for 1 mm.
        t.requested_length = density.density(box) * t.area / (float(m_line_width) / 1000.f);
        return;
    }
    // Inner triangles take the sums of their children, so a request is the same whether it is read
    // from a parent or from the leaves below it.
    t.requested_length = 0;
    t.children_realized_length = 0;
    for (Triangle& child : t.children) {
        request_lengths(child, density);
        t.requested_length += child.requested_length;
        t.children_realized_length += child.realized_length;
    }
}

// A snapshot by depth, in curve order within each bucket. It holds triangles rather than entries,
// so the sequence may change while a caller walks it; the caller then has to check `in_sequence`.
// The extra bucket makes the maximum depth a valid index.
std::vector<std::vector<SierpinskiFill::Triangle*>> SierpinskiFill::depth_buckets() const {
    std::vector<std::vector<Triangle*>> buckets(size_t(m_max_depth) + 1);
    for (Triangle* t : m_sequence)
        buckets[size_t(t->depth)].push_back(t);
    return buckets;
}

// True when the curve enters through the hypotenuse from a coarser triangle. Splitting this one
// would halve an edge that the neighbour still crosses as a whole, and the curve would no longer
// meet there.
bool SierpinskiFill::constrained_backward(Entry e) const {
    const Triangle& t = **e;
    return e != m_sequence.begin() && t.crossing == Crossing::HypotenuseToLeg &&
           (*std::prev(e))->depth < t.depth;
}

// The mirror case, for leaving through the hypotenuse into a coarser triangle.
bool SierpinskiFill::constrained_forward(Entry e) const {
    const Triangle& t = **e;
    const Entry next = std::next(e);
    return next != m_sequence.end() && t.crossing == Crossing::LegToHypotenuse &&
           (*next)->depth < t.depth;
}

// Goes from coarse to fine over the triangles present at the start; children inserted on the way
// wait for the next pass. Returns whether anything was split, which keeps the constructor's loop
// going.
bool SierpinskiFill::refine_pass() {
    bool changed = false;
    for (const std::vector<Triangle*>& bucket : depth_buckets())
        for (Triangle* t : bucket) {
            // Replaced earlier in this pass, as the partner of a later entry.
            if (!t->in_sequence)
                continue;
            const Entry e = t->entry;
            const Entry end = std::next(e);
            // Subdivided together with the next entry.
            if (t->crossing == Crossing::LegToHypotenuse && end != m_sequence.end())
                continue;
            // Two triangles that meet at a hypotenuse must be split together, or only one side of
            // that edge would be halved. The later of the two handles the pair.
            Entry begin = e;
            if (t->crossing == Crossing::HypotenuseToLeg && e != m_sequence.begin())
                begin = std::prev(e);
            const bool constrained = constrained_backward(begin) || constrained_forward(e);
            if (t->depth == m_max_depth)
                continue;
            // The pair is judged by its sum, so a surplus in one can pay for a shortage in the
            // other: +0.3 and -0.2 leave 0.1, which is enough to split.
            float sum = 0;
            bool divisible = true;
            for (Entry it = begin; it != end; ++it) {
                sum += (*it)->subdivision_error();
                divisible = divisible && !(*it)->children.empty();
            }
            if (divisible && sum >= 0 && !constrained) {
                subdivide(begin, end, true);
                changed = true;
            }
        }
    return changed;
}

// Hands the length that a held triangle cannot realise to its coarser neighbour. Working from the
// finest bucket up lets the neighbour, whose turn comes later, pass the surplus further in the
// same call.
bool SierpinskiFill::push_constrained_errors() {
    bool moved = false;
    const std::vector<std::vector<Triangle*>> buckets = depth_buckets();
    for (auto bucket = buckets.rbegin(); bucket != buckets.rend(); ++bucket)
        for (Triangle* t : *bucket) {
            float v = t->value_error();
            if (!(v > cross_allowed_error))
                continue;
            const Entry e = t->entry;
            const bool backward = constrained_backward(e);
            const bool forward = constrained_forward(e);
            // What is taken off one side is added to the facing side of the neighbour, so no
            // length is lost. With both sides held, a surplus of 0.3 goes out as 0.15 each way.
            if (backward && forward) {
                v *= 0.5f;
                t->error_left -= v;
                (*std::prev(e))->error_right += v;
                t->error_right -= v;
                (*std::next(e))->error_left += v;
            } else if (forward) {
                t->error_right -= v;
                (*std::next(e))->error_left += v;
            } else if (backward) {
                t->error_left -= v;
                (*std::prev(e))->error_right += v;
            } else {
                continue;
            }
            // After an even split this compares the half: a surplus of 0.016 moves as 0.008 twice,
            // which does not ask for another pass.
            moved = moved || v > cross_allowed_error;
        }
    return moved;
}

// Replaces the entries in [begin, end) by their children and returns the entry of the last child.
// With `redistribute` the errors are settled too; dithering, which keeps its own running error,
// goes without.
SierpinskiFill::Entry SierpinskiFill::subdivide(Entry begin, Entry end, bool redistribute) {
    if (redistribute) {
        redistribute_leftover_errors(begin, end, true);
        Triangle& first = **begin;
        Triangle& last = **std::prev(end);
        // The outer errors have counterparts in the neighbours, so they move to the outermost
        // children, which now touch those neighbours.
        first.children.front().error_left += first.error_left;
        last.children.back().error_right += last.error_right;
    }
    Entry first_inserted = end;
    Entry last_inserted = end;
    // Inserting each child before the same old entry keeps them in curve order. The parents
    // therefore have to stay until all children are in.
    for (Entry it = begin; it != end; ++it)
        for (Triangle& child : (*it)->children) {
            last_inserted = insert_entry(begin, child);
            if (first_inserted == end)
                first_inserted = last_inserted;
        }
    // Clearing the flag tells a pass that still holds these triangles in its buckets to skip them.
    for (Entry it = begin; it != end;) {
        (*it)->in_sequence = false;
        it = m_sequence.erase(it);
    }
    if (redistribute && first_inserted != end)
        spread_child_errors(first_inserted, std::next(last_inserted));
    return last_inserted;
}

void SierpinskiFill::redistribute_leftover_errors(Entry begin, Entry end, bool subdivision) {
    scrivo::KVLog& log = scrivo::KVLog::Instance();
    for (Entry it = begin; std::next(it) != end; ++it) {
        Triangle& n = **it;
        Triangle& m = **std::next(it);
        if (std::abs(n.error_right + m.error_left) > cross_allowed_error)
            log.warn("Nodes aren't balanced! er: {} next el: {}", n.error_right, m.error_left);
        float exchange = n.error_right;
        if (n.error_right < m.error_left)
            exchange = -exchange;
        n.error_right -= exchange;
        m.error_left += exchange;
    }
    // Before a split the surplus is measured with the subdivision error, otherwise with the value
    // error.
    float total = 0;
    for (Entry it = begin; it != end; ++it)
        total += subdivision ? (*it)->subdivision_error() : (*it)->value_error();
    if (total < cross_allowed_error) {
        if (subdivision && total < -cross_allowed_error)
            log.warn("RedistributeLeftoverErrors shouldn't be called if the node isn't to be "
                     "subdivided. Total error: {}",
                     total);
        return;
    }
    Triangle& first = **begin;
    Triangle& last = **std::prev(end);
    // Null at either end of the sequence, where there is nobody to give surplus back to.
    Triangle* previous = begin != m_sequence.begin() ? *std::prev(begin) : nullptr;
    Triangle* next = end != m_sequence.end() ? *end : nullptr;
    if (previous && next && first.error_left > cross_allowed_error &&
        last.error_right > cross_allowed_error) {
        // Only positive outer errors, meaning length taken over from outside, go back, and no more
        // than the surplus. With 0.3 from the left, 0.1 from the right and a total of 0.2, the
        // left gets back 0.15 and the right 0.05.
        const float input = last.error_right + first.error_left;
        const float moved = std::min(total, input);
        const float left = moved * first.error_left / input;
        const float right = moved * last.error_right / input;
        first.error_left -= left;
        previous->error_right += left;
        last.error_right -= right;
        next->error_left += right;
    } else if (previous && first.error_left > cross_allowed_error) {
        const float moved = std::min(total, first.error_left);
        first.error_left -= moved;
        previous->error_right += moved;
    } else if (next && last.error_right > cross_allowed_error) {
        const float moved = std::min(total, last.error_right);
        last.error_right -= moved;
        next->error_left += moved;
    }
}

// Evens out a fresh group of children: those with too little length are raised to zero error, and
// those with a surplus pay in proportion to it. Errors of -0.2, 0.3 and 0.1 need 0.2 out of 0.4,
// so the payers give 0.15 and 0.05.
void SierpinskiFill::spread_child_errors(Entry begin, Entry end) {
    std::vector<Triangle*> nodes;
    for (Entry it = begin; it != end; ++it)
        nodes.push_back(*it);
    // Read once up front, because the final loop changes the fields they are computed from.
    std::vector<float> errors(nodes.size());
    for (size_t i = 0; i < nodes.size(); ++i)
        errors[i] = nodes[i]->value_error();
    std::vector<size_t> order(nodes.size());
    std::iota(order.begin(), order.end(), size_t(0));
    std::stable_sort(order.begin(), order.end(),
                     [&errors](size_t a, size_t b) { return errors[a] < errors[b]; });

    std::vector<float> compensation(nodes.size(), 0.f);
    float added = 0;
    size_t k = 0;
    for (; k < order.size() && errors[order[k]] < 0; ++k) {
        compensation[order[k]] = -errors[order[k]];
        added -= errors[order[k]];
    }
    // No child is short, so nothing has to move.
    if (added == 0)
        return;
    float remaining = 0;
    for (size_t j = k; j < order.size(); ++j)
        remaining += errors[order[j]];
    scrivo::KVLog& log = scrivo::KVLog::Instance();
    if (remaining < added - cross_allowed_error)
        log.warn("total_remaining: {} should be > {}", remaining, added);
    // Guards the division below against a surplus of practically nothing.
    if (std::abs(remaining) < 1e-4f)
        return;
    float subtracted = 0;
    for (size_t j = k; j < order.size(); ++j) {
        const float share = errors[order[j]] * added / remaining;
        compensation[order[j]] = -share;
        subtracted += share;
    }
    if (std::abs(subtracted - added) > cross_allowed_error)
        log.warn("Redistribution didn't distribute well!! added {} subtracted {}", added,
                 subtracted);
    // Children trade only with direct neighbours, so the amounts travel along the row as a running
    // balance. For compensations of 0.2, -0.15 and -0.05 it is 0.2 after the first child, 0.05
    // after the second and 0 after the last.
    float energy = 0;
    for (size_t i = 0; i < nodes.size(); ++i) {
        nodes[i]->error_left -= energy;
        energy += compensation[i];
        nodes[i]->error_right += energy;
    }
}

// A single walk in curve order that carries the rounding error along. For lone triangles of length
// 1.0, or 1.4 when split, the boundary is 1.2. A value of 1.1 with a carried error of 0.05 stays
// whole and carries 0.15; the next 1.1 then passes the boundary by 0.05, is split and carries
// -0.15.
void SierpinskiFill::dither_sequence() {
    float error = 0;
    int64_t pair_constrained = 0, constrained = 0, unconstrained = 0, subdivided = 0;
    for (Entry e = m_sequence.begin(); e != m_sequence.end();) {
        Triangle& t = **e;
        const float value = t.errored_value();
        const float boundary = (t.realized_length + t.children_realized_length) * 0.5f;
        const float boundary_error = value - boundary + error;
        const Entry end = std::next(e);
        if (t.crossing == Crossing::LegToHypotenuse && end != m_sequence.end()) {
            ++pair_constrained;
            e = end;
            continue;
        }
        Entry begin = e;
        if (t.crossing == Crossing::HypotenuseToLeg && e != m_sequence.begin())
            begin = std::prev(e);
        bool held = false;
        bool divisible = true;
        for (Entry it = begin; it != end; ++it) {
            held = held || constrained_backward(it) || constrained_forward(it);
            divisible = divisible && !(*it)->children.empty();
        }
        // A held triangle cannot be split here, but its difference is still carried on to the
        // entries after it.
        if (held) {
            ++constrained;
            error += value - t.realized_length;
            e = end;
            continue;
        }
        ++unconstrained;
        if (boundary_error >= 0 && divisible) {
            ++subdivided;
            // Continues behind the last new child, so the children are not visited and split again
            // in this walk.
            e = std::next(subdivide(begin, end, false));
            error += value - t.children_realized_length;
        } else {
            error += value - t.realized_length;
            e = end;
        }
    }
    scrivo::KVLog::Instance().debug("pair_constrained_nodes: {}, constrained_nodes: {}, "
                                    "unconstrained_nodes: {}, subdivided_nodes: {}",
                                    pair_constrained, constrained, unconstrained, subdivided);
}

// Only logs; nothing is corrected.
void SierpinskiFill::log_error_checks(bool subdivision) const {
    if (m_sequence.empty())
        return;
    scrivo::KVLog& log = scrivo::KVLog::Instance();
    // The outer sides of the first and last entries have no neighbour that could hold the opposite
    // error.
    if (std::abs(m_sequence.front()->error_left) > cross_allowed_error)
        log.warn("First node has error left!");
    if (std::abs(m_sequence.back()->error_right) > cross_allowed_error)
        log.warn("Last node has error right!");
    for (auto it = m_sequence.begin(); std::next(it) != m_sequence.end(); ++it) {
        const Triangle& n = **it;
        const Triangle& m = **std::next(it);
        if (std::abs(n.error_right + m.error_left) > cross_allowed_error)
            log.warn("Consecutive nodes in fractal don't have the same error! er: {} , nel: {}",
                     n.error_right, m.error_left);
        if (subdivision && n.value_error() < -cross_allowed_error)
            log.warn("Fractal node shouldn't have been subdivided!");
    }
}

// Places one corner per triangle, in the middle of the edge through which the curve leaves it.
// Since the next triangle is entered through that same edge, consecutive corners join up.
Polygon SierpinskiFill::make_curve_2d() const {
    Polygon curve;
    if (m_sequence.size() < 3)
        return curve;
    curve.points.reserve(m_sequence.size());
    for (const Triangle* t : m_sequence)
        curve.points.push_back(t->crossing == Crossing::LegToHypotenuse
                                   ? cross_midpoint(t->first_corner, t->second_corner)
                                   : cross_midpoint(t->apex, t->second_corner));
    const double realized = curve.total_length() / 1000.;
    const double requested = m_root.requested_length;
    scrivo::KVLog::Instance().debug(
        "realized_length: {}, requested_length: {}  :: {}% error", realized, requested,
        requested > 0 ? std::trunc((realized - requested) / requested * 10000.) * 0.01 : 0.);
    return curve;
}

// Places each corner on the edge through which the curve enters and slides it along that edge with
// the height, so the walls lean from layer to layer.
Polygon SierpinskiFill::make_curve_3d(int32_t z, int32_t min_dist, int32_t pocket_size) const {
    Polygon curve;
    if (m_sequence.size() < 3)
        return curve;
    // The point on the edge for the height: z folds into [0, period] and
    // scales to the edge, kept min_dist from both ends.
    const auto on_edge = [z, min_dist](int64_t period, Point from, Point to, bool swap) {
        if (swap)
            std::swap(from, to);
        const auto length = int64_t(cross_length(from, to));
        // With a period of 1000, a z of 1300 folds to 700 and one of 2300 to 300. On an edge of
        // 1414 the 700 then scales to 989.
        int64_t d = int64_t(z) % (2 * period);
        if (d > period)
            d = 2 * period - d;
        d = d * length / period;
        d = std::max<int64_t>(min_dist, d);
        // Applied last, so this bound wins on an edge shorter than twice `min_dist`: a length of
        // 300 with 200 gives 100.
        d = std::min<int64_t>(length - min_dist, d);
        return from + cross_normal(to - from, d);
    };
    curve.points.reserve(m_sequence.size() + 1);
    for (const Triangle* t : m_sequence) {
        // The leg length is the period. A leg truncated to zero would make the remainder divide by
        // zero, so the curve is given up instead.
        const auto period = int64_t(cross_length(t->apex, t->first_corner));
        if (period <= 0)
            return {};
        curve.points.push_back(
            t->crossing == Crossing::HypotenuseToLeg
                ? on_edge(period, t->first_corner, t->second_corner, !t->apex_on_left)
                : on_edge(period, t->apex, t->first_corner, !t->apex_on_left));
    }
    // The loop places entry points only, so the exit of the last triangle is added here.
    const Triangle& last = *m_sequence.back();
    const auto last_period = int64_t(cross_length(last.apex, last.first_corner));
    curve.points.push_back(
        last.crossing == Crossing::LegToHypotenuse
            ? on_edge(last_period, last.second_corner, last.first_corner, !last.apex_on_left)
            : on_edge(last_period, last.apex, last.second_corner, !last.apex_on_left));
    if (pocket_size <= 10)
        return curve;

    // Right-angled corners get a chamfer.
    const auto offset_limit = int64_t(float(pocket_size) * 1.4142135f * 0.5f);
    Polygon pocketed;
    pocketed.points.reserve(curve.points.size() * 2);
    const size_t n = curve.points.size();
    for (size_t i = 0; i < n; ++i) {
        const Point& p = curve.points[i];
        // The modulo closes the ring: the first and last points are each other's neighbours.
        const Point back = curve.points[(i + n - 1) % n] - p;
        const Point ahead = curve.points[(i + 1) % n] - p;
        const auto back_length = int64_t(cross_length(Point(), back));
        const auto ahead_length = int64_t(cross_length(Point(), ahead));
        const int64_t dot = int64_t(back.x) * ahead.x + int64_t(back.y) * ahead.y;
        // The dot product is small near a right angle. With both sides 1000 long and a `min_dist`
        // of 200, corners whose cosine is below 0.2 in size pass, roughly 78 to 102 degrees;
        // longer sides narrow that range.
        if (std::sqrt(double(back_length) * double(ahead_length)) * min_dist >
            double(dot < 0 ? -dot : dot)) {
            // At most a third of either side is cut, so chamfers at both ends of a side cannot
            // meet. A pocket size of 200 sets the limit to 141, but a side of 300 lowers it to
            // 100.
            const int64_t o = std::min(ahead_length / 3, std::min(back_length / 3, offset_limit));
            pocketed.points.push_back(p + cross_normal(back, o));
            pocketed.points.push_back(p + cross_normal(ahead, o));
        } else {
            pocketed.points.push_back(p);
        }
    }
    return pocketed;
}

SierpinskiFillProvider::SierpinskiFillProvider(const BoundingBox& box, int32_t min_line_distance,
                                               int32_t line_width) {
    // No usable distance still gets a fill, though one with depth 0 and so an empty curve;
    // generate can rely on `fill` being set.
    if (min_line_distance <= 0) {
        density_provider = std::make_unique<UniformDensityProvider>(0.f);
        fill.emplace(*density_provider, BoundingBox(), 0, line_width);
        return;
    }
    const Point extent = box.extent();
    const int64_t side = std::max(extent.x, extent.y);
    const Point middle = box.midpoint();
    int64_t size = min_line_distance;
    // Halving a triangle twice halves its legs, so each doubling of the square costs two levels. A
    // distance of 2000 for a side of 10,000 grows to 16,000 with six levels. The depth bound ends
    // the loop for extreme ratios, which the fill then refuses.
    while (size < side && depth <= 2 * SierpinskiFill::max_supported_depth) {
        size *= 2;
        depth += 2;
    }
    // A square smaller by the square root of 2 needs one level less for the same finest triangles.
    // In that example 11,313 still covers 10,000, so five levels are enough.
    const float shrunk = float(size) * 0.70710677f;
    if (depth > 0 && double(shrunk) >= double(side)) {
        size = int64_t(shrunk);
        --depth;
    }
    const int64_t half = size / 2;
    aabb = BoundingBox(Point(cross_clamped(middle.x - half), cross_clamped(middle.y - half)),
                       Point(cross_clamped(middle.x + half), cross_clamped(middle.y + half)));
    // Lines of 400 at a distance of 2000 cover 0.2 of the area.
    density_provider =
        std::make_unique<UniformDensityProvider>(float(line_width) / float(min_line_distance));
    fill.emplace(*density_provider, aabb, depth, line_width);
}

// The 2D curve ignores the height and is the same on each layer. For the 3D one, half a line width
// keeps the corners off the ends of the edges.
Polygon SierpinskiFillProvider::generate(InfillPattern pattern, int32_t z, int32_t line_width,
                                         int32_t pocket_size) const {
    if (pattern == ipCross)
        return fill->make_curve_2d();
    return fill->make_curve_3d(z, line_width / 2, pocket_size);
}

} // namespace Cross

void FillCross::configure(const BoundingBox& box, const Point& origin, InfillPattern pattern_value,
                          float line_distance, float line_width) {
    pattern = int32_t(pattern_value);
    // The curve is built in coordinates shifted by the origin; fill_region subtracts the same
    // offset to get back to those of its region.
    offset = origin;
    BoundingBox um = box;
    um.min += origin;
    um.max += origin;
    // Scaled units to micrometres, truncated.
    um.min = Point(int32_t(double(um.min.x) * 0.001), int32_t(double(um.min.y) * 0.001));
    um.max = Point(int32_t(double(um.max.x) * 0.001), int32_t(double(um.max.y) * 0.001));
    // Casting a NaN or an infinity to an integer is undefined, so such a distance becomes 0, which
    // yields an empty curve.
    const auto distance = std::isfinite(line_distance) ? int32_t(line_distance) : 0;
    const auto width = std::isfinite(line_width) ? int32_t(line_width) : 0;
    // Building the tree is the costly part; a shared pointer to a const provider lets it be reused
    // without a copy.
    provider = std::make_shared<const Cross::SierpinskiFillProvider>(um, distance, width);
}

void FillCross::fill_region(const InfillParams& params, unsigned int, const FillDirection&,
                            ExPolygon region, Polylines& out) {
    if (!provider)
        throw RuntimeError("The cross infill was asked to fill before it was configured");
    if (!(params.density > 0.f))
        return;
    const auto z_um = int32_t(z * 1000.);
    const auto width_um = int32_t(params.flow.width() * 1000.f);
    Polygon curve = provider->generate(InfillPattern(pattern), z_um, width_um, 200);
    // Also covers the empty curve of a refused depth or distance.
    if (curve.points.size() < 3)
        return;
    // Back from micrometres to scaled units before the offset, which is in scaled units, comes
    // off.
    for (Point& p : curve.points)
        p = Point(p.x * 1000, p.y * 1000) - offset;
    for (Polygon& part : clip_intersect(region, Polygons{std::move(curve)})) {
        Polyline line(std::move(part.points));
        // A polygon closes implicitly but a polyline does not, so the first point is repeated at
        // the end.
        line.points.push_back(line.points.front());
        out.push_back(std::move(line));
    }
}

} // namespace Plyvex
