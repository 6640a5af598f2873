#pragma once

// The circle events of Boost's Voronoi builder, Boost's own but where a
// point site ends one of the segments, or two segments share an end: on
// outlines nearly every event, each corner meeting its sides and a side
// across. Boost's general forms then work from far-off values (the crossing
// of two nearly parallel lines, as across a thin wall; the lines' offsets
// from the origin) that cancel so much that most such events are redone in
// exact integers. Around the shared point each centre has a closed form
// without that cancellation; its error is bounded the way Boost bounds its
// own (robust_fpt), and where the bound on one of its values exceeds Boost's
// tolerance Boost's exact evaluation redoes that value. The values differ from Boost's by a few
// units in the last place (a few dozen at most, within that tolerance), as its own floating-point
// and exact values do.

#include "engine/geometry/VoronoiExactInt.hpp"

#include <boost/polygon/detail/voronoi_predicates.hpp>

#include <array>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <utility>

namespace Plyvex {

template <class Site, class Circle>
class VoronoiCircleFormation {
    using Predicates = boost::polygon::detail::voronoi_predicates<VoronoiExactTraits>;
    using Lazy = typename Predicates::template lazy_circle_formation_functor<Site, Circle>;
    using Exact = typename Predicates::template mp_circle_formation_functor<Site, Circle>;
    using Fpt = boost::polygon::detail::robust_fpt<double>;
    using Dif = boost::polygon::detail::robust_dif<Fpt>;

public:
    void ppp(const Site& site1, const Site& site2, const Site& site3, Circle& circle) {
        m_boost.ppp(site1, site2, site3, circle);
    }
    // Where a closed form applies, Boost's exact evaluation redoes only the
    // values whose bound exceeds its tolerance; elsewhere Boost's own
    // evaluation runs.
    void pps(const Site& site1, const Site& site2, const Site& site3, int segment_index,
             Circle& circle) {
        const Fit fit = corner_pps(site1, site2, site3, circle);
        if (!fit.formed)
            m_boost.pps(site1, site2, site3, segment_index, circle);
        else if (fit.misses())
            m_exact.pps(site1, site2, site3, segment_index, circle, fit.x, fit.y, fit.lower);
    }
    void pss(const Site& site1, const Site& site2, const Site& site3, int point_index,
             Circle& circle) {
        Fit fit = corner_pss(site1, site2, site3, circle);
        if (!fit.formed || fit.misses()) {
            Circle joined;
            const Fit other = joined_pss(site1, site2, site3, point_index, joined);
            if (other.formed && (!fit.formed || !other.misses())) {
                fit = other;
                circle = joined;
            }
        }
        if (!fit.formed)
            m_boost.pss(site1, site2, site3, point_index, circle);
        else if (fit.misses())
            m_exact.pss(site1, site2, site3, point_index, circle, fit.x, fit.y, fit.lower);
    }
    void sss(const Site& site1, const Site& site2, const Site& site3, Circle& circle) {
        const Fit fit = corner_sss(site1, site2, site3, circle);
        if (!fit.formed)
            m_boost.sss(site1, site2, site3, circle);
        else if (fit.misses())
            m_exact.sss(site1, site2, site3, circle, fit.x, fit.y, fit.lower);
    }

private:
    // A closed form's circle: whether the form applied, and which of its
    // centre's x and y and its rightmost x have a bound beyond Boost's
    // tolerance.
    struct Fit {
        bool formed = false;
        bool x = false, y = false, lower = false;

        bool misses() const { return x || y || lower; }
    };

    // The event of points site1, site2 and segment site3 when one point e
    // ends the segment: the circle through the other point p touches the
    // line at e, its centre e + perp(d) |p - e|^2 / (2 d x (p - e)). Boost's
    // general form measures the distance to the line from whole coordinates.
    // Not formed, leaving `circle` alone, for any other event.
    static Fit corner_pps(const Site& site1, const Site& site2, const Site& site3, Circle& circle) {
        const auto& start = site3.point0();
        const auto& end = site3.point1();
        const bool first_ends = site1.point0() == start || site1.point0() == end;
        const bool second_ends = site2.point0() == start || site2.point0() == end;
        if (first_ends == second_ends)
            return {};
        const auto& e = first_ends ? site1.point0() : site2.point0();
        const auto& p = first_ends ? site2.point0() : site1.point0();
        const int64_t a = int64_t(end.x()) - start.x(), b = int64_t(end.y()) - start.y();
        const int64_t dx = int64_t(p.x()) - e.x(), dy = int64_t(p.y()) - e.y();
        const Fpt cross(Predicates::robust_cross_product(a, b, dx, dy), 1.0);
        if (cross.fpv() == 0)
            return {};
        const Fpt square(double(dx) * double(dx) + double(dy) * double(dy), 2.0);
        const Fpt along = square / (cross * Fpt(2.0));
        return circle_about(e, along, -Fpt(double(b)), Fpt(double(a)), length(a, b),
                            Fpt(double(a) * double(a), 1.0), circle);
    }

