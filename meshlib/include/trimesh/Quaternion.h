#pragma once
// Rotation quaternion stored scalar first: (scalar, x, y, z).

#include "trimesh/Vec.h"

namespace trimesh {

class quaternion {
public:
    float s = 1.0f;
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;

    constexpr quaternion() = default;
    constexpr quaternion(float scalar, float qx, float qy, float qz)
        : s(scalar), x(qx), y(qy), z(qz) {}

    constexpr quaternion conj() const { return quaternion(s, -x, -y, -z); }

    // Hamilton product.
    friend constexpr quaternion operator*(const quaternion& a, const quaternion& b) {
        return quaternion(a.s * b.s - a.x * b.x - a.y * b.y - a.z * b.z,
                          a.s * b.x + a.x * b.s + a.y * b.z - a.z * b.y,
                          a.s * b.y - a.x * b.z + a.y * b.s + a.z * b.x,
                          a.s * b.z + a.x * b.y - a.y * b.x + a.z * b.s);
    }

    // Vector part of q * (0, v) * conj(q); q is used as it is, not normalised.
    constexpr Vec<3, float> rotate(const Vec<3, float>& v) const {
        quaternion r = *this * quaternion(0.0f, v[0], v[1], v[2]) * conj();
        return Vec<3, float>(r.x, r.y, r.z);
    }

    friend constexpr bool operator==(const quaternion&, const quaternion&) = default;
};

} // namespace trimesh
