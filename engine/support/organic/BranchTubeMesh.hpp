#pragma once

// One organic branch path as a closed triangle tube: a hemispherical cap
// below the first element, a ring at every inner element and a cap above
// the last, rings joined by triangle bands. Millimetres, single precision.

#include "engine/geometry/Vec.hpp"
#include "engine/model/IndexedMesh.hpp"

#include <cstdint>
#include <utility>
#include <vector>

namespace Plyvex {

// A run [first, end) of ring vertices in angular order.
struct MeshRing {
    int32_t first = 0;
    int32_t end = 0;
};

// One circle centre and radius per path element, bottom first (mm).
struct TubeStation {
    Vec3d centre;
    float radius = 0;
};

// Points on the circle about `centre` normal to `normal`, no chord farther
// than `tolerance` from the circle.
MeshRing append_circle_ring(const Vec3d& centre, const Vec3d& normal, float radius, float tolerance,
                            std::vector<Vec3f>& vertices);
// The band of triangles between two rings; every vertex of both is passed once.
void stitch_ring_strip(const MeshRing& a, const MeshRing& b, const std::vector<Vec3f>& vertices,
                       std::vector<Vec3i32>& faces);
// Triangles (pole, j - 1, j) joining a pole to a ring.
void close_ring_fan(int32_t pole, const MeshRing& ring, std::vector<Vec3i32>& faces);
// Rings of a hemispherical cap of this radius (mm), the equator counted.
int32_t cap_step_count(float radius);

// Appends the tube through the stations to `mesh` (emptied by the caller);
// returns the z of the bottom and top poles, (0, 0) for fewer than two
// stations.
std::pair<float, float> mesh_branch_tube(const std::vector<TubeStation>& stations,
                                         IndexedMesh& mesh);

} // namespace Plyvex