    // Segments site2 and site3 of a point and two segments as Boost's pss
    // reads them, site2 backwards: the directions (a1, b1) and (a2, b2),
    // their lengths, d2 x d1 and |d1||d2| + d1.d2.
    struct SidePair {
        std::array<int64_t, 4> directions;
        Fpt orientation, length1, length2, a;
    };

    // False for parallel segments, which take Boost's branch of their own.
    static bool read_sides(const Site& site2, const Site& site3, SidePair& sides) {
        const int64_t a1 = int64_t(site2.x0()) - site2.x1(), b1 = int64_t(site2.y0()) - site2.y1();
        const int64_t a2 = int64_t(site3.x1()) - site3.x0(), b2 = int64_t(site3.y1()) - site3.y0();
        sides.orientation = Fpt(Predicates::robust_cross_product(b1, a1, b2, a2), 1.0);
        if (sides.orientation.fpv() == 0)
            return false;
        sides.directions = {a1, b1, a2, b2};
        sides.length1 = length(a1, b1);
        sides.length2 = length(a2, b2);
        sides.a = outer_sum(a1, b1, a2, b2, sides.length1, sides.length2);
        return true;
    }

    // The event of point site1 and segments site2, site3 when the point ends
    // one of them; not formed, leaving `circle` alone, for any other event.
    // The segments are read as Boost's pss
    // reads them, so the centre is the one its formula gives.
    static Fit corner_pss(const Site& site1, const Site& site2, const Site& site3, Circle& circle) {
        const auto& p = site1.point0();
        const bool on_first = p == site2.point0() || p == site2.point1();
        if (!on_first && p != site3.point0() && p != site3.point1())
            return {};
        SidePair s;
        if (!read_sides(site2, site3, s))
            return {};
        const auto [a1, b1, a2, b2] = s.directions;
        // Tangent to the line through p at p: the other line's cross product
        // with p, along the normal of p's own.
        const int64_t other_x = on_first ? a2 : a1, other_y = on_first ? b2 : b1;
        const auto& other_end = on_first ? site3.point1() : site2.point0();
        const int64_t own_x = on_first ? a1 : a2, own_y = on_first ? b1 : b2;
        const Fpt cross(Predicates::robust_cross_product(other_x, other_y,
                                                         int64_t(p.x()) - other_end.x(),
                                                         int64_t(p.y()) - other_end.y()),
                        1.0);
        const Fpt along = cross / s.a;
        return circle_about(p, along, Fpt(double(own_y)), -Fpt(double(own_x)),
                            on_first ? s.length1 : s.length2,
                            Fpt(double(own_x) * double(own_x), 1.0), circle);
    }

