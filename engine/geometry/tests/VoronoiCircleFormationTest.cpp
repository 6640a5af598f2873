#include "engine/geometry/VoronoiDiagram.hpp"

#include <boost/polygon/detail/voronoi_structures.hpp>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <numbers>
#include <string>
#include <vector>

namespace Plyvex {
namespace {

void circle_formation_ring(Lines& lines, Point centre, double radius, int count, double wobble,
                           bool clockwise) {
    Points points;
    for (int i = 0; i < count; ++i) {
        const double a = (clockwise ? -2 : 2) * std::numbers::pi * i / count;
        const double r = radius + wobble * ((i * 7919) % 13);
        points.emplace_back(centre.x + int32_t(std::lround(r * std::cos(a))),
                            centre.y + int32_t(std::lround(r * std::sin(a))));
    }
    for (size_t i = 0; i < points.size(); ++i)
        lines.emplace_back(points[i], points[(i + 1) % points.size()]);
}

// A strip `width` wide and `length` long, its long sides cut into `pieces`
// that wander by up to `wobble` across it: corners facing nearly parallel
// sides, the events Boost's floating-point filter cannot settle.
Lines circle_formation_strip(Point origin, int32_t length, int32_t width, int pieces,
                             int32_t wobble) {
    Points outline;
    for (int i = 0; i <= pieces; ++i)
        outline.emplace_back(origin.x + int32_t(int64_t(length) * i / pieces),
                             origin.y + wobble * ((i * 31) % 5));
    for (int i = pieces; i >= 0; --i)
        outline.emplace_back(origin.x + int32_t(int64_t(length) * i / pieces),
                             origin.y + width + wobble * ((i * 17) % 7));
    Lines lines;
    for (size_t i = 0; i < outline.size(); ++i)
        lines.emplace_back(outline[i], outline[(i + 1) % outline.size()]);
    return lines;
}

// The builder with its corner events gives Boost's diagram: the same cells,
// edges and vertices, each vertex within Boost's own tolerance of Boost's
// (64 units in the last place; 1e-6 nm bounds that at these sizes).
TEST(VoronoiCircleFormation, DiagramsMatchBoostsWithinItsTolerance) {
    struct Case {
        std::string name;
        Lines lines;
    };
    std::vector<Case> cases;
    cases.push_back({"thin strip", circle_formation_strip({-30'000'000, 5'000'000}, 60'000'000,
                                                          400'000, 3000, 7)});
    cases.push_back(
        {"strip across the origin",
         circle_formation_strip({-10'000'000, -200'000}, 20'000'000, 400'000, 1000, 3)});
    Lines rings;
    circle_formation_ring(rings, {0, 0}, 20e6, 3000, 0, false);
    circle_formation_ring(rings, {0, 0}, 19.6e6, 3000, 2, true);
    circle_formation_ring(rings, {3'000'000, -2'000'000}, 5e6, 700, 5, true);
    cases.push_back({"rings", rings});
    for (const Case& c : cases) {
        VoronoiDiagram expected, diagram;
        boost::polygon::construct_voronoi(c.lines.begin(), c.lines.end(), &expected);
        construct_segment_voronoi(c.lines.begin(), c.lines.end(), &diagram);
        ASSERT_EQ(diagram.vertices().size(), expected.vertices().size()) << c.name;
        ASSERT_EQ(diagram.edges().size(), expected.edges().size()) << c.name;
        ASSERT_EQ(diagram.cells().size(), expected.cells().size()) << c.name;
        double worst = 0;
        for (size_t i = 0; i < expected.vertices().size(); ++i) {
            const auto& e = expected.vertices()[i];
            const auto& d = diagram.vertices()[i];
            worst = std::max({worst, std::abs(d.x() - e.x()), std::abs(d.y() - e.y())});
        }
        EXPECT_LT(worst, 1e-6) << c.name;
        for (size_t i = 0; i < expected.edges().size(); ++i) {
            const auto& e = expected.edges()[i];
            const auto& d = diagram.edges()[i];
            ASSERT_EQ(d.cell()->source_index(), e.cell()->source_index())
                << c.name << ", edge " << i;
            ASSERT_EQ(d.cell()->source_category(), e.cell()->source_category())
                << c.name << ", edge " << i;
            ASSERT_EQ(d.vertex0() == nullptr, e.vertex0() == nullptr) << c.name << ", edge " << i;
            ASSERT_EQ(d.vertex1() == nullptr, e.vertex1() == nullptr) << c.name << ", edge " << i;
        }
    }
}

// Events that Boost's floating-point filter hands to its exact integers,
// taken from finely divided rings, strips and the elephant's outlines: a
// point facing two joined pieces (first, second and third in the beach line)
// and three segments two or all of which are joined, some circles reaching
// past the y axis from far left of their sites, one centred on the x axis
// (its y, and only its y, from the exact integers). Each closed-form circle is the exact one
// within a few units in the last place; a wrong root or sign moves it by far
// more.
TEST(VoronoiCircleFormation, JoinedEventsMatchTheExactCircles) {
    using Site = boost::polygon::detail::site_event<int32_t>;
    using Circle = boost::polygon::detail::circle_event<double>;
    using Exact = boost::polygon::detail::voronoi_predicates<
        VoronoiExactTraits>::mp_circle_formation_functor<Site, Circle>;
    struct Case {
        std::string name;
        int index; // the point's place for a point and two segments, else 0
        std::array<int32_t, 12> ends;
    };
    const std::vector<Case> cases = {
        {"point across a joint, first",
         1,
         {3320000, 9000003, 3320000, 9000003, 3300000, 9400009, 3320000, 9400018, 3320000, 9400018,
          3340000, 9400006}},
        {"point across a joint, last",
         3,
         {10399980, 20000000, 10399980, 20000000, 10000175, 19916224, 10000044, 19958112, 10000044,
          19958112, 10000000, 20000000}},
        {"point across a joint, between",
         2,
         {54800000, 60000000, 54800000, 60000000, 55000000, 60000000, 54999834, 59955120, 54999809,
          60044879, 55000000, 60000000}},
        {"point on the joint's bisector, far circle",
         2,
         {10399980, 20000000, 10399980, 20000000, 10000044, 19958112, 10000000, 20000000, 10000000,
          20000000, 10000044, 20041888}},
        {"three pieces of an arc",
         0,
         {10000044, 19958112, 10000000, 20000000, 10000000, 20000000, 10000044, 20041888, 10000044,
          20041888, 10000175, 20083776}},
        {"three pieces of an arc, reversed",
         0,
         {30000000, 39600004, 30041050, 39599965, 30041050, 39599965, 30082100, 39599840, 30082100,
          39599840, 30123150, 39599629}},
        {"three pieces of a large arc, its right end near the y axis",
         0,
         {-22244749, -27134403, -20958432, -28461877, -20958432, -28461877, -20496985, -28973237,
          -20496985, -28973237, -20022015, -29534488}},
        {"point across a joint, the circle across the y axis",
         3,
         {-19097751, -30764896, -19097751, -30764896, -178106, -33359625, -684898, -33703557,
          -684898, -33703557, -2527876, -34802183}},
        {"three pieces of a boss's arc, the centre on the x axis",
         0,
         {-93926067, -1201725, -93972060, -401206, -93972060, -401206, -93972060, 401063, -93972060,
          401063, -93926052, 1201859}},
        {"two joined pieces and one beyond",
         0,
         {32863230, 610246, 32822614, 604288, 32781986, 598415, 32741343, 592653, 32741343, 592653,
          32700691, 586950}},
    };
    const auto near = [](double value, double exact) {
        return std::abs(value - exact) <=
               16 * std::numeric_limits<double>::epsilon() * std::abs(exact);
    };
    for (const Case& c : cases) {
        const auto& e = c.ends;
        const Site site1(e[0], e[1], e[2], e[3]), site2(e[4], e[5], e[6], e[7]),
            site3(e[8], e[9], e[10], e[11]);
        Circle circle, exact;
        VoronoiCircleFormation<Site, Circle> formation;
        if (c.index == 0) {
            formation.sss(site1, site2, site3, circle);
            Exact().sss(site1, site2, site3, exact);
        } else {
            formation.pss(site1, site2, site3, c.index, circle);
            Exact().pss(site1, site2, site3, c.index, exact);
        }
        EXPECT_PRED2(near, circle.x(), exact.x()) << c.name;
        EXPECT_PRED2(near, circle.y(), exact.y()) << c.name;
        EXPECT_PRED2(near, circle.lower_x(), exact.lower_x()) << c.name;
    }
}

} // namespace
} // namespace Plyvex
