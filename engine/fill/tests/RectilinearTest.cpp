#include "engine/fill/FillRectilinear.hpp"
#include "engine/fill/MonotoneBlocks.hpp"
#include "engine/fill/ScanGraph.hpp"
#include "engine/fill/ScanLines.hpp"
#include "engine/geometry/ops/BooleanFamilies.hpp"
#include "engine/geometry/tests/PolygonFixtures.hpp"
#include "engine/utils/Exception.hpp"
#include "testing/ScaledMillimetre.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <random>
#include <vector>

namespace Plyvex {
namespace {

using testing_support::mm;
// The fill angle at which the scan frame is the world frame: the lines run along y.
constexpr float upright = -1.5707964f;

using test::rectangle_at;

Surface solid_surface(ExPolygon area) {
    return Surface(SurfaceType::InternalSolid, std::move(area));
}

InfillParams sparse(float density, float anchor_max) {
    InfillParams p;
    p.density = density;
    p.anchor_length = anchor_max;
    p.anchor_length_max = anchor_max;
    p.role = ExtrusionRole::SparseInfill;
    return p;
}

template <class F = FillRectilinear>
F filler(double spacing, float angle = upright) {
    F f;
    f.spacing = spacing;
    f.angle = angle;
    return f;
}

// Gives the protected engines to the tests.
struct SweepProbe : FillRectilinear {
    Polylines run(const Surface& s, InfillParams params, std::span<const SweepSpec> sweeps) {
        Polylines out;
        fill_by_sweeps(s, params, sweeps, out);
        return out;
    }
    void scan_into(const Surface& s, const InfillParams& params, Polylines& out) {
        fill_by_scan_lines(s, params, 0.f, 0.f, out);
    }
};

double length_of(const Polylines& lines) {
    double total = 0;
    for (const Polyline& p : lines)
        total += p.total_length();
    return total;
}

// Scan-line cutting -----------------------------------------------------------

struct CutCase {
    const char* name;
    Points contour;
    int32_t x;
    // Heights of the crossings on the line at x, bottom to top.
    std::vector<int32_t> heights;
};

TEST(ScanLineCutting, VerticesOnTheLineCountByTheirNeighbours) {
    const CutCase cases[] = {
        // Both neighbours of the vertex on one side: the line only touches.
        {"touching vertex", {{0, 0}, {10, -10}, {20, 0}, {10, 10}}, 20, {}},
        // Neighbours on both sides: exactly one crossing each.
        {"passing vertices", {{0, 0}, {10, -10}, {20, 0}, {10, 10}}, 10, {-10, 10}},
        // A run along the line between two bottom edges: its lower end.
        {"run on the low side",
         {{0, 0}, {10, 0}, {10, 5}, {20, 5}, {20, 20}, {0, 20}},
         10,
         {0, 20}},
        // A run between two top edges: its upper end.
        {"run on the high side",
         {{0, 0}, {20, 0}, {20, 20}, {10, 20}, {10, 15}, {0, 15}},
         10,
         {0, 20}},
        // A notch ending on the line: both ends of the run stay.
        {"notch ending on the line",
         {{0, 0}, {20, 0}, {20, 20}, {0, 20}, {0, 15}, {10, 15}, {10, 5}, {0, 5}},
         10,
         {0, 5, 15, 20}},
    };
    for (const CutCase& c : cases) {
        SCOPED_TRACE(c.name);
        const OffsetSweepRegion region(ExPolygon(Polygon(c.contour)), 0.f, 0, 0);
        const ScanLines lines = cut_scan_lines(region, 1, c.x, 1);
        std::vector<int32_t> heights;
        for (const ScanCrossing& x : lines[0].crossings)
            heights.push_back(x.rounded_y());
        EXPECT_EQ(heights, c.heights);
    }
}

TEST(ScanLineCutting, HeightsAreExactFractions) {
    // Edges from (0, 0) to (3, 1) and from (3, 10) to (0, 10) at x = 1 and 2.
    const OffsetSweepRegion region(ExPolygon(Polygon({{0, 0}, {3, 1}, {3, 10}, {0, 10}})), 0.f, 0,
                                   0);
    const ScanLines lines = cut_scan_lines(region, 2, 1, 1);
    ASSERT_EQ(lines[0].crossings.size(), 2u);
    const ScanCrossing& low = lines[0].crossings[0];
    EXPECT_EQ(low.kind, CrossingKind::OuterLow);
    EXPECT_EQ(low.y_num, 1);
    EXPECT_EQ(low.y_den, 3u);
    EXPECT_EQ(low.rounded_y(), 0);
    EXPECT_EQ(lines[1].crossings[0].y_num, 2);
    EXPECT_EQ(lines[1].crossings[0].rounded_y(), 1); // 2/3 rounds up
    EXPECT_EQ(lines[0].crossings[1].kind, CrossingKind::OuterHigh);

    // Negative halves round away from zero.
    ScanCrossing c;
    c.y_num = -3;
    c.y_den = 2;
    EXPECT_EQ(c.rounded_y(), -2);
    c.y_num = 3;
    EXPECT_EQ(c.rounded_y(), 2);
}

TEST(ScanLineCutting, CrossingsOutOfOrderFailTheFill) {
    // A figure of eight pinched at a vertex on the line x = 5 mm: the line
    // keeps one crossing of the four that meet there.
    const Polygon eight({{0, 0},
                         {5 * mm, 5 * mm},
                         {10 * mm, 0},
                         {10 * mm, 10 * mm},
                         {5 * mm, 5 * mm},
                         {0, 10 * mm}});
    const OffsetSweepRegion region(ExPolygon(eight), 0.f, 0, 0);
    EXPECT_THROW(cut_scan_lines(region, 1, 5 * mm, mm), InfillFailedException);
    EXPECT_NO_THROW(cut_scan_lines(region, 1, 2 * mm, mm));

    // Through the filler: the outer offset is 0 when the overlap equals 5 %
    // of the spacing, so the raw contour is cut; the output stays as it was.
    SweepProbe f;
    f.spacing = 0.5;
    f.angle = upright;
    f.overlap = 0.025;
    Polylines out{Polyline({{1, 2}, {3, 4}})};
    const Polylines before = out;
    EXPECT_THROW(f.scan_into(solid_surface(ExPolygon(eight)), sparse(0.2f, 0), out),
                 InfillFailedException);
    EXPECT_EQ(out, before);
}

TEST(ScanLineCutting, GridPointsLieStrictlyInside) {
    const ExPolygon square = rectangle_at(0, 0, 10, 10);
    const BoundingBox box(Point(0, 0), Point(10, 10));
    const Points points = sample_grid_points(square, 5, box);
    // Lines at x = 0 and 5; heights 0 and 10 are crossings and stay out.
    EXPECT_EQ(points, (Points{{0, 5}, {5, 5}}));
    EXPECT_TRUE(sample_grid_points(square, 0, box).empty());
}

// Holes 0.3 mm apart, each grown by 0.225 mm into the inner contours: they
// must come out as one hole, or the lines between them would be cut twice.
TEST(ScanLineCutting, InnerHolesThatMeetAreMerged) {
    ExPolygon region = rectangle_at(0, 0, 10 * mm, 10 * mm);
    for (const int32_t x0 : {2 * mm, 3300000}) {
        Polygon hole = rectangle_at(x0, 2 * mm, mm, mm).contour;
        std::reverse(hole.points.begin(), hole.points.end());
        region.holes.push_back(hole);
    }
    const OffsetSweepRegion sweep(region, 0.f, -22500, -225000);
    ASSERT_EQ(sweep.outer_count, 3u);
    ASSERT_EQ(sweep.inner_count, 2u);
    double area = 0;
    for (const Polygon& p : sweep.inner)
        area += p.signed_area();
    // (10 - 0.45)^2 less the merged hole (2.3 + 0.45) x (1 + 0.45).
    EXPECT_NEAR(area * 1e-12, 9.55 * 9.55 - 2.75 * 1.45, 1e-3);
}

// Line placement and tracing -----------------------------------------------------

TEST(RectilinearFill, SquareGivesOneZigZagOrSeparateStrokes) {
    const Surface square = solid_surface(rectangle_at(0, 0, 10 * mm, 10 * mm));
    // Lines 2.5 mm apart (less a unit: the density is a float) through the
    // centre; those near 0 and 10 mm miss the inner contour 0.25 mm inside.
    const int32_t s = int32_t(0.5 / 1e-6 / double(0.2f));
    ASSERT_EQ(s, 2499999);
    const int32_t x1 = 5 * mm - s;
    const int32_t x3 = 5 * mm + s;
    {
        FillRectilinear f = filler(0.5);
        const Polylines out = f.generate_paths(square, sparse(0.2f, 0.f));
        ASSERT_EQ(out.size(), 3u);
        for (size_t i = 0; i < out.size(); ++i) {
            ASSERT_EQ(out[i].points.size(), 2u);
            EXPECT_EQ(out[i].points[0].x, x1 + int32_t(i) * s);
            EXPECT_EQ(out[i].points[1].x, out[i].points[0].x);
            // Ends on the outer contour, 5 % of a spacing inside.
            EXPECT_EQ(std::min(out[i].points[0].y, out[i].points[1].y), 25000);
            EXPECT_EQ(std::max(out[i].points[0].y, out[i].points[1].y), 10 * mm - 25000);
        }
    }
    {
        FillRectilinear f = filler(0.5);
        const Polylines out = f.generate_paths(square, sparse(0.2f, 1000.f));
        ASSERT_EQ(out.size(), 1u);
        const Points& p = out[0].points;
        ASSERT_EQ(p.size(), 6u);
        // Free ends on the outer contour, joins along the inner one.
        EXPECT_EQ(p.front(), Point(x1, 25000));
        EXPECT_EQ(p[1], Point(x1, 10 * mm - 250000));
        EXPECT_EQ(p[2], Point(5 * mm, 10 * mm - 250000));
        EXPECT_EQ(p[3], Point(5 * mm, 250000));
        EXPECT_EQ(p[4], Point(x3, 250000));
        EXPECT_EQ(p.back(), Point(x3, 10 * mm - 25000));
    }
    {
        // A link longer than the limit is not drawn.
        FillRectilinear f = filler(0.5);
        f.max_link_length = 2 * mm;
        EXPECT_EQ(f.generate_paths(square, sparse(0.2f, 1000.f)).size(), 3u);
        f.max_link_length = 3 * mm;
        EXPECT_EQ(f.generate_paths(square, sparse(0.2f, 1000.f)).size(), 1u);
    }
}

TEST(RectilinearFill, SolidFillStretchesTheSpacingToTheWidth) {
    const Surface square = solid_surface(rectangle_at(0, 0, 10 * mm, 10 * mm));
    InfillParams params = sparse(1.f, 0.f);
    FillRectilinear f = filler(0.5);
    const Polylines out = f.generate_paths(square, params);
    // 19 lines fit 10 mm: 10 mm / 19, truncated.
    EXPECT_DOUBLE_EQ(f.spacing, 526315 * 1e-6);
    ASSERT_EQ(out.size(), 19u);
    EXPECT_EQ(out[0].points[0].x, (526315 + 100) / 2);
    EXPECT_EQ(out[1].points[0].x - out[0].points[0].x, 526315);

    // keep_spacing keeps it: the lines lie on the grid through the centre,
    // moved by half a spacing and 50 units like every solid fill.
    params.keep_spacing = true;
    FillRectilinear kept = filler(0.5);
    const Polylines grid = kept.generate_paths(square, params);
    EXPECT_DOUBLE_EQ(kept.spacing, 0.5);
    ASSERT_FALSE(grid.empty());
    EXPECT_EQ((grid[0].points[0].x - 250050) % (mm / 2), 0);
}

TEST(RectilinearFill, UnusableDensityOrSpacingGivesNoLines) {
    const Surface square = solid_surface(rectangle_at(0, 0, 10 * mm, 10 * mm));
    struct Case {
        double spacing;
        float density;
    };
    for (const Case c : {Case{0.5, 0.f}, Case{0.5, -0.2f}, Case{0.5, std::nanf("")},
                         Case{0.5, 1e-12f}, Case{1e-9, 0.5f}, Case{0., 0.5f}, Case{-0.5, 0.5f}}) {
        SCOPED_TRACE(testing::Message() << c.spacing << " " << c.density);
        FillRectilinear rect = filler(c.spacing);
        EXPECT_TRUE(rect.generate_paths(square, sparse(c.density, 1000.f)).empty());
        FillStars stars = filler<FillStars>(c.spacing);
        EXPECT_TRUE(stars.generate_paths(square, sparse(c.density, 1000.f)).empty());
    }
}

// The family ------------------------------------------------------------------------

TEST(RectilinearFamily, AlignedKeepsItsDirectionOnOddLayers) {
    const Surface square = solid_surface(rectangle_at(0, 0, 10 * mm, 10 * mm));
    const InfillParams params = sparse(0.2f, 0.f);
    auto run = [&](Fill& f, uint64_t layer) {
        f.spacing = 0.5;
        f.angle = 0;
        f.layer_id = layer;
        return f.generate_paths(square, params);
    };
    FillRectilinear rect;
    FillAlignedRectilinear aligned;
    const Polylines even = run(rect, 0);
    EXPECT_EQ(run(aligned, 0), even);
    EXPECT_EQ(run(aligned, 1), even);
    EXPECT_EQ(run(aligned, Fill::no_layer), even);
    const Polylines odd = run(rect, 1);
    ASSERT_FALSE(odd.empty());
    ASSERT_FALSE(even.empty());
    // Turned by a quarter: one runs along x, the other along y.
    EXPECT_EQ(even[0].points[0].y, even[0].points[1].y);
    // (A half turn in single precision may move a point by a unit.)
    EXPECT_NEAR(odd[0].points[0].x, odd[0].points[1].x, 1);
}

TEST(RectilinearFamily, GridRunsTheOtherWayOnOddLayers) {
    const Surface square = solid_surface(rectangle_at(0, 0, 20 * mm, 20 * mm));
    auto run = [&](uint64_t layer) {
        FillGrid f = filler<FillGrid>(0.5, 0.f);
        f.layer_id = layer;
        return f.generate_paths(square, sparse(0.2f, 0.f));
    };
    const Polylines even = run(0);
    ASSERT_GE(even.size(), 4u);
    for (uint64_t odd_layer : {uint64_t(1), Fill::no_layer}) {
        Polylines odd = run(odd_layer);
        ASSERT_EQ(odd.size(), even.size());
        for (Polyline& p : odd)
            std::reverse(p.points.begin(), p.points.end());
        EXPECT_EQ(odd, even);
    }
}

TEST(RectilinearFamily, SweepShiftsOfStarsAndCubic) {
    const Surface square = solid_surface(rectangle_at(0, 0, 20 * mm, 20 * mm));
    const InfillParams params = sparse(0.2f, 1000.f);
    constexpr float third = 1.0471976f;
    constexpr float two_thirds = 2.0943952f;
    auto sweeps_with = [](float a, float b, float c) {
        return std::vector<SweepSpec>{{0.f, a}, {third, b}, {two_thirds, c}};
    };
    SweepProbe probe;
    probe.spacing = 0.4;
    probe.angle = 0;
    const Polylines unshifted = probe.run(square, params, sweeps_with(0, 0, 0));

    FillStars stars = filler<FillStars>(0.4, 0.f);
    const Polylines star_lines = stars.generate_paths(square, params);
    EXPECT_EQ(star_lines, probe.run(square, params, sweeps_with(0, 0, 3.0f)));
    EXPECT_NE(star_lines, unshifted);

    FillCubic cubic = filler<FillCubic>(0.4, 0.f);
    EXPECT_EQ(cubic.generate_paths(square, params), unshifted);
    FillTriangles triangles = filler<FillTriangles>(0.4, 0.f);
    EXPECT_EQ(triangles.generate_paths(square, params), unshifted);
    cubic.z = 1.0;
    const Polylines cubic_lines = cubic.generate_paths(square, params);
    EXPECT_EQ(cubic_lines,
              probe.run(square, params, sweeps_with(0.70710677f, -0.70710677f, 0.70710677f)));
    EXPECT_NE(cubic_lines, unshifted);
}

TEST(RectilinearFamily, SweepsShareTheDensityAndKeepAMarginFromTheEdges) {
    const Surface square = solid_surface(rectangle_at(0, 0, 20 * mm, 20 * mm));
    SweepProbe probe;
    probe.spacing = 0.5;
    probe.angle = upright;
    const std::vector<SweepSpec> two{{0.f, 0.f}, {1.5707964f, 0.f}};
    const Polylines strokes = probe.run(square, sparse(0.25f, 0.f), two);
    // Density 0.125 per sweep: 4 mm apart through the centre, 5 strokes each way.
    ASSERT_EQ(strokes.size(), 10u);
    size_t vertical = 0;
    for (const Polyline& p : strokes) {
        ASSERT_EQ(p.points.size(), 2u);
        const bool upright_stroke = p.points[0].x == p.points[1].x;
        vertical += upright_stroke;
        // The quarter turn in single precision may move a point by a unit.
        const int32_t across = upright_stroke ? p.points[0].x : p.points[0].y;
        const int32_t off_grid = (across + 2 * mm) % (4 * mm);
        EXPECT_TRUE(off_grid <= 1 || off_grid >= 4 * mm - 1) << across;
        EXPECT_GT(across, 0);
        EXPECT_LT(across, 20 * mm);
    }
    EXPECT_EQ(vertical, 5u);
    // A shift of one whole line distance changes nothing, one of a part does.
    const std::vector<SweepSpec> plain{{0.f, 0.f}};
    EXPECT_EQ(probe.run(square, sparse(0.125f, 0.f), std::vector<SweepSpec>{{0.f, 4.f}}),
              probe.run(square, sparse(0.125f, 0.f), plain));
    EXPECT_NE(probe.run(square, sparse(0.125f, 0.f), std::vector<SweepSpec>{{0.f, 1.f}}),
              probe.run(square, sparse(0.125f, 0.f), plain));
    // Within one spacing and 100 units of the box's sides no line is emitted:
    // the line at 0.5 mm stays out.
    const Polylines near_edges =
        probe.run(square, sparse(0.125f, 0.f), std::vector<SweepSpec>{{0.f, 1.5f}});
    for (const Polyline& p : near_edges) {
        EXPECT_GT(p.points[0].x, mm / 2 + 100);
        EXPECT_LT(p.points[0].x, 20 * mm - mm / 2 - 100);
    }
    EXPECT_EQ(near_edges.size(), 4u);
}

TEST(RectilinearFamily, SupportBaseWithoutRoomGivesNothing) {
    FillSupportBase f = filler<FillSupportBase>(1.0, 0.f);
    // 0.8 mm wide: the half-spacing shrink leaves nothing.
    EXPECT_TRUE(
        f.generate_paths(solid_surface(rectangle_at(0, 0, 10 * mm, mm * 8 / 10)), sparse(0.5f, 1.f))
            .empty());
}

// Properties over random regions -----------------------------------------------

// A star-shaped contour with up to three star-shaped holes around its centre.
ExPolygon random_region(std::mt19937& rng) {
    auto draw = [&rng](int32_t lo, int32_t hi) { return lo + int32_t(rng() % uint32_t(hi - lo)); };
    auto star = [&](Point centre, int32_t r_min, int32_t r_max, int n) {
        Points points;
        for (int i = 0; i < n; ++i) {
            const double a = 2 * std::numbers::pi * (i + draw(0, 80) / 100.) / n;
            const double r = draw(r_min, r_max);
            points.emplace_back(centre.x + int32_t(r * std::cos(a)),
                                centre.y + int32_t(r * std::sin(a)));
        }
        return Polygon(points);
    };
    ExPolygon region(star({0, 0}, 8 * mm, 20 * mm, draw(5, 30)));
    const int holes = draw(0, 4);
    for (int h = 0; h < holes; ++h) {
        const double a = 2 * std::numbers::pi * h / 3;
        Polygon hole = star({int32_t(4 * mm * std::cos(a)), int32_t(4 * mm * std::sin(a))}, mm / 2,
                            3 * mm / 2, draw(3, 10));
        std::reverse(hole.points.begin(), hole.points.end());
        region.holes.push_back(hole);
    }
    return region;
}

// Checks that out lies in the region and covers every inner span of every
// line at x = reference + k * distance exactly once.
void expect_spans_covered_once(const Polylines& out, const ExPolygon& region, double spacing,
                               int32_t distance, int32_t first_offset) {
    const Polylines outside = clip_diff_polylines(out, region);
    EXPECT_LE(length_of(outside), 2.0) << "fill leaves the region";

    const auto offset1 = int32_t(float((0 - 0.050000011920928955 * spacing) / 1e-6));
    const auto offset2 = int32_t(float((0 - 0.5 * spacing) / 1e-6));
    const OffsetSweepRegion sweep(region, 0.f, offset1, offset2);
    const BoundingBox box = region.contour.extents();
    const int32_t reference = box.midpoint().x + first_offset;
    for (int64_t x = reference - (reference - box.min.x) / distance * distance; x <= box.max.x;
         x += distance) {
        const auto xi = int32_t(x);
        const Polyline probe({{xi, box.min.y - 10}, {xi, box.max.y + 10}});
        const double expected = length_of(clip_intersect_polylines(probe, sweep.inner));
        Polylines pieces;
        for (const Polyline& p : out)
            for (size_t i = 1; i < p.points.size(); ++i)
                if (p.points[i - 1].x == xi && p.points[i].x == xi)
                    pieces.push_back(Polyline({p.points[i - 1], p.points[i]}));
        std::vector<std::pair<int32_t, int32_t>> spans;
        for (const Polyline& p : pieces)
            spans.emplace_back(std::min(p.points[0].y, p.points[1].y),
                               std::max(p.points[0].y, p.points[1].y));
        std::sort(spans.begin(), spans.end());
        for (size_t i = 1; i < spans.size(); ++i)
            EXPECT_GE(spans[i].first, spans[i - 1].second) << "line " << x << " covered twice";
        const double covered = length_of(clip_intersect_polylines(pieces, sweep.inner));
        EXPECT_NEAR(covered, expected, 4.0 * double(spans.size() + 1)) << "line " << x;
    }
}

TEST(RectilinearProperty, RandomRegionsAreCoveredOnceAndNeverLeft) {
    std::mt19937 rng(7);
    for (int round = 0; round < 12; ++round) {
        SCOPED_TRACE(round);
        const ExPolygon region = random_region(rng);
        const float density = round % 3 == 0 ? 1.f : 0.25f;
        InfillParams params = sparse(density, round % 2 == 0 ? 1000.f : 0.f);
        params.keep_spacing = true;
        for (bool monotonic : {false, true}) {
            SCOPED_TRACE(monotonic ? "monotonic" : "traced");
            params.monotonic = monotonic;
            FillRectilinear f = filler(0.45);
            Polylines out;
            try {
                out = f.generate_paths(solid_surface(region), params);
            } catch (const InfillFailedException&) {
                ADD_FAILURE() << "a clean region failed to fill";
                continue;
            }
            EXPECT_FALSE(out.empty());
            const auto distance = int32_t(0.45 / 1e-6 / density);
            expect_spans_covered_once(out, region, 0.45, distance,
                                      density == 1.f ? (distance + 100) / 2 : 0);
        }
        // At any angle nothing leaves the region.
        FillRectilinear turned = filler(0.45, 0.3f + float(round));
        EXPECT_LE(length_of(clip_diff_polylines(
                      turned.generate_paths(solid_surface(region), params), region)),
                  2.0);
    }
}

// The blocks and their order for one region, as the monotonic fill makes them.
struct MonotoneCase {
    OffsetSweepRegion region;
    ScanLines lines;
    MonotoneBlocks blocks;