    // The event of point site1 and segments site2, site3 that share an end v
    // (as adjacent pieces of an outline facing a corner across): Boost's
    // centre I + t D, D = d1 |d2| + d2 |d1| along the lines' bisector and t a
    // root of a^2 t^2 + 2 b t + |I - p|^2 = 0, b = (I - p).D. Boost finds the
    // lines' crossing I from their offsets from the origin, which cancel
    // nearly away on nearly parallel pieces; here I is v itself. The root
    // whose sum would cancel is taken as the product of the roots over the
    // other. Not formed, leaving `circle` alone, for segments without a
    // shared end.
    static Fit joined_pss(const Site& site1, const Site& site2, const Site& site3, int point_index,
                          Circle& circle) {
        const auto* v = &site2.point0();
        if (*v != site3.point0() && *v != site3.point1()) {
            v = &site2.point1();
            if (*v != site3.point0() && *v != site3.point1())
                return {};
        }
        SidePair s;
        if (!read_sides(site2, site3, s))
            return {};
        const auto [a1, b1, a2, b2] = s.directions;
        const Fpt& a = s.a;
        const auto& p = site1.point0();
        const int64_t wx = int64_t(v->x()) - p.x(), wy = int64_t(v->y()) - p.y();
        // p's distances from the two lines, times their lengths, as Boost
        // measures them.
        const Fpt or1(Predicates::robust_cross_product(b1, a1, wy, wx), 1.0);
        const Fpt or2(Predicates::robust_cross_product(a2, b2, wx, wy), 1.0);
        const Fpt det = Fpt(2.0) * a * or1 * or2;
        if (boost::polygon::detail::is_neg(det))
            return {};
        const Fpt root = det.sqrt();
        const Fpt dx = bisector_term(a1, b1, a2, b2, s.length1, s.length2);
        const Fpt dy = bisector_term(b1, a1, b2, a2, s.length1, s.length2);
        Dif b;
        b += Fpt(double(wx)) * dx;
        b += Fpt(double(wy)) * dy;
        const Fpt b_value = b.dif();
        // Boost takes the greater root for a point that comes second.
        const bool greater = point_index == 2;
        Fpt along;
        if (greater ? boost::polygon::detail::is_neg(b_value)
                    : boost::polygon::detail::is_pos(b_value)) {
            along = (greater ? root - b_value : -b_value - root) / (a * a);
        } else {
            const Fpt square(double(wx) * double(wx) + double(wy) * double(wy), 2.0);
            along = square / (greater ? -b_value - root : root - b_value);
        }
        Fpt radius = s.orientation;
        if (boost::polygon::detail::is_neg(radius))
            radius = -radius;
        // orientation^2 - dx^2 = dy^2 - a^2, as |D|^2 = a^2 + orientation^2.
        Dif rest;
        rest += dy * dy;
        rest -= a * a;
        return circle_about(*v, along, dx, dy, radius, rest.dif(), circle);
    }

    // The event of three segments when two of them share an end v: the
    // centre is v + r m, m = (n1 + n2) / (1 + n1.n2) off the two lines by one
    // each (n the unit normals Boost's signed distances use), r making the
    // third line as far. Boost solves all three lines at once, its terms the
    // lines' offsets from the origin, so that adjacent pieces of a curve
    // facing a side across cancel them nearly away. Not formed, leaving
    // `circle` alone, for three segments without a shared end.
    static Fit corner_sss(const Site& site1, const Site& site2, const Site& site3, Circle& circle) {
        const Site* sites[3] = {&site1, &site2, &site3};
        for (int k = 0; k < 3; ++k) {
            const Site& first = *sites[(k + 1) % 3];
            const Site& second = *sites[(k + 2) % 3];
            for (const auto* end : {&first.point0(), &first.point1()})
                if (*end == second.point0() || *end == second.point1())
                    return corner_sss(*end, first, second, *sites[k], circle);
        }
        return {};
    }

    template <class SitePoint>
    static Fit corner_sss(const SitePoint& v, const Site& first, const Site& second,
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
        // |d1||d2||d3| (1 + c12 - c13 - c23), c the cosines between the
        // directions, is 4 cos(h12) sin(h13) sin(h23) |d1||d2||d3|, h the
        // half angles: on three nearly parallel lines (consecutive pieces of
        // a curve) the cosines cancel, the half-angle terms do not. The
        // signs are those of the angles, the last two taken in (-pi, pi].
        const Fpt gap13 = outer_sum(a1, b1, -a3, -b3, length1, length3);
        const Fpt gap23 = outer_sum(a2, b2, -a3, -b3, length2, length3);
        Fpt denominator = (Fpt(2.0) * sum * gap13 * gap23).sqrt();
        if (denominator.fpv() == 0)
            return {};
        const double cross31 = Predicates::robust_cross_product(a3, b3, a1, b1);
        const double cross32 = Predicates::robust_cross_product(a3, b3, a2, b2);
        const bool up13 = cross31 >= 0, up23 = cross32 >= 0;
        bool positive = up13 == up23;
        if (!positive) {
            const double cross21 = Predicates::robust_cross_product(a2, b2, a1, b1);
            positive = up13 ? cross21 < 0 : cross21 > 0;
        }
        if (!positive)
            denominator = -denominator;
        Dif normal_x, normal_y;
        normal_x += Fpt(double(b1)) * length2;
        normal_x += Fpt(double(b2)) * length1;
        normal_y += Fpt(double(a1)) * length2;
        normal_y += Fpt(double(a2)) * length1;
        const Fpt along = cross / denominator;
        // sum^2 - normal_x^2 = normal_y^2 - sum (|d1||d2| - d1.d2), as the
        // normal's |n|^2 = 2 |d1||d2| sum.
        const Fpt normal = normal_y.dif();
        Dif rest;
        rest += normal * normal;
        rest -= sum * outer_sum(a1, b1, -a2, -b2, length1, length2);
        return circle_about(v, along, -normal_x.dif(), normal, sum, rest.dif(), circle);
    }

