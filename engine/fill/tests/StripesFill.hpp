#pragma once

// A stand-in line pattern for the tests: parallel lines at the filler's
// spacing along the fill direction, clipped to the region.

#include "engine/fill/Fill.hpp"
#include "engine/geometry/Tolerances.hpp"
#include "engine/geometry/ops/BooleanFamilies.hpp"

#include <cmath>

namespace Plyvex::test {

class StripesFill : public Fill {
public:
    std::unique_ptr<Fill> clone() const override { return std::make_unique<StripesFill>(*this); }
    void fill_region(const InfillParams&, unsigned int, const FillDirection& direction,
                     ExPolygon region, Polylines& out) override {
        // Work in a frame where the lines run along y.
        const double turn = std::numbers::pi / 2. - double(direction.first);
        region.rotate_by_angle(turn);
        const BoundingBox box = region.contour.extents();
        const auto step = int32_t(spacing / mm_per_unit);
        Polylines lines;
        for (int64_t x = box.min.x; x <= box.max.x; x += step)
            lines.push_back(Polyline({{int32_t(x), box.min.y - 10}, {int32_t(x), box.max.y + 10}}));
        for (Polyline& line : clip_intersect_polylines(lines, region)) {
            line.rotate_by(std::cos(-turn), std::sin(-turn));
            out.push_back(std::move(line));
        }
    }
};

} // namespace Plyvex::test
