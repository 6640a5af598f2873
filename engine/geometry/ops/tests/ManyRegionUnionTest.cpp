#include "engine/geometry/ops/ManyRegionUnion.hpp"
#include "engine/geometry/ops/BooleanFamilies.hpp"
#include "engine/geometry/tests/PolygonFixtures.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <numbers>
#include <string>
#include <vector>

namespace Plyvex {
namespace {

using test::at_mm;

// A 100-point ellipse round (x, y) mm, radius r mm, stretched by `stretch`
// along the direction `angle`, counter-clockwise as a branch circle.
ExPolygon many_union_ellipse(double x, double y, double r, double stretch = 1, double angle = 0) {
    Polygon out;
    const double c = std::cos(angle), s = std::sin(angle);
    for (int k = 0; k < 100; ++k) {
        const double t = 2 * std::numbers::pi * k / 100;
        const double u = r * stretch * std::cos(t), v = r * std::sin(t);
        out.points.push_back(at_mm(x + c * u - s * v, y + s * u + c * v));
    }
    return ExPolygon(out);
}

// The k-th point of a sunflower spiral filling a disk of radius `spread` mm.
std::pair<double, double> many_union_spiral(int k, int count, double spread) {
    const double radius = spread * std::sqrt((k + 0.5) / count);
    const double turn = k * 2.399963229728653;
    return {radius * std::cos(turn), radius * std::sin(turn)};
}

ExPolygons many_union_field(int count, double spread, double x0 = 0, double y0 = 0) {
    ExPolygons out;
    for (int k = 0; k < count; ++k) {
        const auto [x, y] = many_union_spiral(k, count, spread);
        out.push_back(many_union_ellipse(x0 + x, y0 + y, 1 + (k % 5) * 0.5));
    }
    return out;
}

// n x n circles of radius r, their centres dx and dy mm apart.
ExPolygons many_union_grid(int n, double dx, double dy, double r) {
    ExPolygons out;
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j)
            out.push_back(many_union_ellipse(i * dx, j * dy, r));
    return out;
}

// Copies of one 100-point circle of radius r mm moved by whole units to the
// spiral's points, as the tree support draws a radius's circles; `change`
// may alter a copy (its number given) after it is moved.
ExPolygons many_union_copies(int count, double spread, double r,
                             const std::function<void(int, Polygon&)>& change = {}) {
    const Polygon circle = many_union_ellipse(0, 0, r).contour;
    ExPolygons out;
    for (int k = 0; k < count; ++k) {
        const auto [x, y] = many_union_spiral(k, count, spread);
        const Point by = at_mm(x, y);
        Polygon copy = circle;
        for (Point& p : copy.points)
            p += by;
        if (change)
            change(k, copy);
        out.push_back(ExPolygon(copy));
    }
    return out;
}

struct ManyUnionCase {
    std::string name;
    std::function<ExPolygons()> regions;
    // Translated copies of one circle on a lattice cross at equal heights:
    // the sweep's order of such ties follows every vertex it is given, so
    // there only the rings are the plain union's, not the order of holes.
    bool same_order = true;
};

// The rings of each area, its holes sorted.
ExPolygons holes_sorted(ExPolygons areas) {
    for (ExPolygon& area : areas)
        std::sort(area.holes.begin(), area.holes.end(),
                  [](const Polygon& a, const Polygon& b) { return a.points < b.points; });
    return areas;
}

// The regions come as the tree support draws them: thousands of circles
// stacked under a model, most deep inside the others. The union must be the
// plain union's, point for point, holes and all.
TEST(ManyRegionUnion, GivesThePlainUnionPointForPoint) {
    const std::vector<ManyUnionCase> cases{
        {"dense field", [] { return many_union_field(600, 12); }},
        {"three fields apart",
         [] {
             ExPolygons out = many_union_field(200, 6);
             for (const ExPolygon& r : many_union_field(150, 5, 40, 0))
                 out.push_back(r);
             for (const ExPolygon& r : many_union_field(120, 3, 0, 0.5))
                 out.push_back(r);
             return out;
         }},
        {"ring round a large hole",
         [] {
             ExPolygons out;
             for (int k = 0; k < 400; ++k) {
                 const double t = 2 * std::numbers::pi * k / 400;
                 const double r = 20 + 1.5 * std::sin(7 * t);
                 out.push_back(many_union_ellipse(r * std::cos(t), r * std::sin(t), 2));
             }
             return out;
         }},
        {"field with small gaps", [] { return many_union_grid(20, 2.9, 2.9, 1.55); }, false},
        {"stretched circles",
         [] {
             ExPolygons out;
             for (int k = 0; k < 500; ++k) {
                 const auto [x, y] = many_union_spiral(k, 500, 10);
                 out.push_back(many_union_ellipse(x, y, 1.2, 1 + (k % 4) * 0.4, k * 0.7));
             }
             return out;
         }},
        {"with outlines of other shapes",
         [] {
             ExPolygons out = many_union_field(400, 10);
             // An L, a holed square and a sliver among the circles.
             out.push_back(ExPolygon(Polygon{at_mm(-3, -3), at_mm(4, -3), at_mm(4, -1),
                                             at_mm(-1, -1), at_mm(-1, 5), at_mm(-3, 5)}));
             out.push_back(ExPolygon(
                 test::rectangle(at_mm(2, 2).x, at_mm(2, 2).y, at_mm(8, 8).x, at_mm(8, 8).y),
                 {test::clockwise(test::rectangle(at_mm(4, 4).x, at_mm(4, 4).y, at_mm(6, 6).x,
                                                  at_mm(6, 6).y))}));
             out.push_back(ExPolygon(Polygon{at_mm(-20, 0), at_mm(20, 0), at_mm(20, 0.001)}));
             return out;
         }},
        {"fields 400 mm apart, on larger cells",
         [] {
             ExPolygons out = many_union_field(300, 8);
             for (const ExPolygon& r : many_union_field(300, 8, 400, 300))
                 out.push_back(r);
             return out;
         }},
        {"small circles among large ones",
         [] {
             ExPolygons out;
             for (int k = 0; k < 500; ++k) {
                 const auto [x, y] = many_union_spiral(k, 500, 10);
                 out.push_back(many_union_ellipse(x, y, k % 7 == 0 ? 0.3 : 2.5));
             }
             return out;
         }},
        {"circles nested in larger ones",
         [] {
             ExPolygons out = many_union_field(200, 8);
             for (int k = 0; k < 100; ++k) {
                 const auto [x, y] = many_union_spiral(k, 100, 8);
                 out.push_back(many_union_ellipse(x, y, 0.4));
                 out.push_back(many_union_ellipse(x + 0.1, y, 3));
             }
             return out;
         }},
        {"chains of circles just touching", [] { return many_union_grid(12, 2, 2.5, 1.0); }, false},
        {"outlines on one line and with points doubled",
         [] {
             ExPolygons out = many_union_field(300, 9);
             out.push_back(ExPolygon(Polygon{at_mm(-5, -5), at_mm(0, 0), at_mm(5, 5)}));
             Polygon doubled = out[40].contour;
             doubled.points.insert(doubled.points.begin() + 10, doubled.points[10]);
             out.push_back(ExPolygon(doubled));
             return out;
         }},
        {"copies of two circles moved by whole units",
         [] {
             ExPolygons out = many_union_copies(400, 10, 1.5);
             for (const ExPolygon& r : many_union_copies(200, 6, 2.5))
                 out.push_back(r);
             return out;
         }},
        // A copy's shape may be taken for the changed ones only where every
        // point matches: the point count and a few points agree.
        {"copies, some with a point moved in or out",
         [] {
             return many_union_copies(400, 12, 1.5, [](int k, Polygon& copy) {
                 const Point centre = copy.points[0] - at_mm(1.5, 0);
                 if (k % 3 == 1)
                     copy.points[30] = centre;
                 else if (k % 3 == 2)
                     copy.points[70] += at_mm(0.5, 0.5);
             });
         }},
        // A roof: the circles of contact points on a lattice over their
        // grown overhang, a large outline turning both ways, some of them
        // beyond its edges.
        {"lattice circles over a large outline",
         [] {
             ExPolygons out{ExPolygon(Polygon{at_mm(-2, -2), at_mm(30, -2), at_mm(30, 12),
                                              at_mm(12, 12), at_mm(12, 30), at_mm(-2, 30)})};
             for (int i = 0; i < 16; ++i)
                 for (int j = 0; j < 16; ++j)
                     out.push_back(many_union_ellipse(i * 2.2, j * 2.2, 1));
             return out;
         }},
        {"one outline turning the other way",
         [] {
             ExPolygons out = many_union_field(300, 9);
             out[150].contour = test::clockwise(out[150].contour);
             return out;
         }},
    };
    for (const ManyUnionCase& c : cases) {
        const ExPolygons regions = c.regions();
        const ExPolygons plain = clip_union_expolygons(regions);
        const ExPolygons many = clip_union_many(regions);
        if (c.same_order)
            EXPECT_EQ(many, plain) << c.name;
        else
            EXPECT_EQ(holes_sorted(many), holes_sorted(plain)) << c.name;
    }
}

} // namespace
} // namespace Plyvex
