/*
 * Checks the scores that seam candidates get, the rules that compare them and the picks made from
 * them. Overhang, unsupported distance and embedding are computed over ranges of layers, where a
 * run of equal layers is scored once at its leader and copied to the rest. CandidateComparator
 * then ranks two candidates by these scores, and pick_seam_point uses it to leave a seam_index in
 * each loop. Scoring has to be finished before copying, and copying before picking. Some tests
 * take gathered layers, others a ScoringLoop with scores set by hand.
 */
#include "engine/seam/CandidateComparator.hpp"
#include "engine/seam/OverhangEmbedding.hpp"
#include "engine/seam/SeamCandidates.hpp"
#include "engine/seam/SeamPick.hpp"
#include "engine/seam/tests/SeamObjectFixture.hpp"

#include <gtest/gtest.h>

#include <tbb/blocked_range.h>
#include <tbb/parallel_for.h>
#include <tbb/task_arena.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

namespace Plyvex {
namespace {

using seam_test::square_mm;

// One loop of the given candidates on a layer of its own.
struct ScoringLoop {
    LayerCandidates layer;

    // Builds the loop without gathering, so the scores keep their defaults until a test sets them,
    // and the layer has no search tree.
    explicit ScoringLoop(const std::vector<Vec3f>& positions, float wall_width = 0.45f) {
        // The reference stays valid because the loop below adds to the candidates and not to the
        // loops.
        PerimeterLoop& loop = layer.loops.emplace_back();
        loop.wall_width = wall_width;
        for (const Vec3f& p : positions) {
            CandidatePoint c;
            c.position = p;
            layer.candidates.push_back(c);
        }
        // Set last, when the number of candidates is known; the loop then spans all of them.
        loop.end_index = layer.candidates.size();
    }
    CandidatePoint& operator[](size_t k) { return layer.candidates[k]; }
    const PerimeterLoop& loop() const { return layer.loops.front(); }
};

TEST(SeamScoring, OverhangAndUnsupportedDistanceOverTheLayerBelow) {
    seam_test::SeamObject fixture;
    const ExPolygons below = {ExPolygon(square_mm(0, 0, 10))};
    fixture.add_walled_layer(below);
    // The second layer is wider: its wall runs 0.3 mm outside the first one's.
    fixture.add_walled_layer({ExPolygon(square_mm(-0.3, -0.3, 10.6))});
    fixture.add_layer({}, {});
    fixture.add_walled_layer(below);
    // The same with the whole object in one range and layer by layer.
    for (const size_t step : {size_t(4), size_t(1)}) {
        // Gathered anew for each step, since scoring writes into the candidates and the second
        // pass would otherwise check results of the first.
        ObjectSeamLayers seams;
        const SeamModelInfo info;
        gather_object_seam_candidates(seams, *fixture.object, info);
        const std::vector<size_t> leaders = equal_score_leaders(*fixture.object, seams.layers);
        // Each layer has either another wall or another layer below it than the one before, so all
        // of them lead themselves and no copying is needed.
        EXPECT_EQ(leaders, (std::vector<size_t>{0, 1, 2, 3}));
        for (size_t i = 0; i < 4; i += step)
            compute_overhangs_and_embedding(*fixture.object, seams.layers, leaders, i, i + step);
        // The first layer has nothing below it, which counts as fully supported and not as hanging
        // in the air.
        for (const CandidatePoint& c : seams.layers[0].candidates) {
            EXPECT_EQ(c.overhang, 0.f);
            EXPECT_EQ(c.unsupported_distance, 0.f);
        }
        // The bottom-left corner is 0.3 * sqrt(2) from the square below.
        const CandidatePoint& corner = seams.layers[1].candidates[0];
        const double d = 0.3 * std::sqrt(2.);
        // With d = 0.424 the overhang is 0.27 + 0.424 - 0.238 = 0.456, where 0.27 is 0.6 wall
        // widths and the last term is what a slope of 50 degrees allows over a 0.2 mm layer. The
        // unsupported distance uses 0.4 wall widths and no slope: 0.18 + 0.424 = 0.604.
        EXPECT_NEAR(corner.overhang, 0.27 + d - std::tan(0.87266463f) * 0.2, 1e-5);
        EXPECT_NEAR(corner.unsupported_distance, 0.18 + d, 1e-5);
        // Above a layer without islands nothing holds the candidates up.
        for (const CandidatePoint& c : seams.layers[3].candidates) {
            // Infinity is a valid score here, so code that subtracts two overhangs has to expect
            // it.
            EXPECT_EQ(c.overhang, std::numeric_limits<float>::infinity());
            EXPECT_EQ(c.unsupported_distance, std::numeric_limits<float>::infinity());
        }
        // One region with walls: no embedding.
        EXPECT_EQ(corner.embedding_distance, 0.f);
    }
}

TEST(SeamScoring, TheWorkedOverhangExampleByItsNumbers) {
    // A candidate 0.3 mm outside: 0.6 * 0.45 + 0.3 - tan(50 deg) * 0.2.
    seam_test::SeamObject fixture;
    fixture.add_walled_layer({ExPolygon(square_mm(0, 0, 10))});
    fixture.add_walled_layer({ExPolygon(square_mm(0, 0, 10))});
    ObjectSeamLayers seams;
    // The candidates are matched to the object's layers by index, so layer 0 needs an entry even
    // though it stays empty. Its islands come from the object.
    seams.layers.resize(2);
    ScoringLoop one({{10.3f, 5, 0.3f}});
    seams.layers[1] = std::move(one.layer);
    // The range [1, 2) scores the second layer alone. The result is 0.27 + 0.3 - 0.23835 =
    // 0.33165, and 0.18 + 0.3 = 0.48 for the unsupported distance.
    compute_overhangs_and_embedding(*fixture.object, seams.layers, {0, 1}, 1, 2);
    EXPECT_NEAR(seams.layers[1].candidates[0].overhang, 0.33165, 1e-5);
    EXPECT_NEAR(seams.layers[1].candidates[0].unsupported_distance, 0.48, 1e-6);
}

TEST(SeamScoring, EmbeddingCountsWhereTwoRegionsHaveWalls) {
    seam_test::SeamObject fixture;
    // Has to come before add_layer, which gives the new layer the regions known at that moment and
    // then looks up each wall list by its region's index.
    fixture.add_region();
    const Polygon left = square_mm(0, 0, 10), right = square_mm(10, 0, 10);
    fixture.add_layer({ExPolygon(square_mm(0, 0, 20))}, {{left}, {right}});
    ObjectSeamLayers seams;
    const SeamModelInfo info;
    gather_object_seam_candidates(seams, *fixture.object, info);
    compute_overhangs_and_embedding(*fixture.object, seams.layers, {0}, 0, 1);
    // 0.6 wall widths plus the signed distance to the 20 mm square: (10, 10) lies
    // 10 mm inside it, the outer corners on it.
    for (const CandidatePoint& c : seams.layers[0].candidates) {
        // For a point inside an axis-aligned square the distance to the outline is the smallest of
        // the distances to the four sides. At (10, 10) that is 10, so the embedding is 0.27 - 10 =
        // -9.73; on the outline it is 0.27. More negative means deeper inside.
        const float inside =
            std::min({c.position.x(), 20 - c.position.x(), c.position.y(), 20 - c.position.y()});
        EXPECT_NEAR(c.embedding_distance, 0.27f - inside, 1e-5);
    }
}

// The scores of `fixture`'s layers, each layer scored alone or the runs of
// equal layers sharing, over ranges of `step` layers.
std::vector<LayerCandidates> scored_layers(seam_test::SeamObject& fixture, bool share,
                                           size_t step) {
    ObjectSeamLayers seams;
    const SeamModelInfo info;
    gather_object_seam_candidates(seams, *fixture.object, info);
    const size_t n = seams.layers.size();
    // With each layer as its own leader nothing is shared, which gives the reference scores.
    std::vector<size_t> leaders(n);
    for (size_t i = 0; i < n; ++i)
        leaders[i] = i;
    if (share)
        leaders = equal_score_leaders(*fixture.object, seams.layers);
    // All ranges are scored before the first copy, because a leader may lie in an earlier range
    // than its followers: with steps of 3 the prism's layers 3 and 4 follow layer 1. The minimum
    // cuts the last range, so 8 layers give 0 to 3, 3 to 6 and 6 to 8.
    for (size_t i = 0; i < n; i += step)
        compute_overhangs_and_embedding(*fixture.object, seams.layers, leaders, i,
                                        std::min(n, i + step));
    for (size_t i = 0; i < n; i += step)
        copy_leader_scores(seams.layers, leaders, i, std::min(n, i + step));
    // The explicit move is needed: a member of a local variable is not moved on return by itself,
    // and all candidates would be copied.
    return std::move(seams.layers);
}

// Runs of equal layers score once: the leaders follow the layer below, the
// walls and, with embedding, the layer's own islands; the shared scores are
// those each layer gets alone, whatever the ranges.
TEST(SeamScoring, EqualLayersShareTheScoresTheyWouldGetAlone) {
    const ExPolygons square = {ExPolygon(square_mm(0, 0, 10))};
    const ExPolygons wider = {ExPolygon(square_mm(-1, -1, 12))};
    seam_test::SeamObject prism;
    for (int i = 0; i < 4; ++i)
        prism.add_walled_layer(square);
    // Wider islands under the same wall: the layer above stands on other ground.
    prism.add_layer(wider, {{square.front().contour}});
    // Layer 5 stands on the wider islands, so it leads itself. Layer 6 stands on the plain square
    // again, as layer 1 did, but leads itself too: sharing works within a run of consecutive
    // layers, not across a break.
    prism.add_walled_layer(square);
    prism.add_walled_layer(square);
    prism.add_walled_layer({ExPolygon(square_mm(0, 0, 9))});
    // Two regions with walls measure embedding: equal walls on other islands
    // start a run of their own.
    seam_test::SeamObject regions;
    regions.add_region();
    const Polygon left = square_mm(0, 0, 10), right = square_mm(10, 0, 10);
    for (int i = 0; i < 4; ++i)
        regions.add_layer({ExPolygon(square_mm(0, 0, 20))}, {{left}, {right}});
    // With embedding measured, the layer's own islands count, so layer 4 starts a new run although
    // its walls are the same. Layer 5 equals it but stands on 21 mm instead of 20, and leads
    // itself as well.
    regions.add_layer({ExPolygon(square_mm(0, 0, 21))}, {{left}, {right}});
    regions.add_layer({ExPolygon(square_mm(0, 0, 21))}, {{left}, {right}});
    struct Case {
        const char* name;
        // A reference, so the cases use the fixtures built above instead of copying them.
        seam_test::SeamObject& fixture;
        std::vector<size_t> leaders;
    };
    // Layer 0 never leads others here, since it has no layer below. In the prism layer 4 still
    // follows layer 1: its islands differ, but with one walled region the wall and the ground
    // below decide.
    for (const Case& c : {Case{"prism", prism, {0, 1, 1, 1, 1, 5, 6, 7}},
                          Case{"regions", regions, {0, 1, 1, 1, 4, 5}}}) {
        ObjectSeamLayers seams;
        const SeamModelInfo info;
        gather_object_seam_candidates(seams, *c.fixture.object, info);
        EXPECT_EQ(equal_score_leaders(*c.fixture.object, seams.layers), c.leaders) << c.name;
        const std::vector<LayerCandidates> alone = scored_layers(c.fixture, false, 1);
        // Ranges of one layer, ranges that cut through runs, and one range over the whole object.
        for (const size_t step : {size_t(1), size_t(3), size_t(8)}) {
            const std::vector<LayerCandidates> shared = scored_layers(c.fixture, true, step);
            ASSERT_EQ(shared.size(), alone.size());
            for (size_t i = 0; i < alone.size(); ++i)
                for (size_t k = 0; k < alone[i].candidates.size(); ++k) {
                    const CandidatePoint& a = alone[i].candidates[k];
                    const CandidatePoint& s = shared[i].candidates[k];
                    // Exact equality is meant: a shared score is a copy, and the leader's
                    // computation has the same input as the follower's own would have.
                    EXPECT_EQ(s.overhang, a.overhang) << c.name << " layer " << i;
                    EXPECT_EQ(s.unsupported_distance, a.unsupported_distance) << c.name;
                    EXPECT_EQ(s.embedding_distance, a.embedding_distance) << c.name;
                }
        }
        // Something to share: the scores are not all zero.
        EXPECT_NE(alone.back().candidates.front().unsupported_distance, 0.f) << c.name;
    }
}

TEST(SeamScoring, CornerPenaltyPrefersConcaveCorners) {
    EXPECT_NEAR(corner_penalty(0), 4. / 3., 1e-6);
    // No real corner turns by 20 rad; the value shows the limits, about 0.5 for very sharp convex
    // corners and about 0 for concave ones. A straight point has 4 / 3, more than either, so
    // corners are preferred to flat stretches.
    EXPECT_NEAR(corner_penalty(20), 0.5, 1e-3);
    EXPECT_NEAR(corner_penalty(-20), 0., 1e-3);
    EXPECT_LT(corner_penalty(-1.5f), corner_penalty(1.5f));
}

TEST(SeamScoring, ComparatorRulesInTheirOrder) {
    struct ComparatorCase {
        const char* name;
        SeamPosition mode;
        // a and b: kind, overhang, embedding, visibility, angle, y, enforcer centre.
        CandidateKind kind_a, kind_b;
        float overhang_a, overhang_b, embedding_a, embedding_b, visibility_a, visibility_b;
        float y_a, y_b;
        bool centre_a, centre_b;
        // The results expected when a is compared with b: strictly better, and almost as good.
        bool better, almost;
    };
    using K = CandidateKind;
    const K n = K::Neutral, e = K::Enforced, b = K::Blocked;
    // The rows fill the fields in their declared order. Several give a the worse visibility, 0.9
    // against 0, so they hold only if kind, overhang, embedding or y is decided before visibility
    // is looked at. Overhangs of 0.04 and 0 count as alike because a tenth of the wall width is
    // 0.045, while 0.1 and 0.3 differ by more.
    const std::vector<ComparatorCase> cases = {
        {"lower visibility wins", spAligned, n, n, 0, 0, 0, 0, 0.2f, 0.4f, 0, 0, false, false, true,
         true},
        {"higher visibility is still almost as good", spAligned, n, n, 0, 0, 0, 0, 0.4f, 0.2f, 0, 0,
         false, false, false, true},
        {"0.5 more visibility is not", spAligned, n, n, 0, 0, 0, 0, 0.7f, 0.2f, 0, 0, false, false,
         false, false},
        {"an enforcer centre beats an enforced point", spAligned, n, e, 0, 0, 0, 0, 0, 0, 0, 0,
         true, false, true, true},
        {"outside aligned the centre flag does not count", spRear, n, e, 0, 0, 0, 0, 0, 0, 0, 0,
         true, false, false, false},
        {"enforced beats neutral", spAligned, e, n, 0, 0, 0, 0, 0.9f, 0, 0, 0, false, false, true,
         true},
        {"blocked loses and is never almost as good", spAligned, b, b, 0, 0, 0, 0, 0, 0.5f, 0, 0,
         false, false, true, false},
        {"smaller overhang wins", spAligned, n, n, 0.1f, 0.3f, 0, 0, 0.9f, 0, 0, 0, false, false,
         true, true},
        {"overhangs within a tenth of the wall width are alike", spAligned, n, n, 0.04f, 0, 0, 0, 0,
         0, 0, 0, false, false, false, true},
        {"embedding -0.6 beats -0.4", spAligned, n, n, 0, 0, -0.6f, -0.4f, 0.9f, 0, 0, 0, false,
         false, true, true},
        {"embedding -0.4 loses to -0.6", spAligned, n, n, 0, 0, -0.4f, -0.6f, 0, 0.9f, 0, 0, false,
         false, false, false},
        {"back: larger y wins", spRear, n, n, 0, 0, 0, 0, 0.9f, 0, 5, 4, false, false, true, true},
        {"back: 1.4 mm lower is almost as good", spRear, n, n, 0, 0, 0, 0, 0, 0, 3.6f, 5, false,
         false, false, true},
        {"back: 1.6 mm lower is not", spRear, n, n, 0, 0, 0, 0, 0, 0, 3.4f, 5, false, false, false,
         false},
        {"random: all alike", spRandom, n, n, 0, 0, 0, 0, 0.9f, 0, 0, 0, false, false, false, true},
        {"equal candidates", spAligned, n, n, 0, 0, 0, 0, 0.3f, 0.3f, 0, 0, false, false, false,
         true},
    };
    for (const ComparatorCase& c : cases) {
        // The x values differ without effect, as no row uses the nearest mode; y matters for the
        // back mode.
        ScoringLoop loop({{0, c.y_a, 0}, {1, c.y_b, 0}});
        CandidatePoint& a = loop[0];
        CandidatePoint& other = loop[1];
        a.kind = c.kind_a;
        other.kind = c.kind_b;
        a.overhang = c.overhang_a;
        other.overhang = c.overhang_b;
        a.embedding_distance = c.embedding_a;
        other.embedding_distance = c.embedding_b;
        a.visibility = c.visibility_a;
        other.visibility = c.visibility_b;
        a.enforcer_centre = c.centre_a;
        other.enforcer_centre = c.centre_b;
        const CandidateComparator comparator{c.mode, 0.6f};
        // Better is strict: two equal candidates give false, whichever comes first. Almost as good
        // is the loose form and holds for equal ones, but not if the first is blocked.
        EXPECT_EQ(comparator.first_is_better(a, other, Vec2f::Zero()), c.better) << c.name;
        EXPECT_EQ(comparator.first_is_almost_as_good(a, other, loop.loop().wall_width), c.almost)
            << c.name;
    }
}

TEST(SeamScoring, NearestPrefersCandidatesCloseToTheNozzle) {
    ScoringLoop loop({{0, 0, 0}, {10, 0, 0}});
    const CandidateComparator nearest{spNearest, 1.0f};
    // All scores are equal, so the distance decides: 1 mm against 9 mm from (1, 0), and the
    // reverse from (9, 0).
    EXPECT_TRUE(nearest.first_is_better(loop[0], loop[1], Vec2f(1, 0)));
    EXPECT_FALSE(nearest.first_is_better(loop[0], loop[1], Vec2f(9, 0)));
    // Other modes ignore the preferred point.
    const CandidateComparator aligned{spAligned, 0.6f};
    EXPECT_FALSE(aligned.first_is_better(loop[0], loop[1], Vec2f(1, 0)));
}

TEST(SeamScoring, PickTakesTheEarliestBestCandidateOfEachLoop) {
    ScoringLoop loop({{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {3, 0, 0}});
    // Candidates 1 and 3 tie at 0.1, the lowest visibility. As a tie is not better, the later one
    // cannot replace the earlier.
    loop[1].visibility = 0.1f;
    loop[3].visibility = 0.1f;
    for (const size_t k : {size_t(0), size_t(2)})
        loop[k].visibility = 0.5f;
    std::vector<LayerCandidates> layers;
    // The loop's layer is moved away here, so everything from now on goes through the vector.
    layers.push_back(std::move(loop.layer));
    pick_seam_point(layers, 0, 1, spAligned, {spAligned, 0.6f});
    EXPECT_EQ(layers[0].loops[0].seam_index, 1u);
    // A plain pick names a candidate and leaves the final position unset; the random pick is the
    // one that sets it at once.
    EXPECT_FALSE(layers[0].loops[0].has_final_position);
}

TEST(SeamScoring, RandomPicksLieOnTheAcceptableEdges) {
    // A 4 x 4 square with its corners.
    const std::vector<Vec3f> square = {{0, 0, 0.5f}, {4, 0, 0.5f}, {4, 4, 0.5f}, {0, 4, 0.5f}};
    // All blocked: every candidate resets the list, the last one's edge remains.
    ScoringLoop blocked(square);
    for (size_t k = 0; k < 4; ++k)
        blocked[k].kind = CandidateKind::Blocked;
    pick_random_point(blocked.layer, 0);
    // Candidate 3 is (0, 4), and its edge closes the loop back to (0, 0): x stays 0 and y lies
    // between 0 and 4.
    EXPECT_EQ(blocked.loop().seam_index, 3u);
    ASSERT_TRUE(blocked.loop().has_final_position);
    EXPECT_FLOAT_EQ(blocked.loop().final_position.x(), 0.f);
    EXPECT_GE(blocked.loop().final_position.y(), 0.f);
    EXPECT_LE(blocked.loop().final_position.y(), 4.f);
    // One enforced run (candidates 1 and 2): the seam lies on their edges.
    ScoringLoop enforced(square);
    enforced[1].kind = enforced[2].kind = CandidateKind::Enforced;
    pick_random_point(enforced.layer, 0);
    const Vec3f p = enforced.loop().final_position;
    // The seam_index is the candidate at the start of the chosen edge, while the final position
    // may lie anywhere along it.
    const size_t from = enforced.loop().seam_index;
    ASSERT_TRUE(from == 1 || from == 2);
    // Edge 1 runs from (4, 0) to (4, 4) and edge 2 from there to (0, 4). Both ends of each share
    // one coordinate, so an exact comparison holds.
    EXPECT_TRUE(from == 1 ? p.x() == 4.f : p.y() == 4.f) << p.transpose();
    // The same geometry gives the same point; another start another one.
    ScoringLoop again(square);
    again[1].kind = again[2].kind = CandidateKind::Enforced;
    pick_random_point(again.layer, 0);
    // The earlier picks leave nothing behind that changes this one, as a shared random generator
    // would.
    EXPECT_EQ(again.loop().final_position, p);
}

// Picks the random seams of a stack of turned squares on `threads` threads.
std::vector<Vec3f> scoring_random_seams(int threads) {
    seam_test::SeamObject fixture;
    for (int i = 0; i < 40; ++i) {
        const double turn = 0.05 * i;
        std::vector<Vec2d> corners;
        for (int k = 0; k < 7; ++k) {
            // Each layer is turned by 0.05 rad against the one below, so no two neighbours are
            // equal, every layer leads itself and the scores need no copying.
            const double a = turn + 2 * 3.14159265358979 * k / 7;
            corners.emplace_back(10 + 8 * std::cos(a), 10 + 8 * std::sin(a));
        }
        fixture.add_walled_layer({ExPolygon(seam_test::polygon_mm(corners))});
    }
    ObjectSeamLayers seams;
    const SeamModelInfo info;
    std::vector<Vec3f> out;
    tbb::task_arena arena(threads);
    // Gathering runs inside the arena too, so its work is bound to the same number of threads as
    // the scoring and the picks.
    arena.execute([&] {
        gather_object_seam_candidates(seams, *fixture.object, info);
        const size_t n = seams.layers.size();
        tbb::parallel_for(tbb::blocked_range<size_t>(0, n, 1), [&](const auto& r) {
            compute_overhangs_and_embedding(*fixture.object, seams.layers,
                                            equal_score_leaders(*fixture.object, seams.layers),
                                            r.begin(), r.end());
        });
        // The first parallel_for returns when all its layers are scored, so no pick can see a
        // half-scored layer. A grain of 1 lets the ranges be split down to single layers.
        tbb::parallel_for(tbb::blocked_range<size_t>(0, n, 1), [&](const auto& r) {
            pick_seam_point(seams.layers, r.begin(), r.end(), spRandom, {spRandom, 0.6f});
        });
    });
    // Read back in layer order after the parallel work, so the result does not depend on which
    // layer was finished first.
    for (const LayerCandidates& layer : seams.layers)
        for (const PerimeterLoop& loop : layer.loops) {
            EXPECT_TRUE(loop.has_final_position);
            out.push_back(loop.final_position);
        }
    return out;
}

TEST(SeamScoring, RandomSeamsAreTheSameOnOneAndEightThreads) {
    const std::vector<Vec3f> serial = scoring_random_seams(1);
    ASSERT_EQ(serial.size(), 40u);
    // Compared without a tolerance: each seam has to follow from its layer's geometry and not from
    // the thread or the order of the picks.
    EXPECT_EQ(scoring_random_seams(8), serial);
    // Not all at one place: the hash spreads them.
    size_t distinct = 0;
    // Counts neighbouring layers whose seams are more than 0.5 mm apart. A seam that stayed at one
    // corner would move by about 0.05 * 8 = 0.4 mm and not count, so more than 20 of the 39 pairs
    // have to be real jumps.
    for (size_t i = 1; i < serial.size(); ++i)
        distinct += (serial[i].head<2>() - serial[i - 1].head<2>()).norm() > 0.5f;
    EXPECT_GT(distinct, 20u);
}

} // namespace
} // namespace Plyvex
