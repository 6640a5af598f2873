#pragma once

// The scan-line machinery of the straight-line infills: a region turned so
// that the lines run along y, shrunk twice, and cut by vertical lines into
// crossings whose heights are exact fractions. Scaled units throughout.

#include "engine/geometry/BoundingBox.hpp"
#include "engine/geometry/ExPolygon.hpp"

#include <cstddef>
#include <cstdint>
#include <limits>
#include <vector>

namespace Plyvex {

// The region prepared for the scan lines. Contours are numbered outer ones
// first, then inner ones.
struct OffsetSweepRegion {
    // The region turned by angle (about the origin), cleaned, grown by
    // offset1 into outer and, when offset2 is negative, shrunk further by
    // offset1 - offset2 into inner.
    OffsetSweepRegion(const ExPolygon& region, float angle, int32_t offset1, int32_t offset2);
    // A copy turned by angle: source, outer and inner contours alike.
    OffsetSweepRegion(const OffsetSweepRegion& other, float angle);

    const Polygon& contour(size_t index) const {
        return index < outer_count ? outer[index] : inner[index - outer_count];
    }

    ExPolygon source;
    Polygons outer;
    Polygons inner;
    size_t outer_count = 0;
    size_t inner_count = 0;
    size_t contour_count = 0;
};

enum class CrossingKind : uint8_t { Unset, OuterLow, OuterHigh, InnerLow, InnerHigh };
// Where a link leads: to the neighbouring line, or up or down this line.
enum class LinkKind : uint8_t { Horizontal, Up, Down, PinchSplit };
enum class LinkQuality : uint8_t { Invalid, Valid, TooLong };

// One place where a scan line crosses a contour. Low crossings have the
// region above them, high ones below.
struct ScanCrossing {
    // contour and edge of the crossings inserted where a region pinches.
    static constexpr size_t pinch = std::numeric_limits<size_t>::max();

    // Edge e of a contour runs from its point e - 1 to its point e.
    size_t contour = 0;
    size_t edge = 0;
    // Height y_num / y_den; y_den is 1 on a vertex.
    int64_t y_num = 0;
    uint32_t y_den = 1;
    // Crossings reached along the contour backwards and forwards; -1 = none.
    int32_t prev_link = 0;
    int32_t next_link = 0;
    CrossingKind kind = CrossingKind::Unset;
    LinkKind prev_link_kind = LinkKind::Horizontal;
    LinkKind next_link_kind = LinkKind::Horizontal;
    LinkQuality prev_link_quality = LinkQuality::Valid;
    LinkQuality next_link_quality = LinkQuality::Valid;
    // The stretch of line up to the next crossing has been printed.
    bool used_up = false;
    // The boundary stretch towards the next line (or along this one) has been printed.
    bool used_right = false;

    // Height rounded half away from zero.
    int32_t rounded_y() const;
    bool is_low() const { return kind == CrossingKind::OuterLow || kind == CrossingKind::InnerLow; }
    bool is_inner() const {
        return kind == CrossingKind::InnerLow || kind == CrossingKind::InnerHigh;
    }
    int32_t left_horizontal() const {
        return prev_link_kind == LinkKind::Horizontal ? prev_link : -1;
    }
    int32_t right_horizontal() const {
        return next_link_kind == LinkKind::Horizontal ? next_link : -1;
    }
    int32_t up_link() const { return vertical_link(LinkKind::Up); }
    int32_t down_link() const { return vertical_link(LinkKind::Down); }
    LinkQuality up_link_quality() const { return vertical_link_quality(LinkKind::Up); }
    LinkQuality down_link_quality() const { return vertical_link_quality(LinkKind::Down); }

private:
    int32_t vertical_link(LinkKind kind) const {
        return prev_link_kind == kind ? prev_link : next_link_kind == kind ? next_link : -1;
    }
    LinkQuality vertical_link_quality(LinkKind kind) const {
        return prev_link_kind == kind   ? prev_link_quality
               : next_link_kind == kind ? next_link_quality
                                        : LinkQuality::Invalid;
    }
};

// One vertical line; its crossings sorted bottom to top.
struct ScanLine {
    size_t index = 0;
    int32_t x = 0;
    std::vector<ScanCrossing> crossings;
};
using ScanLines = std::vector<ScanLine>;

inline Point crossing_point(const ScanLine& line, const ScanCrossing& crossing) {
    return {line.x, crossing.rounded_y()};
}

// count lines from x0 at the spacing, each cut by every contour of the
// region. Throws InfillFailedException when a line's crossings do not read
// (outer low, [inner low ... inner high], outer high) span by span.
ScanLines cut_scan_lines(const OffsetSweepRegion& region, size_t count, int32_t x0,
                         int32_t spacing);

// Line distance in units for a spacing in mm at a density; 0 when they give
// none (a density of 0 or less or no number, a distance outside [1, 2^30]).
int32_t scan_line_distance(double spacing, double density);
// A shift in mm as units modulo the line distance, in [0, distance); 0 for
// a shift that is no finite number.
int32_t scan_shift_units(float shift, int32_t distance);

// The nearest place at or below value on the grid of lines through
// reference at the spacing.
int64_t align_to_grid(int64_t value, int64_t reference, int64_t spacing);

// One two-point stroke per inside span of each line of the region (lines on
// the pattern grid through reference, moved by shift; lines within margin of
// the source box's sides left out), low end first, turned by angle into
// out. reference receives the shifted point. Throws InfillFailedException as
// cut_scan_lines.
void emit_scan_lines(const OffsetSweepRegion& region, Point& reference, double angle,
                     int32_t margin, int32_t spacing, int32_t shift, Polylines& out);

// The points of the step lattice (multiples of step in y, lines from the
// box's left edge) strictly inside the region, line by line, bottom to top.
// Throws InfillFailedException as cut_scan_lines.
Points sample_grid_points(const ExPolygon& region, int32_t step, const BoundingBox& box);

} // namespace Plyvex
