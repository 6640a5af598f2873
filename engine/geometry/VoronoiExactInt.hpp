#pragma once

// The exact integer arithmetic of Boost's Voronoi builder, on 64-bit limbs.
// Where its floating-point predicates cannot decide, the builder redoes the
// circle events in exact integers; on finely divided outlines that is a large
// share of a wall's time, nearly all of it in multiplications. Boost's own
// type multiplies 32-bit chunks; this one multiplies 64-bit limbs, a quarter
// of the steps. The values are the same integers, and their conversion to
// floating point reads the same top 96 bits in the same order, so every
// diagram comes out bit for bit as with Boost's type.

#include "engine/geometry/VoronoiExtendedDouble.hpp"

#include <boost/polygon/detail/voronoi_ctypes.hpp>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <stdexcept>
#include <utility>

namespace Plyvex {

class VoronoiExactInt {
public:
    VoronoiExactInt() = default;
    VoronoiExactInt(int32_t value) : VoronoiExactInt(int64_t(value)) {}
    VoronoiExactInt(int64_t value) {
        if (value == 0)
            return;
        // The magnitude of the most negative value still fits 64 bits.
        m_limbs[0] = value < 0 ? uint64_t(0) - uint64_t(value) : uint64_t(value);
        // The second limb is read, unused, by the inline two-limb steps.
        m_limbs[1] = 0;
        m_count = value < 0 ? -1 : 1;
    }

    VoronoiExactInt(const VoronoiExactInt& other) { *this = other; }
    VoronoiExactInt& operator=(const VoronoiExactInt& other) {
        m_count = other.m_count;
        // Mostly one to four limbs: a loop, not a call.
        for (size_t i = 0, n = other.size(); i < n; ++i)
            m_limbs[i] = other.m_limbs[i];
        return *this;
    }

    bool is_pos() const { return m_count > 0; }
    bool is_neg() const { return m_count < 0; }
    bool is_zero() const { return m_count == 0; }

    VoronoiExactInt operator-() const {
        VoronoiExactInt negated = *this;
        negated.m_count = -negated.m_count;
        return negated;
    }

    // Sums of one or two limbs each, the commonest, inline; the rest is a
    // call.
    [[gnu::always_inline]] VoronoiExactInt operator+(const VoronoiExactInt& other) const {
        if (std::abs(m_count) == 1 && std::abs(other.m_count) == 1)
            return single_limb_sum(other, m_count < 0, other.m_count < 0);
        if (one_or_two_limbs() && other.one_or_two_limbs())
            return small_sum(*this, other, m_count < 0, other.m_count < 0);
        return signed_sum(*this, other, false);
    }
    [[gnu::always_inline]] VoronoiExactInt operator-(const VoronoiExactInt& other) const {
        if (std::abs(m_count) == 1 && std::abs(other.m_count) == 1)
            return single_limb_sum(other, m_count < 0, other.m_count >= 0);
        if (one_or_two_limbs() && other.one_or_two_limbs())
            return small_sum(*this, other, m_count < 0, other.m_count >= 0);
        return signed_sum(*this, other, true);
    }

    // Single limbs times each other (differences of coordinates, mostly) are
    // most products, and one or two limbs times two (the cross products
    // built on them) most of the rest: those are small enough to inline where
    // Boost's predicates multiply; the rest is a call.
    [[gnu::always_inline]] VoronoiExactInt operator*(const VoronoiExactInt& other) const {
        if (std::abs(m_count) != 1 || std::abs(other.m_count) != 1) {
            if (one_or_two_limbs() && other.one_or_two_limbs())
                return small_product(*this, other);
            return multiply(*this, other);
        }
        VoronoiExactInt product;
        const Wide t = Wide(m_limbs[0]) * other.m_limbs[0];
        product.m_limbs[0] = uint64_t(t);
        product.m_limbs[1] = uint64_t(t >> 64);
        const int32_t count = product.m_limbs[1] != 0 ? 2 : 1;
        product.m_count = (m_count < 0) != (other.m_count < 0) ? -count : count;
        return product;
    }
    VoronoiExactInt operator*(int32_t other) const { return *this * VoronoiExactInt(other); }
    VoronoiExactInt operator*(int64_t other) const { return *this * VoronoiExactInt(other); }

