/*
 * Builds a sphere from a vertex list ordered bottom pole, rings upward, top pole, and from faces
 * that rely on that order.
 */
#pragma once
// Closed meshes the slicer tests cut, beside the model's test meshes.

#include "engine/model/IndexedMesh.hpp"
#include "engine/model/tests/MeshFixtures.hpp"

#include <cmath>
#include <numbers>

namespace Plyvex::test {

// Sphere about the origin of rings x segments quads (fans at the poles),
// wound outward.
inline IndexedMesh sphere(float radius, int rings, int segments) {
    IndexedMesh m;
    m.vertices.push_back({0, 0, -radius});
    // The poles are not rings, so there are rings - 1 circles; with 30 rings, r = 15 is the
    // equator. At least 2 rings are needed, or the fans would index vertices that do not exist.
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
    // The modulo closes each ring: s = segments returns to its first vertex instead of running
    // into the next ring.
    auto ring_vertex = [&](int r, int s) { return 1 + (r - 1) * segments + s % segments; };
    for (int s = 0; s < segments; ++s)
        m.indices.push_back({0, ring_vertex(1, s + 1), ring_vertex(1, s)});
    // With 2 rings there is one circle, so this adds nothing and the fans meet.
    for (int r = 1; r + 1 < rings; ++r)
        for (int s = 0; s < segments; ++s) {
            const int a = ring_vertex(r, s), b = ring_vertex(r, s + 1);
            const int c = ring_vertex(r + 1, s + 1), d = ring_vertex(r + 1, s);
            m.indices.push_back({a, b, c});
            m.indices.push_back({a, c, d});
        }
    for (int s = 0; s < segments; ++s)
        m.indices.push_back({top, ring_vertex(rings - 1, s), ring_vertex(rings - 1, s + 1)});
    return m;
}

} // namespace Plyvex::test
