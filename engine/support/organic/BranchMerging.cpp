// Merging of overlapping influence areas: spatial order, buckets merged in
// parallel, then neighbouring buckets pairwise.

#include "engine/support/organic/BranchMerging.hpp"

#include "engine/geometry/PolygonList.hpp"
#include "engine/geometry/ops/BooleanFamilies.hpp"
#include "engine/geometry/ops/OffsetFamilies.hpp"
#include "engine/support/organic/BranchPlacement.hpp"
#include "engine/support/organic/InfluenceAreaOffsets.hpp"
#include "engine/support/organic/OrganicTreeParameters.hpp"

#include <oneapi/tbb/blocked_range.h>
#include <oneapi/tbb/parallel_for.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

namespace Plyvex {

namespace {

// The bucket size follows this fixed count, never the machine's threads,
// so the merge result is the same on every machine.
constexpr size_t merge_bucket_threads = 8;

// Reduces the candidates of one layer by joining branches whose areas overlap.
// merge_layer_candidates orders them by their boxes so that near ones become neighbours, cuts the
// list into small buckets, merges inside each, then folds neighbouring buckets together until one
// is left. The decision for a pair lies in try_merge_candidates, which writes the joined branch
// into its first argument and empties the second. Buckets are index ranges into one shared vector;
// parallel tasks work on separate ranges, so the vector must keep its size until the last round is
// over.
struct MergeBucket {
    size_t begin = 0;
    size_t end = 0;
};

// Sums in 64 bits, as two int32_t bounds can overflow. An unset box, with its minimum at the
// int32_t maximum and its maximum at the int32_t minimum, sums to -1 and gets centre 0.
int32_t merge_centre(const BranchCandidate& c, bool y_axis) {
    return y_axis ? int32_t((int64_t(c.box_min.y) + c.box_max.y) / 2)
                  : int32_t((int64_t(c.box_min.x) + c.box_max.x) / 2);
}

// Quickselect on the box centres: puts at mid the candidate that sorting would put there, with no
// larger centre before it and no smaller one after. Both ends are inclusive. The two sides stay
// unsorted, which is enough for a split.
void merge_box_select(std::vector<BranchCandidate>& c, size_t l, size_t r, size_t mid,
                      bool y_axis) {
    const auto v = [&](size_t i) { return merge_centre(c[i], y_axis); };
    while (l < r) {
        const size_t h = (l + r) / 2;
        if (v(l) > v(h))
            std::swap(c[l], c[h]);
        if (v(l) > v(r))
            std::swap(c[l], c[r]);
        if (v(h) > v(r))
            std::swap(c[h], c[r]);
        const int32_t pivot = v(h);
        // Up to three candidates are fully sorted by the swaps above.
        if (r <= l + 2)
            return;
        // The pivot is parked next to the right end, where it stops the upward scan at the latest.
        // The ends l and r are already on their proper sides, so the scans start inside them.
        std::swap(c[h], c[r - 1]);
        size_t i = l;
        size_t j = r - 1;
        for (;;) {
            do
                ++i;
            while (v(i) < pivot);
            do
                --j;
            while (v(j) > pivot && i < j);
            if (i >= j)
                break;
            std::swap(c[i], c[j]);
        }
        std::swap(c[i], c[r - 1]);
        // Continues only in the part that holds mid. The upward scan moves at least one place past
        // l, so i - 1 cannot fall below l.
        if (mid < i)
            r = i - 1;
        else if (mid == i)
            return;
        else
            l = i + 1;
    }
}

void merge_take(std::vector<BranchCandidate>& c, size_t to, size_t from) {
    // The test avoids moving an element onto itself when the freed slot is the one to be filled.
    if (to != from)
        c[to] = std::move(c[from]);
}

// Compares each candidate with those after it, fills the slot of an absorbed one with the last of
// the bucket, and returns the shortened end.
size_t merge_within_bucket(const TreeCollisionCache& cache, const OrganicTreeParameters& params,
                           int32_t layer_idx, std::vector<BranchCandidate>& c, size_t begin,
                           size_t end) {
    for (size_t i = begin; i + 1 < end; ++i) {
        size_t j = i + 1;
        while (j != end) {
            if (try_merge_candidates(cache, params, layer_idx, c[i], c[j])) {
                merge_take(c, j, end - 1);
                --end;
                // The merged candidate has a new state and area, so partners refused earlier get
                // another chance.
                j = i + 1;
            } else {
                ++j;
            }
        }
    }
    return end;
}

// Offers each source candidate to the destination bucket until one takes it, then appends the
// sources left over. With destination 0 to 3 and source 4 to 7, if number 5 is absorbed, number 4
// moves into its slot, front becomes 5, the three survivors shift to 4 to 6 and the new end is 7.
size_t merge_bucket_pair(const TreeCollisionCache& cache, const OrganicTreeParameters& params,
                         int32_t layer_idx, std::vector<BranchCandidate>& c, size_t dst_begin,
                         size_t dst_end, size_t src_begin, size_t src_end) {
    size_t front = src_begin;
    for (size_t src = src_begin; src < src_end; ++src) {
        for (size_t dst = dst_begin; dst != dst_end; ++dst) {
            if (!try_merge_candidates(cache, params, layer_idx, c[dst], c[src]))
                continue;
            // Merged sources gather at the front of the source bucket.
            merge_take(c, src, front);
            ++front;
            // Having grown, the destination candidate may now reach later ones in its own bucket,
            // so these are tried again.
            for (size_t k = dst + 1; k != dst_end;) {
                if (try_merge_candidates(cache, params, layer_idx, c[dst], c[k])) {
                    merge_take(c, k, dst_end - 1);
                    --dst_end;
                } else {
                    ++k;
                }
            }
            break;
        }
    }
    // The survivors already follow the destination directly; moving them would move each onto
    // itself.
    if (dst_end == front)
        return src_end;
    for (size_t i = front; i < src_end; ++i)
        c[dst_end++] = std::move(c[i]);
    return dst_end;
}

} // namespace

// Widens a by delta on each side. Boxes that merely touch count as overlapping, and 64-bit sums
// keep the widening from overflowing.
bool candidate_boxes_overlap(const BranchCandidate& a, int64_t delta, const BranchCandidate& b) {
    return int64_t(a.box_min.x) - delta <= b.box_max.x &&
           int64_t(b.box_min.x) <= int64_t(a.box_max.x) + delta &&
           int64_t(a.box_min.y) - delta <= b.box_max.y &&
           int64_t(b.box_min.y) <= int64_t(a.box_max.y) + delta;
}

// Works like building a k-d tree in place: splits the inclusive range at its middle along the
// longer side of the common extent, then orders both halves. For 0 to 9 the halves are 0 to 4 and
// 5 to 9. Consecutive candidates thus tend to lie close together, which the buckets depend on.
void order_by_box_tree(std::vector<BranchCandidate>& candidates, size_t first, size_t last) {
    if (first >= last)
        return;
    int64_t min_x = std::numeric_limits<int32_t>::max(), min_y = min_x;
    int64_t max_x = std::numeric_limits<int32_t>::min(), max_y = max_x;
    for (size_t i = first; i <= last; ++i) {
        const BranchCandidate& c = candidates[i];
        min_x = std::min<int64_t>(min_x, c.box_min.x);
        min_y = std::min<int64_t>(min_y, c.box_min.y);
        max_x = std::max<int64_t>(max_x, c.box_max.x);
        max_y = std::max<int64_t>(max_y, c.box_max.y);
    }
    const bool y_axis = max_y - min_y > max_x - min_x;
    const size_t mid = (first + last) / 2;
    merge_box_select(candidates, first, last, mid, y_axis);
    order_by_box_tree(candidates, first, mid);
    order_by_box_tree(candidates, mid + 1, last);
}

// Permissions to end somewhere need both branches, so the merged one reaches the plate only if
// each did. Heights and distances take the larger value, pending roof layers the smaller, and the
// target comes from the branch with the higher target, or from second on a tie.
BranchState merged_branch_state(const OrganicTreeParameters& params, const BranchState& first,
                                const BranchState& second, const Point& position, int32_t layer) {
    BranchState s;
    s.target_point = Point();
    s.next_point = position;
    s.on_layer = layer;
    s.use_min_xy_dist = first.use_min_xy_dist || second.use_min_xy_dist;
    s.roof_above = first.roof_above || second.roof_above;
    s.safe_radius = first.safe_radius || second.safe_radius;
    s.to_buildplate = first.to_buildplate && second.to_buildplate;
    s.to_model_gracious = first.to_model_gracious && second.to_model_gracious;
    s.until_move = std::max(first.until_move, second.until_move);
    s.radius_height = std::max(first.radius_height, second.radius_height);
    s.distance_to_top = std::max(first.distance_to_top, second.distance_to_top);
    s.pending_roof_layers = std::min(first.pending_roof_layers, second.pending_roof_layers);
    const BranchState& higher = first.target_height > second.target_height ? first : second;
    s.target_height = higher.target_height;
    s.target_point = higher.target_point;
    // The foot keeps the wider branch's width; without a foot growing faster
    // than the radius there are no widening steps to count.
    const double foot_gain = params.foot_growth_per_layer() - params.radius_growth_per_layer();
    if (params.foot_growth_per_layer() > 0 && foot_gain > 0)
        s.elephant_foot_increases = std::abs(double(std::max(collision_radius(params, first),
                                                             collision_radius(params, second))) -
                                             params.radius_at(s.radius_height, 0)) /
                                    foot_gain;
    const GrowthStep& a = first.last_growth;
    const GrowthStep& b = second.last_growth;
    s.last_growth.increase_speed = std::min(a.increase_speed, b.increase_speed);
    s.last_growth.avoidance = std::min(a.avoidance, b.avoidance);
    s.last_growth.grow_radius = a.grow_radius || b.grow_radius;
    s.last_growth.error_free = a.error_free || b.error_free;
    s.last_growth.moves = a.moves || b.moves;
    s.last_growth.min_xy_distance = a.min_xy_distance && b.min_xy_distance;
    return s;
}

bool try_merge_candidates(const TreeCollisionCache& cache, const OrganicTreeParameters& params,
                          int32_t layer_idx, BranchCandidate& dst, BranchCandidate& src) {
    const BranchState& ds = dst.state;
    const BranchState& ss = src.state;
    if (ds.to_model_gracious != ss.to_model_gracious || ds.use_min_xy_dist != ss.use_min_xy_dist)
        return false;
    // On equal radii src counts as the bigger one.
    const bool dst_bigger = collision_radius(params, ds) > collision_radius(params, ss);
    BranchCandidate& bigger = dst_bigger ? dst : src;
    BranchCandidate& smaller = dst_bigger ? src : dst;
    // A circle still covers a smaller one when its centre is off by no more than the difference in
    // radii. The smaller branch's area may therefore grow by delta before it is intersected with
    // the bigger one's.
    const int32_t delta =
        std::abs(real_radius(params, bigger.state) - real_radius(params, smaller.state));
    // The cheap box test first: most pairs lie apart.
    if (!candidate_boxes_overlap(smaller, delta, bigger))
        return false;
    int32_t gain = 0;
    const bool both_plate = ds.to_buildplate && ss.to_buildplate;
    if (!both_plate) {
        if (ds.to_buildplate != ss.to_buildplate) {
            const int32_t rd = real_radius(params, ds);
            const int32_t rs = real_radius(params, ss);
            // Only a plate branch thicker than the model branch adds to the gain. Radii of 1200
            // and 1000 with an earlier increase of 100 give 300, which must stay within the limit.
            if (ds.to_buildplate)
                gain = rs < rd ? ss.to_model_radius_increase + rd - rs : 0;
            else
                gain = rs > rd ? ds.to_model_radius_increase + rs - rd : 0;
            if (gain > params.max_to_model_radius_gain())
                return false;
        }
        // With neither branch under a roof, a merge ending on the model needs the longer of the
        // two to have enough layers: for a minimum of 10, distances 6 and 9 are refused, 6 and 12
        // go on.
        if (!ds.roof_above && !ss.roof_above &&
            uint64_t(std::max(ds.distance_to_top, ss.distance_to_top)) <
                params.min_layers_to_model())
            return false;
    }
    // The merged state is marked safe if either branch was, so a smaller safe branch would
    // otherwise pass that on to a bigger one lacking it.
    if (!bigger.state.safe_radius && smaller.state.safe_radius)
        return false;
    const bool min_xy = ds.use_min_xy_dist && ss.use_min_xy_dist;
    const int32_t r_s = collision_radius(params, smaller.state);
    const Polygons& obstacle = cache.collision(r_s, layer_idx - 1, min_xy);
    const int32_t step = 2 * params.xy_gap() + 2 * r_s - 6;
    const auto grown_overlap = [&](const Polygons& a, const Polygons& b) {
        return clip_intersect(offset_in_safe_steps(a, delta, obstacle, step, 0, 0), b);
    };
    Polygons overlap = both_plate
                           ? grown_overlap(smaller.areas.plate_areas, bigger.areas.plate_areas)
                           : grown_overlap(smaller.areas.model_areas, bigger.areas.model_areas);
    // The overlap must also survive shrinking by 25000 units per side: a strip 40000 wide
    // vanishes, while one 60000 wide keeps a core of 20000.
    if (!area_present(overlap) ||
        !area_present(offset_polygons(overlap, -25000.f, JoinType::Miter, 1.2)))
        return false;
    // Keeps the destination's next point if it lies in the overlap, else moves it there, so the
    // merged branch heads for a place both can reach.
    Point position = ds.next_point;
    if (!polygons_contain_point(overlap, position, true))
        move_point_into_polygons(overlap, position, 0, std::numeric_limits<int64_t>::max());
    BranchState state = merged_branch_state(params, ds, ss, position, layer_idx - 1);
    state.to_model_radius_increase =
        gain != 0 ? gain : std::max(ds.to_model_radius_increase, ss.to_model_radius_increase);
    Polygons all =
        union_or_thicken(grown_overlap(smaller.areas.all_areas, bigger.areas.all_areas), overlap);
    Polygons model;
    if (both_plate && params.may_rest_on_model())
        model = state.to_model_gracious ? union_or_thicken(grown_overlap(smaller.areas.model_areas,
                                                                         bigger.areas.model_areas),
                                                           overlap)
                                        : all;
    // bigger, smaller, ds and ss all refer into dst and src, so whatever reads them has to be
    // finished before these writes.
    dst.parents.insert(dst.parents.end(), src.parents.begin(), src.parents.end());
    dst.state = state;
    dst.areas.all_areas = std::move(all);
    dst.areas.plate_areas.clear();
    dst.areas.model_areas.clear();
    if (both_plate) {
        dst.areas.plate_areas = std::move(overlap);
        if (params.may_rest_on_model())
            dst.areas.model_areas = std::move(model);
    } else {
        dst.areas.model_areas = std::move(overlap);
    }
    BoundingBox box;
    for (const Polygons* list :
         {&dst.areas.all_areas, &dst.areas.plate_areas, &dst.areas.model_areas})
        if (!list->empty())
            box.include(extents_of_polygons(*list));
    dst.set_box(box);
    // The emptied source stays in the vector; the caller closes the gap.
    src.areas = CandidateAreas{};
    src.parents.clear();
    return true;
}

void merge_layer_candidates(const TreeCollisionCache& cache, const OrganicTreeParameters& params,
                            int32_t layer_idx, std::vector<BranchCandidate>& candidates,
                            const TreeCancel& cancel) {
    if (candidates.empty())
        return;
    const size_t n = candidates.size();
    order_by_box_tree(candidates, 0, n - 1);
    cancel();
    // Buckets hold 4 from 30 candidates on, 2 below that. 30 gives eight buckets, the last with
    // two members; 33 gives eight full ones plus a single leftover; a lone candidate becomes one
    // bucket of its own.
    const size_t quarter = (n + 2) / 4;
    const size_t size = quarter >= merge_bucket_threads ? 4 : 2;
    const size_t count = size == 4 ? quarter : n / 2;
    std::vector<MergeBucket> buckets;
    for (size_t i = 0; i < count; ++i)
        buckets.push_back({i * size, std::min((i + 1) * size, n)});
    if (buckets.empty() || buckets.back().end < n)
        buckets.push_back({count * size, n});
    // The leftover single candidate (if any) has nothing to merge with yet.
    const size_t first_round = std::min(count, buckets.size());
    tbb::parallel_for(tbb::blocked_range<size_t>(0, first_round, 1),
                      [&](const tbb::blocked_range<size_t>& range) {
                          for (size_t i = range.begin(); i != range.end(); ++i) {
                              MergeBucket& b = buckets[i];
                              b.end = merge_within_bucket(cache, params, layer_idx, candidates,
                                                          b.begin, b.end);
                              cancel();
                          }
                      });
    // Each even bucket absorbs its right neighbour, halving the number per round. An odd last
    // bucket is carried over unchanged: five become three, then two, then one.
    while (buckets.size() > 1) {
        tbb::parallel_for(tbb::blocked_range<size_t>(0, buckets.size() / 2, 1),
                          [&](const tbb::blocked_range<size_t>& range) {
                              for (size_t i = range.begin(); i != range.end(); ++i) {
                                  MergeBucket& d = buckets[2 * i];
                                  const MergeBucket& s = buckets[2 * i + 1];
                                  d.end = merge_bucket_pair(cache, params, layer_idx, candidates,
                                                            d.begin, d.end, s.begin, s.end);
                                  cancel();
                              }
                          });
        const size_t next = (buckets.size() + 1) / 2;
        for (size_t i = 1; i < next; ++i)
            buckets[i] = buckets[2 * i];
        buckets.resize(next);
    }
    // The first bucket begins at 0, so the survivors fill the front of the vector and the rest are
    // emptied slots.
    candidates.resize(buckets.front().end);
}

} // namespace Plyvex
