#pragma once

// The circle events of Boost's Voronoi builder, Boost's own but where a
// point site ends one of the segments, or two segments share an end: on
// outlines nearly every event, each corner meeting its sides and a side
// across. Boost's general forms then work from far-off values (the crossing
// of two nearly parallel lines, as across a thin wall; the lines' offsets
// from the origin) that cancel so much that most such events are redone in
// exact integers. Around the shared point each centre has a closed form
// without that cancellation; its error is bounded the way Boost bounds its
// own (robust_fpt), and where the bound exceeds Boost's tolerance Boost's
// evaluation runs. The values differ from Boost's by a few units in the last
// place, as its own floating-point and exact values do.

#include "engine/geometry/VoronoiExactInt.hpp"

#include <boost/polygon/detail/voronoi_predicates.hpp>

#include <cmath>
#include <cstdint>
#include <utility>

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
        if (!corner_pps(site1, site2, site3, circle))
            m_boost.pps(site1, site2, site3, segment_index, circle);
    }
    void pss(const Site& site1, const Site& site2, const Site& site3, int point_index,
             Circle& circle) {
        if (!corner_pss(site1, site2, site3, circle))
            m_boost.pss(site1, site2, site3, point_index, circle);
    }
    void sss(const Site& site1, const Site& site2, const Site& site3, Circle& circle) {
        if (!corner_sss(site1, site2, site3, circle))
            m_boost.sss(site1, site2, site3, circle);
    }

