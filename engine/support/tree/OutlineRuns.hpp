#pragma once

// The outlines of a set of areas cut into runs of a few dozen segments, each
// with its box, and each area with its contour's box: the nearest place on
// the outlines and whether a point lies inside skip the runs and areas too
// far away. Tree branches ask both of the same avoidance areas for every
// node, and an avoidance outline runs round a whole layer of the object.

#include "engine/geometry/ExPolygon.hpp"
#include "engine/geometry/Point.hpp"

#include <cstdint>
#include <vector>

namespace Plyvex {

class OutlineRuns {
public:
    OutlineRuns() = default;
    // The runs of `areas`; the queries take the same areas.
    explicit OutlineRuns(const ExPolygons& areas);

    // closest_point_on_expolygons(areas, p): the same point, ties and all.
    Point closest_point(const ExPolygons& areas, const Point& p) const;
    // Whether an area holds `p`, its border not counted.
    bool contains(const ExPolygons& areas, const Point& p) const;

private:
    struct Box {
        int32_t x0, y0, x1, y1;
    };
    struct Run {
        Box box;
        // The ring (contours and holes, area after area) and its segments
        // [first, end); segment i runs from point i to the next point.
        uint32_t ring;
        uint32_t first;
        uint32_t end;
    };
    struct Ring {
        uint32_t area;
        // 0 for the contour, else the hole's index plus one.
        uint32_t which;
    };
    std::vector<Run> m_runs;
    std::vector<Ring> m_rings;
    std::vector<Box> m_contour_boxes;
};

} // namespace Plyvex
