#include "engine/seam/ShortEdgeCollapse.hpp"

#include "engine/model/FaceNeighbors.hpp"
#include "engine/model/VertexNormals.hpp"
#include "engine/utils/PortableRandom.hpp"

#include <cstdint>
#include <random>
#include <span>
#include <vector>

namespace Plyvex {

namespace {

constexpr uint64_t collapse_seed = 27644437;
constexpr float initial_edge_limit = 0.2f;
// The shuffled walk jumps all over the mesh: the triangles this far ahead are
// fetched early, their corners' vertices half as far ahead.
constexpr size_t prefetch_ahead = 16;

// Union-find over the vertices (indices fit 32 bits, as the faces' do): a
// merged vertex points at the one it merged into.
struct VertexForest {
    std::vector<uint32_t> parent;

    size_t root(size_t v) {
        uint32_t r = uint32_t(v);
        while (parent[r] != r)
            r = parent[r];
        while (parent[v] != r) {
            const uint32_t next = parent[v];
            parent[v] = r;
            v = next;
        }
        return r;
    }
};

// Per vertex the smallest of 1 and the dot products of its normal with the
// normals of its triangles: the lower, the sharper the crease it lies on.
std::vector<float> vertex_flatness(const IndexedMesh& mesh) {
    std::vector<float> flatness(mesh.vertices.size(), 1.f);
    const std::vector<Vec3f> face_normals = indexed_mesh_face_normals(mesh);
    const std::vector<Vec3f> vertex_normals =
        indexed_mesh_vertex_normals(mesh, VertexNormalWeighting::EdgeLengthProduct);
    for (size_t f = 0; f < mesh.indices.size(); ++f)
        for (int k = 0; k < 3; ++k) {
            const size_t v = size_t(mesh.indices[f][k]);
            flatness[v] = std::min(flatness[v], face_normals[f].dot(vertex_normals[v]));
        }
    return flatness;
}

// Drops face f whose edge towards `across` collapsed: its two other neighbours
// become each other's neighbours.
void unlink_collapsed_face(std::vector<Vec3i32>& neighbours, std::vector<uint8_t>& removed,
                           int32_t f, int32_t across) {
    removed[size_t(f)] = 1;
    const Vec3i32 q = neighbours[size_t(f)];
    const int32_t x = q[0] == across ? q[1] : q[0];
    const int32_t y = q[2] == across ? q[1] : q[2];
    const auto relink = [&](int32_t face, int32_t replacement) {
        Vec3i32& slots = neighbours[size_t(face)];
        for (int k = 0; k < 3; ++k)
            if (slots[k] == f) {
                slots[k] = replacement;
                return;
            }
    };
    if (x >= 0)
        relink(x, y);
    if (y >= 0)
        relink(y, x);
}

} // namespace

void indexed_mesh_collapse_short_edges(IndexedMesh& mesh, size_t target_triangles) {
    VertexForest forest;
    forest.parent.resize(mesh.vertices.size());
    for (size_t v = 0; v < forest.parent.size(); ++v)
        forest.parent[v] = uint32_t(v);
    std::vector<uint8_t> removed(mesh.indices.size(), 0);
    std::vector<Vec3i32> neighbours = indexed_mesh_face_neighbors_parallel(mesh);
    const std::vector<float> flatness = vertex_flatness(mesh);

    std::mt19937_64 generator(collapse_seed);
    std::vector<int32_t> triangles(mesh.indices.size());
    for (size_t f = 0; f < triangles.size(); ++f)
        triangles[f] = int32_t(f);
    float limit = initial_edge_limit;
    float removed_fraction = 1.f;
    while (triangles.size() > target_triangles) {
        limit = float((2. - double(removed_fraction)) * double(limit));
        const float squared_limit = limit * limit;
        portable_shuffle(std::span<int32_t>(triangles), generator);
        int32_t goal = int32_t(triangles.size() - target_triangles);
        for (size_t i = 0; i < triangles.size(); ++i) {
            if (i + prefetch_ahead < triangles.size()) {
                const auto ahead = size_t(triangles[i + prefetch_ahead]);
                __builtin_prefetch(&removed[ahead]);
                __builtin_prefetch(&mesh.indices[ahead]);
                __builtin_prefetch(&neighbours[ahead]);
            }
            if (i + prefetch_ahead / 2 < triangles.size()) {
                const Vec3i32& near = mesh.indices[size_t(triangles[i + prefetch_ahead / 2])];
                for (int k = 0; k < 3; ++k) {
                    __builtin_prefetch(&forest.parent[size_t(near[k])]);
                    __builtin_prefetch(&mesh.vertices[size_t(near[k])]);
                }
            }
            const int32_t f = triangles[i];
            if (removed[size_t(f)])
                continue;
            const Vec3i32& corners = mesh.indices[size_t(f)];
            for (int k = 0; k < 3; ++k) {
                const size_t a = forest.root(size_t(corners[k]));
                const size_t b = forest.root(size_t(corners[next_corner(k)]));
                if ((mesh.vertices[a] - mesh.vertices[b]).squaredNorm() > squared_limit)
                    continue;
                if (flatness[b] < flatness[a])
                    forest.parent[a] = uint32_t(b);
                else
                    forest.parent[b] = uint32_t(a);
                const int32_t across = neighbours[size_t(f)][k];
                unlink_collapsed_face(neighbours, removed, f, across);
                if (across >= 0)
                    unlink_collapsed_face(neighbours, removed, across, f);
                // An open edge counts two as well.
                goal -= 2;
                break;
            }
            if (goal <= 0)
                break;
        }
        const size_t before = triangles.size();
        std::erase_if(triangles, [&](int32_t f) { return removed[size_t(f)] != 0; });
        removed_fraction = float(before - triangles.size()) / float(before);
    }

    std::vector<int32_t> renumbered(mesh.vertices.size(), -1);
    std::vector<Vec3f> vertices;
    std::vector<Vec3i32> indices;
    indices.reserve(triangles.size());
    for (const int32_t f : triangles) {
        Vec3i32 roots;
        for (int k = 0; k < 3; ++k)
            roots[k] = int32_t(forest.root(size_t(mesh.indices[size_t(f)][k])));
        if (roots[0] == roots[1] || roots[1] == roots[2] || roots[2] == roots[0])
            continue;
        for (int k = 0; k < 3; ++k) {
            int32_t& index = renumbered[size_t(roots[k])];
            if (index < 0) {
                index = int32_t(vertices.size());
                vertices.push_back(mesh.vertices[size_t(roots[k])]);
            }
            roots[k] = index;
        }
        indices.push_back(roots);
    }
    mesh.vertices = std::move(vertices);
    mesh.indices = std::move(indices);
}

} // namespace Plyvex
