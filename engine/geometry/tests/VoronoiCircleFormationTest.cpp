#include "engine/geometry/VoronoiDiagram.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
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

} // namespace
} // namespace Plyvex
