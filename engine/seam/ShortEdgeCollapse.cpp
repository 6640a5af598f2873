#include "engine/seam/ShortEdgeCollapse.hpp"

#include "engine/model/FaceNeighbors.hpp"
#include "engine/model/VertexNormals.hpp"
#include "engine/utils/HugePageAllocator.hpp"
#include "engine/utils/PortableRandom.hpp"

#include <algorithm>
#include <array>
#include <cstdint>
#include <random>
#include <span>
#include <vector>

#include <tbb/blocked_range.h>
#include <tbb/parallel_for.h>

namespace Plyvex {

namespace {

constexpr uint64_t collapse_seed = 27644437;
constexpr float initial_edge_limit = 0.2f;
// The triangle list is walked in runs of this many neighbouring entries.
constexpr size_t collapse_run = 1024;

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

// What a face gives each of its corners' crease measure: its normal with the
// corner weights for the vertex normals, and its unit normal for the dot products.
struct FaceCreasePieces {
    Vec3f normal;
    std::array<float, 3> weights;
    Vec3f unit_normal;
};

// Per vertex the smallest of 1 and the dot products of its normal with the
// normals of its triangles: the lower, the sharper the crease it lies on.
// Gathered per vertex from its faces in face order, so every sum and minimum
// is taken in the order of a walk over the faces, whatever the threads. Each
// face's pieces are found once, not once per corner.
std::vector<float> vertex_flatness(const IndexedMesh& mesh, const VertexFaceTable& table) {
    std::vector<FaceCreasePieces, NoInitAllocator<FaceCreasePieces>> pieces(mesh.indices.size());
    tbb::parallel_for(
        tbb::blocked_range<size_t>(0, mesh.indices.size(), 4096),
        [&](const tbb::blocked_range<size_t>& range) {
            for (size_t f = range.begin(); f != range.end(); ++f) {
                const Vec3i32& t = mesh.indices[f];
                pieces[f] = {indexed_mesh_triangle_normal(t, mesh.vertices),
                             indexed_mesh_corner_weights(t, mesh.vertices,
                                                         VertexNormalWeighting::EdgeLengthProduct),
                             indexed_mesh_face_normal(mesh, f)};
            }
        });
    std::vector<float> flatness(mesh.vertices.size(), 1.f);
    tbb::parallel_for(tbb::blocked_range<size_t>(0, mesh.vertices.size(), 4096),
                      [&](const tbb::blocked_range<size_t>& range) {
                          for (size_t v = range.begin(); v != range.end(); ++v) {
                              const std::span<const uint32_t> faces = table.faces_of(v);
                              Vec3f normal = Vec3f::Zero();
                              float weight = 0.f;
                              for (size_t i = 0; i < faces.size(); ++i) {
                                  // A face naming the vertex twice is listed twice: taken once,
                                  // with all its corners at the vertex.
                                  if (i > 0 && faces[i] == faces[i - 1])
                                      continue;
                                  const Vec3i32& t = mesh.indices[faces[i]];
                                  const FaceCreasePieces& face = pieces[faces[i]];
                                  for (int k = 0; k < 3; ++k)
                                      if (size_t(t[k]) == v) {
                                          normal += face.weights[size_t(k)] * face.normal;
                                          weight += face.weights[size_t(k)];
                                      }
                              }
                              if (weight != 0)
                                  normal /= weight;
                              float lowest = 1.f;
                              for (const uint32_t f : faces)
                                  lowest = std::min(lowest, pieces[f].unit_normal.dot(normal));
                              flatness[v] = lowest;
                          }
                      });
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
    std::vector<Vec3i32> neighbours;
    std::vector<float> flatness;
    {
        const VertexFaceTable table(mesh);
        neighbours = indexed_mesh_face_neighbors_parallel(mesh, table);
        flatness = vertex_flatness(mesh, table);
    }

    std::mt19937_64 generator(collapse_seed);
    std::vector<int32_t> triangles(mesh.indices.size());
    for (size_t f = 0; f < triangles.size(); ++f)
        triangles[f] = int32_t(f);
    std::vector<uint32_t> blocks;
    float limit = initial_edge_limit;
    float removed_fraction = 1.f;
    // Visits one triangle; false once the pass has removed enough.
    int32_t goal = 0;
    float squared_limit = 0.f;
    const auto visit = [&](int32_t f) {
        if (removed[size_t(f)])
            return true;
        const Vec3i32& corners = mesh.indices[size_t(f)];
        // No root changes before the one collapse that ends the search.
        const std::array<size_t, 3> roots{forest.root(size_t(corners[0])),
                                          forest.root(size_t(corners[1])),
                                          forest.root(size_t(corners[2]))};
        for (int k = 0; k < 3; ++k) {
            const size_t a = roots[size_t(k)];
            const size_t b = roots[size_t(next_corner(k))];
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
        return goal > 0;
    };
    while (triangles.size() > target_triangles) {
        limit = float((2. - double(removed_fraction)) * double(limit));
        squared_limit = limit * limit;
        goal = int32_t(triangles.size() - target_triangles);
        // Runs of neighbouring entries, the runs in shuffled order: a pass
        // that ends early has still spread its collapses over the mesh.
        blocks.resize((triangles.size() + collapse_run - 1) / collapse_run);
        for (size_t b = 0; b < blocks.size(); ++b)
            blocks[b] = uint32_t(b);
        portable_shuffle(std::span<uint32_t>(blocks), generator);
        for (const uint32_t b : blocks) {
            const size_t begin = size_t(b) * collapse_run;
            const size_t end = std::min(begin + collapse_run, triangles.size());
            size_t i = begin;
            while (i < end && visit(triangles[i]))
                ++i;
            if (i < end)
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
