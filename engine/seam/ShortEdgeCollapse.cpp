#include "engine/seam/ShortEdgeCollapse.hpp"

#include "engine/model/FaceNeighbors.hpp"
#include "engine/model/VertexNormals.hpp"
#include "engine/utils/HugePageAllocator.hpp"
#include "engine/utils/PortableRandom.hpp"

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <limits>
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
// Passes over fewer triangles walk them all on the calling thread.
constexpr size_t parallel_minimum = 16384;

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

// What the creases need of one face: its normal as the vertex normals weigh
// it, its own normal and the weights of its corners.
struct FaceCreaseTerms {
    Vec3f weighted_normal;
    Vec3f normal;
    std::array<float, 3> weights;
};

// Per vertex the smallest of 1 and the dot products of its normal with the
// normals of its triangles: the lower, the sharper the crease it lies on.
// Gathered per vertex from its faces in face order, so every sum and minimum
// is taken in the order of a walk over the faces, whatever the threads.
std::vector<float> vertex_flatness(const IndexedMesh& mesh, const VertexFaceTable& table) {
    // Each face's terms once, not once per corner.
    std::vector<FaceCreaseTerms, NoInitAllocator<FaceCreaseTerms>> terms(mesh.indices.size());
    tbb::parallel_for(
        tbb::blocked_range<size_t>(0, mesh.indices.size(), 4096),
        [&](const tbb::blocked_range<size_t>& range) {
            for (size_t f = range.begin(); f != range.end(); ++f) {
                const Vec3i32& t = mesh.indices[f];
                terms[f] = {indexed_mesh_triangle_normal(t, mesh.vertices),
                            indexed_mesh_face_normal(mesh, f),
                            indexed_mesh_corner_weights(t, mesh.vertices,
                                                        VertexNormalWeighting::EdgeLengthProduct)};
            }
        });
    std::vector<float> flatness(mesh.vertices.size(), 1.f);
    tbb::parallel_for(tbb::blocked_range<size_t>(0, mesh.vertices.size(), 4096),
                      [&](const tbb::blocked_range<size_t>& range) {
                          for (size_t v = range.begin(); v != range.end(); ++v) {
                              const std::span<const uint32_t> faces = table.faces_of(v);
                              // A face naming the vertex twice is listed twice: taken once,
                              // with all its corners at the vertex.
                              const auto repeated = [&faces](size_t i) {
                                  return i > 0 && faces[i] == faces[i - 1];
                              };
                              Vec3f normal = Vec3f::Zero();
                              float weight = 0.f;
                              for (size_t i = 0; i < faces.size(); ++i) {
                                  if (repeated(i))
                                      continue;
                                  const Vec3i32& t = mesh.indices[faces[i]];
                                  const FaceCreaseTerms& face = terms[faces[i]];
                                  for (int k = 0; k < 3; ++k)
                                      if (size_t(t[k]) == v) {
                                          normal += face.weights[size_t(k)] * face.weighted_normal;
                                          weight += face.weights[size_t(k)];
                                      }
                              }
                              if (weight != 0)
                                  normal /= weight;
                              float lowest = 1.f;
                              for (size_t i = 0; i < faces.size(); ++i) {
                                  if (repeated(i))
                                      continue;
                                  const float dot = terms[faces[i]].normal.dot(normal);
                                  const Vec3i32& t = mesh.indices[faces[i]];
                                  for (int k = 0; k < 3; ++k)
                                      if (size_t(t[k]) == v)
                                          lowest = std::min(lowest, dot);
                              }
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

// The collapse of short edges on one mesh: the union-find forest over its
// vertices, the triangles removed, the neighbour triples kept linked, the
// creases, and the edge-length limit of the pass.
struct EdgeCollapser {
    const IndexedMesh& mesh;
    VertexForest forest;
    std::vector<uint8_t> removed;
    std::vector<Vec3i32> neighbours;
    std::vector<float> flatness;
    float squared_limit = 0.f;

    // The first edge of a triangle with these corner roots that is short
    // enough, or -1.
    int short_edge(const std::array<size_t, 3>& roots) const {
        for (int k = 0; k < 3; ++k) {
            const size_t a = roots[size_t(k)];
            const size_t b = roots[size_t(next_corner(k))];
            if ((mesh.vertices[a] - mesh.vertices[b]).squaredNorm() <= squared_limit)
                return k;
        }
        return -1;
    }

    std::array<size_t, 3> roots_of(int32_t f) {
        const Vec3i32& corners = mesh.indices[size_t(f)];
        return {forest.root(size_t(corners[0])), forest.root(size_t(corners[1])),
                forest.root(size_t(corners[2]))};
    }

    // Merges the ends of edge k of f (the sharper crease survives) and drops f
    // and the triangle across that edge.
    void collapse(int32_t f, int k, const std::array<size_t, 3>& roots) {
        const size_t a = roots[size_t(k)];
        const size_t b = roots[size_t(next_corner(k))];
        if (flatness[b] < flatness[a])
            forest.parent[a] = uint32_t(b);
        else
            forest.parent[b] = uint32_t(a);
        const int32_t across = neighbours[size_t(f)][k];
        unlink_collapsed_face(neighbours, removed, f, across);
        if (across >= 0)
            unlink_collapsed_face(neighbours, removed, across, f);
    }

    // Visits triangle f (not removed): collapses its first short edge, if any.
    // An open edge counts two as well. No root changes before the one collapse.
    void visit(int32_t f, int32_t& goal) {
        const std::array<size_t, 3> roots = roots_of(f);
        const int k = short_edge(roots);
        if (k < 0)
            return;
        collapse(f, k, roots);
        goal -= 2;
    }
};

constexpr uint32_t no_chunk = std::numeric_limits<uint32_t>::max();
constexpr uint32_t shared_chunk = no_chunk - 1;

// The chunk of every triangle: the cell of a coarse grid over the mesh's box
// that holds its first corner, about 2000 triangles per cell of a filled
// grid. Chunks are near in space, so few collapses reach across two of them.
std::vector<uint32_t> spatial_chunks(const IndexedMesh& mesh, uint32_t& chunk_count) {
    const auto side =
        uint32_t(std::clamp(std::lround(std::cbrt(double(mesh.indices.size()) / 2048.)), 1l, 64l));
    chunk_count = side * side * side;
    Vec3f low = Vec3f::Constant(std::numeric_limits<float>::max());
    Vec3f high = -low;
    for (const Vec3f& v : mesh.vertices) {
        low = low.cwiseMin(v);
        high = high.cwiseMax(v);
    }
    std::vector<uint32_t> chunks(mesh.indices.size());
    tbb::parallel_for(
        tbb::blocked_range<size_t>(0, mesh.indices.size(), 4096),
        [&](const tbb::blocked_range<size_t>& range) {
            for (size_t f = range.begin(); f != range.end(); ++f) {
                const Vec3f& p = mesh.vertices[size_t(mesh.indices[f][0])];
                uint32_t cell = 0;
                for (int axis = 2; axis >= 0; --axis) {
                    const float extent = high[axis] - low[axis];
                    const float at =
                        extent > 0.f ? (p[axis] - low[axis]) / extent * float(side) : 0.f;
                    cell = cell * side + std::min(side - 1, uint32_t(std::max(at, 0.f)));
                }
                chunks[f] = cell;
            }
        });
    return chunks;
}

// For one pass: the triangles in play of each chunk, in list order, and the
// chunk each vertex belongs to. A vertex belongs to a chunk when every
// triangle in play that uses it or a vertex merged with it lies in that
// chunk; then only that chunk's triangles read or write its tree of the forest.
struct ChunkOwners {
    const std::vector<uint32_t>& of_face;
    // Positions in the triangle list, chunk by chunk.
    std::vector<uint32_t> positions;
    std::vector<uint32_t> starts;
    std::vector<uint32_t> of_vertex;

    ChunkOwners(EdgeCollapser& collapser, const std::vector<int32_t>& triangles,
                const std::vector<uint32_t>& chunks, uint32_t chunk_count)
        : of_face(chunks), positions(triangles.size()), starts(size_t(chunk_count) + 1, 0),
          of_vertex(collapser.mesh.vertices.size()) {
        const IndexedMesh& mesh = collapser.mesh;
        for (const int32_t f : triangles)
            ++starts[size_t(of_face[size_t(f)]) + 1];
        for (size_t c = 1; c < starts.size(); ++c)
            starts[c] += starts[c - 1];
        {
            std::vector<uint32_t> cursor(starts.begin(), starts.end() - 1);
            for (size_t i = 0; i < triangles.size(); ++i)
                positions[cursor[of_face[size_t(triangles[i])]]++] = uint32_t(i);
        }
        // Every path is shortened to one link (the roots stay), then each
        // root learns which chunks use it.
        std::vector<uint32_t>& parent = collapser.forest.parent;
        tbb::parallel_for(tbb::blocked_range<size_t>(0, parent.size(), 4096),
                          [&](const tbb::blocked_range<size_t>& range) {
                              for (size_t v = range.begin(); v != range.end(); ++v) {
                                  uint32_t r = parent[v];
                                  while (parent[r] != r)
                                      r = parent[r];
                                  of_vertex[v] = r;
                              }
                          });
        parent.swap(of_vertex);
        std::vector<uint32_t> of_root(parent.size(), no_chunk);
        tbb::parallel_for(tbb::blocked_range<size_t>(0, triangles.size(), 4096),
                          [&](const tbb::blocked_range<size_t>& range) {
                              for (size_t i = range.begin(); i != range.end(); ++i) {
                                  const auto f = size_t(triangles[i]);
                                  for (int k = 0; k < 3; ++k)
                                      claim(of_root[parent[size_t(mesh.indices[f][k])]],
                                            of_face[f]);
                              }
                          });
        tbb::parallel_for(tbb::blocked_range<size_t>(0, parent.size(), 4096),
                          [&](const tbb::blocked_range<size_t>& range) {
                              for (size_t v = range.begin(); v != range.end(); ++v)
                                  of_vertex[v] = of_root[parent[v]];
                          });
    }

    // Marks a root as used by a chunk; used by two chunks it is shared. The
    // outcome does not depend on the order of the claims.
    static void claim(uint32_t& owner, uint32_t chunk) {
        std::atomic_ref<uint32_t> slot(owner);
        uint32_t seen = slot.load(std::memory_order_relaxed);
        while (seen != chunk && seen != shared_chunk &&
               !slot.compare_exchange_weak(seen, seen == no_chunk ? chunk : shared_chunk,
                                           std::memory_order_relaxed)) {
        }
    }

    // Whether chunk `chunk` owns the trees of f's corners.
    bool owns_corners(const EdgeCollapser& collapser, int32_t f, uint32_t chunk) const {
        for (int k = 0; k < 3; ++k)
            if (of_vertex[size_t(collapser.mesh.indices[size_t(f)][k])] != chunk)
                return false;
        return true;
    }
    // Whether it owns the triangles whose links a collapse of edge k of f
    // rewrites (a triangle's links are read only once it is known to be owned).
    bool owns_collapse(const EdgeCollapser& collapser, int32_t f, int k, uint32_t chunk) const {
        const auto owns_links = [&](int32_t face) {
            for (const int32_t linked : collapser.neighbours[size_t(face)])
                if (linked >= 0 && of_face[size_t(linked)] != chunk)
                    return false;
            return true;
        };
        const int32_t across = collapser.neighbours[size_t(f)][k];
        return owns_links(f) && (across < 0 || owns_links(across));
    }
};

} // namespace

void indexed_mesh_collapse_short_edges(IndexedMesh& mesh, size_t target_triangles) {
    EdgeCollapser collapser{mesh, {}, {}, {}, {}};
    VertexForest& forest = collapser.forest;
    forest.parent.resize(mesh.vertices.size());
    for (size_t v = 0; v < forest.parent.size(); ++v)
        forest.parent[v] = uint32_t(v);
    collapser.removed.assign(mesh.indices.size(), 0);
    {
        const VertexFaceTable table(mesh);
        collapser.neighbours = indexed_mesh_face_neighbors_parallel(mesh, table);
        collapser.flatness = vertex_flatness(mesh, table);
    }
    const std::vector<uint8_t>& removed = collapser.removed;
    uint32_t chunk_count = 0;
    const std::vector<uint32_t> chunk_of_face = spatial_chunks(mesh, chunk_count);

    std::mt19937_64 generator(collapse_seed);
    std::vector<int32_t> triangles(mesh.indices.size());
    for (size_t f = 0; f < triangles.size(); ++f)
        triangles[f] = int32_t(f);
    std::vector<uint32_t> blocks;
    std::vector<uint8_t> visited;
    float limit = initial_edge_limit;
    float removed_fraction = 1.f;
    while (triangles.size() > target_triangles) {
        limit = float((2. - double(removed_fraction)) * double(limit));
        collapser.squared_limit = limit * limit;
        auto goal = int32_t(triangles.size() - target_triangles);
        // Runs of neighbouring entries, the runs in shuffled order: a pass
        // that ends early has still spread its collapses over the mesh.
        blocks.resize((triangles.size() + collapse_run - 1) / collapse_run);
        for (size_t b = 0; b < blocks.size(); ++b)
            blocks[b] = uint32_t(b);
        portable_shuffle(std::span<uint32_t>(blocks), generator);

        // First every chunk walks its own triangles on the pool, in list
        // order, visiting only the triangles whose collapse touches nothing
        // another chunk may touch: the chunks never meet, and the outcome is
        // that of a walk over the chunks one after the other. Each chunk stops
        // before its share of the goal (in proportion to its triangles), so
        // the pass cannot end here and its collapses stay spread over the mesh.
        visited.assign(triangles.size(), 0);
        if (triangles.size() >= parallel_minimum) {
            const ChunkOwners owners(collapser, triangles, chunk_of_face, chunk_count);
            std::vector<int32_t> spent(chunk_count, 0);
            tbb::parallel_for(
                tbb::blocked_range<size_t>(0, chunk_count, 1),
                [&](const tbb::blocked_range<size_t>& range) {
                    for (size_t chunk = range.begin(); chunk != range.end(); ++chunk) {
                        const auto owner = uint32_t(chunk);
                        const uint32_t begin = owners.starts[chunk];
                        const uint32_t end = owners.starts[chunk + 1];
                        const auto share = int32_t(int64_t(goal - 1) * int64_t(end - begin) /
                                                   int64_t(triangles.size()));
                        int32_t& used = spent[chunk];
                        for (uint32_t j = begin; j < end && used + 2 <= share; ++j) {
                            const uint32_t i = owners.positions[j];
                            const int32_t f = triangles[i];
                            if (removed[size_t(f)] || !owners.owns_corners(collapser, f, owner))
                                continue;
                            const std::array<size_t, 3> roots = collapser.roots_of(f);
                            const int k = collapser.short_edge(roots);
                            if (k >= 0) {
                                if (!owners.owns_collapse(collapser, f, k, owner))
                                    continue;
                                collapser.collapse(f, k, roots);
                                used += 2;
                            }
                            visited[i] = 1;
                        }
                    }
                });
            for (const int32_t used : spent)
                goal -= used;
        }

        // Then the rest, one by one in the shuffled order of the runs, until
        // the pass has removed enough.
        for (const uint32_t b : blocks) {
            const size_t begin = size_t(b) * collapse_run;
            const size_t end = std::min(begin + collapse_run, triangles.size());
            size_t i = begin;
            for (; i < end; ++i) {
                const int32_t f = triangles[i];
                if (visited[i] || removed[size_t(f)])
                    continue;
                collapser.visit(f, goal);
                if (goal <= 0)
                    break;
            }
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
