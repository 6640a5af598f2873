/*
 * Builds the cylinder as two fans around the cap centres, vertices 0 and 1, and a wall of two
 * triangles per step between consecutive rim points.
 */
#include "engine/model/MeshCylinder.hpp"

#include <Eigen/Geometry>

#include <cmath>
#include <numbers>

namespace Plyvex {

IndexedMesh indexed_mesh_cylinder(double radius, double height, double angle_step) {
    // Rounding up keeps a step no wider than asked: an angle_step of 1 gives 7 steps of about
    // 0.898, hence 16 vertices and 28 triangles.
    const auto steps = static_cast<unsigned>(std::ceil(2. * std::numbers::pi / angle_step));
    const double angle = 2. * std::numbers::pi / steps;
    const auto h = float(height);
    IndexedMesh mesh;
    mesh.vertices.reserve(2 * size_t(steps) + 2);
    mesh.indices.reserve(4 * size_t(steps));
    mesh.vertices.emplace_back(0.f, 0.f, 0.f);
    mesh.vertices.emplace_back(0.f, 0.f, h);
    const Vec2f start(0.f, float(radius));
    for (unsigned i = 0; i < steps; ++i) {
        const Vec2f p = Eigen::Rotation2Df(float(i * angle)) * start;
        mesh.vertices.emplace_back(p.x(), p.y(), 0.f);
        mesh.vertices.emplace_back(p.x(), p.y(), h);
        if (i == 0)
            continue;
        // t is the new top point, t - 1 the one below it; t - 2 and t - 3 are the previous pair.
        const auto t = int32_t(mesh.vertices.size() - 1);
        mesh.indices.emplace_back(0, t - 1, t - 3);
        mesh.indices.emplace_back(t, 1, t - 2);
        mesh.indices.emplace_back(t, t - 2, t - 3);
        mesh.indices.emplace_back(t, t - 3, t - 1);
    }
    // Closes the ring from the last pair to the first, vertices 2 and 3.
    const auto t = int32_t(mesh.vertices.size() - 1);
    mesh.indices.emplace_back(0, 2, t - 1);
    mesh.indices.emplace_back(3, 1, t);
    mesh.indices.emplace_back(t, 2, 3);
    mesh.indices.emplace_back(t, t - 1, 2);
    return mesh;
}

} // namespace Plyvex
