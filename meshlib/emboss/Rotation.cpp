// Shortest-arc rotation between two directions and rotation about an axis.
#include "facetweave/Rotation.h"

#include <cmath>

namespace facetweave {

namespace {

// Works in double, so squaring even the largest float cannot overflow. The negated test also turns
// away a NaN length, and out is written only when the result is true.
bool unitOf(const trimesh::vec3& v, double out[3]) {
    const double x = v[0], y = v[1], z = v[2];
    const double len = std::sqrt(x * x + y * y + z * z);
    if (!(len > 0.0)) {
        return false;
    }
    out[0] = x / len;
    out[1] = y / len;
    out[2] = z / len;
    return true;
}

} // namespace

// Builds c*I + [v]x + k*v*vT from the unit directions, with v their cross product and c their dot
// product. A direction without length gives the identity. For a = (1,0,0) and b = (0,1,0), c = 0,
// v = (0,0,1) and k = 1, so r(1,0) = 1 and r(0,1) = -1, which takes x to y.
trimesh::XForm<double> rotationBetween(const trimesh::vec3& a, const trimesh::vec3& b) {
    trimesh::XForm<double> r;
    double u[3];
    double w[3];
    if (!unitOf(a, u) || !unitOf(b, w)) {
        return r;
    }
    const double c = u[0] * w[0] + u[1] * w[1] + u[2] * w[2];
    // Opposite directions would make 1 + c zero in k below. A half turn, 2*a*aT - I, about an axis
    // in the x-y plane perpendicular to u replaces it; u along z has no such projection, so x
    // serves as the axis.
    if (c <= -1.0) {
        double ax = u[1], ay = -u[0];
        const double len = std::sqrt(ax * ax + ay * ay);
        if (len > 0.0) {
            ax /= len;
            ay /= len;
        } else {
            ax = 1.0;
            ay = 0.0;
        }
        r(0, 0) = 2.0 * ax * ax - 1.0;
        r(0, 1) = 2.0 * ax * ay;
        r(1, 0) = 2.0 * ax * ay;
        r(1, 1) = 2.0 * ay * ay - 1.0;
        r(2, 2) = -1.0;
        return r;
    }
    const double vx = u[1] * w[2] - u[2] * w[1];
    const double vy = u[2] * w[0] - u[0] * w[2];
    const double vz = u[0] * w[1] - u[1] * w[0];
    const double k = 1.0 / (1.0 + c);
    r(0, 0) = vx * vx * k + c;
    r(1, 1) = vy * vy * k + c;
    r(2, 2) = vz * vz * k + c;
    r(0, 1) = vx * vy * k - vz;
    r(1, 0) = vx * vy * k + vz;
    r(0, 2) = vx * vz * k + vy;
    r(2, 0) = vx * vz * k - vy;
    r(1, 2) = vy * vz * k - vx;
    r(2, 1) = vy * vz * k + vx;
    return r;
}

// Rodrigues' formula, right-handed: a quarter turn about z gives r(1,0) = 1 and r(0,1) = -1. An
// axis without length gives the identity.
trimesh::XForm<double> rotationAbout(const trimesh::vec3& axis, double radians) {
    trimesh::XForm<double> r;
    double a[3];
    if (!unitOf(axis, a)) {
        return r;
    }
    const double c = std::cos(radians);
    const double s = std::sin(radians);
    const double t = 1.0 - c;
    r(0, 0) = c + t * a[0] * a[0];
    r(0, 1) = t * a[0] * a[1] - s * a[2];
    r(0, 2) = t * a[0] * a[2] + s * a[1];
    r(1, 0) = t * a[1] * a[0] + s * a[2];
    r(1, 1) = c + t * a[1] * a[1];
    r(1, 2) = t * a[1] * a[2] - s * a[0];
    r(2, 0) = t * a[2] * a[0] - s * a[1];
    r(2, 1) = t * a[2] * a[1] + s * a[0];
    r(2, 2) = c + t * a[2] * a[2];
    return r;
}

} // namespace facetweave
