#pragma once

// The circle events of Boost's Voronoi builder, Boost's own but for the
// commonest kind on outlines: a point and two segments, the point an end of
// one of them (each corner of an outline meets its two sides and a side
// across). Boost finds that centre from the lines' crossing, which lies far
// off when the two sides are nearly parallel, as across a thin wall; the
// floating-point value then cancels so much that nearly every such event is
// redone in exact integers. The centre also has a closed form near the point:
// tangent to the first line at p, it is p - cross(d2, p - e2) perp(d1) / a
// with a = |d1||d2| + d1.d2, Boost's own denominator, and no cancellation
// but in the last sum with p. Its error is bounded the way Boost bounds its
// own; where the bound exceeds Boost's tolerance, Boost's evaluation runs.

#include "engine/geometry/VoronoiExactInt.hpp"

#include <boost/polygon/detail/voronoi_predicates.hpp>

#include <cmath>
#include <cstdint>

namespace Plyvex {

template <class Site, class Circle>
class VoronoiCircleFormation {
    using Predicates = boost::polygon::detail::voronoi_predicates<VoronoiExactTraits>;
    using Lazy = typename Predicates::template lazy_circle_formation_functor<Site, Circle>;
    using Fpt = boost::polygon::detail::robust_fpt<double>;
    using Dif = boost::polygon::detail::robust_dif<Fpt>;

public:
    void ppp(const Site& site1, const Site& site2, const Site& site3, Circle& circle) {
        m_boost.ppp(site1, site2, site3, circle);
    }
    void pps(const Site& site1, const Site& site2, const Site& site3, int segment_index,
             Circle& circle) {
        m_boost.pps(site1, site2, site3, segment_index, circle);
    }
    void pss(const Site& site1, const Site& site2, const Site& site3, int point_index,
             Circle& circle) {
        if (!corner_pss(site1, site2, site3, circle))
            m_boost.pss(site1, site2, site3, point_index, circle);
    }
    void sss(const Site& site1, const Site& site2, const Site& site3, Circle& circle) {
        m_boost.sss(site1, site2, site3, circle);
    }

private:
    // The event of point site1 and segments site2, site3 when the point ends
    // one of them; false, leaving `circle` alone, for any other event or a
    // bound Boost would not accept. The segments are read as Boost's pss
    // reads them, so the centre is the one its formula gives.
    static bool corner_pss(const Site& site1, const Site& site2, const Site& site3,
                           Circle& circle) {
        const auto& p = site1.point0();
        const auto& start1 = site2.point1();
        const auto& end1 = site2.point0();
        const auto& start2 = site3.point0();
        const auto& end2 = site3.point1();
        const bool on_first = p == start1 || p == end1;
        if (!on_first && p != start2 && p != end2)
            return false;
        const int64_t a1 = int64_t(end1.x()) - start1.x(), b1 = int64_t(end1.y()) - start1.y();
        const int64_t a2 = int64_t(end2.x()) - start2.x(), b2 = int64_t(end2.y()) - start2.y();
        const Fpt orientation(Predicates::robust_cross_product(b1, a1, b2, a2), 1.0);
        // Parallel lines take Boost's branch of their own.
        if (orientation.fpv() == 0)
            return false;
        const Fpt length1(std::sqrt(double(a1) * double(a1) + double(b1) * double(b1)), 2.0);
        const Fpt length2(std::sqrt(double(a2) * double(a2) + double(b2) * double(b2)), 2.0);
        // |d1||d2| + d1.d2, in Boost's steps.
        Fpt a(Predicates::robust_cross_product(a1, b1, -b2, a2), 1.0);
        if (!boost::polygon::detail::is_neg(a))
            a += length1 * length2;
        else
            a = (orientation * orientation) / (length1 * length2 - a);
        // Tangent to the line through p at p: the other line's cross product
        // with p, along the normal of p's own.
        const int64_t other_x = on_first ? a2 : a1, other_y = on_first ? b2 : b1;
        const auto& other_end = on_first ? end2 : end1;
        const int64_t own_x = on_first ? a1 : a2, own_y = on_first ? b1 : b2;
        const Fpt cross(Predicates::robust_cross_product(other_x, other_y,
                                                         int64_t(p.x()) - other_end.x(),
                                                         int64_t(p.y()) - other_end.y()),
                        1.0);
        const Fpt along = cross / a;
        Dif c_x, c_y;
        c_x += Fpt(double(p.x()));
        c_x += along * Fpt(double(own_y));
        c_y += Fpt(double(p.y()));
        c_y -= along * Fpt(double(own_x));
        Fpt radius = along * (on_first ? length1 : length2);
        if (boost::polygon::detail::is_neg(radius))
            radius = -radius;
        Dif lower_x = c_x;
        lower_x += radius;
        const Fpt x = c_x.dif(), y = c_y.dif(), lower = lower_x.dif();
        const double tolerance = Predicates::ULPS;
        if (x.ulp() > tolerance || y.ulp() > tolerance || lower.ulp() > tolerance)
            return false;
        circle = Circle(x.fpv(), y.fpv(), lower.fpv());
        return true;
    }

    Lazy m_boost;
};

// Boost's predicates with the circle events above.
struct VoronoiPredicates : boost::polygon::detail::voronoi_predicates<VoronoiExactTraits> {
    template <class Site, class Circle>
    using circle_formation_predicate =
        boost::polygon::detail::voronoi_predicates<VoronoiExactTraits>::circle_formation_predicate<
            Site, Circle, circle_existence_predicate<Site>, VoronoiCircleFormation<Site, Circle>>;
};

} // namespace Plyvex
