/*
 * Drives the alignment of picked seams across layers, from whole stacks of hand-built layers down
 * to its single steps. The whole-stack tests build an AlignmentStack, whose constructor gathers
 * candidates and picks a seam per loop, and then call align_object_seams, which writes the final
 * positions into those same layers. The other tests call tracing, matching, segment counting,
 * blending, curve fitting and sorting directly, some of them on candidates written by hand. The
 * picks have to exist before aligning, because the strings run through the seam_index left in each
 * loop.
 */
#include "engine/seam/SeamAlignment.hpp"
#include "engine/seam/SeamCandidates.hpp"
#include "engine/seam/SeamCurve.hpp"
#include "engine/seam/SeamPick.hpp"
#include "engine/seam/tests/SeamObjectFixture.hpp"

#include <gtest/gtest.h>
#include <tbb/task_arena.h>

#include <cmath>
#include <tuple>
#include <utility>
#include <vector>

namespace Plyvex {
namespace {

using seam_test::polygon_mm;
using seam_test::square_mm;

// A stack of `count` layers, each walled along a polygon from `outline(i)`,
// gathered and picked in `mode`; the candidates keep visibility 0.
struct AlignmentStack {
    seam_test::SeamObject fixture;
    ObjectSeamLayers seams;

    template <class Outline>
    AlignmentStack(size_t count, const Outline& outline, SeamPosition mode, bool walled = true) {
        for (size_t i = 0; i < count; ++i) {
            const ExPolygons islands = {ExPolygon(outline(i))};
            // Without walls the layer still has its islands and its region, so gathering leaves
            // one dummy candidate there instead of the corners of a wall.
            if (walled)
                fixture.add_walled_layer(islands);
            else
                fixture.add_layer(islands, {});
        }
        const SeamModelInfo info;
        // Gathering comes first: the pick chooses among the candidates it leaves and stores a
        // seam_index per loop. The pick's range is half open, so [0, count) takes in the last
        // layer.
        gather_object_seam_candidates(seams, *fixture.object, info);
        pick_seam_point(seams.layers, 0, count, mode, {mode, 0.6f});
    }
    // Counts the loops that alignment moved or confirmed; the flag adds 0 or 1. With one walled
    // island per layer, a fully aligned stack gives its number of layers.
    size_t final_loops() const {
        size_t n = 0;
        for (const LayerCandidates& layer : seams.layers)
            for (const PerimeterLoop& loop : layer.loops)
                n += loop.has_final_position;
        return n;
    }
};

TEST(SeamAlignment, StringsOfSixLayersAlignAndOfFiveDoNot) {
    // The index is ignored, so all layers are equal and the number of layers is the one thing that
    // differs between the two stacks.
    const auto square = [](size_t) { return square_mm(0, 0, 10); };
    AlignmentStack six(6, square, spAligned);
    AlignmentStack five(5, square, spAligned);
    align_object_seams(six.seams.layers, *six.fixture.object, {spAligned, 0.6f});
    align_object_seams(five.seams.layers, *five.fixture.object, {spAligned, 0.6f});
    EXPECT_EQ(six.final_loops(), 6u);
    EXPECT_EQ(five.final_loops(), 0u);
    // The corner is sharp: every seam keeps its own place, stacked.
    for (const LayerCandidates& layer : six.seams.layers) {
        const PerimeterLoop& loop = layer.loops.front();
        // Compared without a tolerance: a quarter turn is 1.57 rad, beyond the 55 degrees (0.96
        // rad) from which a candidate keeps its whole place, so the curve may not shift it at all.
        EXPECT_EQ(loop.final_position.head<2>(),
                  layer.candidates[loop.seam_index].position.head<2>());
        // All layers have to use the same corner as layer 0. Heights differ by layer, so x and y
        // alone are compared.
        EXPECT_EQ(loop.final_position.head<2>(),
                  six.seams.layers[0]
                      .candidates[six.seams.layers[0].loops[0].seam_index]
                      .position.head<2>());
    }
}

TEST(SeamAlignment, LoopsWithoutWallWidthMatchNothing) {
    // Layers without walls hold one dummy candidate of wall width 0: radius 0.
    AlignmentStack bare(
        10, [](size_t) { return square_mm(0, 0, 10); }, spAligned, false);
    const CandidateComparator comparator{spAligned, 0.6f};
    // The string holds its start, candidate 0 of layer 3, even when no neighbour matches, so the
    // shortest length is 1 and not 0. One is far below the six layers needed, hence no final
    // positions below.
    EXPECT_EQ(trace_seam_string(*bare.fixture.object, bare.seams.layers, {3, 0}, comparator).size(),
              1u);
    align_object_seams(bare.seams.layers, *bare.fixture.object, comparator);
    EXPECT_EQ(bare.final_loops(), 0u);
}

TEST(SeamAlignment, TracingGoesUpThenDownFromTheStart) {
    AlignmentStack stack(
        8, [](size_t) { return square_mm(0, 0, 10); }, spAligned);
    const CandidateComparator comparator{spAligned, 0.6f};
    // The start is named by a candidate index within the layer, not by a loop index; the pick
    // supplies one that is really a seam.
    const size_t seam = stack.seams.layers[3].loops[0].seam_index;
    const std::vector<SeamRef> string =
        trace_seam_string(*stack.fixture.object, stack.seams.layers, {3, seam}, comparator);
    std::vector<size_t> order;
    for (const SeamRef& ref : string)
        order.push_back(ref.layer);
    // The start comes first, then the layers above it, then those below in falling order. The
    // string is therefore not sorted by height, and a step that needs rising heights has to sort
    // it first.
    EXPECT_EQ(order, std::vector<size_t>({3, 4, 5, 6, 7, 2, 1, 0}));
    // A point with nothing near matches nothing.
    EXPECT_FALSE(match_seam_in_layer(stack.seams.layers, Vec3f(50, 50, 0.3f), 1, 1.8f, comparator));
}

TEST(SeamAlignment, BackGetsFewerSegmentsThanAligned) {
    // A seam wandering 1 mm left and right over 40 layers: 0.2 mm up and 1 mm aside.
    std::vector<LayerCandidates> layers(40);
    std::vector<SeamRef> string;
    for (size_t i = 0; i < layers.size(); ++i) {
        layers[i].loops.emplace_back();
        CandidatePoint c;
        // Even layers sit at x = 0 and odd ones at x = 1, so each step is about 1.02 mm long and
        // the 39 steps add up to nearly 40 mm.
        c.position = Vec3f(i % 2 == 0 ? 0.f : 1.f, 0, 0.2f * float(i));
        c.corner_angle = 1.5f;
        layers[i].candidates.push_back(c);
        string.push_back({i, 0});
    }
    // String, positions and angles are the same in both calls, so a different count can come from
    // the mode alone.
    const size_t aligned = seam_string_segments(layers, string, spAligned);
    const size_t back = seam_string_segments(layers, string, spRear);
    EXPECT_GT(aligned, back);
    EXPECT_GE(back, 1u);
    // Six layers stacked 0.2 mm apart: length 1 mm, one segment.
    string.resize(6);
    // The string now refers to the first six layers, so straightening those is enough: five steps
    // of 0.2 mm make the 1 mm. The other 34 layers stay in place, unused.
    for (size_t i = 0; i < 6; ++i)
        layers[i].candidates[0].position.x() = 0;
    EXPECT_EQ(seam_string_segments(layers, string, spAligned), 1u);
}

TEST(SeamAlignment, SharpCornersKeepTheirPlaceAndEnforcedPointsMoveAtMostSixtyPercent) {
    struct BlendCase {
        const char* name;
        float angle;
        CandidateKind kind;
        // The part of the candidate's own place that survives blending: 1 leaves it where it is, 0
        // puts it on the curve.
        float share_of_candidate;
    };
    // The sign of the angle does not matter and the share stops at 1, as the -2 rad case shows.
    // Half of the 55 degrees keeps 0.125, one half cubed, so blunt corners give way quickly. An
    // enforced straight point keeps at least 0.4.
    for (const BlendCase& c :
         {BlendCase{"straight", 0, CandidateKind::Neutral, 0},
          BlendCase{"55 degrees", 0.9599311f, CandidateKind::Neutral, 1},
          BlendCase{"sharper", -2.f, CandidateKind::Neutral, 1},
          BlendCase{"enforced straight", 0, CandidateKind::Enforced, 0.4f},
          BlendCase{"half the angle", 0.9599311f / 2, CandidateKind::Neutral, 0.125f}}) {
        CandidatePoint candidate;
        candidate.position = Vec3f(10, 0, 0.6f);
        candidate.corner_angle = c.angle;
        candidate.kind = c.kind;
        // Candidate and curve lie on different axes, which makes the share readable: the enforced
        // point goes from (10, 0) towards (0, 10) and has to land on (4, 6). The height is the
        // candidate's own and stays exact.
        const Vec3f blended = blend_seam_towards_curve(candidate, Vec2f(0, 10));
        EXPECT_NEAR(blended.x(), 10 * c.share_of_candidate, 1e-4) << c.name;
        EXPECT_NEAR(blended.y(), 10 * (1 - c.share_of_candidate), 1e-4) << c.name;
        EXPECT_EQ(blended.z(), 0.6f) << c.name;
    }
}

TEST(SeamAlignment, AVerticalStringIsFittedExactly) {
    const std::vector<Vec2f> xy(6, Vec2f(3.5f, -2.25f));
    const std::vector<float> z = {0.2f, 0.4f, 0.6f, 0.8f, 1.0f, 1.2f};
    // Uneven weights must not matter here: when all points share one x and y, the constant curve
    // leaves no error for a weight to scale.
    const std::vector<float> weights = {1, 4, 0.5f, 2, 1, 3};
    for (const size_t segments : {size_t(1), size_t(3)}) {
        const SeamCurve curve = fit_seam_curve(xy, z, weights, segments);
        // Asserted before evaluating, since a failed fit returns a curve without control points.
        // One segment gives two points, three give four.
        ASSERT_EQ(curve.control_points.size(), segments + 1);
        for (const float h : z)
            EXPECT_TRUE(curve.evaluate(h).isApprox(xy.front(), 1e-5f)) << h;
    }
    // Heights that do not rise give no curve.
    EXPECT_TRUE(fit_seam_curve(xy, std::vector<float>(6, 0.2f), weights, 1).control_points.empty());
}

TEST(SeamAlignment, ASmoothOutlineAlignsOntoOneCurve) {
    // A 40-gon turning a little from layer to layer: no corner is sharp, the seams
    // of all layers move onto one vertical curve.
    const auto turned = [](size_t i) {
        std::vector<Vec2d> corners;
        for (int k = 0; k < 40; ++k) {
            // Each corner of the 40-gon turns by 9 degrees, well under 55, and the outline turns
            // by 0.01 rad per layer, which moves a corner by 8 * 0.01 = 0.08 mm.
            const double a = 0.01 * double(i) + 2 * 3.14159265358979 * k / 40;
            corners.emplace_back(10 + 8 * std::cos(a), 10 + 8 * std::sin(a));
        }
        return polygon_mm(corners);
    };
    AlignmentStack stack(12, turned, spAligned);
    align_object_seams(stack.seams.layers, *stack.fixture.object, {spAligned, 0.6f});
    EXPECT_EQ(stack.final_loops(), 12u);
    for (size_t i = 1; i < 12; ++i) {
        const Vec3f a = stack.seams.layers[i - 1].loops[0].final_position;
        const Vec3f b = stack.seams.layers[i].loops[0].final_position;
        // Neighbouring corners are about 1.26 mm apart, so a seam that jumped from one to the next
        // between two layers would break this bound.
        EXPECT_LT((a - b).head<2>().norm(), 0.1f) << "layers " << i - 1 << " and " << i;
    }
}

TEST(SeamAlignment, OneAndEightThreadsAlignAlike) {
    // A 40-gon turning and breathing from layer to layer, widened by 3 mm every 17th layer,
    // which ends the strings there: strings of a dozen layers and more, whose alternatives
    // are traced in batches on eight threads and one by one on one.
    const auto outline = [](size_t i) {
        // Of the 60 layers, 16, 33 and 50 are the wide ones, which leaves runs of 16, 16, 16 and 9
        // layers between them.
        const double r = i % 17 == 16 ? 11 : 8 + 0.05 * double(i % 7);
        std::vector<Vec2d> corners;
        for (int k = 0; k < 40; ++k) {
            const double a = 0.07 * double(i) + 2 * 3.14159265358979 * k / 40;
            // The factor on y cycles through 1, 1.1 and 1.2, so neighbouring corners differ and
            // the loops offer uneven candidates.
            corners.emplace_back(10 + r * std::cos(a), 10 + r * (1 + 0.1 * (k % 3)) * std::sin(a));
        }
        return polygon_mm(corners);
    };
    const auto aligned = [&](int threads) {
        // Each run builds its own stack, because alignment writes its results into the layers it
        // reads.
        AlignmentStack stack(60, outline, spAligned);
        // The arena caps the threads that TBB work started inside execute can use, so the same
        // call runs with one thread or with up to eight.
        tbb::task_arena(threads).execute([&] {
            align_object_seams(stack.seams.layers, *stack.fixture.object, {spAligned, 0.6f});
        });
        std::vector<std::tuple<bool, size_t, float, float, float>> seams;
        for (const LayerCandidates& layer : stack.seams.layers)
            for (const PerimeterLoop& loop : layer.loops)
                seams.emplace_back(loop.has_final_position, loop.seam_index,
                                   loop.final_position.x(), loop.final_position.y(),
                                   loop.final_position.z());
        return std::pair(seams, stack.final_loops());
    };
    const auto [one, one_final] = aligned(1);
    const auto [eight, eight_final] = aligned(8);
    // Guards the comparison below: two runs that aligned nothing would be equal too.
    EXPECT_GT(one_final, 40u);
    EXPECT_EQ(one_final, eight_final);
    // Floats are compared bit for bit, so even a sum added up in another order on several threads
    // would show.
    EXPECT_TRUE(one == eight);
}

TEST(SeamAlignment, MergeSortIsStableWhateverTheOrder) {
    std::vector<SeamRef> refs;
    // The index records the original position, ten refs for each of the layers 0 to 4, which lets
    // the check below see whether equal ones were swapped.
    for (size_t i = 0; i < 50; ++i)
        refs.push_back({i % 5, i});
    std::vector<SeamRef> by_layer = refs;
    // A relation that is not a strict weak order: "a before b" when a's layer is
    // one less than b's, cyclically.
    stable_merge_sort(
        refs, [](const SeamRef& a, const SeamRef& b) { return (a.layer + 1) % 5 == b.layer; });
    // Layer 4 comes before 0 in this relation, so no sorted order exists to check; what counts is
    // that the sort ends and keeps all refs. The standard sorts have undefined behaviour with such
    // a relation.
    EXPECT_EQ(refs.size(), 50u);
    stable_merge_sort(by_layer,
                      [](const SeamRef& a, const SeamRef& b) { return a.layer < b.layer; });
    for (size_t i = 1; i < by_layer.size(); ++i) {
        // Layer 0 comes first with the indices 0, 5, 10 up to 45, then layer 1 with 1, 6, 11 and
        // so on.
        EXPECT_LE(by_layer[i - 1].layer, by_layer[i].layer);
        if (by_layer[i - 1].layer == by_layer[i].layer) {
            EXPECT_LT(by_layer[i - 1].index, by_layer[i].index) << "equal ones keep their order";
        }
    }
}

} // namespace
} // namespace Plyvex