    MonotoneCase(const ExPolygon& area, int32_t distance) : region(area, 0.f, -20000, -200000) {
        const BoundingBox box = region.source.contour.extents();
        const int64_t count = (int64_t(box.max.x) - box.min.x) / distance + 1;
        lines = cut_scan_lines(region, size_t(count), box.min.x, distance);
        link_crossings_along_contours(region, lines, sparse(0.2f, 1000.f), 0);
        split_pinched_spans(lines);
        blocks = build_monotone_blocks(lines);
        link_monotone_blocks(blocks, region, lines);
    }

    BlockSteps order() {
        std::mt19937_64 rng;
        return order_monotone_blocks(blocks, region, lines, rng);
    }
};

// Every block once, each after all the blocks touching it on its left.
void expect_valid_order(const BlockSteps& steps, const MonotoneBlocks& blocks) {
    ASSERT_EQ(steps.size(), blocks.size());
    std::vector<int> position(blocks.size(), -1);
    for (size_t i = 0; i < steps.size(); ++i) {
        ASSERT_LT(steps[i].block, blocks.size());
        EXPECT_EQ(position[steps[i].block], -1) << "block " << steps[i].block << " twice";
        position[steps[i].block] = int(i);
    }
    for (size_t b = 0; b < blocks.size(); ++b)
        for (uint32_t left : blocks[b].left_blocks)
            EXPECT_LT(position[left], position[b]) << left << " after " << b;
}

TEST(MonotonicOrder, EveryBlockOnceAfterItsLeftNeighboursAndRepeatable) {
    std::mt19937 rng(11);
    size_t seen_neighbours = 0;
    for (int round = 0; round < 12; ++round) {
        SCOPED_TRACE(round);
        MonotoneCase c(random_region(rng), 700000);
        ASSERT_FALSE(c.blocks.empty());
        for (const MonotoneBlock& b : c.blocks) {
            seen_neighbours += b.left_blocks.size();
            EXPECT_TRUE(b.cost_plain == 0.f || b.cost_flipped == 0.f);
            EXPECT_EQ(b.odd_lines, (b.last_end.line - b.first_end.line) % 2 == 0);
            for (uint32_t r : b.right_blocks)
                EXPECT_EQ(c.blocks[r].first_end.line, b.last_end.line + 1);
        }
        const BlockSteps steps = c.order();
        expect_valid_order(steps, c.blocks);
        const BlockSteps again = c.order();
        ASSERT_EQ(again.size(), steps.size());
        for (size_t i = 0; i < steps.size(); ++i) {
            EXPECT_EQ(again[i].block, steps[i].block);
            EXPECT_EQ(again[i].flipped, steps[i].flipped);
        }
    }
    // Holes split the lines, so blocks have neighbours to wait for.
    EXPECT_GT(seen_neighbours, 0u);
}

TEST(MonotonicOrder, PrecedenceWithoutAWayOnStillOrdersEveryBlock) {
    MonotoneCase c(rectangle_at(0, 0, 10 * mm, 10 * mm), mm);
    ASSERT_EQ(c.blocks.size(), 1u);
    EXPECT_EQ(c.order().size(), 1u);
    // Copies of the one block waiting for each other in a ring behind a free one.
    const MonotoneBlock one = c.blocks[0];
    c.blocks.assign(3, one);
    for (MonotoneBlock& b : c.blocks) {
        b.left_blocks.clear();
        b.right_blocks.clear();
    }
    c.blocks[0].right_blocks = {1};
    c.blocks[1].left_blocks = {0, 2};
    c.blocks[1].right_blocks = {2};
    c.blocks[2].left_blocks = {1};
    c.blocks[2].right_blocks = {1};
    const BlockSteps steps = c.order();
    ASSERT_EQ(steps.size(), 3u);
    EXPECT_EQ(steps[0].block, 0u);
    std::vector<uint32_t> order{steps[1].block, steps[2].block};
    std::sort(order.begin(), order.end());
    EXPECT_EQ(order, (std::vector<uint32_t>{1, 2}));
    // Nothing free at all.
    c.blocks[0].left_blocks = {2};
    c.blocks[2].right_blocks = {0, 1};
    EXPECT_EQ(c.order().size(), 3u);
}

TEST(MonotonicFill, SameSurfaceSameOrderAndLinesKeepTheirSide) {
    std::mt19937 rng(3);
    const ExPolygon region = random_region(rng);
    FillMonotonic a = filler<FillMonotonic>(0.45, 0.4f);
    FillMonotonic b = filler<FillMonotonic>(0.45, 0.4f);
    const Polylines first = a.generate_paths(solid_surface(region), sparse(0.3f, 1000.f));
    ASSERT_FALSE(first.empty());
    EXPECT_EQ(b.generate_paths(solid_surface(region), sparse(0.3f, 1000.f)), first);

    // Monotonic lines are never joined: every path is one two-point stroke.
    FillMonotonicLines lines = filler<FillMonotonicLines>(0.45);
    const Polylines strokes = lines.generate_paths(solid_surface(region), sparse(0.3f, 1000.f));
    ASSERT_FALSE(strokes.empty());
    for (const Polyline& p : strokes) {
        ASSERT_EQ(p.points.size(), 2u);
        EXPECT_EQ(p.points[0].x, p.points[1].x);
    }
}

} // namespace
} // namespace Plyvex
