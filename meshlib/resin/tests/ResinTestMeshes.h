#pragma once
// Meshes the resin slicing tests cut: boxes and a torus, outward wound.

#include "meshlib/mesh/tests/TestMeshes.h"

#include <cmath>
#include <numbers>

namespace resintest {

using trimesh::TriMesh;
using trimesh::vec3;

inline TriMesh box(vec3 lo, vec3 hi) {
    TriMesh m = meshtest::unitCube();
    for (vec3& v : m.vertices) {
        for (int k = 0; k < 3; ++k) {
            v[k] = v[k] == 0.0f ? lo[k] : hi[k];
        }
    }
    return m;
}

// Torus around the vertical axis through (cx, cy): tube radius r at distance
// R, centre height cz; nu segments around the axis, nv around the tube.
inline TriMesh torus(float R, float r, float cx, float cy, float cz, int nu, int nv) {
    TriMesh m;
    const double tau = 2 * std::numbers::pi;
    for (int i = 0; i < nu; ++i) {
        for (int j = 0; j < nv; ++j) {
            const double u = tau * i / nu, v = tau * j / nv;
            const double w = R + r * std::cos(v);
            m.vertices.emplace_back(float(cx + w * std::cos(u)), float(cy + w * std::sin(u)),
                                    float(cz + r * std::sin(v)));
        }
    }
    const auto at = [&](int i, int j) { return (i % nu) * nv + (j % nv); };
    for (int i = 0; i < nu; ++i) {
        for (int j = 0; j < nv; ++j) {
            m.faces.emplace_back(at(i, j), at(i + 1, j), at(i + 1, j + 1));
            m.faces.emplace_back(at(i, j), at(i + 1, j + 1), at(i, j + 1));
        }
    }
    return m;
}

} // namespace resintest
