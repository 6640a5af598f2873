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

// What a ray test of triangle (a, b, c) from `origin` needs of the triangle
// alone: rays from one origin share it.
struct TriangleFrame {
    PlainVector e1, e2, s, q;
};

// The frame from the triangle's first corner and its edges e1 = b - a and
// e2 = c - a, for a caller that keeps the edges.
[[gnu::always_inline]] inline TriangleFrame edge_triangle_frame(const PlainVector& origin,
                                                                const PlainVector& a,
                                                                const PlainVector& e1,
                                                                const PlainVector& e2) {
    TriangleFrame frame;
    frame.e1 = e1;
    frame.e2 = e2;
    frame.s = plain_minus(origin, a);
    frame.q = plain_cross(frame.s, frame.e1);
    return frame;
}

[[gnu::always_inline]] inline TriangleFrame triangle_frame(const PlainVector& origin,
                                                           const PlainVector& a,
                                                           const PlainVector& b,
                                                           const PlainVector& c) {
    return edge_triangle_frame(origin, a, plain_minus(b, a), plain_minus(c, a));
}

// Whether the ray with p = direction x e2 and det = e1 . p crosses the
// triangle of `frame` at any t, its barycentric numerators going to `u` and
// `v`; parallel rays (|det| <= epsilon) miss. The tests of a back-facing
// triangle are those of a front-facing one with u, v and det negated, which is
// exact: folding the sign in keeps the test free of branches on the
// triangle's orientation, which a ray meets at random. A NaN barycentric
// passes as it would the plain tests.
[[gnu::always_inline]] inline bool frame_crossed(const TriangleFrame& frame,
                                                 const PlainVector& direction, const PlainVector& p,
                                                 double det, double epsilon, double& u, double& v) {
    u = plain_dot(frame.s, p);
    v = plain_dot(direction, frame.q);
    const double sign = det < 0 ? -1.0 : 1.0;
    const double su = u * sign, sv = v * sign, sdet = det * sign;
    return (sdet > epsilon) & !(su < 0) & !(su > sdet) & !(sv < 0) & !(su + sv > sdet);
}

// Whether the ray crosses the triangle of `frame` at any t (see
// `frame_crossed`), and the hit when it does.
[[gnu::always_inline]] inline bool scaled_frame_hit(const TriangleFrame& frame,
                                                    const PlainVector& direction, double epsilon,
                                                    ScaledTriangleHit& hit) {
    const PlainVector p = plain_cross(direction, frame.e2);
    const double det = plain_dot(frame.e1, p);
    double u, v;
    if (!frame_crossed(frame, direction, p, det, epsilon, u, v))
        return false;
    hit = {det, plain_dot(frame.e2, frame.q), u, v};
    return true;
}

// `scaled_frame_hit` for a caller that keeps only hits at t > 0 and has the
// frame's t numerator, `t_det` = e2 . q, at hand (rays from one origin share
// it): a ray whose det lacks its sign would meet the plane at t <= 0 (or runs
// parallel to it), so it is passed over before its barycentrics are taken.
// Every hit at t > 0 is the one `scaled_frame_hit` gives.
[[gnu::always_inline]] inline bool scaled_frame_hit_ahead(const TriangleFrame& frame, double t_det,
                                                          const PlainVector& direction,
                                                          double epsilon, ScaledTriangleHit& hit) {
    const PlainVector p = plain_cross(direction, frame.e2);
    const double det = plain_dot(frame.e1, p);
    // A hit the full test keeps has |det| > epsilon and t_det / det > 0, whose
    // product cannot round to 0 unless t did in single precision too (for any
    // epsilon above 1e-100): one comparison rules out both the wrong side and
    // a parallel ray.
    if (!(det * t_det > 0))
        return false;
    double u, v;
    if (!frame_crossed(frame, direction, p, det, epsilon, u, v))
        return false;
    hit = {det, t_det, u, v};
    return true;
}

[[gnu::always_inline]] inline bool scaled_triangle_hit(const PlainVector& origin,
                                                       const PlainVector& direction,
                                                       const PlainVector& a, const PlainVector& b,
                                                       const PlainVector& c, double epsilon,
                                                       ScaledTriangleHit& hit) {
    return scaled_frame_hit(triangle_frame(origin, a, b, c), direction, epsilon, hit);
}

// The hit's ray parameter as the queries report it (in single precision).
inline float scaled_hit_t(const ScaledTriangleHit& hit) {
    return float(hit.t_det / hit.det);
}

} // namespace Plyvex
