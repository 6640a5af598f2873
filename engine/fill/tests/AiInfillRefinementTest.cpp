// Thinning of sparse strokes in the deep interior of a region.

#include "engine/fill/AiInfillRefinement.hpp"
#include "engine/config/static/PrintRegionConfig.hpp"
#include "engine/fill/Fill.hpp"
#include "engine/geometry/tests/PolygonFixtures.hpp"
#include "testing/ScaledMillimetre.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <numbers>

namespace Plyvex {
namespace {

using testing_support::mm;

// Columns of vertical pieces right to left and rows of horizontal pieces top
// to bottom, s apart, over the square [0, side]^2, each spanning it.
AiInfillPlan ai_lattice_plan(int32_t side, int32_t s) {
    Polylines vertical;
    Polylines horizontal;
    // The first line lies half a spacing inside the edge and the rest follow downwards in x: side
    // 20 and spacing 1 give 19.5, 18.5 and so on to 0.5, which is 20 columns.
    for (int32_t x = side - s / 2; x > 0; x -= s)
        vertical.push_back(Polyline{Point(x, side), Point(x, 0)});
    for (int32_t y = side - s / 2; y > 0; y -= s)
        horizontal.push_back(Polyline{Point(0, y), Point(side, y)});
    AiInfillPlan plan = make_ai_infill_plan(vertical, horizontal, s);
    // With the world strokes equal to the plan's own, the tests can work out positions straight
    // from lattice_origin, without a rotation.
    plan.world = plan.elements;
    return plan;
}

TEST(AiInfillRefinement, PlanGroupsPiecesAndSkipsEmptyOnes) {
    // The second piece has no length and must leave no trace. Counted, it would make five
    // elements, and its x of 950 would move the lattice origin.
    Polylines vertical{
        Polyline{Point(900, 1000), Point(900, 0)}, Polyline{Point(950, 500), Point(950, 500)},
        Polyline{Point(850, 1000), Point(850, 600)}, Polyline{Point(880, 500), Point(880, 0)}};
    Polylines horizontal{Polyline{Point(0, 950), Point(1000, 950)}};
    const AiInfillPlan plan = make_ai_infill_plan(vertical, horizontal, 100);
    ASSERT_EQ(plan.elements.size(), 4u);
    EXPECT_EQ(plan.columns, 1); // 900, 850 and 880 lie within 100 of 900
    EXPECT_EQ(plan.rows, 1);
    // The origin lies one spacing beyond the first column and the first row: 900 + 100 and 950 +
    // 100.
    EXPECT_EQ(plan.lattice_origin, Point(1000, 1050));
    EXPECT_EQ(plan.lengths[0], 1000);
    EXPECT_EQ(plan.end_offsets[0], 50);
    EXPECT_EQ(plan.end_offsets[3], 100);
}

TEST(AiInfillRefinement, DepthThresholdsDecideWhereNodesLie) {
    struct Case {
        int32_t side;
        int32_t s;
        bool cuts;
    };
    // A node has to lie about 1.5 mm deep. In the 3 mm square the middle column just reaches that
    // depth, so there it is the number of columns that rules out cuts.
    const Case cases[] = {
        {40 * mm, mm, true},
        // At most 1.45 mm deep.
        {int32_t(2.9 * mm), mm / 4, false},
        // Three columns only.
        {3 * mm, mm, false},
        // A spacing of 5 mm leaves no level.
        {60 * mm, 5 * mm, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.side);
        AiInfillPlan plan = ai_lattice_plan(c.side, c.s);
        plan_ai_cuts(plan, {test::rectangle(0, 0, c.side, c.side)}, false);
        EXPECT_EQ(!plan.cut_sets.empty(), c.cuts);
        // A node's position is the origin less its index times the spacing, and its depth is the
        // distance to the nearest side. With side 40 and spacing 1 the origin is at 40.5, so i = 2
        // lies at 38.5, 1.5 mm deep. The 1000 units below that limit allow for rounding.
        for (size_t n = 0; n < plan.deep_i.size(); ++n) {
            const Point p(plan.lattice_origin.x - plan.deep_i[n] * c.s,
                          plan.lattice_origin.y - plan.deep_j[n] * c.s);
            const int32_t depth = std::min({p.x, p.y, c.side - p.x, c.side - p.y});
            EXPECT_GE(depth, int32_t(1.5 * mm) - 1000) << p.x << "," << p.y;
        }
    }
}

TEST(AiInfillRefinement, OneDeepNodeCutsTwoSpacingsAndSplitsTheCrossingRow) {
    const int32_t s = mm;
    // The origin is at (20.5, 20.5), so node (5, 7) lies at (15.5, 13.5). Columns and rows count
    // from 0 while the origin is one spacing further out, hence the indices one lower than the
    // node's.
    AiInfillPlan plan = ai_lattice_plan(20 * mm, s);
    // Node (i, j) = (5, 7): column 4, row 6.
    const auto [v, w] = find_node_elements(plan, 4, 6);
    // A negative index means that no element was found, which has to be ruled out before the casts
    // to size_t below.
    ASSERT_GE(v, 0);
    ASSERT_GE(w, 0);
    // Rows 5, 6 and 7 lie at y = 14.5, 13.5 and 12.5. The stroke is left out from the first of
    // them to the last, which leaves the pieces from 20 to 14.5 and from 12.5 to 0.
    plan.cut_sets[size_t(v)] = {5, 6, 7};
    const Polyline stroke = plan.world[size_t(v)];
    Polylines out{stroke};
    apply_ai_cuts(plan, false, out, 0);
    ASSERT_EQ(out.size(), 2u);
    const int32_t row_y = plan.lattice_origin.y - 7 * s;
    EXPECT_EQ(out[0].points.front(), stroke.points.front());
    EXPECT_EQ(out[0].points.back(), Point(stroke.points.front().x, row_y + s));
    EXPECT_EQ(out[1].points.front(), Point(stroke.points.front().x, row_y - s));
    EXPECT_EQ(out[1].points.back(), stroke.points.back());

    // Traced upwards the same stretch is left out, not doubled.
    Polyline upwards = stroke;
    upwards.reverse_direction();
    out = {upwards};
    apply_ai_cuts(plan, false, out, 0);
    ASSERT_EQ(out.size(), 2u);
    EXPECT_EQ(out[0].points.back(), Point(stroke.points.front().x, row_y - s));
    EXPECT_EQ(out[1].points.front(), Point(stroke.points.front().x, row_y + s));

    // Two runs of three rows keep the stretch between them as a piece.
    plan.cut_sets[size_t(v)] = {2, 3, 4, 9, 10, 11};
    // The runs remove 17.5 to 15.5 and 10.5 to 8.5, so the pieces are 20 to 17.5, 15.5 to 10.5 and
    // 8.5 to 0. Taking the six rows as one run would lose the middle piece.
    out = {stroke};
    apply_ai_cuts(plan, false, out, 0);
    EXPECT_EQ(out.size(), 3u);

    // The grid variant splits the crossing row where it is asked to.
    plan.cut_sets.clear();
    plan.split_sets[size_t(w)] = {4};
    const Polyline row = plan.world[size_t(w)];
    out = {row};
    apply_ai_cuts(plan, true, out, 0);
    // A split removes nothing: the two halves of the row meet at the same point, on column 4, and
    // together still reach both of its ends.
    ASSERT_EQ(out.size(), 2u);
    EXPECT_EQ(out[0].points.back(), out[1].points.front());
    EXPECT_EQ(out[0].points.front(), row.points.front());
    EXPECT_EQ(out[1].points.back(), row.points.back());
}

// The square distance from p to the segment ab.
double ai_distance_to_segment(const Point& p, const Point& a, const Point& b) {
    // Differences are taken in double because products of coordinates of millimetre size do not
    // fit in 32 bits.
    const double dx = double(b.x) - a.x;
    const double dy = double(b.y) - a.y;
    const double l2 = dx * dx + dy * dy;
    // The foot of the perpendicular is clamped to the segment, so beyond an end the distance is
    // that to the end point. A segment without length takes t = 0 and measures to a. The hypot
    // below returns plain units, which is what the limit of 3 further down is measured in.
    const double t =
        l2 == 0 ? 0
                : std::clamp(((double(p.x) - a.x) * dx + (double(p.y) - a.y) * dy) / l2, 0., 1.);
    return std::hypot(a.x + t * dx - p.x, a.y + t * dy - p.y);
}

double ai_total_length(const Polylines& lines) {
    double length = 0;
    for (const Polyline& line : lines)
        length += line.total_length();
    return length;
}

TEST(AiInfillRefinement, RefinedStrokesLieOnTheOriginalOnes) {
    const Surface square(SurfaceType::Internal, test::rectangle_at(0, 0, 40 * mm, 40 * mm));
    for (InfillPattern pattern : {ipZigZag, ipGrid}) {
        SCOPED_TRACE(int(pattern));
        PrintRegionConfig config;
        InfillParams params;
        params.density = 0.2f;
        params.anchor_length = 1000.f;
        params.anchor_length_max = 1000.f;
        params.role = ExtrusionRole::SparseInfill;
        params.region_config = &config;
        // Config and params are captured by reference, so a role changed between calls reaches the
        // next run. Each run makes a new filler, so no state passes from the plain strokes to the
        // thinned ones.
        const auto run = [&](bool thin) {
            config.ai_infill.value = thin;
            std::unique_ptr<Fill> fill = Fill::create_for_pattern(pattern);
            fill->spacing = 0.45;
            fill->angle = float(std::numbers::pi / 4);
            return fill->generate_paths(square, params);
        };
        const Polylines plain = run(false);
        const Polylines thinned = run(true);
        ASSERT_FALSE(plain.empty());
        // Thinning must remove more than 5 percent of the length, and cutting pieces out of
        // strokes must leave more of them than before.
        EXPECT_LT(ai_total_length(thinned), 0.95 * ai_total_length(plain));
        EXPECT_GT(thinned.size(), plain.size());
        // Other roles are never thinned.
        params.role = ExtrusionRole::InternalSolidInfill;
        EXPECT_EQ(run(true), run(false));
        params.role = ExtrusionRole::SparseInfill;
        for (const Polyline& line : thinned)
            for (size_t k = 0; k + 1 < line.points.size(); ++k) {
                // The midpoint catches a segment that jumps from one original stroke to another:
                // both its ends would lie on strokes while its middle crosses empty space.
                const Point mid((line.points[k].x + line.points[k + 1].x) / 2,
                                (line.points[k].y + line.points[k + 1].y) / 2);
                // The flag is reset for each of the three points, and the loop stops at the first
                // that misses, so it ends true when all three lie within 3 units of some original
                // segment.
                bool on = false;
                for (const Point& p : {line.points[k], line.points[k + 1], mid}) {
                    on = false;
                    for (const Polyline& original : plain) {
                        for (size_t m = 0; m + 1 < original.points.size() && !on; ++m)
                            on = ai_distance_to_segment(p, original.points[m],
                                                        original.points[m + 1]) <= 3.;
                        if (on)
                            break;
                    }
                    if (!on)
                        break;
                }
                EXPECT_TRUE(on) << line.points[k].x << "," << line.points[k].y;
            }
    }
}

} // namespace
} // namespace Plyvex
