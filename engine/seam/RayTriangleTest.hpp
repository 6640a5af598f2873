#pragma once

// Moller-Trumbore without culling on plain doubles, inline: the innermost test
// of every ray query over the seam placer's meshes, kept free of vector
// temporaries and out-of-line calls.

#include "engine/model/IndexedMesh.hpp"

#include <cstddef>

namespace Plyvex {

struct PlainVector {
    double x, y, z;
};

inline PlainVector plain_minus(const PlainVector& a, const PlainVector& b) {
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}
inline PlainVector plain_cross(const PlainVector& a, const PlainVector& b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
inline double plain_dot(const PlainVector& a, const PlainVector& b) {
    return a.x * b.x + a.y * b.y + a.z * b.z;
}

inline PlainVector plain_corner(const IndexedMesh& mesh, size_t face, int k) {
    const Vec3f& v = mesh.corner(face, k);
    return {double(v.x()), double(v.y()), double(v.z())};
}

// A hit before its divisions: t, u and v are `t_det`, `u_det` and `v_det` over
// `det`.
struct ScaledTriangleHit {
    double det, t_det, u_det, v_det;
};

// Whether the ray crosses triangle (a, b, c) at any t; parallel rays
// (|det| <= epsilon) miss. The tests of a back-facing triangle are those of a
// front-facing one with u, v and det negated, which is exact: folding the sign
// in keeps the test free of branches on the triangle's orientation, which a
// ray meets at random. A NaN barycentric passes as it would the plain tests.
[[gnu::always_inline]] inline bool scaled_triangle_hit(const PlainVector& origin,
                                                       const PlainVector& direction,
                                                       const PlainVector& a, const PlainVector& b,
                                                       const PlainVector& c, double epsilon,
                                                       ScaledTriangleHit& hit) {
    const PlainVector e1 = plain_minus(b, a);
    const PlainVector e2 = plain_minus(c, a);
    const PlainVector p = plain_cross(direction, e2);
    const double det = plain_dot(e1, p);
    const PlainVector s = plain_minus(origin, a);
    const PlainVector q = plain_cross(s, e1);
    const double u = plain_dot(s, p);
    const double v = plain_dot(direction, q);
    const double sign = det < 0 ? -1.0 : 1.0;
    const double su = u * sign, sv = v * sign, sdet = det * sign;
    const bool crossed =
        (sdet > epsilon) & !(su < 0) & !(su > sdet) & !(sv < 0) & !(su + sv > sdet);
    if (!crossed)
        return false;
    hit = {det, plain_dot(e2, q), u, v};
    return true;
}

// The hit's ray parameter as the queries report it (in single precision).
inline float scaled_hit_t(const ScaledTriangleHit& hit) {
    return float(hit.t_det / hit.det);
}

} // namespace Plyvex
