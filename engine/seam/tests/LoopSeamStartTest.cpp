#include "engine/seam/LoopSeamStart.hpp"
#include "engine/seam/PreparedSeamModel.hpp"
#include "engine/seam/SeamPlacer.hpp"
#include "engine/seam/tests/SeamObjectFixture.hpp"
#include "engine/slicing/SlicingExceptions.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <optional>

namespace Plyvex {
namespace {

using seam_test::polygon_mm;
using seam_test::square_mm;

// Prepared candidates of one loop at the given places (mm, z 0.1).
LayerCandidates loop_start_candidates(const std::vector<Vec2f>& places, size_t seam) {
    LayerCandidates layer;
    PerimeterLoop& loop = layer.loops.emplace_back();
    for (const Vec2f& p : places) {
        CandidatePoint c;
        c.position = Vec3f(p.x(), p.y(), 0.1f);
        layer.candidates.push_back(c);
    }
    loop.end_index = layer.candidates.size();
    loop.seam_index = seam;
    loop.wall_width = 0.45f;
    layer.candidate_tree = CandidateTree(CandidatePositions{layer.candidates.data()});
    layer.candidate_tree.build(layer.candidates.size());
    return layer;
}

// A loop of one role along the polygon, paths 0.1 mm wide.
ExtrusionLoop loop_start_wall(const Polygon& polygon, ExtrusionRole role) {
    std::unique_ptr<ExtrusionLoop> loop(seam_test::wall_loop(polygon, role));
    loop->paths.front().width = 0.1f;
    return *loop;
}

Vec2d loop_start_mm(const ExtrusionLoop& loop) {
    return loop.first_point().to_vec2d() * 1e-6;
}

// The inner wall's top edge runs along y = 9.6, 0.4 mm below the seam
// candidate at (10, 10); its neighbours lie left of it and above it.
struct LoopStartCorner {
    LayerCandidates layer = loop_start_candidates({{5, 10}, {10, 10}, {10, 15}}, 1);
    PrintObjectConfig config;
    std::optional<ExtrusionLoop> loop;

