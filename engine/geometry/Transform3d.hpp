#pragma once

#include <Eigen/Geometry>

namespace Plyvex {

// Affine placement in 3D: a 4x4 matrix of doubles, column-major, last row 0 0 0 1.
using Transform3d = Eigen::Transform<double, 3, Eigen::Affine>;
using Matrix3d = Eigen::Matrix3d;

} // namespace Plyvex
