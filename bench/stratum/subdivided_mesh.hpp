#pragma once

// Bigger inputs for the mesh benchmarks: every triangle into four.

#include "engine/model/IndexedMesh.hpp"

#include <algorithm>
#include <map>
#include <utility>

namespace Plyvex {

// Every triangle into four at its edge midpoints (shared between neighbours).
inline IndexedMesh subdivided(const IndexedMesh& mesh) {
    IndexedMesh out;
    out.vertices = mesh.vertices;
    std::map<std::pair<int32_t, int32_t>, int32_t> midpoints;
    auto midpoint = [&](int32_t a, int32_t b) {
        const auto key = std::minmax(a, b);
        auto [it, added] = midpoints.try_emplace({key.first, key.second}, 0);
        if (added) {
            it->second = int32_t(out.vertices.size());
            out.vertices.push_back((out.vertices[size_t(a)] + out.vertices[size_t(b)]) * 0.5f);
        }
        return it->second;
    };
    out.indices.reserve(mesh.indices.size() * 4);
    for (const Vec3i32& f : mesh.indices) {
        const int32_t ab = midpoint(f[0], f[1]), bc = midpoint(f[1], f[2]),
                      ca = midpoint(f[2], f[0]);
        out.indices.push_back({f[0], ab, ca});
        out.indices.push_back({ab, f[1], bc});
        out.indices.push_back({ca, bc, f[2]});
        out.indices.push_back({ab, bc, ca});
    }
    return out;
}

} // namespace Plyvex
