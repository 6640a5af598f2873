#pragma once
// 4x4 homogeneous transform stored column by column: value 4c + r holds row r
// and column c, so the translation sits in values 12, 13 and 14.

#include "trimesh/Vec.h"

#include <cstddef>

namespace trimesh {

template <class T = double>
class XForm {
public:
    T m[16];

    constexpr XForm() : m{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1} {}

    // Builds a transform from 16 values in storage (column-major) order.
    static constexpr XForm fromColumnMajor(const T (&values)[16]) {
        XForm x;
        for (std::size_t i = 0; i < 16; ++i)
            x.m[i] = values[i];
        return x;
    }
    static constexpr XForm trans(T tx, T ty, T tz) {
        XForm x;
        x.m[12] = tx;
        x.m[13] = ty;
        x.m[14] = tz;
        return x;
    }
    static constexpr XForm scale(T sx, T sy, T sz) {
        XForm x;
        x.m[0] = sx;
        x.m[5] = sy;
        x.m[10] = sz;
        return x;
    }

    constexpr T& operator[](std::size_t i) { return m[i]; }
    constexpr const T& operator[](std::size_t i) const { return m[i]; }
    constexpr T& operator()(std::size_t row, std::size_t col) { return m[4 * col + row]; }
    constexpr const T& operator()(std::size_t row, std::size_t col) const {
        return m[4 * col + row];
    }

    friend constexpr bool operator==(const XForm& a, const XForm& b) {
        for (std::size_t i = 0; i < 16; ++i)
            if (!(a.m[i] == b.m[i]))
                return false;
        return true;
    }
};

template <class T>
constexpr XForm<T> operator*(const XForm<T>& a, const XForm<T>& b) {
    XForm<T> out;
    for (std::size_t r = 0; r < 4; ++r)
        for (std::size_t c = 0; c < 4; ++c) {
            T sum = T();
            for (std::size_t k = 0; k < 4; ++k)
                sum += a(r, k) * b(k, c);
            out(r, c) = sum;
        }
    return out;
}

// Maps the point p: the four products of the matrix with (x, y, z, 1), the
// first three divided by the fourth.
template <class T, class U>
constexpr Vec<3, U> operator*(const XForm<T>& x, const Vec<3, U>& p) {
    T px = p[0], py = p[1], pz = p[2];
    T w = x(3, 0) * px + x(3, 1) * py + x(3, 2) * pz + x(3, 3);
    T inv = T(1) / w;
    return Vec<3, U>(static_cast<U>((x(0, 0) * px + x(0, 1) * py + x(0, 2) * pz + x(0, 3)) * inv),
                     static_cast<U>((x(1, 0) * px + x(1, 1) * py + x(1, 2) * pz + x(1, 3)) * inv),
                     static_cast<U>((x(2, 0) * px + x(2, 1) * py + x(2, 2) * pz + x(2, 3)) * inv));
}

using xform = XForm<double>;
using fxform = XForm<float>;

} // namespace trimesh
