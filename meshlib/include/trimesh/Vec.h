/*
 * Supplies the small-vector arithmetic that positions, normals and index triples are built on. The
 * compound assignments hold the component loops; the free binary operators take their left operand
 * by value, apply the matching assignment to that copy and return it, so the caller's operands
 * stay unchanged. Lengths and distances all reduce to dot, with the root taken only in len. Among
 * the free functions, normalize alone writes to its argument.
 */
#pragma once
// Fixed-size vector of N values of type T, laid out as a plain array so that
// arrays of vectors can be copied or written as one contiguous block.

#include <cmath>
#include <cstddef>

namespace trimesh {

template <std::size_t N, class T = float>
class Vec {
public:
    T v[N];

    // Value-initialises the array, so a default vector is all zeros rather than indeterminate;
    // normalize relies on this when it builds its fallback axis.
    constexpr Vec() : v{} {}
    template <class... Args>
    requires(sizeof...(Args) == N && N > 1) constexpr Vec(Args... args)
        : v{static_cast<T>(args)...} {}

    // Converts component by component from another value type.
    template <class U>
    static constexpr Vec from(const Vec<N, U>& other) {
        // The cast follows the language's conversions: double to float may lose precision, and 2.9
        // to int becomes 2.
        Vec out;
        for (std::size_t i = 0; i < N; ++i)
            out.v[i] = static_cast<T>(other.v[i]);
        return out;
    }

    static constexpr std::size_t size() { return N; }
    constexpr T& operator[](std::size_t i) { return v[i]; }
    constexpr const T& operator[](std::size_t i) const { return v[i]; }
    constexpr T* data() { return v; }
    constexpr const T* data() const { return v; }
    constexpr T* begin() { return v; }
    constexpr T* end() { return v + N; }
    constexpr const T* begin() const { return v; }
    constexpr const T* end() const { return v + N; }

    constexpr T& x() { return v[0]; }
    constexpr T& y() requires(N >= 2) { return v[1]; }
    constexpr T& z() requires(N >= 3) { return v[2]; }
    constexpr const T& x() const { return v[0]; }
    constexpr const T& y() const requires(N >= 2) { return v[1]; }
    constexpr const T& z() const requires(N >= 3) { return v[2]; }

    constexpr Vec& operator+=(const Vec& o) {
        for (std::size_t i = 0; i < N; ++i)
            v[i] += o.v[i];
        return *this;
    }
    constexpr Vec& operator-=(const Vec& o) {
        for (std::size_t i = 0; i < N; ++i)
            v[i] -= o.v[i];
        return *this;
    }
    constexpr Vec& operator*=(T s) {
        for (std::size_t i = 0; i < N; ++i)
            v[i] *= s;
        return *this;
    }
    // An integer T needs a non-zero s; with IEEE floating point, a zero s gives infinities or NaN
    // instead.
    constexpr Vec& operator/=(T s) {
        for (std::size_t i = 0; i < N; ++i)
            v[i] /= s;
        return *this;
    }

    // Exact comparison without tolerance: 0.0 equals -0.0, and a vector holding a NaN is unequal
    // even to itself.
    friend constexpr bool operator==(const Vec& a, const Vec& b) {
        for (std::size_t i = 0; i < N; ++i)
            if (!(a.v[i] == b.v[i]))
                return false;
        return true;
    }
};

template <std::size_t N, class T>
constexpr Vec<N, T> operator+(Vec<N, T> a, const Vec<N, T>& b) {
    return a += b;
}
template <std::size_t N, class T>
constexpr Vec<N, T> operator-(Vec<N, T> a, const Vec<N, T>& b) {
    return a -= b;
}
template <std::size_t N, class T>
constexpr Vec<N, T> operator-(Vec<N, T> a) {
    for (auto& c : a.v)
        c = -c;
    return a;
}
// T is deduced from both operands, so the scalar must have exactly the component type: a vec3
// times 0.5f compiles, times 0.5 does not.
template <std::size_t N, class T>
constexpr Vec<N, T> operator*(Vec<N, T> a, T s) {
    return a *= s;
}
template <std::size_t N, class T>
constexpr Vec<N, T> operator*(T s, Vec<N, T> a) {
    return a *= s;
}
template <std::size_t N, class T>
constexpr Vec<N, T> operator/(Vec<N, T> a, T s) {
    return a /= s;
}

template <std::size_t N, class T>
constexpr T dot(const Vec<N, T>& a, const Vec<N, T>& b) {
    T sum = T();
    for (std::size_t i = 0; i < N; ++i)
        sum += a.v[i] * b.v[i];
    return sum;
}

// Right-handed: (1, 0, 0) x (0, 1, 0) gives (0, 0, 1). The result's length is twice the area of
// the triangle spanned by a and b.
template <class T>
constexpr Vec<3, T> cross(const Vec<3, T>& a, const Vec<3, T>& b) {
    return Vec<3, T>(a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2],
                     a[0] * b[1] - a[1] * b[0]);
}

template <std::size_t N, class T>
constexpr T len2(const Vec<N, T>& a) {
    return dot(a, a);
}

// The root is converted back to T, so an integer vector (1, 1) has length 1.
template <std::size_t N, class T>
T len(const Vec<N, T>& a) {
    return std::sqrt(len2(a));
}

template <std::size_t N, class T>
constexpr T dist2(const Vec<N, T>& a, const Vec<N, T>& b) {
    return len2(a - b);
}

template <std::size_t N, class T>
T dist(const Vec<N, T>& a, const Vec<N, T>& b) {
    return len(a - b);
}

// Scales `a` to unit length in place; a zero vector becomes the last axis
// (0, ..., 0, 1), the safe direction for a degenerate normal.
template <std::size_t N, class T>
Vec<N, T>& normalize(Vec<N, T>& a) {
    T l = len(a);
    // Guards the division below. Components so small that their squares underflow to zero also
    // land here.
    if (l == T(0)) {
        a = Vec<N, T>();
        a.v[N - 1] = T(1);
    } else {
        a /= l;
    }
    return a;
}

using vec2 = Vec<2, float>;
using vec3 = Vec<3, float>;
using vec4 = Vec<4, float>;
using dvec2 = Vec<2, double>;
using dvec3 = Vec<3, double>;
using Vec3d = dvec3;
using ivec2 = Vec<2, int>;
using ivec3 = Vec<3, int>;
using point = vec3;

} // namespace trimesh
