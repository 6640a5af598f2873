#pragma once

#include "engine/geometry/BoxGrowth.hpp"
#include "engine/geometry/Vec.hpp"
#include "engine/utils/Exception.hpp"

#include <Eigen/Core>

#include <vector>

namespace Plyvex {

// Axis-aligned 3D box over a double or single precision vector.
template <typename V>
class BoundingBox3Base {
public:
    using Scalar = typename V::Scalar;

    V min = V::Zero();
    V max = V::Zero();
    bool defined = false;

    BoundingBox3Base() = default;
    // Defined when min < max on all three axes.
    BoundingBox3Base(const V& pmin, const V& pmax)
        : min(pmin), max(pmax), defined(strictly_increasing(pmin, pmax)) {}
    // Extremes of the points, defined when min < max on all three axes.
    explicit BoundingBox3Base(const std::vector<V>& points) {
        if (points.empty())
            throw InvalidArgument("Empty point set supplied to BoundingBox3Base constructor");
        min = max = points.front();
        for (const V& p : points) {
            min = min.cwiseMin(p);
            max = max.cwiseMax(p);
        }
        defined = strictly_increasing(min, max);
    }

    void include(const V& p) { grow_box(min, max, defined, p, p); }
    // An undefined argument is ignored.
    void include(const BoundingBox3Base& other) {
        if (other.defined)
            grow_box(min, max, defined, other.min, other.max);
    }

    V midpoint() const { return (min + max) * Scalar(0.5); }
    V extent() const { return max - min; }
    void inflate(Scalar delta) {
        min.array() -= delta;
        max.array() += delta;
    }

    // Box of the eight corners under an affine transform (4x4, linear part
    // times corner plus translation); defined by the strict rule.
    BoundingBox3Base transformed(const Eigen::Matrix<Scalar, 4, 4>& m) const {
        BoundingBox3Base out;
        for (int i = 0; i < 8; ++i) {
            const V corner((i & 1) ? max.x() : min.x(), (i & 2) ? max.y() : min.y(),
                           (i & 4) ? max.z() : min.z());
            const V t =
                m.template topLeftCorner<3, 3>() * corner + m.template topRightCorner<3, 1>();
            if (i == 0) {
                out.min = out.max = t;
            } else {
                out.min = out.min.cwiseMin(t);
                out.max = out.max.cwiseMax(t);
            }
        }
        out.defined = strictly_increasing(out.min, out.max);
        return out;
    }

private:
    static bool strictly_increasing(const V& a, const V& b) {
        return a.x() < b.x() && a.y() < b.y() && a.z() < b.z();
    }
};

using BoundingBox3d = BoundingBox3Base<Vec3d>;
using BoundingBox3f = BoundingBox3Base<Vec3f>;

} // namespace Plyvex
