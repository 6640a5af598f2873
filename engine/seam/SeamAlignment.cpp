/*
 * Turns the seam picked on each loop into vertical strings and moves the long ones onto a fitted
 * curve. align_object_seams sorts the seams best first and, for a loop that is not final yet, asks
 * longest_seam_string for a string, which trace_seam_string grows layer by layer through
 * match_seam_in_layer. The strings share the loops' seam_index and has_final_position: tracing
 * only reads them, and they are written once a string is fitted, so later strings keep off the
 * loops claimed before. Seams must be picked and candidate trees built before this runs.
 */
#include "engine/seam/SeamAlignment.hpp"

#include "engine/print/Layer.hpp"
#include "engine/print/PrintObject.hpp"
#include "engine/seam/SeamCurve.hpp"

#include <tbb/parallel_for.h>
#include <tbb/task_arena.h>

#include <algorithm>
#include <cmath>

namespace Plyvex {

namespace {

constexpr size_t shortest_aligned_string = 6;
constexpr float string_radius_walls = 4.f;
constexpr float enforcer_centre_radii = 3.f;
// Keeps the division in the fit weight finite: a corner penalty of 0 gives 1 / 0.1 = 10.
constexpr float weight_offset = 0.1f;
constexpr float enforced_weight_bonus = 3.f;
// Negative, so a sharp turn takes length off the string and leads to fewer segments, which makes a
// stiffer curve.
constexpr double turn_factor = -0.8;
constexpr double back_length_factor = 0.3;
constexpr double segments_per_mm = 0.25;
constexpr float blend_angle = 0.9599311f;
constexpr float enforced_blend_floor = 0.4f;

const CandidatePoint& candidate_of(const std::vector<LayerCandidates>& layers, const SeamRef& ref) {
    return layers[ref.layer].candidates[ref.index];
}

PerimeterLoop& loop_of(std::vector<LayerCandidates>& layers, const SeamRef& ref) {
    return layers[ref.layer].loop_of(candidate_of(layers, ref));
}

const PerimeterLoop& loop_of(const std::vector<LayerCandidates>& layers, const SeamRef& ref) {
    return layers[ref.layer].loop_of(candidate_of(layers, ref));
}

// Sorts refs[begin, end) and leaves the rest alone. `scratch` must be at least as long as `refs`,
// since both are indexed with the same positions.
void merge_sort_range(std::vector<SeamRef>& refs, std::vector<SeamRef>& scratch, size_t begin,
                      size_t end,
                      const std::function<bool(const SeamRef&, const SeamRef&)>& comes_before) {
    if (end - begin < 2)
        return;
    const size_t mid = begin + (end - begin) / 2;
    merge_sort_range(refs, scratch, begin, mid, comes_before);
    merge_sort_range(refs, scratch, mid, end, comes_before);
    size_t i = begin, j = mid, out = begin;
    // The right element goes first only if it comes before the left one, so ties keep their order.
    // Each step uses up one element and checks both ends, so even an inconsistent comparison
    // cannot lead out of the range.
    while (i < mid && j < end)
        scratch[out++] = comes_before(refs[j], refs[i]) ? refs[j++] : refs[i++];
    while (i < mid)
        scratch[out++] = refs[i++];
    while (j < end)
        scratch[out++] = refs[j++];
    std::copy(scratch.begin() + std::ptrdiff_t(begin), scratch.begin() + std::ptrdiff_t(end),
              refs.begin() + std::ptrdiff_t(begin));
}

// A zero vector comes back as it is instead of as NaN. Two seams at the same place then give a dot
// product of 0, which seam_string_segments reads as a right-angle turn.
Vec3f unit_or_zero(const Vec3f& v) {
    const float n = v.norm();
    return n > 0 ? Vec3f(v / n) : v;
}

// The string traced from `seam`, or the first longer one traced from the seam of the loop of
// every step-th of its entries (from the entry after a switch on, over the longer string). The
// traces read only what earlier strings claimed, so a batch of them, as many as the arena has
// threads, runs side by side, and the first of the batch that is longer wins, as it would one at
// a time; one thread traces them one by one, none in vain.
std::vector<SeamRef> longest_seam_string(const PrintObject& object,
                                         const std::vector<LayerCandidates>& layers,
                                         const SeamRef& seam,
                                         const CandidateComparator& comparator) {
    std::vector<SeamRef> string = trace_seam_string(object, layers, seam, comparator);
    // Gives at most 20 starts over the first string: 45 entries give step 3 and the starts 0, 3, 6
    // and so on up to 42. The step stays the same when a longer string takes over.
    const size_t step = string.size() / 20 + 1;
    const auto batch_size = size_t(std::max(1, tbb::this_task_arena::max_concurrency()));
    std::vector<size_t> starts;
    std::vector<std::vector<SeamRef>> alternatives;
    for (size_t next = 0; next < string.size();) {
        starts.clear();
        for (size_t k = next; k < string.size() && starts.size() < batch_size; k += step)
            starts.push_back(k);
        alternatives.assign(starts.size(), {});
        // Each task writes its own slot of `alternatives` and only reads `string`, which is
        // replaced after the loop has joined.
        tbb::parallel_for(size_t(0), starts.size(), [&](size_t a) {
            const SeamRef& from = string[starts[a]];
            // The trace starts at the loop's picked seam, which can differ from the candidate that
            // the string matched on that loop.
            alternatives[a] = trace_seam_string(
                object, layers, {from.layer, loop_of(layers, from).seam_index}, comparator);
        });
        next = starts.back() + step;
        for (size_t a = 0; a < starts.size(); ++a)
            if (alternatives[a].size() > string.size()) {
                string = std::move(alternatives[a]);
                // The rest of the batch is dropped because it was traced from the replaced string.
                // With starts 0, 3, 6 and a win at 3, the search goes on at entry 6 of the new
                // string. `next` only grows and a string has at most one entry per layer, so the
                // loop ends.
                next = starts[a] + step;
                break;
            }
    }
    return string;
}

} // namespace

std::optional<SeamRef> match_seam_in_layer(const std::vector<LayerCandidates>& layers,
                                           const Vec3f& point, size_t layer, float radius,
                                           const CandidateComparator& comparator) {
    const LayerCandidates& candidates = layers[layer];
    const std::vector<size_t> nearby =
        points_within_radius(candidates.candidate_tree, point, radius);
    if (nearby.empty())
        return std::nullopt;
    const auto at = [&](size_t i) -> const CandidatePoint& { return candidates.candidates[i]; };
    const auto loop_at = [&](size_t i) -> const PerimeterLoop& {
        return candidates.loop_of(at(i));
    };
    const Vec2f preferred = point.head<2>();
    size_t best = nearby.front(), nearest = nearby.front();
    // One pass finds both the best and the nearest candidate among the loops that are still open.
    for (const size_t i : nearby) {
        if (loop_at(i).has_final_position)
            continue;
        // The first nearby candidate may lie on a final loop. The first open one then replaces it
        // whatever their order, and from there on the comparison decides.
        if (loop_at(best).has_final_position ||
            comparator.first_is_better(at(i), at(best), preferred))
            best = i;
        if (loop_at(nearest).has_final_position ||
            (at(nearest).position - point).squaredNorm() > (at(i).position - point).squaredNorm())
            nearest = i;
    }
    // `nearest` can still be on a final loop only if every nearby candidate is; a single open one
    // would have replaced it.
    if (loop_at(nearest).has_final_position)
        return std::nullopt;
    // The picked seam of the nearest loop is the yardstick for the tests below; it may itself lie
    // outside the radius.
    const size_t seam = loop_at(nearest).seam_index;
    const float centre_radius = enforcer_centre_radii * radius;
    // An enforcer centre that is the loop's seam attracts the string from three times the radius:
    // with walls of 0.4 mm the radius is 1.6 mm and the reach 4.8 mm.
    if (at(seam).enforcer_centre &&
        (at(seam).position - point).squaredNorm() < centre_radius * centre_radius)
        return SeamRef{layer, seam};
    if (comparator.first_is_almost_as_good(at(nearest), at(seam), loop_at(nearest).wall_width))
        return SeamRef{layer, nearest};
    // The best candidate may belong to another loop than the nearest one, yet it is measured
    // against the nearest loop's seam, with the wall width of its own loop.
    if (comparator.first_is_almost_as_good(at(best), at(seam), loop_at(best).wall_width))
        return SeamRef{layer, best};
    return std::nullopt;
}

std::vector<SeamRef> trace_seam_string(const PrintObject& object,
                                       const std::vector<LayerCandidates>& layers, SeamRef start,
                                       const CandidateComparator& comparator) {
    std::vector<SeamRef> string = {start};
    // Set once from the start's loop, so the reach stays the same along the string even where the
    // wall width changes.
    const float radius = string_radius_walls * loop_of(layers, start).wall_width;
    const auto layer_count = int64_t(layers.size());
    int64_t direction = 1;
    int64_t next = int64_t(start.layer) + 1;
    SeamRef previous = start;
    // The way down begins again at the start, so its first match is sought below the start and not
    // below the topmost match.
    const auto turn_down = [&] {
        direction = -1;
        previous = start;
        next = int64_t(start.layer) - 1;
    };
    while (next >= 0) {
        if (next >= layer_count) {
            turn_down();
            // A start on layer 0 has nothing below it: `next` is -1 here and must not be used as a
            // layer index.
            if (next < 0)
                break;
        }
        // The last match is lifted to the height of the searched layer, where its candidates lie
        // too, so the radius limits the sideways shift and layer height does not count.
        Vec3f point = candidate_of(layers, previous).position;
        point.z() = float(object.layers()[size_t(next)]->slice_z);
        if (const std::optional<SeamRef> match =
                match_seam_in_layer(layers, point, size_t(next), radius, comparator)) {
            string.push_back(*match);
            previous = *match;
            next += direction;
        } else if (direction > 0) {
            // The first miss on the way up turns the search round, and a miss on the way down ends
            // it. No layer is skipped, so a string covers consecutive layers.
            turn_down();
        } else {
            break;
        }
    }
    return string;
}

void stable_merge_sort(std::vector<SeamRef>& refs,
                       const std::function<bool(const SeamRef&, const SeamRef&)>& comes_before) {
    std::vector<SeamRef> scratch(refs.size());
    merge_sort_range(refs, scratch, 0, refs.size(), comes_before);
}

size_t seam_string_segments(const std::vector<LayerCandidates>& layers,
                            const std::vector<SeamRef>& string, SeamPosition mode) {
    double length = 0;
    for (size_t j = 1; j < string.size(); ++j) {
        const CandidatePoint& c = candidate_of(layers, string[j]);
        const Vec3f& previous = candidate_of(layers, string[j - 1]).position;
        double turn = 0;
        if (j + 1 < string.size()) {
            const Vec3f in = unit_or_zero(c.position - previous);
            const Vec3f out =
                unit_or_zero(candidate_of(layers, string[j + 1]).position - c.position);
            // Rounding can push the dot product of two unit vectors slightly past 1, where acos
            // would give NaN.
            turn = std::abs(std::acos(std::clamp(in.dot(out), -1.f, 1.f)));
        }
        const bool enforced = c.kind == CandidateKind::Enforced;
        // A turn of 0.5 rad at a corner angle of 0.1 exceeds 0.2, so the edge into that point
        // counts -0.8 times its length. The last point has no turn and counts in full.
        const double factor =
            !enforced && turn > 2. * std::abs(double(c.corner_angle)) ? turn_factor : 1.;
        length += factor * double((c.position - previous).norm());
    }
    if (mode == spRear)
        length *= back_length_factor;
    // Negative lengths are cut to 0 before the conversion to an unsigned type. 30 mm give 7.5, so
    // 7 segments; with spRear the length is 9 mm and gives 2.
    return std::max<size_t>(1, size_t(std::max(0., length * segments_per_mm)));
}

Vec3f blend_seam_towards_curve(const CandidatePoint& candidate, const Vec2f& q) {
    // A corner of 27.5 degrees gives t = 0.125, so the seam goes seven eighths of the way to the
    // curve; from 55 degrees on it stays put.
    float t = std::min(1.f, std::pow(std::abs(candidate.corner_angle) / blend_angle, 3.f));
    if (candidate.kind == CandidateKind::Enforced && t <= enforced_blend_floor)
        t = enforced_blend_floor;
    const Vec3f& c = candidate.position;
    return {c.x() * t + q.x() * (1 - t), c.y() * t + q.y() * (1 - t), c.z()};
}

void align_object_seams(std::vector<LayerCandidates>& layers, const PrintObject& object,
                        const CandidateComparator& comparator) {
    std::vector<SeamRef> seams;
    for (size_t l = 0; l < layers.size(); ++l)
        for (size_t i = 0; i < layers[l].candidates.size();) {
            const PerimeterLoop& loop = layers[l].loop_of(layers[l].candidates[i]);
            seams.push_back({l, loop.seam_index});
            // The candidates of a loop lie in one run, so going to its end gives one seam per
            // loop.
            i = loop.end_index;
        }
    stable_merge_sort(seams, [&](const SeamRef& a, const SeamRef& b) {
        return comparator.first_is_better(candidate_of(layers, a), candidate_of(layers, b),
                                          Vec2f::Zero());
    });
    for (const SeamRef& seam : seams) {
        // The list was made before any string was claimed, so an earlier string may have taken
        // this loop since.
        if (loop_of(layers, seam).has_final_position)
            continue;
        std::vector<SeamRef> string = longest_seam_string(object, layers, seam, comparator);
        // The loops of a short string stay open, and a later string can still claim them.
        if (string.size() < shortest_aligned_string)
            continue;
        // Tracing gives the start, the upward and then the downward matches, while the fit and the
        // segment count need rising layers.
        std::sort(string.begin(), string.end(),
                  [](const SeamRef& a, const SeamRef& b) { return a.layer < b.layer; });
        std::vector<Vec2f> xy;
        std::vector<float> z, weights;
        for (const SeamRef& ref : string) {
            const CandidatePoint& c = candidate_of(layers, ref);
            xy.push_back(c.position.head<2>());
            z.push_back(c.position.z());
            // A corner penalty of 0.4 weighs 1 / 0.5 = 2, and 5 if the point is enforced, so good
            // corners and painted points pull the curve harder.
            weights.push_back(1.f / (corner_penalty(c.corner_angle) + weight_offset) +
                              (c.kind == CandidateKind::Enforced ? enforced_weight_bonus : 0.f));
        }
        const SeamCurve curve =
            fit_seam_curve(xy, z, weights, seam_string_segments(layers, string, comparator.mode));
        // Heights that do not rise give no curve: the seams stay as picked.
        if (curve.control_points.empty())
            continue;
        for (const SeamRef& ref : string) {
            const CandidatePoint& c = candidate_of(layers, ref);
            PerimeterLoop& loop = loop_of(layers, ref);
            // Candidate positions are left unchanged; the moved point goes into the loop, and the
            // flag keeps later strings away from it.
            loop.seam_index = ref.index;
            loop.final_position = blend_seam_towards_curve(c, curve.evaluate(c.position.z()));
            loop.has_final_position = true;
        }
    }
}

} // namespace Plyvex
