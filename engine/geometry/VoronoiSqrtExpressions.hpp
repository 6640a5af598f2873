#pragma once

// Boost's evaluator of sums of integers times square roots, for the exact
// types of VoronoiExactInt.hpp. Its floating-point steps are Boost's, in
// Boost's order, so every value is the same; only the integer work differs.
// Boost forms the same products again at each level of a sum (the squares
// A[i]^2 B[i] of a two-term sum reappear in the three-term sum around it,
// and in the four-term one) and multiplies by the constants 1 and 2; here
// each square is formed once and the constants cost nothing. On finely
// divided outlines nearly every circle event of three segments goes through
// this evaluator, so these products are a large share of a wall's time.

#include "engine/geometry/VoronoiExactInt.hpp"

#include <boost/polygon/detail/voronoi_robust_fpt.hpp>

namespace boost::polygon::detail {

template <>
class robust_sqrt_expr<Plyvex::VoronoiExactInt, Plyvex::VoronoiExtendedDouble,
                       Plyvex::VoronoiToExtendedDouble> {
    using Int = Plyvex::VoronoiExactInt;
    using Fpt = Plyvex::VoronoiExtendedDouble;

public:
    // A[0] * sqrt(B[0]).
    Fpt eval1(const Int* A, const Int* B) const {
        const Fpt a = convert(A[0]);
        const Fpt b = convert(B[0]);
        return a * Plyvex::get_sqrt(b);
    }

    // A[0] * sqrt(B[0]) + A[1] * sqrt(B[1]).
    Fpt eval2(const Int* A, const Int* B) const {
        Squares squares;
        return eval2(A, B, squares);
    }

    // A[0] * sqrt(B[0]) + A[1] * sqrt(B[1]) + A[2] * sqrt(B[2]).
    Fpt eval3(const Int* A, const Int* B) const {
        Squares first;
        const Fpt a = eval2(A, B, first);
        const Fpt b = eval1(A + 2, B + 2);
        if (same_side(a, b))
            return a + b;
        first.form(A, B);
        const Int sum = first.sum() - square(A[2], B[2]);
        const Int half_cross = A[0] * A[1];
        return eval2_rational(sum, half_cross + half_cross, B[0] * B[1]) / (a - b);
    }

    // A[0] * sqrt(B[0]) + A[1] * sqrt(B[1]) + A[2] * sqrt(B[2]) + A[3] * sqrt(B[3]).
    Fpt eval4(const Int* A, const Int* B) const {
        Squares first, second;
        const Fpt a = eval2(A, B, first);
        const Fpt b = eval2(A + 2, B + 2, second);
        if (same_side(a, b))
            return a + b;
        first.form(A, B);
        second.form(A + 2, B + 2);
        Int tA[3], tB[3];
        tA[0] = first.sum() - second.sum();
        tB[0] = 1;
        tA[1] = A[0] * A[1];
        tA[1] = tA[1] + tA[1];
        tB[1] = B[0] * B[1];
        tA[2] = A[2] * A[3];
        tA[2] = -(tA[2] + tA[2]);
        tB[2] = B[2] * B[3];
        return eval3(tA, tB) / (a - b);
    }

private:
    // A[0]^2 B[0] and A[1]^2 B[1] of a two-term sum, formed when first needed.
    struct Squares {
        Int of[2];
        bool formed = false;

        void form(const Int* A, const Int* B) {
            if (formed)
                return;
            of[0] = square(A[0], B[0]);
            of[1] = square(A[1], B[1]);
            formed = true;
        }
        Int sum() const { return of[0] + of[1]; }
    };

    static Int square(const Int& a, const Int& b) { return a * a * b; }

    // Boost's test for adding the two terms as they are: they do not have
    // opposite signs.
    static bool same_side(const Fpt& a, const Fpt& b) {
        return (!Plyvex::is_neg(a) && !Plyvex::is_neg(b)) ||
               (!Plyvex::is_pos(a) && !Plyvex::is_pos(b));
    }

    Fpt eval2(const Int* A, const Int* B, Squares& squares) const {
        const Fpt a = eval1(A, B);
        const Fpt b = eval1(A + 1, B + 1);
        if (same_side(a, b))
            return a + b;
        squares.form(A, B);
        return convert(squares.of[0] - squares.of[1]) / (a - b);
    }

    // eval2 of {a0, a1} over {1, b1}: the three-term sum's inner step.
    Fpt eval2_rational(const Int& a0, const Int& a1, const Int& b1) const {
        const Int one = 1;
        const Fpt a = convert(a0) * Plyvex::get_sqrt(convert(one));
        const Fpt b = convert(a1) * Plyvex::get_sqrt(convert(b1));
        if (same_side(a, b))
            return a + b;
        return convert(a0 * a0 - a1 * a1 * b1) / (a - b);
    }

    Plyvex::VoronoiToExtendedDouble convert;
};

} // namespace boost::polygon::detail