    Vec2d start(float angle, bool staggered, ExtrusionRole role = ExtrusionRole::InnerWall,
                float distance = 0, bool backwards = false) {
        layer.candidates[1].corner_angle = angle;
        layer.candidates[1].unsupported_distance = 0.25f;
        config.staggered_inner_seams.value = staggered;
        config.seam_position.value = spAligned;
        loop = loop_start_wall(polygon_mm({{0, 0}, {20, 0}, {20, 9.6}, {0, 9.6}}), role);
        float overhang = -1;
        start_loop_at_seam(layer, config, 0.1f, *loop, Point(0, 0), overhang, distance, backwards);
        EXPECT_EQ(overhang, 0.25f);
        return loop_start_mm(*loop);
    }
};

TEST(LoopSeamStart, InnerWallsMoveIntoConcaveCorners) {
    const double depth = 1.4142 * 0.4 / std::cos(0.25);
    EXPECT_NEAR(depth, 0.5838, 1e-4);
    // Concave: the target is the candidate plus depth times the mean of the unit
    // directions from its neighbours, (0.5, -0.5); the seam its projection.
    EXPECT_NEAR(LoopStartCorner().start(-0.5f, false).x(), 10 + 0.5 * depth, 1e-5);
    EXPECT_NEAR(LoopStartCorner().start(-0.5f, false).y(), 9.6, 1e-6);
    // Convex: the first projection.
    EXPECT_NEAR(LoopStartCorner().start(0.5f, false).x(), 10, 1e-6);
    // A full reversal would divide by cos(pi / 2): the corner move is skipped.
    const Vec2d reversal = LoopStartCorner().start(-3.1415927f, false);
    EXPECT_NEAR(reversal.x(), 10, 1e-6);
    EXPECT_NEAR(reversal.y(), 9.6, 1e-6);
}

TEST(LoopSeamStart, StaggeringMovesInnerWallsByTheirDepth) {
    // The loop runs counter-clockwise: along its top edge forward is towards -x.
    const double concave = 1.4142 * 0.4 / std::cos(0.25);
    const double convex = 0.4 * std::cos(0.25) / 1.4142;
    EXPECT_NEAR(convex, 0.2740, 1e-4);
    EXPECT_NEAR(LoopStartCorner().start(-0.5f, true).x(), 10 + 0.5 * concave - concave, 1e-5);
    EXPECT_NEAR(LoopStartCorner().start(0.5f, true).x(), 10 - convex, 1e-5);
    // Backwards by a distance: towards +x, first towards the segment's start vertex
    // (20, 9.6), then on past it.
    EXPECT_NEAR(LoopStartCorner().start(0.5f, true, ExtrusionRole::InnerWall, 1, true).x(), 11,
                1e-5);
    const Vec2d past = LoopStartCorner().start(0.5f, true, ExtrusionRole::InnerWall, 12, true);
    EXPECT_NEAR(past.x(), 20, 1e-5);
    EXPECT_NEAR(past.y(), 7.6, 1e-5);
    // More than two laps or NaN: the walk ends.
    const Vec2d far = LoopStartCorner().start(0.5f, true, ExtrusionRole::InnerWall, 1e9f, true);
    EXPECT_TRUE(std::isfinite(far.x()));
    const Vec2d none =
        LoopStartCorner().start(0.5f, true, ExtrusionRole::InnerWall, std::nanf(""), true);
    EXPECT_NEAR(none.x(), 10, 1e-6);
    // Outer walls start at the seam itself, staggering or not.
    EXPECT_NEAR(LoopStartCorner().start(-0.5f, true, ExtrusionRole::OuterWall).x(), 10, 1e-6);
    // Off, neither distance nor direction matter.
    EXPECT_NEAR(LoopStartCorner().start(0.5f, false, ExtrusionRole::InnerWall, 3, true).x(), 10,
                1e-6);
}

TEST(LoopSeamStart, FinalPositionsAreUsedAndNewPointsSplitTheLoop) {
    LoopStartCorner corner;
    corner.layer.loops[0].has_final_position = true;
    corner.layer.loops[0].final_position = Vec3f(3.25f, 9.6f, 0.1f);
    const Vec2d start = corner.start(0.5f, false, ExtrusionRole::OuterWall);
    EXPECT_NEAR(start.x(), 3.25, 1e-6);
    EXPECT_NEAR(start.y(), 9.6, 1e-6);
    EXPECT_EQ(corner.loop->first_point(), corner.loop->paths.back().polyline.points.back());
}

TEST(LoopSeamStart, NearestDependsOnWhereTheNozzleIs) {
    LayerCandidates layer = loop_start_candidates({{0, 0}, {10, 0}, {10, 10}, {0, 10}}, 0);
    for (CandidatePoint& c : layer.candidates)
        c.corner_angle = 1.5707964f;
    PrintObjectConfig config;
    config.seam_position.value = spNearest;
    struct NozzleCase {
        Point nozzle;
        Vec2d start;
    };
    for (const NozzleCase& c : {NozzleCase{Point(11000000, 11000000), {10, 10}},
                                NozzleCase{Point(-1000000, 9000000), {0, 10}},
                                NozzleCase{Point(5000000, 5000000), {0, 0}}}) {
        ExtrusionLoop loop = loop_start_wall(square_mm(0, 0, 10), ExtrusionRole::OuterWall);
        float overhang = -1;
        start_loop_at_seam(layer, config, 0.1f, loop, c.nozzle, overhang, 0, false);
        EXPECT_EQ(loop_start_mm(loop), c.start) << "the middle ties: the first in loop order";
    }
}

TEST(LoopSeamStart, LayersThatWereNotPreparedStartNearTheNozzle) {
    seam_test::SeamObject fixture;
    Layer& layer = fixture.add_walled_layer({ExPolygon(square_mm(0, 0, 10))});
    SeamPlacer placer;
    ExtrusionLoop loop = loop_start_wall(square_mm(0, 0, 10), ExtrusionRole::OuterWall);
    float overhang = -1;
    placer.choose_loop_start(layer, loop, false, Point(10100000, 9900000), overhang, 0, false);
    EXPECT_EQ(loop.first_point(), Point(10000000, 9900000));
    EXPECT_EQ(overhang, 0.f);
    // Prepared, the same loop starts at its seam.
    placer.prepare(
        fixture.print, [] {}, false);
    ExtrusionLoop again = loop_start_wall(square_mm(0, 0, 10), ExtrusionRole::OuterWall);
    placer.choose_loop_start(layer, again, false, Point(10100000, 9900000), overhang, 0, false);
    const LayerCandidates& prepared = placer.seams_by_object.at(fixture.object).layers[0];
    const Vec3f seam = prepared.loops[0].final_position;
    EXPECT_FALSE(prepared.loops[0].has_final_position) << "one layer: nothing aligned";
    EXPECT_EQ(again.first_point().to_vec2d() * 1e-6,
              prepared.candidates[prepared.loops[0].seam_index].position.head<2>().cast<double>())
        << seam.transpose();
}

// A written layer's seams go (an export that frees its layers): its loops then start near
// the nozzle, and the other layers keep theirs.
TEST(LoopSeamStart, ReleasedLayersStartNearTheNozzle) {
    seam_test::SeamObject fixture;
    Layer& written = fixture.add_walled_layer({ExPolygon(square_mm(0, 0, 10))});
    fixture.add_walled_layer({ExPolygon(square_mm(0, 0, 10))});
    SeamPlacer placer;
    placer.prepare(
        fixture.print, [] {}, false);
    placer.release_layer(written);
    const std::vector<LayerCandidates>& layers = placer.seams_by_object.at(fixture.object).layers;
    ASSERT_EQ(layers.size(), 2u);
    EXPECT_TRUE(layers[0].candidates.empty());
    EXPECT_TRUE(layers[0].loops.empty());
    EXPECT_TRUE(layers[0].candidate_tree.nodes().empty());
    EXPECT_FALSE(layers[1].candidates.empty());
    ExtrusionLoop loop = loop_start_wall(square_mm(0, 0, 10), ExtrusionRole::OuterWall);
    float overhang = -1;
    placer.choose_loop_start(written, loop, false, Point(10100000, 9900000), overhang, 0, false);
    EXPECT_EQ(loop.first_point(), Point(10000000, 9900000));
    EXPECT_EQ(overhang, 0.f);
    // A layer of no prepared object, or past the prepared ones, changes nothing.
    seam_test::SeamObject other;
    placer.release_layer(other.add_walled_layer({ExPolygon(square_mm(0, 0, 10))}));
    EXPECT_FALSE(layers[1].candidates.empty());
}

TEST(SeamPlacerPrepare, CancellingDuringTheSecondObjectKeepsTheFirst) {
    seam_test::SeamObject fixture;
    for (int i = 0; i < 3; ++i)
        fixture.add_walled_layer({ExPolygon(square_mm(0, 0, 10))});
    const PrintObject* first = fixture.object;
    fixture.add_object();
    for (int i = 0; i < 4; ++i)
        fixture.add_walled_layer({ExPolygon(square_mm(20, 0, 5))});
    for (PrintObject* object : fixture.print.objects())
        object->config().seam_position.value = spRear;
    SeamPlacer placer;
    // "back" calls the callback 7 times per object: stop at the second object's third.
    int calls = 0;
    EXPECT_THROW(placer.prepare(
                     fixture.print,
                     [&] {
                         if (++calls == 10)
                             throw CanceledException();
                     },
                     false),
                 CanceledException);
    ASSERT_EQ(placer.seams_by_object.count(first), 1u);
    EXPECT_EQ(placer.seams_by_object.at(first).layers.size(), 3u);
    // A new preparation starts from nothing and prepares both.
    placer.prepare(
        fixture.print, [] {}, false);
    EXPECT_EQ(placer.seams_by_object.size(), 2u);
    EXPECT_EQ(placer.seams_by_object.at(fixture.object).layers.size(), 4u);
}

// A print exported once gives up the visibility model made at slicing as the placer is done
// with it; otherwise the object keeps it for a later export.
TEST(SeamPlacerPrepare, AnExportOnceDropsTheModelMadeAtSlicing) {
    seam_test::SeamObject fixture;
    for (int i = 0; i < 3; ++i)
        fixture.add_walled_layer({ExPolygon(square_mm(0, 0, 10))});
    for (const bool drop : {false, true}) {
        auto model = std::make_shared<PreparedSeamModel>();
        model->transform = fixture.object->centred_transformation();
        const std::weak_ptr<const PreparedSeamModel> made = model;
        fixture.object->set_prepared_seam_model(std::move(model));
        ASSERT_NE(matching_prepared_seam_model(*fixture.object), nullptr);
        SeamPlacer placer;
        placer.prepare(
            fixture.print, [] {}, drop);
        EXPECT_EQ(made.expired(), drop);
        EXPECT_EQ(fixture.object->prepared_seam_model() == nullptr, drop);
        EXPECT_EQ(placer.seams_by_object.at(fixture.object).layers.size(), 3u);
    }
}

TEST(SeamPlacerPrepare, EachModeRunsItsStages) {
    struct ModeCase {
        SeamPosition mode;
        bool final_positions;
        bool seams_picked;
    };
    for (const ModeCase& c : {ModeCase{spNearest, false, false}, ModeCase{spRandom, true, true},
                              ModeCase{spRear, true, true}, ModeCase{spAligned, true, true}}) {
        seam_test::SeamObject fixture;
        for (int i = 0; i < 8; ++i)
            fixture.add_walled_layer({ExPolygon(square_mm(0, 0, 10))});
        fixture.object->config().seam_position.value = c.mode;
        SeamPlacer placer;
        placer.prepare(
            fixture.print, [] {}, false);
        const ObjectSeamLayers& seams = placer.seams_by_object.at(fixture.object);
        size_t finals = 0, picked = 0;
        for (const LayerCandidates& layer : seams.layers) {
            finals += layer.loops[0].has_final_position;
            picked += layer.loops[0].seam_index != 0;
            for (const CandidatePoint& candidate : layer.candidates) {
                if (c.mode == spNearest || c.mode == spAligned) {
                    // No occlusion mesh (no model object): no samples, fully visible.
                    EXPECT_EQ(candidate.visibility, 1.f);
                } else {
                    EXPECT_EQ(candidate.visibility, 0.f);
                }
            }
        }
        EXPECT_EQ(finals == 8, c.final_positions) << c.mode;
        if (!c.seams_picked) {
            EXPECT_EQ(picked, 0u) << c.mode;
        }
    }
}

} // namespace
} // namespace Plyvex
