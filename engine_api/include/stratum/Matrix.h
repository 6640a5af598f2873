#pragma once
// A placement transform held by the host, read and changed with the engine's
// own decomposition into offset, rotation and scale, so that the host computes
// them exactly as the engine does.

#include "trimesh/Vec.h"
#include "trimesh/XForm.h"

#include <memory>

namespace stratum {

struct MatrixTransform;

class Matrix {
public:
    // The identity. Copies share one transform: a change through one is seen
    // by all; the last copy releases it.
    Matrix();

    trimesh::XForm<double> get_matrix() const;
    // All 16 values as given (the last row is not checked).
    void set_matrix(const trimesh::XForm<double>& matrix);
    trimesh::Vec3d get_offset() const;
    void set_offset(const trimesh::Vec3d& offset);
    // Euler angles (x, y, z) in radians of R = Rz(z) * Ry(y) * Rx(x), z in [0, pi].
    trimesh::Vec3d get_rotation() const;
    // Absolute scale along each axis (a mirroring gives a positive factor).
    trimesh::Vec3d get_scaling_factor() const;
    // Keeps the offset and the rotation; a mirrored transform loses its mirroring.
    void set_scaling_factor(const trimesh::Vec3d& factors);

private:
    std::shared_ptr<MatrixTransform> transform_;
};

} // namespace stratum
