#pragma once

// Aligning the seams of an object: each seam is followed up and down through
// the layers to the matching seams of the loops above and below, and the
// seams of a string of at least 6 layers are moved onto a smooth curve
// fitted through them (sharp corners keep their own place).

#include "engine/seam/CandidateComparator.hpp"
#include "engine/seam/SeamRecords.hpp"

#include <cstddef>
#include <functional>
#include <optional>
#include <vector>

namespace Plyvex {

class PrintObject;

// A candidate of one layer.
struct SeamRef {
    size_t layer = 0;
    size_t index = 0;

    bool operator==(const SeamRef&) const = default;
};

// The candidate of `layer` continuing a string that arrives at `point`
// (mm): of the candidates strictly within `radius`, the loop's enforcer
// centre, the nearest or the best one when about as good as the loop's own
// seam; none when the nearest loop is already final or nothing is near.
std::optional<SeamRef> match_seam_in_layer(const std::vector<LayerCandidates>& layers,
                                           const Vec3f& point, size_t layer, float radius,
                                           const CandidateComparator& comparator);

// The string grown from `start`: its matches upwards, then downwards from
// the start, within 4 wall widths of the start's loop. The start comes first,
// then the upward matches in order, then the downward ones.
std::vector<SeamRef> trace_seam_string(const PrintObject& object,
                                       const std::vector<LayerCandidates>& layers, SeamRef start,
                                       const CandidateComparator& comparator);

// Sorts by `comes_before` (which need not be a strict weak order): a merge
// sort, so the result is defined and an element never passes an equal one.
void stable_merge_sort(std::vector<SeamRef>& refs,
                       const std::function<bool(const SeamRef&, const SeamRef&)>& comes_before);

// How many curve segments a string (sorted by layer) gets: one per 4 mm of
// its length, turns sharper than twice the corner angle counting -0.8 (not
// for enforced points), the length cut to 30 % in "back"; at least 1.
size_t seam_string_segments(const std::vector<LayerCandidates>& layers,
                            const std::vector<SeamRef>& string, SeamPosition mode);

// Where an aligned seam goes: from the candidate towards the curve point q by
// 1 - t, t = (|corner angle| / 55 deg)^3 capped at 1, at least 0.4 for an
// enforced candidate; z stays the candidate's.
Vec3f blend_seam_towards_curve(const CandidatePoint& candidate, const Vec2f& q);

// Aligns every string of seams of the object (`layers` is its seam data, one
// entry per layer), best seams first; the loops of every aligned string get
// their final positions. The strings are claimed one after the other; the
// alternatives of each are traced side by side on the arena's threads.
void align_object_seams(std::vector<LayerCandidates>& layers, const PrintObject& object,
                        const CandidateComparator& comparator);

} // namespace Plyvex
