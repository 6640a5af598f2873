#pragma once

// Growing source regions into the boundary regions they touch, in waves of
// bounded step, so that growth follows the boundary's shape instead of
// jumping across narrow necks. Every grown piece remembers its source and
// its boundary region. Pure functions of their inputs; scaled units.

#include "engine/geometry/BoundingBox.hpp"
#include "engine/geometry/ExPolygon.hpp"

#include <cstdint>
#include <vector>

namespace Plyvex {

// The step plan of one expansion.
struct GrowthParams {
    // The first offset that makes a source overlap what it touches.
    float seed_offset = 0;
    float first_step = 0;
    float next_step = 0;
    uint64_t next_step_count = 0;
    // How far beyond the wave paths the boundary can be reached.
    float trim_margin = 0;
    double offset_arc_tolerance = 0;
    double offset_min_edge = 0;

    // The plan for growing by `full_growth` in steps of about `step`, at most
    // `max_steps` of them (0: no limit). A growth or step that is not
    // positive gives the empty plan, which grows nothing.
    static GrowthParams make(float full_growth, float step, uint64_t max_steps);
    bool empty() const { return !(first_step > 0); }
};

// A piece of a source's seed outline lying in one boundary region: open, or
// closed with its last point repeating the first.
struct WavePath {
    uint32_t src_id = 0;
    uint32_t boundary_id = 0;
    Points path;
};

struct RegionGrowth {
    Polygon polygon;
    uint32_t src_id = 0;
    uint32_t boundary_id = 0;
};

struct RegionGrowthEx {
    ExPolygon expolygon;
    uint32_t src_id = 0;
    uint32_t boundary_id = 0;
};

// Which of a list of regions holds a point: the first in list order whose
// box (grown by 100 units) and area, border included, contain it.
class ExPolygonBoxIndex {
public:
    explicit ExPolygonBoxIndex(const ExPolygons& regions);
    // -1 when none does.
    int64_t first_containing(const Point& p) const;

private:
    const ExPolygons& m_regions;
    std::vector<BoundingBox> m_boxes;
};

// The sources' outlines offset by `seed_offset`, cut into the pieces that lie
// inside the boundary regions, each tagged with its source and region; with
// `sort`, ordered by region, then source.
std::vector<WavePath> trace_wave_paths(const ExPolygons& sources, const ExPolygons& boundary,
                                       float seed_offset, bool sort);
// Grows each run of waves with one source and one boundary region inside
// that region, wave by wave.
std::vector<RegionGrowth> grow_wave_groups(const std::vector<WavePath>& waves,
                                           const ExPolygons& boundary, const GrowthParams& params);
std::vector<RegionGrowth> grow_regions(const ExPolygons& sources, const ExPolygons& boundary,
                                       const GrowthParams& params);
// The growth of each (region, source) run as regions.
std::vector<RegionGrowthEx> grow_regions_ex(const std::vector<WavePath>& waves,
                                            const ExPolygons& boundary, const GrowthParams& params);
// Each source united with its growth (sources are consumed, growth is sorted
// by source): at most one region per source, in source order; where the
// union falls apart, the piece holding the source's first contour point.
ExPolygons merge_growth_into_sources(ExPolygons& sources, std::vector<RegionGrowth>& growth);

} // namespace Plyvex