private:
    // The event of points site1, site2 and segment site3 when one point e
    // ends the segment: the circle through the other point p touches the
    // line at e, its centre e + perp(d) |p - e|^2 / (2 d x (p - e)). Boost's
    // general form measures the distance to the line from whole coordinates.
    // False, leaving `circle` alone, for any other event or a bound Boost
    // would not accept.
    static bool corner_pps(const Site& site1, const Site& site2, const Site& site3,
                           Circle& circle) {
        const auto& start = site3.point0();
        const auto& end = site3.point1();
        const bool first_ends = site1.point0() == start || site1.point0() == end;
        const bool second_ends = site2.point0() == start || site2.point0() == end;
        if (first_ends == second_ends)
            return false;
        const auto& e = first_ends ? site1.point0() : site2.point0();
        const auto& p = first_ends ? site2.point0() : site1.point0();
        const int64_t a = int64_t(end.x()) - start.x(), b = int64_t(end.y()) - start.y();
        const int64_t dx = int64_t(p.x()) - e.x(), dy = int64_t(p.y()) - e.y();
        const Fpt cross(Predicates::robust_cross_product(a, b, dx, dy), 1.0);
        if (cross.fpv() == 0)
            return false;
        const Fpt square(double(dx) * double(dx) + double(dy) * double(dy), 2.0);
        const Fpt along = square / (cross * Fpt(2.0));
        return circle_about(e, along, -Fpt(double(b)), Fpt(double(a)), length(a, b), circle);
    }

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
        const Fpt length1 = length(a1, b1), length2 = length(a2, b2);
        const Fpt a = outer_sum(a1, b1, a2, b2, length1, length2);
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
        return circle_about(p, along, Fpt(double(own_y)), -Fpt(double(own_x)),
                            on_first ? length1 : length2, circle);
    }

    // The event of three segments when two of them share an end v: the
    // centre is v + r m, m = (n1 + n2) / (1 + n1.n2) off the two lines by one
    // each (n the unit normals Boost's signed distances use), r making the
    // third line as far. Boost solves all three lines at once, its terms the
    // lines' offsets from the origin, so that adjacent pieces of a curve
    // facing a side across cancel them nearly away. False, leaving `circle`
    // alone, for three segments without a shared end or a bound Boost would
    // not accept.
    static bool corner_sss(const Site& site1, const Site& site2, const Site& site3,
                           Circle& circle) {
        const Site* sites[3] = {&site1, &site2, &site3};
        for (int k = 0; k < 3; ++k) {
            const Site& first = *sites[(k + 1) % 3];
            const Site& second = *sites[(k + 2) % 3];
            for (const auto* end : {&first.point0(), &first.point1()})
                if (*end == second.point0() || *end == second.point1())
                    return corner_sss(*end, first, second, *sites[k], circle);
        }
        return false;
    }

    template <class SitePoint>
    static bool corner_sss(const SitePoint& v, const Site& first, const Site& second,
                           const Site& third, Circle& circle) {
        const auto direction = [](const Site& s) {
            return std::pair<int64_t, int64_t>(int64_t(s.x1()) - s.x0(), int64_t(s.y1()) - s.y0());
        };
        const auto [a1, b1] = direction(first);
        const auto [a2, b2] = direction(second);
        const auto [a3, b3] = direction(third);
        const Fpt length1 = length(a1, b1), length2 = length(a2, b2), length3 = length(a3, b3);
        const Fpt sum = outer_sum(a1, b1, a2, b2, length1, length2);
        // v's signed distance from the third line, times its length.
        const Fpt cross(Predicates::robust_cross_product(a3, b3, int64_t(v.x()) - third.x0(),
                                                         int64_t(v.y()) - third.y0()),
                        1.0);
        const Fpt dot31(Predicates::robust_cross_product(a3, b3, -b1, a1), 1.0);
        const Fpt dot32(Predicates::robust_cross_product(a3, b3, -b2, a2), 1.0);
        Dif denominator;
        denominator += length3 * sum;
        denominator -= dot31 * length2;
        denominator -= dot32 * length1;
        Dif normal_x, normal_y;
        normal_x += Fpt(double(b1)) * length2;
        normal_x += Fpt(double(b2)) * length1;
        normal_y += Fpt(double(a1)) * length2;
        normal_y += Fpt(double(a2)) * length1;
        const Fpt along = cross / denominator.dif();
        return circle_about(v, along, -normal_x.dif(), normal_y.dif(), sum, circle);
    }

    static Fpt length(int64_t a, int64_t b) {
        return Fpt(std::sqrt(double(a) * double(a) + double(b) * double(b)), 2.0);
    }

    // |d1||d2| + d1.d2 of directions d1 = (a1, b1), d2 = (a2, b2), in Boost's
    // steps: as a sum where d1.d2 >= 0, else as |d1 x d2|^2 / (|d1||d2| - d1.d2).
    static Fpt outer_sum(int64_t a1, int64_t b1, int64_t a2, int64_t b2, const Fpt& length1,
                         const Fpt& length2) {
        const Fpt dot(Predicates::robust_cross_product(a1, b1, -b2, a2), 1.0);
        if (!boost::polygon::detail::is_neg(dot))
            return dot + length1 * length2;
        const Fpt cross(Predicates::robust_cross_product(b1, a1, b2, a2), 1.0);
        return (cross * cross) / (length1 * length2 - dot);
    }

    // The circle about point + along (x, y) of radius |along r|, where
    // Boost's tolerance bounds its centre and its rightmost x.
    template <class SitePoint>
    static bool circle_about(const SitePoint& point, const Fpt& along, const Fpt& x, const Fpt& y,
                             const Fpt& r, Circle& circle) {
        Dif c_x, c_y;
        c_x += Fpt(double(point.x()));
        c_x += along * x;
        c_y += Fpt(double(point.y()));
        c_y += along * y;
        Fpt radius = along * r;
        if (boost::polygon::detail::is_neg(radius))
            radius = -radius;
        Dif lower_x = c_x;
        lower_x += radius;
        const Fpt centre_x = c_x.dif(), centre_y = c_y.dif(), lower = lower_x.dif();
        const double tolerance = Predicates::ULPS;
        if (centre_x.ulp() > tolerance || centre_y.ulp() > tolerance || lower.ulp() > tolerance)
            return false;
        circle = Circle(centre_x.fpv(), centre_y.fpv(), lower.fpv());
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