    // The value as Boost's type gives it: its top three 32-bit chunks (fewer
    // when it has fewer), summed in a double from the top, and the power of
    // two the rest stand for.
    std::pair<double, int> p() const {
        std::pair<double, int> result(0, 0);
        const size_t chunks = 2 * size() - (size() > 0 && (m_limbs[size() - 1] >> 32) == 0);
        const auto chunk = [&](size_t i) {
            return double(uint32_t(m_limbs[i / 2] >> (32 * (i % 2))));
        };
        if (chunks == 1) {
            result.first = chunk(0);
        } else if (chunks == 2) {
            result.first = chunk(1) * double(0x100000000LL) + chunk(0);
        } else if (chunks > 2) {
            for (size_t i = 1; i <= 3; ++i) {
                result.first *= double(0x100000000LL);
                result.first += chunk(chunks - i);
            }
            result.second = int((chunks - 3) << 5);
        }
        if (m_count < 0)
            result.first = -result.first;
        return result;
    }

    double d() const {
        const std::pair<double, int> value = p();
        return std::ldexp(value.first, value.second);
    }

private:
    __extension__ using Wide = unsigned __int128;
    // Boost's type holds 2048 bits; so does this one.
    static constexpr size_t capacity = 32;

    size_t size() const { return size_t(std::abs(m_count)); }
    // Not zero, and at most two limbs.
    bool one_or_two_limbs() const { return size() - 1 < 2; }

    // The product of values of one or two limbs each, not both single: in
    // 128-bit steps, without loops. Such a product has n + m or n + m - 1
    // limbs. A call: inlined into Boost's predicates, the compiler cannot
    // tell that a second limb is read only where it is set.
    [[gnu::noinline]] static VoronoiExactInt small_product(const VoronoiExactInt& a,
                                                           const VoronoiExactInt& other) {
        const size_t n = a.size(), m = other.size();
        const uint64_t x0 = a.m_limbs[0], x1 = n == 2 ? a.m_limbs[1] : 0;
        const uint64_t y0 = other.m_limbs[0], y1 = m == 2 ? other.m_limbs[1] : 0;
        VoronoiExactInt product;
        Wide t = Wide(x0) * y0;
        product.m_limbs[0] = uint64_t(t);
        t = Wide(x0) * y1 + uint64_t(t >> 64);
        const uint64_t middle = uint64_t(t), high = uint64_t(t >> 64);
        t = Wide(x1) * y0 + middle;
        product.m_limbs[1] = uint64_t(t);
        t = Wide(x1) * y1 + high + uint64_t(t >> 64);
        product.m_limbs[2] = uint64_t(t);
        product.m_limbs[3] = uint64_t(t >> 64);
        size_t count = n + m;
        if (product.m_limbs[count - 1] == 0)
            --count;
        const bool negative = (a.m_count < 0) != (other.m_count < 0);
        product.m_count = negative ? -int32_t(count) : int32_t(count);
        return product;
    }

    [[gnu::noinline]] static VoronoiExactInt multiply(const VoronoiExactInt& a,
                                                      const VoronoiExactInt& b) {
        VoronoiExactInt product;
        if (a.m_count == 0 || b.m_count == 0)
            return product;
        // Rows by the shorter factor: a long value times a single limb (the
        // commonest of these products) is then one row, one loop.
        const bool a_shorter = a.size() <= b.size();
        const VoronoiExactInt& x = a_shorter ? a : b;
        const VoronoiExactInt& y = a_shorter ? b : a;
        const size_t n = x.size(), m = y.size();
        if (n + m > capacity)
            throw std::overflow_error("Voronoi exact arithmetic exceeds its precision");
        // The first row writes the limbs it reaches and the others add into
        // them, so nothing is cleared beforehand.
        uint64_t carry = 0;
        for (size_t j = 0; j < m; ++j) {
            const Wide t = Wide(x.m_limbs[0]) * y.m_limbs[j] + carry;
            product.m_limbs[j] = uint64_t(t);
            carry = uint64_t(t >> 64);
        }
        product.m_limbs[m] = carry;
        for (size_t i = 1; i < n; ++i) {
            carry = 0;
            for (size_t j = 0; j < m; ++j) {
                const Wide t = Wide(x.m_limbs[i]) * y.m_limbs[j] + product.m_limbs[i + j] + carry;
                product.m_limbs[i + j] = uint64_t(t);
                carry = uint64_t(t >> 64);
            }
            product.m_limbs[i + m] = carry;
        }
        size_t count = n + m;
        if (product.m_limbs[count - 1] == 0)
            --count;
        const bool negative = (a.m_count < 0) != (b.m_count < 0);
        product.m_count = negative ? -int32_t(count) : int32_t(count);
        return product;
    }

