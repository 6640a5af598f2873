// The solid fills of a grille's top layer, from 25 to 400 slots: every path
// stays on the plate, and every point of the plate away from its edges lies
// next to a path.

#include "engine/fill/FillRectilinear.hpp"
#include "engine/fill/tests/GrilleRegion.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <numbers>
#include <vector>

namespace Plyvex {
namespace {

// Millimetres, as the fixture lays the grille out.
constexpr double grille_cell = 0.1;
constexpr double grille_spacing = 0.42;

// Whether (x, y) lies on the plate at least margin inside its edges (a
// negative margin reaches that far beyond them).
bool on_plate(int slots, double x, double y, double margin) {
    const double width = 2. * slots + 1.;
    if (x < margin || x > width - margin || y < margin || y > 20. - margin)
        return false;
    if (y <= 1. - margin || y >= 19. + margin)
        return true;
    // Slot i spans x from 1 + 2i to 2 + 2i.
    const double pitch_x = (x - 1.) / 2.;
    const double i = std::floor(pitch_x);
    if (i < 0 || i >= slots)
        return true;
    const double into = x - (1. + 2. * i);
    return into <= -margin || into >= 1. + margin;
}

// Marks in dst every cell of src with a marked cell at most 3 cells away
// along the lines: `lines` lines of `length` cells, line_stride apart, their
// cells step apart.
void spread(const std::vector<char>& src, std::vector<char>& dst, size_t lines, size_t length,
            size_t line_stride, size_t step) {
    const size_t reach = 3;
    for (size_t l = 0; l < lines; ++l)
        for (size_t i = 0; i < length; ++i) {
            const size_t lo = i >= reach ? i - reach : 0;
            const size_t hi = std::min(length - 1, i + reach);
            char& out = dst[l * line_stride + i * step];
            for (size_t k = lo; k <= hi && !out; ++k)
                out = src[l * line_stride + k * step];
        }
}

struct GrilleCoverage {
    int slots = 0;
    size_t columns = 0;
    size_t rows = 0;
    std::vector<char> hit;
    size_t points_off_plate = 0;

    explicit GrilleCoverage(int n)
        : slots(n), columns(size_t(std::ceil((2. * n + 1.) / grille_cell)) + 1),
          rows(size_t(std::ceil(20. / grille_cell)) + 1), hit(columns * rows, 0) {}

    // Marks the cells the segment passes through, sampled every 0.05 mm.
    void mark(const Point& a, const Point& b) {
        const double ax = a.x * 1e-6, ay = a.y * 1e-6, bx = b.x * 1e-6, by = b.y * 1e-6;
        const auto steps = size_t(std::ceil(std::hypot(bx - ax, by - ay) / 0.05)) + 1;
        for (size_t s = 0; s <= steps; ++s) {
            const double t = double(s) / double(steps);
            const double x = ax + (bx - ax) * t, y = ay + (by - ay) * t;
            if (!on_plate(slots, x, y, -0.05)) {
                ++points_off_plate;
                continue;
            }
            const auto c = size_t(std::lround(x / grille_cell));
            const auto r = size_t(std::lround(y / grille_cell));
            if (c < columns && r < rows)
                hit[r * columns + c] = 1;
        }
    }

    // Cells of the plate, at least 0.5 mm inside its edges, with no path
    // within 0.3 mm (half the spacing plus a cell).
    size_t uncovered() const {
        std::vector<char> along(hit.size(), 0);
        std::vector<char> near(hit.size(), 0);
        spread(hit, along, rows, columns, columns, 1);
        spread(along, near, columns, rows, 1, columns);
        size_t missing = 0;
        for (size_t r = 0; r < rows; ++r)
            for (size_t c = 0; c < columns; ++c)
                if (on_plate(slots, double(c) * grille_cell, double(r) * grille_cell, 0.5) &&
                    !near[r * columns + c])
                    ++missing;
        return missing;
    }
};

struct GrilleCase {
    int slots;
    // The fill angle in eighths of a turn: 0 runs the lines across the slots.
    double eighths;
};

void expect_grille_filled(Fill& fill, const GrilleCase& grille) {
    fill.angle = float(std::numbers::pi / 4 * grille.eighths);
    fill.spacing = grille_spacing;
    InfillParams params;
    params.density = 1.f;
    params.anchor_length = 1000.f;
    params.anchor_length_max = 1000.f;
    params.role = ExtrusionRole::TopSurface;
    const Polylines paths =
        fill.generate_paths(Surface(SurfaceType::Top, test::grille_region(grille.slots)), params);
    ASSERT_FALSE(paths.empty());
    GrilleCoverage coverage(grille.slots);
    for (const Polyline& p : paths)
        for (size_t i = 0; i + 1 < p.points.size(); ++i)
            coverage.mark(p.points[i], p.points[i + 1]);
    EXPECT_EQ(coverage.points_off_plate, 0u);
    EXPECT_EQ(coverage.uncovered(), 0u);
}

const GrilleCase grille_cases[] = {{25, 0},  {50, 0}, {100, 0}, {200, 0},
                                   {400, 0}, {25, 1}, {400, 1}, {400, 2}};

TEST(GrilleFill, MonotonicCoversEveryRibAndStaysOnThePlate) {
    for (const GrilleCase& grille : grille_cases) {
        SCOPED_TRACE(testing::Message()
                     << grille.slots << " slots, " << grille.eighths * 45 << " degrees");
        FillMonotonic fill;
        expect_grille_filled(fill, grille);
    }
}

TEST(GrilleFill, RectilinearCoversEveryRibAndStaysOnThePlate) {
    for (const GrilleCase& grille : grille_cases) {
        SCOPED_TRACE(testing::Message()
                     << grille.slots << " slots, " << grille.eighths * 45 << " degrees");
        FillRectilinear fill;
        expect_grille_filled(fill, grille);
    }
}

} // namespace
} // namespace Plyvex
