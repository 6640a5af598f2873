/*
 * Ranks two seam candidates by a ladder of rules in which the first rule that decides ends the
 * comparison, so the smooth score counts only when the rules before it leave the pair open. The
 * tolerant comparison is not symmetric: two candidates can each be almost as good as the other.
 */
#include "engine/seam/CandidateComparator.hpp"

#include <cmath>
#include <numbers>

namespace Plyvex {

namespace {

constexpr float hidden_embedding = -0.5f;
constexpr float back_y_allowance = 1.5f;
constexpr float score_tolerance = 0.3f;
constexpr float overhang_tolerance_share = 0.1f;
constexpr float nearest_falloff = 0.005f;
constexpr float e_minus_one = std::numbers::e_v<float> - 1.f;

// 0 at the preferred point, growing towards 1 with the distance d (mm).
float distance_term(const CandidatePoint& q, const Vec2f& preferred) {
    // At 14.14 mm d2 is 200, the inner fraction 1 / 2 and the result about 0.62; at distance 0 it
    // is exactly 0.
    const float d2 = (q.position.head<2>() - preferred).squaredNorm();
    return 1.f - (std::exp(1.f / (nearest_falloff * d2 + 1.f)) - 1.f) / e_minus_one;
}

} // namespace

float corner_penalty(float angle) {
    // The first part is the same for either turn and the second tells them apart: 1 rad gives
    // 0.165 + 0.422 = 0.59, -1 rad 0.165 + 0.212 = 0.38.
    return (std::exp(1.f / (3.f * angle * angle + 1.f)) - 1.f) / e_minus_one +
           1.f / (2.f + std::exp(-angle));
}

bool CandidateComparator::first_is_better(const CandidatePoint& a, const CandidatePoint& b,
                                          const Vec2f& preferred) const {
    if (mode == spAligned && a.enforcer_centre != b.enforcer_centre)
        return a.enforcer_centre;
    if (a.kind != b.kind)
        return a.kind > b.kind;
    // Equal positive overhangs answer false both ways here; the corner score never breaks that
    // tie.
    if (a.overhang > 0 || b.overhang > 0)
        return a.overhang < b.overhang;
    if (a.embedding_distance < hidden_embedding && b.embedding_distance > hidden_embedding)
        return true;
    if (b.embedding_distance < hidden_embedding && a.embedding_distance > hidden_embedding)
        return false;
    if (mode == spRear && a.position.y() != b.position.y())
        return a.position.y() > b.position.y();
    const auto score = [&](const CandidatePoint& q) {
        float s = corner_penalty(q.corner_angle) * angle_weight + (q.overhang + q.visibility);
        if (mode == spNearest)
            s += distance_term(q, preferred);
        return s;
    };
    return score(a) < score(b);
}

bool CandidateComparator::first_is_almost_as_good(const CandidatePoint& a, const CandidatePoint& b,
                                                  float a_wall_width) const {
    if (mode == spAligned && a.enforcer_centre != b.enforcer_centre)
        return a.enforcer_centre;
    if (a.kind == CandidateKind::Enforced)
        return true;
    if (a.kind == CandidateKind::Blocked)
        return false;
    if (a.kind != b.kind)
        return a.kind > b.kind;
    // With a wall width of 0.4 the tolerance is 0.04: overhangs 0.10 and 0.13 go on to the next
    // rules, 0.10 and 0.20 are decided here.
    if ((a.overhang > 0 || b.overhang > 0) &&
        std::abs(a.overhang - b.overhang) > overhang_tolerance_share * a_wall_width)
        return a.overhang < b.overhang;
    if (a.embedding_distance < hidden_embedding && b.embedding_distance > hidden_embedding)
        return true;
    if (b.embedding_distance < hidden_embedding && a.embedding_distance > hidden_embedding)
        return false;
    if (mode == spRandom)
        return true;
    // An a at y 98.6 passes against a b at 100, as 100.1 > 100; the score is not asked.
    if (mode == spRear)
        return a.position.y() + back_y_allowance > b.position.y();
    const auto penalty = [&](const CandidatePoint& q) {
        return corner_penalty(q.corner_angle) * angle_weight + (q.overhang + q.visibility);
    };
    const float pa = penalty(a);
    const float pb = penalty(b);
    return pa <= pb || pa - pb < score_tolerance;
}

} // namespace Plyvex