    // Below 2^26 a side the squares and their sum are exact: only the root
    // rounds.
    static Fpt length(int64_t a, int64_t b) {
        const bool exact = std::abs(a) < (int64_t(1) << 26) && std::abs(b) < (int64_t(1) << 26);
        return Fpt(std::sqrt(double(a) * double(a) + double(b) * double(b)), exact ? 1.0 : 2.0);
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

    // x1 |d2| + x2 |d1| of directions d1 = (x1, y1), d2 = (x2, y2), a
    // coordinate of their bisector: as a sum where x1 and x2 do not have
    // opposite signs, else as (x1^2 |d2|^2 - x2^2 |d1|^2) / (x1 |d2| - x2 |d1|)
    // with the numerator (x1 y2 - x2 y1)(x1 y2 + x2 y1) in whole numbers.
    static Fpt bisector_term(int64_t x1, int64_t y1, int64_t x2, int64_t y2, const Fpt& length1,
                             const Fpt& length2) {
        if ((x1 <= 0 && x2 <= 0) || (x1 >= 0 && x2 >= 0))
            return Fpt(double(x1)) * length2 + Fpt(double(x2)) * length1;
        const Fpt difference(Predicates::robust_cross_product(x1, x2, y1, y2), 1.0);
        const Fpt sum(Predicates::robust_cross_product(x1, -x2, y1, y2), 1.0);
        return difference * sum / (Fpt(double(x1)) * length2 - Fpt(double(x2)) * length1);
    }

    // The circle about point + along (x, y) of radius |along| r, where
    // Boost's tolerance bounds its centre and its rightmost x; `rest` is
    // r^2 - x^2. The rightmost x is point.x + |along| (r + s x), s the sign
    // of along. Where s x < 0 (the centre to the left of `point`) that sum
    // cancels on circles as large as the coordinates; if the bound then
    // fails, it is taken as (r^2 - x^2) / (r - s x).
    template <class SitePoint>
    static Fit circle_about(const SitePoint& point, const Fpt& along, const Fpt& x, const Fpt& y,
                            const Fpt& r, const Fpt& rest, Circle& circle) {
        Dif c_x, c_y;
        c_x += Fpt(double(point.x()));
        c_x += along * x;
        c_y += Fpt(double(point.y()));
        c_y += along * y;
        const bool backward = boost::polygon::detail::is_neg(along);
        const Fpt size = backward ? -along : along;
        const Fpt ahead = backward ? -x : x;
        Dif lower_x = c_x;
        lower_x += size * r;
        Fpt lower = lower_x.dif();
        const double tolerance = Predicates::ULPS;
        if (lower.ulp() > tolerance && boost::polygon::detail::is_neg(ahead)) {
            Dif reach;
            reach += Fpt(double(point.x()));
            reach += size * (rest / (r - ahead));
            lower = reach.dif();
        }
        const Fpt centre_x = c_x.dif(), centre_y = c_y.dif();
        circle = Circle(centre_x.fpv(), centre_y.fpv(), lower.fpv());
        return {true, centre_x.ulp() > tolerance, centre_y.ulp() > tolerance,
                lower.ulp() > tolerance};
    }

    Lazy m_boost;
    Exact m_exact;
};

// Boost's predicates with the circle events above.
struct VoronoiPredicates : boost::polygon::detail::voronoi_predicates<VoronoiExactTraits> {
    template <class Site, class Circle>
    using circle_formation_predicate =
        boost::polygon::detail::voronoi_predicates<VoronoiExactTraits>::circle_formation_predicate<
            Site, Circle, circle_existence_predicate<Site>, VoronoiCircleFormation<Site, Circle>>;
};

} // namespace Plyvex
