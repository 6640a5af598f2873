#pragma once

// The extended-exponent double of Boost's Voronoi builder, for its exact
// circle events: a double in [0.5, 1) and an exponent of its own. Boost's type
// normalises every result through the library's frexp and ldexp; here the
// usual case (a normal double, a shift by at most the significant exponent
// difference) works on the bits, and only zeros, subnormals, infinities and
// NaNs go through the library. Both are exact, so every value is Boost's,
// bit for bit, operation for operation.

#include <boost/polygon/detail/voronoi_ctypes.hpp>

#include <bit>
#include <cmath>
#include <cstdint>

namespace Plyvex {

class VoronoiExtendedDouble {
public:
    explicit VoronoiExtendedDouble(double value) { normalise(value, 0); }
    VoronoiExtendedDouble(double value, int exponent) { normalise(value, exponent); }

    bool is_pos() const { return m_value > 0; }
    bool is_neg() const { return m_value < 0; }
    bool is_zero() const { return m_value == 0; }

    VoronoiExtendedDouble operator-() const { return VoronoiExtendedDouble(-m_value, m_exponent); }

    // Boost's order of tests, kept: a zero keeps an exponent, and which
    // operand a lopsided sum returns depends on the order they are tested in.
    VoronoiExtendedDouble operator+(const VoronoiExtendedDouble& that) const {
        if (m_value == 0.0 || that.m_exponent > m_exponent + max_exponent_difference)
            return that;
        if (that.m_value == 0.0 || m_exponent > that.m_exponent + max_exponent_difference)
            return *this;
        if (m_exponent >= that.m_exponent)
            return VoronoiExtendedDouble(
                shifted(m_value, m_exponent - that.m_exponent) + that.m_value, that.m_exponent);
        return VoronoiExtendedDouble(shifted(that.m_value, that.m_exponent - m_exponent) + m_value,
                                     m_exponent);
    }

    VoronoiExtendedDouble operator-(const VoronoiExtendedDouble& that) const {
        if (m_value == 0.0 || that.m_exponent > m_exponent + max_exponent_difference)
            return VoronoiExtendedDouble(-that.m_value, that.m_exponent);
        if (that.m_value == 0.0 || m_exponent > that.m_exponent + max_exponent_difference)
            return *this;
        if (m_exponent >= that.m_exponent)
            return VoronoiExtendedDouble(
                shifted(m_value, m_exponent - that.m_exponent) - that.m_value, that.m_exponent);
        return VoronoiExtendedDouble(shifted(-that.m_value, that.m_exponent - m_exponent) + m_value,
                                     m_exponent);
    }

    VoronoiExtendedDouble operator*(const VoronoiExtendedDouble& that) const {
        return VoronoiExtendedDouble(m_value * that.m_value, m_exponent + that.m_exponent);
    }

    VoronoiExtendedDouble operator/(const VoronoiExtendedDouble& that) const {
        return VoronoiExtendedDouble(m_value / that.m_value, m_exponent - that.m_exponent);
    }

    VoronoiExtendedDouble& operator+=(const VoronoiExtendedDouble& that) {
        return *this = *this + that;
    }
    VoronoiExtendedDouble& operator-=(const VoronoiExtendedDouble& that) {
        return *this = *this - that;
    }
    VoronoiExtendedDouble& operator*=(const VoronoiExtendedDouble& that) {
        return *this = *this * that;
    }
    VoronoiExtendedDouble& operator/=(const VoronoiExtendedDouble& that) {
        return *this = *this / that;
    }

    VoronoiExtendedDouble sqrt() const {
        double value = m_value;
        int exponent = m_exponent;
        if (exponent & 1) {
            value *= 2.0;
            --exponent;
        }
        return VoronoiExtendedDouble(std::sqrt(value), exponent >> 1);
    }

    double d() const { return std::ldexp(m_value, m_exponent); }

private:
    static constexpr int max_exponent_difference =
        boost::polygon::detail::extened_exponent_fpt_traits<double>::MAX_SIGNIFICANT_EXP_DIF;
    static constexpr uint64_t exponent_mask = uint64_t(0x7ff) << 52;

    // frexp's result, and its exponent added to `exponent`.
    void normalise(double value, int exponent) {
        const auto bits = std::bit_cast<uint64_t>(value);
        const auto biased = int((bits & exponent_mask) >> 52);
        if (biased != 0 && biased != 0x7ff) {
            m_value = std::bit_cast<double>((bits & ~exponent_mask) | (uint64_t(0x3fe) << 52));
            m_exponent = exponent + biased - 0x3fe;
            return;
        }
        int own = 0;
        m_value = std::frexp(value, &own);
        m_exponent = exponent + own;
    }

    // ldexp(value, shift) for a normalised value and 0 <= shift <=
    // max_exponent_difference: a product by an exact power of two that can
    // neither overflow nor underflow.
    static double shifted(double value, int shift) { return value * double(uint64_t(1) << shift); }

    double m_value;
    int m_exponent;
};

inline VoronoiExtendedDouble get_sqrt(const VoronoiExtendedDouble& v) {
    return v.sqrt();
}
inline bool is_pos(const VoronoiExtendedDouble& v) {
    return v.is_pos();
}
inline bool is_neg(const VoronoiExtendedDouble& v) {
    return v.is_neg();
}
inline bool is_zero(const VoronoiExtendedDouble& v) {
    return v.is_zero();
}

} // namespace Plyvex
