#pragma once
// Small closed meshes the slicer tests cut.

#include "engine/slicing/FacetSlicer.hpp"

#include <algorithm>
#include <cmath>
#include <map>
#include <numbers>
#include <utility>
#include <vector>

namespace Plyvex::test {

struct FaceMesh {
    std::vector<Vec3f> vertices;
    std::vector<Vec3i32> faces;
};

// Axis-aligned box, faces counter-clockwise seen from outside.
inline FaceMesh box_mesh(float x0, float y0, float z0, float x1, float y1, float z1) {
    FaceMesh m;
    m.vertices = {{x0, y0, z0}, {x1, y0, z0}, {x1, y1, z0}, {x0, y1, z0},
                  {x0, y0, z1}, {x1, y0, z1}, {x1, y1, z1}, {x0, y1, z1}};
    m.faces = {{0, 2, 1}, {0, 3, 2}, {4, 5, 6}, {4, 6, 7}, {0, 1, 5}, {0, 5, 4},
               {1, 2, 6}, {1, 6, 5}, {2, 3, 7}, {2, 7, 6}, {3, 0, 4}, {3, 4, 7}};
    return m;
}

// Closed sphere of rings x segments quads (poles as fans), outward winding.
inline FaceMesh sphere_mesh(float radius, int rings, int segments) {
    FaceMesh m;
    m.vertices.push_back({0, 0, -radius});
    for (int r = 1; r < rings; ++r) {
        const double phi = std::numbers::pi * r / rings - std::numbers::pi / 2;
        for (int s = 0; s < segments; ++s) {
            const double theta = 2 * std::numbers::pi * s / segments;
            m.vertices.push_back({float(radius * std::cos(phi) * std::cos(theta)),
                                  float(radius * std::cos(phi) * std::sin(theta)),
                                  float(radius * std::sin(phi))});
        }
    }
    m.vertices.push_back({0, 0, radius});
    const int top = int(m.vertices.size()) - 1;
    auto ring_vertex = [&](int r, int s) { return 1 + (r - 1) * segments + s % segments; };
    for (int s = 0; s < segments; ++s)
        m.faces.push_back({0, ring_vertex(1, s + 1), ring_vertex(1, s)});
    for (int r = 1; r + 1 < rings; ++r)
        for (int s = 0; s < segments; ++s) {
            const int a = ring_vertex(r, s), b = ring_vertex(r, s + 1);
            const int c = ring_vertex(r + 1, s + 1), d = ring_vertex(r + 1, s);
            m.faces.push_back({a, b, c});
            m.faces.push_back({a, c, d});
        }
    for (int s = 0; s < segments; ++s)
        m.faces.push_back({top, ring_vertex(rings - 1, s), ring_vertex(rings - 1, s + 1)});
    return m;
}

// One id per undirected edge, numbered in order of first use.
inline std::vector<Vec3i32> edge_ids_of(const std::vector<Vec3i32>& faces) {
    std::map<std::pair<int32_t, int32_t>, int32_t> ids;
    std::vector<Vec3i32> out(faces.size());
    for (size_t f = 0; f < faces.size(); ++f)
        for (int k = 0; k < 3; ++k) {
            const int32_t a = faces[f][k], b = faces[f][(k + 1) % 3];
            const auto key = std::minmax(a, b);
            auto it = ids.try_emplace({key.first, key.second}, int32_t(ids.size())).first;
            out[f][k] = it->second;
        }
    return out;
}

} // namespace Plyvex::test
