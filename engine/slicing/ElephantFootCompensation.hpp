#pragma once

// Shrinking the first layers' outlines against the squash of the bed
// (elephant foot): each outline point moves inwards by the compensation, less
// or not at all where the material there is too thin to lose that much, so
// ribs, thin walls and narrow gaps survive.

#include "engine/geometry/ExPolygon.hpp"
#include "engine/geometry/SegmentGrid.hpp"
#include "engine/slicing/Flow.hpp"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace Plyvex {

// Where a point of a resampled outline comes from.
struct ResampleMark {
    // The input point that ends the segment this point lies on.
    uint64_t source_index = 0;
    // Inserted inside a segment rather than an input point.
    bool interpolated = false;
    // Distance along the outline, measured from the input's last point.
    double arc_position = 0;
};

// One region per input region, in order (not united). The minimum width the
// compensation must leave is the outer-wall flow's width plus its spacing.
ExPolygons compensate_elephant_foot(const ExPolygons& expolygons, const Flow& outer_wall_flow,
                                    double compensation_mm);

// Never empty for a non-empty region: a region too small to compensate, or
// one the shrink would split or erase, comes back unchanged.
ExPolygon compensate_elephant_foot_expolygon(const ExPolygon& expolygon,
                                             double min_contour_width_mm, double compensation_mm);

// The outline with segments no longer than `max_segment_length` (scaled),
// and one mark per point; empty for fewer than three points.
Points resample_outline(const Points& points, double max_segment_length,
                        std::vector<ResampleMark>& marks);

// Per point of the resampled outline `outline_index` of the grid's region,
// the distance inwards to the nearest other wall, ignoring the point's own
// neighbourhood along the outline; capped at `search_radius`.
std::vector<float> free_distances_along_outline(const SegmentGrid& grid, size_t outline_index,
                                                const Points& points,
                                                const std::vector<ResampleMark>& marks,
                                                double compensation, double search_radius);

// Blends each value with the values `band` (scaled) away along the closed
// outline on both sides; a value never grows in magnitude.
void smooth_compensation_band(const Points& points, float band, std::vector<float>& values,
                              float strength, size_t passes);

} // namespace Plyvex