    // a + b, or a - b when `subtract`: magnitudes added when the signs then
    // agree, else the smaller taken from the larger.
    // This value's single limb and the other's, with the signs given (the
    // other's already flipped for a difference).
    [[gnu::always_inline]] VoronoiExactInt single_limb_sum(const VoronoiExactInt& other,
                                                           bool a_negative, bool b_negative) const {
        VoronoiExactInt result;
        const uint64_t x = m_limbs[0], y = other.m_limbs[0];
        if (a_negative == b_negative) {
            const Wide t = Wide(x) + y;
            result.m_limbs[0] = uint64_t(t);
            result.m_limbs[1] = uint64_t(t >> 64);
            const int32_t count = result.m_limbs[1] != 0 ? 2 : 1;
            result.m_count = a_negative ? -count : count;
        } else if (x != y) {
            result.m_limbs[0] = x > y ? x - y : y - x;
            result.m_limbs[1] = 0;
            result.m_count = (x > y ? a_negative : b_negative) ? -1 : 1;
        }
        return result;
    }

    // Nonzero values of up to two limbs each, with the signs given (the
    // second's already flipped for a difference): in 128 bits, without loops.
    [[gnu::always_inline]] static VoronoiExactInt small_sum(const VoronoiExactInt& a,
                                                            const VoronoiExactInt& b,
                                                            bool a_negative, bool b_negative) {
        VoronoiExactInt result;
        const Wide x = a.low_128(), y = b.low_128();
        bool negative = a_negative;
        Wide t = 0;
        uint64_t carry = 0;
        if (a_negative == b_negative) {
            t = x + y;
            carry = t < x;
        } else {
            t = x >= y ? x - y : y - x;
            negative = x >= y ? a_negative : b_negative;
        }
        result.m_limbs[0] = uint64_t(t);
        result.m_limbs[1] = uint64_t(t >> 64);
        result.m_limbs[2] = carry;
        const int32_t count = carry != 0               ? 3
                              : result.m_limbs[1] != 0 ? 2
                              : result.m_limbs[0] != 0 ? 1
                                                       : 0;
        result.m_count = negative ? -count : count;
        return result;
    }

    [[gnu::noinline]] static VoronoiExactInt signed_sum(const VoronoiExactInt& a,
                                                        const VoronoiExactInt& b, bool subtract) {
        if (b.m_count == 0)
            return a;
        const bool b_negative = (b.m_count < 0) != subtract;
        if (a.m_count == 0) {
            VoronoiExactInt result = b;
            result.m_count = b_negative ? -int32_t(b.size()) : int32_t(b.size());
            return result;
        }
        const bool a_negative = a.m_count < 0;
        if (a.size() <= 2 && b.size() <= 2)
            return small_sum(a, b, a_negative, b_negative);
        VoronoiExactInt result;
        if (a_negative == b_negative) {
            result.add_magnitudes(a, b);
            if (a_negative)
                result.m_count = -result.m_count;
            return result;
        }
        const int order = compare_magnitudes(a, b);
        if (order == 0)
            return result;
        const bool a_larger = order > 0;
        result.subtract_magnitudes(a_larger ? a : b, a_larger ? b : a);
        if (a_larger ? a_negative : b_negative)
            result.m_count = -result.m_count;
        return result;
    }

