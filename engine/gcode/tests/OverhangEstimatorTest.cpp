#include "engine/gcode/OverhangEstimator.hpp"
#include "engine/gcode/OverhangAheadMemo.hpp"
#include "engine/geometry/Tolerances.hpp"
#include "engine/print/Layer.hpp"
#include "engine/print/PrintObject.hpp"
#include "engine/print/RegionLayer.hpp"
#include "engine/slicing/ExtrusionPath.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <vector>

namespace Plyvex::overhang_test {
namespace {

Point mm(double x, double y) {
    return Point(int32_t(std::lround(x / 1e-6)), int32_t(std::lround(y / 1e-6)));
}

// The square island from (x0, y0) to (x1, y1), mm.
ExPolygon overhang_square(double x0, double y0, double x1, double y1) {
    return ExPolygon(Polygon{mm(x0, y0), mm(x1, y0), mm(x1, y1), mm(x0, y1)});
}

LineAabbIndex<LineD> overhang_index(const ExPolygons& islands) {
    return LineAabbIndex<LineD>(expolygons_to_linesf(islands));
}

TEST(OverhangMeasure, DistancesBeyondTheEdgeOfTheLayerBelow) {
    // Below: the square 0..10 mm; an extrusion 0.4 mm wide reaches 0.2 mm either side.
    const LineAabbIndex<LineD> below = overhang_index({overhang_square(0, 0, 10, 10)});
    struct Case {
        const char* what;
        Points path;
        std::vector<std::pair<Vec2d, float>> expected;
    };
    const Case cases[] = {
        {"over material, more than a width inside: no points added",
         {mm(2, 5), mm(8, 5)},
         {{{2, 5}, -1.8f}, {{8, 5}, -1.8f}}},
        {"leaving the island: a point exactly on the edge between",
         {mm(9, 5), mm(12, 5)},
         {{{9, 5}, -0.8f}, {{10, 5}, 0.2f}, {{12, 5}, 2.2f}}},
        {"coming back onto it",
         {mm(12, 5), mm(9, 5)},
         {{{12, 5}, 2.2f}, {{10, 5}, 0.2f}, {{9, 5}, -0.8f}}},
        {"one point on the edge", {mm(10, 5)}, {{{10, 5}, 0.2f}}},
        {"a segment of exactly 4 mm near the edge keeps its ends",
         {mm(10.1, 2), mm(10.1, 6)},
         {{{10.1, 2}, 0.3f}, {{10.1, 6}, 0.3f}}},
        // 3 h + d = 0.9 mm from either end.
        {"a longer one gets the points where the distance stops changing fast",
         {mm(10.1, 2), mm(10.1, 6.01)},
         {{{10.1, 2}, 0.3f}, {{10.1, 2.9}, 0.3f}, {{10.1, 5.11}, 0.3f}, {{10.1, 6.01}, 0.3f}}},
        {"an empty path", {}, {}},
    };
    for (const Case& c : cases) {
        const std::vector<OverhangPoint> got = measure_path_overhang(c.path, below, 0.4f);
        ASSERT_EQ(got.size(), c.expected.size()) << c.what;
        for (size_t i = 0; i < got.size(); ++i) {
            // Added points lie where float distances put them.
            EXPECT_NEAR(got[i].position.x(), c.expected[i].first.x(), 1e-6) << c.what << " " << i;
            EXPECT_NEAR(got[i].position.y(), c.expected[i].first.y(), 1e-6) << c.what << " " << i;
            EXPECT_NEAR(got[i].distance, c.expected[i].second, 1e-5) << c.what << " " << i;
        }
    }
    // The crossing is exactly on the edge: half a width.
    EXPECT_EQ(measure_path_overhang({mm(9, 5), mm(12, 5)}, below, 0.4f)[1].distance, 0.2f);

    // Crossing a hole's edge counts like the contour's; an island's hole is no material.
    ExPolygon holed = overhang_square(0, 0, 10, 10);
    holed.holes.push_back(Polygon{mm(4, 4), mm(4, 6), mm(6, 6), mm(6, 4)});
    const std::vector<OverhangPoint> into_hole =
        measure_path_overhang({mm(2, 5), mm(5, 5)}, overhang_index({holed}), 0.4f);
    ASSERT_EQ(into_hole.size(), 3u);
    EXPECT_NEAR(into_hole[1].position.x(), 4, 1e-9);
    EXPECT_NEAR(into_hole[2].distance, 1.2f, 1e-5);

    // Nothing below: every distance is infinite, and no point is added.
    const std::vector<OverhangPoint> nothing =
        measure_path_overhang({mm(0, 0), mm(20, 0)}, LineAabbIndex<LineD>(), 0.4f);
    ASSERT_EQ(nothing.size(), 2u);
    EXPECT_EQ(nothing[1].distance, std::numeric_limits<float>::infinity());
}

// Every measured point is found with its own distance, repeats once; a point never measured,
// even one sharing a coordinate with a measured one, is not.
TEST(OverhangMeasure, KnownDistancesFindMeasuredPointsOnly) {
    const LineAabbIndex<LineD> below = overhang_index({overhang_square(0, 0, 10, 10)});
    Points measured;
    for (int i = 0; i < 300; ++i)
        measured.push_back(mm(-2 + 0.05 * i, 5 + 0.01 * (i % 7)));
    measured.push_back(measured.front());
    const KnownDistances known(measured, below);
    for (const Point& p : measured) {
        const double* d = known.find(p);
        ASSERT_NE(d, nullptr);
        EXPECT_EQ(
            *d, below.signed_distance(Vec2d(double(p.x) * mm_per_unit, double(p.y) * mm_per_unit)));
    }
    for (const Point& p : {mm(-2, 6), mm(3, 5), mm(100, 100), Point(measured[3].x, measured[4].y)})
        EXPECT_EQ(known.find(p), nullptr);
    EXPECT_EQ(KnownDistances().find(mm(0, 0)), nullptr);
    EXPECT_EQ(KnownDistances({}, below).find(mm(0, 0)), nullptr);
}

class OverhangEstimatorTest : public testing::Test {
protected:
    // A layer of `object` over `islands`, with `curled` wall pieces.
    Layer* overhang_layer(PrintObject& object, ExPolygons islands,
                          std::vector<CurledLine> curled = {}) {
        auto layer = std::make_unique<Layer>(layers_.size(), &object, 0.2, 0.2, 0.2);
        layer->sliced_polygons = std::move(islands);
        layer->curled_lines = std::move(curled);
        layers_.push_back(std::move(layer));
        return layers_.back().get();
    }

