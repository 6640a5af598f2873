#pragma once

// The outlines of a set of areas cut into runs of a few segments, each
// run and each outline with its box: the nearest place on the outlines and
// whether a point lies inside skip the outlines and runs too far away or off
// the point's row. Tree branches ask both of the same avoidance areas for every
// node, and an avoidance outline runs round a whole layer of the object.

#include "engine/geometry/ExPolygon.hpp"
#include "engine/geometry/Point.hpp"

#include <cstdint>
#include <vector>

namespace Plyvex {

// A box of points, corners included.
struct OutlineBox {
    int32_t x0, y0, x1, y1;
};

class OutlineRuns {
public:
    OutlineRuns() = default;
    // The runs of `areas`; the queries take the same areas.
    explicit OutlineRuns(const ExPolygons& areas);

    // closest_point_on_expolygons(areas, p): the same point, ties and all.
    Point closest_point(const ExPolygons& areas, const Point& p) const;
    // Whether an area holds `p`, its border not counted.
    bool contains(const ExPolygons& areas, const Point& p) const;
    // Whether an area holds `p`, its border counted: areas_contain(areas, p).
    bool holds(const ExPolygons& areas, const Point& p) const;

private:
    struct Run {
        OutlineBox box;
        // The ring's segments [first, end); segment i runs from point i to
        // the next point.
        uint32_t first;
        uint32_t end;
    };
    // A contour or a hole, area after area, with its runs [first_run, end_run).
    struct Ring {
        OutlineBox box;
        uint32_t area;
        // 0 for the contour, else the hole's index plus one.
        uint32_t which;
        uint32_t first_run;
        uint32_t end_run;
    };
    // Whether an area holds `p`, its border counted or not.
    bool held(const ExPolygons& areas, const Point& p, bool border) const;
    // ClipperEngine::point_in_path of the ring.
    int point_in_ring(const ExPolygons& areas, const Ring& ring, const Point& p) const;

    std::vector<Run> m_runs;
    std::vector<Ring> m_rings;
};

} // namespace Plyvex
