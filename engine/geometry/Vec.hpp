#pragma once

#include <Eigen/Core>

#include <vector>

namespace Plyvex {

// Unscaled coordinates and directions beside the integer Point.
using Vec2d = Eigen::Vector2d;
using Vec3d = Eigen::Vector3d;
using Vec2f = Eigen::Vector2f;
using Vec3f = Eigen::Vector3f;

using Vec2ds = std::vector<Vec2d>;
using Vec3ds = std::vector<Vec3d>;
using Vec3fs = std::vector<Vec3f>;

} // namespace Plyvex