    static ExtrusionPath overhang_wall(Points points, float width = 0.4f, float height = 0.2f) {
        ExtrusionPath path(ExtrusionRole::OuterWall);
        path.polyline.points = std::move(points);
        path.width = width;
        path.height = height;
        return path;
    }

    // Speeds of the profile of `points` on the table of `levels` and `entries` (reference
    // speed 100 mm/s, path speed 150 mm/s).
    std::vector<float> speeds(const Points& points, const ConfigOptionPercents& levels,
                              const ConfigOptionFloatsOrPercents& entries, bool curled = false) {
        std::vector<float> out;
        for (const ProcessedPoint& p :
             estimator.speed_profile(overhang_wall(points), levels, entries, 100, 150, curled))
            out.push_back(p.speed);
        return out;
    }

    OverhangEstimator estimator;
    PrintObject object{nullptr};
    PrintObject other{nullptr};

private:
    std::vector<std::unique_ptr<Layer>> layers_;
};

// The table the path writer passes, as percentages of the reference speed.
const ConfigOptionPercents overhang_levels{75, 50, 25, 13, 12.99, 0};
const ConfigOptionFloatsOrPercents overhang_entries{{80, true}, {60, true}, {40, true},
                                                    {20, true}, {10, true}, {10, true}};

TEST_F(OverhangEstimatorTest, SpeedTableByDistanceBeyondTheEdge) {
    estimator.prepare_for_layer(&object, overhang_layer(object, {overhang_square(0, 0, 10, 10)}));
    estimator.prepare_for_layer(&object, overhang_layer(object, {overhang_square(0, 0, 20, 10)}));
    estimator.current_object = &object;
    // Width 0.4: the table's distances are 0.1, 0.2, 0.3, 0.348, 0.34804 and 0.4 mm. The
    // paths run 3 mm along the edge x = 10 at an offset of `x` - 10.
    const auto along = [](double x) { return Points{mm(x, 2), mm(x, 5)}; };
    struct Case {
        const char* what;
        double x;
        float speed;
    };
    const Case cases[] = {
        {"up to the first distance: the path's own speed", 9.8, 150},
        {"well inside", 5, 150},
        {"at a table distance: its entry", 10, 60},
        {"between two: the blend", 10.05, 50},
        {"past a width beyond the edge: the last entry", 10.3, 10},
        {"far beyond", 15, 10},
    };
    for (const Case& c : cases) {
        const std::vector<float> got = speeds(along(c.x), overhang_levels, overhang_entries);
        ASSERT_EQ(got.size(), 2u) << c.what;
        EXPECT_NEAR(got[0], c.speed, 1e-3) << c.what;
        EXPECT_NEAR(got[1], c.speed, 1e-3) << c.what;
    }

    // A point takes the slower of its own and the next point's speed; the last one has
    // only its own. Leaving the edge adds the point on it (distance 0.2).
    const std::vector<float> leaving =
        speeds({mm(9.8, 5), mm(9.8, 8), mm(10.05, 8)}, overhang_levels, overhang_entries);
    ASSERT_EQ(leaving.size(), 4u);
    EXPECT_NEAR(leaving[0], 150, 1e-3);
    EXPECT_NEAR(leaving[1], 60, 1e-3);
    EXPECT_NEAR(leaving[2], 50, 1e-3);
    EXPECT_NEAR(leaving[3], 50, 1e-3);

    // Entries in mm/s, and two entries at one distance: the faster counts there.
    EXPECT_NEAR(speeds(along(10.05), {50, 50, 0}, {{30, false}, {70, false}, {10, false}})[0],
                0.75f * 70 + 0.25f * 10, 1e-3);
    // Entries past the levels are left out.
    EXPECT_NEAR(speeds(along(10.3), {75}, {{80, true}, {10, true}})[0], 80, 1e-3);
}

bool same_profile(const std::vector<ProcessedPoint>& a, const std::vector<ProcessedPoint>& b) {
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (a[i].x != b[i].x || a[i].y != b[i].y || a[i].speed != b[i].speed ||
            a[i].overlap != b[i].overlap)
            return false;
    return true;
}

// The shortcut against the whole profile: a path it leaves out gets a profile of its own speed
// alone, whatever that speed; any other path gets the whole profile.
TEST_F(OverhangEstimatorTest, ChangingProfilesLeaveOutPathsThatKeepTheirSpeed) {
    estimator.prepare_for_layer(&object, overhang_layer(object, {overhang_square(0, 0, 10, 10)}));
    estimator.prepare_for_layer(&object, overhang_layer(object, {overhang_square(0, 0, 20, 10)}));
    // Width 0.4: the first table distance is 0.1 mm, a point reaching 0.2 mm lies on the edge.
    struct Case {
        const char* what;
        Points path;
        bool left_out;
    };
    const Case cases[] = {
        {"well inside", {mm(2, 5), mm(8, 5), mm(8, 8)}, true},
        {"near the edge, short segments", {mm(9.8, 2), mm(9.8, 5), mm(9.9, 8)}, true},
        {"one point past the first distance", {mm(9.8, 2), mm(9.95, 5)}, false},
        {"crossing the edge", {mm(9, 5), mm(12, 5)}, false},
        {"a long segment near the edge", {mm(9.8, 1), mm(9.8, 6)}, false},
        {"a long segment well inside", {mm(2, 1), mm(2, 9)}, true},
        {"one point", {mm(5, 5)}, true},
        {"no points", {}, true},
    };
    const auto check = [&](const Case& c, bool curled) {
        const ExtrusionPath path = overhang_wall(c.path);
        for (const float speed : {150.f, 20.f}) {
            const std::vector<ProcessedPoint> whole = estimator.speed_profile(
                path, overhang_levels, overhang_entries, 100, speed, curled);
            const std::vector<ProcessedPoint> changing = estimator.changing_speed_profile(
                path, overhang_levels, overhang_entries, 100, speed, curled);
            EXPECT_EQ(changing.empty(), c.left_out || whole.empty()) << c.what;
            if (!changing.empty())
                EXPECT_TRUE(same_profile(changing, whole)) << c.what;
            else
                for (const ProcessedPoint& p : whole)
                    EXPECT_EQ(p.speed, speed) << c.what;
        }
    };
    estimator.current_object = &object;
    for (const Case& c : cases)
        check(c, false);
    // Nothing below: every point hangs.
    estimator.current_object = &other;
    check({"nothing below", {mm(2, 5), mm(8, 5)}, false}, false);
    // Curled pieces below: every path is profiled once they count.
    estimator.prepare_for_layer(&object, overhang_layer(object, {overhang_square(0, 0, 20, 10)},
                                                        {CurledLine{mm(5, 4), mm(5, 6), 1.f}}));
    estimator.prepare_for_layer(&object, overhang_layer(object, {overhang_square(0, 0, 20, 10)}));
    estimator.current_object = &object;
    check({"curled pieces below", {mm(3, 5), mm(7, 5)}, false}, true);
    check({"curled pieces below, off", {mm(3, 5), mm(7, 5)}, true}, false);
}

TEST_F(OverhangEstimatorTest, OverlapAndPositions) {
    estimator.prepare_for_layer(&object, overhang_layer(object, {overhang_square(0, 0, 10, 10)}));
    estimator.prepare_for_layer(&object, overhang_layer(object, {overhang_square(0, 0, 20, 10)}));
    estimator.current_object = &object;
    const std::vector<ProcessedPoint> profile = estimator.speed_profile(
        overhang_wall({mm(9, 5), mm(10.1, 5)}), overhang_levels, overhang_entries, 100, 150, false);
    // The edge crossing is one of the points; the overlap is the smaller of both ends'.
    ASSERT_EQ(profile.size(), 3u);
    EXPECT_NEAR(profile[1].x, 10000000, 1);
    EXPECT_EQ(profile[1].y, 5000000);
    EXPECT_NEAR(profile[0].overlap, 0.5, 1e-5);
    EXPECT_NEAR(profile[1].overlap, 0.25, 1e-5);
    EXPECT_NEAR(profile[2].overlap, 0.25, 1e-5);
    EXPECT_NEAR(profile[0].speed, 60, 1e-3);
}

TEST_F(OverhangEstimatorTest, CurledPiecesOfTheLayerBelowSlowDown) {
    // Pieces of the walls below curled up by 1 mm: one across the paths at x = 5, one
    // along them 0.5 mm beside.
    const CurledLine across_piece{mm(5, 4), mm(5, 6), 1.f};
    const CurledLine along_piece{mm(3, 5.5), mm(8, 5.5), 1.f};
    // Paths over material, a short one (4 mm) and a long one (9 mm), both through (5, 5).
    const Points short_path{mm(3, 5), mm(7, 5)};
    const Points long_path{mm(0.5, 5), mm(9.5, 5)};
    const auto first_speed = [&](const std::vector<CurledLine>& below, const Points& path,
                                 bool on = true) {
        estimator.prepare_for_layer(&object,
                                    overhang_layer(object, {overhang_square(0, 0, 10, 10)}, below));
        estimator.prepare_for_layer(&object,
                                    overhang_layer(object, {overhang_square(0, 0, 10, 10)}));
        estimator.current_object = &object;
        return speeds(path, overhang_levels, overhang_entries, on)[0];
    };
    // A piece through the segment's middle adds 1 / (0.2 × 10) × 0.4 = 0.2 mm of overhang:
    // the speed of that distance. Off, only the overhang counts.
    EXPECT_NEAR(first_speed({across_piece}, short_path), 60, 1e-3);
    EXPECT_NEAR(first_speed({across_piece}, short_path, false), 150, 1e-3);
    // On a long segment pieces that run along it for less than 0.4 of its length are
    // ignored; once they do, every piece near it counts.
    EXPECT_NEAR(first_speed({across_piece}, long_path), 150, 1e-3);
    EXPECT_NEAR(first_speed({across_piece, along_piece}, long_path), 60, 1e-3);
    // A piece counts less with its distance: q = 1 - 0.5 / 4, overhang 0.2 × q² = 0.153125.
    EXPECT_NEAR(first_speed({along_piece}, long_path), 80 - 20 * 0.53125f, 1e-3);
    // Only the pieces of the layer below count, not the current layer's.
    estimator.prepare_for_layer(
        &object, overhang_layer(object, {overhang_square(0, 0, 10, 10)}, {across_piece}));
    EXPECT_NEAR(speeds(short_path, overhang_levels, overhang_entries, true)[0], 150, 1e-3);

    // The curl counts in the overlap too: 1 - (0.2 + (0.2 - 3)) / 0.4.
    first_speed({across_piece}, short_path);
    const std::vector<ProcessedPoint> profile = estimator.speed_profile(
        overhang_wall(short_path), overhang_levels, overhang_entries, 100, 150, true);
    EXPECT_NEAR(profile[0].overlap, 7.5, 1e-4);
}

TEST_F(OverhangEstimatorTest, EachObjectAgainstItsOwnLayerBelow) {
    const Points beside_the_first{mm(11, 2), mm(11, 5)};
    const auto distance = [&](const PrintObject* current) {
        estimator.current_object = current;
        const std::vector<ProcessedPoint> profile = estimator.speed_profile(
            overhang_wall(beside_the_first), overhang_levels, overhang_entries, 100, 150, false);
        // 0.4 × (1 - overlap).
        return 0.4f * (1 - profile[0].overlap);
    };
    estimator.prepare_for_layer(&object, overhang_layer(object, {overhang_square(0, 0, 10, 10)}));
    estimator.prepare_for_layer(&other, overhang_layer(other, {overhang_square(0, 0, 30, 10)}));
    estimator.prepare_for_layer(&object, overhang_layer(object, {overhang_square(0, 0, 20, 10)}));
    // The other object's layer, printed in between, is not the first object's layer below.
    EXPECT_NEAR(distance(&object), 1.2f, 1e-5);
    // A support-only entry changes nothing.
    estimator.prepare_for_layer(&object, nullptr);
    EXPECT_NEAR(distance(&object), 1.2f, 1e-5);
    // On its first layer an object has nothing below; neither has an unknown object.
    EXPECT_EQ(distance(&other), std::numeric_limits<float>::infinity());
    EXPECT_EQ(distance(nullptr), std::numeric_limits<float>::infinity());
    // A layer without islands leaves nothing below the next one.
    estimator.prepare_for_layer(&object, overhang_layer(object, {}));
    estimator.prepare_for_layer(&object, overhang_layer(object, {overhang_square(0, 0, 20, 10)}));
    EXPECT_EQ(distance(&object), std::numeric_limits<float>::infinity());
}

TEST_F(OverhangEstimatorTest, WorkDoneAheadGivesTheSameProfiles) {
    // Below: the square 0..10 mm; above: a wall crossing its edge and a bridge beyond it.
    Layer* below = const_cast<Layer*>(overhang_layer(object, {overhang_square(0, 0, 10, 10)}));
    Layer* above = const_cast<Layer*>(overhang_layer(object, {overhang_square(0, 0, 20, 10)},
                                                     {CurledLine{mm(9, 4), mm(9, 6), 1.f}}));
    above->lower_layer = below;
    RegionLayer* region = above->add_region(nullptr);
    ExtrusionPath wall = overhang_wall({mm(5, 5), mm(9.9, 5), mm(15, 5), mm(15, 8), mm(5, 8)});
    region->perimeters.append_moved(wall);
    ExtrusionPath bridge(ExtrusionRole::Bridge);
    bridge.polyline.points = {mm(11, 1), mm(19, 1)};
    bridge.width = 0.4f;
    bridge.height = 0.2f;
    region->fills.append_moved(bridge);

    const OverhangLayerAhead ahead_work = prepare_overhang_layer(*above);
    EXPECT_EQ(ahead_work.lower, below);
    ASSERT_NE(ahead_work.distances.find(mm(15, 5)), nullptr);
    EXPECT_NEAR(*ahead_work.distances.find(mm(15, 5)), 5, 1e-9);
    ASSERT_NE(ahead_work.distances.find(mm(19, 1)), nullptr);
    EXPECT_EQ(ahead_work.distances.find(mm(12, 1)), nullptr);

    // Paths as the writer cuts them from the layer's: at a new seam point, and whole.
    const std::vector<Points> paths = {
        {mm(7, 5), mm(9.9, 5), mm(15, 5), mm(15, 8)},
        {mm(5, 5), mm(9.9, 5), mm(15, 5), mm(15, 8), mm(5, 8)},
        {mm(11, 1), mm(19, 1)},
    };
    const auto profiles = [&](OverhangEstimator& e, bool with_ahead, const Layer* between) {
        if (with_ahead)
            e.add_ahead(prepare_overhang_layer(*above));
        e.prepare_for_layer(&object, below);
        if (between)
            e.prepare_for_layer(&object, between);
        e.prepare_for_layer(&object, above);
        e.current_object = &object;
        std::vector<std::vector<ProcessedPoint>> out;
        for (const bool curled : {false, true})
            for (const Points& points : paths)
                out.push_back(e.speed_profile(overhang_wall(points), overhang_levels,
                                              overhang_entries, 100, 150, curled));
        return out;
    };
    const auto same = [](const std::vector<std::vector<ProcessedPoint>>& a,
                         const std::vector<std::vector<ProcessedPoint>>& b) {
        if (a.size() != b.size())
            return false;
        for (size_t i = 0; i < a.size(); ++i) {
            if (a[i].size() != b[i].size())
                return false;
            for (size_t j = 0; j < a[i].size(); ++j)
                if (a[i][j].x != b[i][j].x || a[i][j].y != b[i][j].y ||
                    a[i][j].speed != b[i][j].speed || a[i][j].overlap != b[i][j].overlap)
                    return false;
        }
        return true;
    };
    OverhangEstimator fresh, ahead;
    const auto expected = profiles(fresh, false, nullptr);
    // The wall slows down over the edge.
    EXPECT_GT(expected[0].front().speed, 50);
    EXPECT_NEAR(expected[0].back().speed, 10, 1e-3);
    EXPECT_TRUE(same(profiles(ahead, true, nullptr), expected));
    // Distances measured against another layer than the one now below are not used.
    const Layer* wider = overhang_layer(object, {overhang_square(0, 0, 16, 10)});
    OverhangEstimator fresh_between, ahead_between;
    const auto expected_between = profiles(fresh_between, false, wider);
    EXPECT_FALSE(same(expected_between, expected));
    EXPECT_TRUE(same(profiles(ahead_between, true, wider), expected_between));
}

TEST_F(OverhangEstimatorTest, MemoServesTheWorkOfARepeatedLayerOnly) {
    Layer* below = const_cast<Layer*>(overhang_layer(object, {overhang_square(0, 0, 10, 10)}));
    Layer* wider = const_cast<Layer*>(overhang_layer(object, {overhang_square(0, 0, 16, 10)}));
    const auto layer_over = [&](Layer* lower, const Points& wall_points) {
        Layer* layer = const_cast<Layer*>(overhang_layer(object, {overhang_square(0, 0, 20, 10)}));
        layer->lower_layer = lower;
        ExtrusionPath wall = overhang_wall(wall_points);
        layer->add_region(nullptr)->perimeters.append_moved(wall);
        return layer;
    };
    const Points wall = {mm(5, 5), mm(15, 5), mm(15, 8)};
    const Layer* first = layer_over(below, wall);
    const Layer* again = layer_over(below, wall);
    const Layer* over_wider = layer_over(wider, wall);
    const Layer* other_wall = layer_over(below, {mm(5, 5), mm(17, 5), mm(17, 8)});
    const Layer* on_top = layer_over(nullptr, wall);

    OverhangAheadMemo memo;
    const auto distance_at = [](const OverhangLayerAhead& ahead, const Point& p) {
        const double* d = ahead.distances.find(p);
        return d ? *d : -1.;
    };
    for (const Layer* layer : {first, again, over_wider, other_wall, on_top, again}) {
        const OverhangLayerAhead fresh = prepare_overhang_layer(*layer);
        const OverhangLayerAhead served = prepare_overhang_layer(*layer, memo);
        EXPECT_EQ(served.layer, layer);
        EXPECT_EQ(served.lower, fresh.lower);
        EXPECT_EQ(served.edges.lines().size(), fresh.edges.lines().size());
        for (const Point& p : {mm(15, 5), mm(17, 5), mm(5, 5)})
            EXPECT_EQ(distance_at(served, p), distance_at(fresh, p));
    }
    EXPECT_NEAR(distance_at(prepare_overhang_layer(*over_wider, memo), mm(15, 5)), -1, 1e-9)
        << "inside the wider layer below";
}

} // namespace
} // namespace Plyvex::overhang_test
