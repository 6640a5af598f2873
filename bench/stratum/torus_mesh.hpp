/*
 * Builds a torus as a grid of vertices, ring after ring, then splits each grid cell into two
 * triangles whose indices wrap round in both directions.
 */
#pragma once

// The closed torus the model benchmarks share: 1792 x 397 quads, 1,422,848
// triangles, the same every run.

#include "engine/model/IndexedMesh.hpp"

#include <cmath>
#include <numbers>

namespace Plyvex::ModelBench {

inline IndexedMesh torus_mesh(int around = 1792, int across = 397) {
    IndexedMesh mesh;
    mesh.vertices.reserve(size_t(around) * size_t(across));
    mesh.indices.reserve(2 * size_t(around) * size_t(across));
    const double big = 50.;
    const double small = 15.;
    for (int i = 0; i < around; ++i) {
        const double u = 2. * std::numbers::pi * i / around;
        for (int j = 0; j < across; ++j) {
            const double v = 2. * std::numbers::pi * j / across;
            const double r = big + small * std::cos(v);
            mesh.vertices.emplace_back(float(r * std::cos(u)), float(r * std::sin(u)),
                                       float(small * std::sin(v)));
        }
    }
    // The remainders close the surface without duplicate vertices: with the default sizes at(1792,
    // 5) is vertex 5 of the first ring, and at(1791, 397) is 711,027, the first vertex of the last
    // ring.
    const auto at = [&](int i, int j) { return int32_t((i % around) * across + j % across); };
    for (int i = 0; i < around; ++i)
        for (int j = 0; j < across; ++j) {
            // Both triangles share the diagonal from (i, j) to (i + 1, j + 1) and run the same way
            // round, so their normals point outwards.
            mesh.indices.emplace_back(at(i, j), at(i + 1, j), at(i + 1, j + 1));
            mesh.indices.emplace_back(at(i, j), at(i + 1, j + 1), at(i, j + 1));
        }
    return mesh;
}

} // namespace Plyvex::ModelBench
