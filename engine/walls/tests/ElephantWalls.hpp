#pragma once

// Walls of the refined elephant of CGAL's data (x100, mm) sliced every
// 0.2 mm: each layer's islands walled with the neighbours' islands as the
// layers above and below. Shared by the walls tests and benchmarks.

#include "engine/model/tests/MeshFixtures.hpp"
#include "engine/slicing/MeshSlicer.hpp"
#include "engine/walls/tests/WallFixture.hpp"

#include <algorithm>
#include <optional>
#include <vector>

namespace Plyvex::walls_test {

struct ElephantStack {
    IndexedMesh mesh;
    // Mid-heights of the 0.2 mm layers, bottom up.
    std::vector<float> heights;

    // Islands at each of the heights.
    std::vector<ExPolygons> slice(const std::vector<float>& at) const {
        return slice_mesh_to_expolygons(mesh, at, MeshSliceExOptions{}, [] {});
    }
};

// Nothing when libcgal-demo is not installed.
inline std::optional<ElephantStack> elephant_stack() {
    std::optional<IndexedMesh> mesh = test::refined_elephant();
    if (!mesh)
        return std::nullopt;
    float min_z = mesh->vertices.front().z() * 100, max_z = min_z;
    for (Vec3f& v : mesh->vertices) {
        v *= 100.f;
        min_z = std::min(min_z, v.z());
        max_z = std::max(max_z, v.z());
    }
    ElephantStack stack{std::move(*mesh), {}};
    for (int i = 0; double(min_z) + 0.2 * (i + 1) <= double(max_z); ++i)
        stack.heights.push_back(float(double(min_z) + 0.2 * i + 0.1));
    return stack;
}

// The fixture of one layer with `walls` walls; no layer below is the first
// layer, none above the top.
inline void fill_layer(WallFixture& f, int32_t layer_id, const ExPolygons& islands,
                       const ExPolygons* below, const ExPolygons* above, int32_t walls) {
    f.region.wall_loops.value = walls;
    f.layer_id = layer_id;
    for (const ExPolygon& island : islands)
        f.add_island(island);
    f.has_lower = below != nullptr;
    f.has_upper = above != nullptr;
    if (below != nullptr)
        f.lower = *below;
    if (above != nullptr)
        f.upper = *above;
}

} // namespace Plyvex::walls_test
