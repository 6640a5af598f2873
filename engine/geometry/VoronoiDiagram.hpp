#pragma once

#include "engine/geometry/Line.hpp"
#include "engine/geometry/Point.hpp"
#include "engine/geometry/VoronoiCircleFormation.hpp"
#include "engine/geometry/VoronoiExactInt.hpp"

#include <boost/polygon/voronoi.hpp>

// Lets Boost.Polygon read points and lines directly, so a diagram is built
// from the engine's segments without converting them.
namespace boost::polygon {

template <>
struct geometry_concept<Plyvex::Point> {
    using type = point_concept;
};

template <>
struct point_traits<Plyvex::Point> {
    using coordinate_type = int32_t;
    static coordinate_type get(const Plyvex::Point& p, orientation_2d orient) {
        return orient == HORIZONTAL ? p.x : p.y;
    }
};

template <>
struct geometry_concept<Plyvex::Line> {
    using type = segment_concept;
};

template <>
struct segment_traits<Plyvex::Line> {
    using coordinate_type = int32_t;
    using point_type = Plyvex::Point;
    static point_type get(const Plyvex::Line& line, direction_1d dir) {
        return dir.to_int() ? line.b : line.a;
    }
};

} // namespace boost::polygon

namespace Plyvex {

using VoronoiDiagram = boost::polygon::voronoi_diagram<double>;

// The diagram of segments [first, last), as boost::polygon::construct_voronoi
// builds it, with the faster exact arithmetic of VoronoiExactInt and the
// closer corner events of VoronoiCircleFormation.
template <class SegmentIterator>
void construct_segment_voronoi(SegmentIterator first, SegmentIterator last,
                               VoronoiDiagram* diagram) {
    boost::polygon::voronoi_builder<int32_t, VoronoiExactTraits, VoronoiPredicates> builder;
    boost::polygon::insert(first, last, &builder);
    builder.construct(diagram);
}

} // namespace Plyvex