    // The magnitude of a value of at most two limbs.
    Wide low_128() const {
        return size() == 1 ? Wide(m_limbs[0]) : Wide(m_limbs[0]) | Wide(m_limbs[1]) << 64;
    }

    static int compare_magnitudes(const VoronoiExactInt& a, const VoronoiExactInt& b) {
        if (a.size() != b.size())
            return a.size() < b.size() ? -1 : 1;
        for (size_t i = a.size(); i-- > 0;)
            if (a.m_limbs[i] != b.m_limbs[i])
                return a.m_limbs[i] < b.m_limbs[i] ? -1 : 1;
        return 0;
    }

    void add_magnitudes(const VoronoiExactInt& a, const VoronoiExactInt& b) {
        const VoronoiExactInt& longer = a.size() >= b.size() ? a : b;
        const VoronoiExactInt& shorter = a.size() >= b.size() ? b : a;
        uint64_t carry = 0;
        size_t i = 0;
        for (; i < shorter.size(); ++i) {
            const Wide t = Wide(longer.m_limbs[i]) + shorter.m_limbs[i] + carry;
            m_limbs[i] = uint64_t(t);
            carry = uint64_t(t >> 64);
        }
        for (; i < longer.size(); ++i) {
            const Wide t = Wide(longer.m_limbs[i]) + carry;
            m_limbs[i] = uint64_t(t);
            carry = uint64_t(t >> 64);
        }
        size_t count = longer.size();
        if (carry != 0) {
            if (count == capacity)
                throw std::overflow_error("Voronoi exact arithmetic exceeds its precision");
            m_limbs[count++] = carry;
        }
        m_count = int32_t(count);
    }

    // |larger| - |smaller|, with |larger| > |smaller|.
    void subtract_magnitudes(const VoronoiExactInt& larger, const VoronoiExactInt& smaller) {
        uint64_t borrow = 0;
        for (size_t i = 0; i < larger.size(); ++i) {
            const uint64_t s = i < smaller.size() ? smaller.m_limbs[i] : 0;
            const uint64_t l = larger.m_limbs[i];
            m_limbs[i] = l - s - borrow;
            borrow = (l < s) || (l - s < borrow);
        }
        size_t count = larger.size();
        while (count > 0 && m_limbs[count - 1] == 0)
            --count;
        m_count = int32_t(count);
    }

    uint64_t m_limbs[capacity];
    // The number of limbs in use (no leading zero limb), negative for a
    // negative value; 0 for zero.
    int32_t m_count = 0;
};

inline bool is_pos(const VoronoiExactInt& v) {
    return v.is_pos();
}
inline bool is_neg(const VoronoiExactInt& v) {
    return v.is_neg();
}
inline bool is_zero(const VoronoiExactInt& v) {
    return v.is_zero();
}

// Boost's converters, taught the type above.
struct VoronoiToDouble : boost::polygon::detail::type_converter_fpt {
    using boost::polygon::detail::type_converter_fpt::operator();
    double operator()(const VoronoiExactInt& v) const { return v.d(); }
    double operator()(const VoronoiExtendedDouble& v) const { return v.d(); }
};

struct VoronoiToExtendedDouble {
    VoronoiExtendedDouble operator()(const VoronoiExactInt& v) const {
        const std::pair<double, int> value = v.p();
        return {value.first, value.second};
    }
};

// Boost's coordinate traits for 32-bit input with the exact types above.
struct VoronoiExactTraits {
    using int_type = int32_t;
    using int_x2_type = int64_t;
    using uint_x2_type = uint64_t;
    using big_int_type = VoronoiExactInt;
    using fpt_type = double;
    using efpt_type = VoronoiExtendedDouble;
    using ulp_cmp_type = boost::polygon::detail::ulp_comparison<fpt_type>;
    using to_fpt_converter_type = VoronoiToDouble;
    using to_efpt_converter_type = VoronoiToExtendedDouble;
};

} // namespace Plyvex

// Boost's square-root evaluator for these types: wherever the traits are
// used, the builder must see it.
#include "engine/geometry/VoronoiSqrtExpressions.hpp"
