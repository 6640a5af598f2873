#include "engine/seam/ShortEdgeCollapse.hpp"

#include "engine/model/FaceNeighbors.hpp"
#include "engine/utils/HugePageAllocator.hpp"
#include "engine/utils/PortableRandom.hpp"

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <limits>
#include <optional>
#include <random>
#include <span>
#include <utility>
#include <vector>

#include <tbb/blocked_range.h>
#include <tbb/enumerable_thread_specific.h>
#include <tbb/parallel_for.h>
#include <tbb/parallel_invoke.h>
#include <tbb/parallel_reduce.h>
#include <tbb/task_arena.h>
#include <tbb/task_group.h>

#if defined(__SSE__)
#include <xmmintrin.h>
#endif

namespace Plyvex {

namespace {

constexpr uint64_t collapse_seed = 27644437;
constexpr float initial_edge_limit = 0.2f;
// The triangle list is walked in runs of this many neighbouring entries.
constexpr size_t collapse_run = 1024;
// How many entries ahead a walk starts fetching a face, and then its corners'
// links, positions and owners (a pass) or positions, owners and places (the
// creases): the faces of a block lie spread over the mesh's arrays, so a walk
// that waits for each fetch is bound by memory latency.
constexpr size_t face_lead = 16;
constexpr size_t corner_lead = 8;
// About this many faces make a block, the unit a pass works on in parallel.
constexpr size_t collapse_block = size_t(1) << 14;
// The owner of a vertex used by faces of more than one block.
constexpr int32_t shared_vertex = -1;
// The owner of a vertex no face has reached (yet): no walk ever meets it.
constexpr int32_t unclaimed = -2;

template <class T>
using WorkArray = std::vector<T, NoInitAllocator<T>>;

// The faces are cut into blocks twice: by a grid and by the same grid shifted
// by half a cell, whose blocks hold the first one's borders.
constexpr size_t grid_count = 2;
template <class T>
using PerGrid = std::array<T, grid_count>;

// The block lists are made from fixed chunks of consecutive faces, so they
// are the same on any number of threads.
constexpr size_t face_chunk = size_t(1) << 14;
// The flatness of a vertex of one block before the block has divided its
// normal sum: above any flatness.
constexpr float unnormalised = 2.f;

// Four floats in one register, one face each: the blocks and crease pieces
// of faces are worked out four faces at a time, each lane with the
// operations of the scalar routines in their order (Eigen's sums and cross
// product, three squares summed as x + (y + z), std::min and std::max as
// comparisons), so every lane's result is the same bit for bit.
using Lanes = float __attribute__((vector_size(4 * sizeof(float))));
using IntLanes = int32_t __attribute__((vector_size(4 * sizeof(int32_t))));

Lanes lane_sqrt(Lanes v) {
#if defined(__SSE__)
    return _mm_sqrt_ps(v);
#else
    return Lanes{std::sqrt(v[0]), std::sqrt(v[1]), std::sqrt(v[2]), std::sqrt(v[3])};
#endif
}

// The coordinates of four vectors, one per lane.
struct LaneVectors {
    Lanes x, y, z;

    LaneVectors operator+(const LaneVectors& o) const { return {x + o.x, y + o.y, z + o.z}; }
    LaneVectors operator-(const LaneVectors& o) const { return {x - o.x, y - o.y, z - o.z}; }
    Lanes squared_norm() const { return x * x + (y * y + z * z); }
    LaneVectors cross(const LaneVectors& o) const {
        return {y * o.z - z * o.y, z * o.x - x * o.z, x * o.y - y * o.x};
    }
    // Divided by `length` in the lanes where `divide` holds.
    LaneVectors divided(Lanes length, decltype(Lanes{} > 0) divide) const {
        return {divide ? x / length : x, divide ? y / length : y, divide ? z / length : z};
    }
};

// The corners of faces faces[0..count), one face a lane; a lane past `count`
// repeats the last face. Gathered through an array: lanes are filled faster
// through memory than one by one.
[[gnu::always_inline]] inline std::array<LaneVectors, 3>
corner_lanes(std::span<const Vec3i32> indices, std::span<const Vec3f> vertices,
             const int32_t* faces, size_t count) {
    alignas(sizeof(Lanes)) std::array<std::array<float, 4>, 9> corners;
    for (size_t j = 0; j < 4; ++j) {
        const Vec3i32& t = indices[size_t(faces[std::min(j, count - 1)])];
        for (size_t k = 0; k < 3; ++k) {
            const Vec3f& q = vertices[size_t(t[int(k)])];
            for (size_t d = 0; d < 3; ++d)
                corners[3 * k + d][j] = q[int(d)];
        }
    }
    std::array<LaneVectors, 3> p;
    for (size_t k = 0; k < 3; ++k) {
        std::memcpy(&p[k].x, corners[3 * k].data(), sizeof(Lanes));
        std::memcpy(&p[k].y, corners[3 * k + 1].data(), sizeof(Lanes));
        std::memcpy(&p[k].z, corners[3 * k + 2].data(), sizeof(Lanes));
    }
    return p;
}

// The smallest (or largest) coordinates of vertices [range): four vertices are
// twelve floats, three registers whose lanes hold x y z x, y z x y, z x y z.
Vec3f vertex_extremes(std::span<const Vec3f> vertices, const tbb::blocked_range<size_t>& range,
                      bool lowest) {
    const float start =
        lowest ? std::numeric_limits<float>::max() : -std::numeric_limits<float>::max();
    const auto pick = [lowest](Lanes a, Lanes b) {
        return lowest ? (a < b ? a : b) : (a > b ? a : b);
    };
    std::array<Lanes, 3> found{Lanes{} + start, Lanes{} + start, Lanes{} + start};
    static_assert(sizeof(Vec3f) == 3 * sizeof(float));
    size_t v = range.begin();
    for (; v + 4 <= range.end(); v += 4) {
        const auto* floats = reinterpret_cast<const float*>(vertices.data() + v);
        for (size_t i = 0; i < 3; ++i) {
            Lanes four;
            std::memcpy(&four, floats + 4 * i, sizeof four);
            found[i] = pick(found[i], four);
        }
    }
    Vec3f extreme = Vec3f::Constant(start);
    const auto keep = [&](int axis, float value) {
        extreme[axis] = lowest ? std::min(extreme[axis], value) : std::max(extreme[axis], value);
    };
    for (size_t lane = 0; lane < 12; ++lane)
        keep(int(lane % 3), found[lane / 4][lane % 4]);
    for (; v < range.end(); ++v)
        for (int axis = 0; axis < 3; ++axis)
            keep(axis, vertices[v][axis]);
    return extreme;
}

// The grid over the face centroids that cuts the faces into blocks: a block is
// a patch of the surface, whose faces share vertices mostly among themselves.
// n x n x n cells for n^2 blocks of about collapse_block faces; shifted by half
// a cell, n + 1 cells a side.
struct BlockGrid {
    size_t n = 1;
    Vec3f low = Vec3f::Zero();
    Vec3f scale = Vec3f::Zero();

    explicit BlockGrid(const IndexedMesh& mesh)
        : n(size_t(std::sqrt(double(mesh.indices.size() / collapse_block)))) {
        if (n <= 1)
            return;
        using Box = std::pair<Vec3f, Vec3f>;
        const Box empty{Vec3f::Constant(std::numeric_limits<float>::max()),
                        Vec3f::Constant(-std::numeric_limits<float>::max())};
        const Box box = tbb::parallel_reduce(
            tbb::blocked_range<size_t>(0, mesh.vertices.size(), 1 << 15), empty,
            [&](const tbb::blocked_range<size_t>& range, Box b) {
                return Box{b.first.cwiseMin(vertex_extremes(mesh.vertices, range, true)),
                           b.second.cwiseMax(vertex_extremes(mesh.vertices, range, false))};
            },
            [](const Box& a, const Box& b) {
                return Box{a.first.cwiseMin(b.first), a.second.cwiseMax(b.second)};
            });
        low = box.first;
        scale = (box.second - low).cwiseMax(Vec3f::Constant(1e-6f)).cwiseInverse() * float(n);
    }

    size_t count(size_t grid) const {
        const size_t side = grid == 0 ? n : n + 1;
        return n <= 1 ? 1 : side * side * side;
    }

    // The blocks in each grid of faces[0..count) (at most four), into `blocks`.
    void blocks_of(std::span<const Vec3i32> indices, std::span<const Vec3f> vertices,
                   const int32_t* faces, size_t count, PerGrid<int32_t>* blocks) const {
        if (n <= 1) {
            std::fill(blocks, blocks + count, PerGrid<int32_t>{0, 0});
            return;
        }
        const auto [p0, p1, p2] = corner_lanes(indices, vertices, faces, count);
        const LaneVectors sum = p0 + p1 + p2;
        const std::array<Lanes, 3> c{sum.x / 3.f, sum.y / 3.f, sum.z / 3.f};
        IntLanes cell{}, shifted{};
        // Clamped to the grid before the conversion, which then fits 32 bits.
        const float last = float(n - 1);
        for (size_t k = 0; k < 3; ++k) {
            Lanes x = (c[k] - low[int(k)]) * scale[int(k)];
            x = 0.f < x ? x : 0.f;
            const Lanes half = x + 0.5f;
            cell = cell * int32_t(n) + __builtin_convertvector(x < last ? x : last, IntLanes);
            shifted = shifted * int32_t(n + 1) +
                      __builtin_convertvector(half < last + 1.f ? half : last + 1.f, IntLanes);
        }
        for (size_t j = 0; j < count; ++j)
            blocks[j] = {cell[j], shifted[j]};
    }
};

// Per face its blocks; the faces of every block of the first grid listed in
// increasing order, one block after the other; per vertex in each grid the
// block whose faces alone use it, shared_vertex, or unclaimed for a vertex of
// no face.
struct FaceLayout {
    WorkArray<PerGrid<int32_t>> blocks;
    WorkArray<int32_t> block_faces;
    // Block b's faces start at block_starts[b]; one entry more than blocks.
    std::vector<size_t> block_starts;
    PerGrid<WorkArray<int32_t>> owners;
};

// Marks a vertex whose owner is not yet `block` as used by a face of it: the
// first block to reach the vertex claims it, any other makes it shared. The
// faces come from many threads, but the end state is the same in any order.
[[gnu::noinline]] void claim_vertex(int32_t& owner, int32_t block) {
    std::atomic_ref<int32_t> slot(owner);
    int32_t seen = unclaimed;
    if (slot.compare_exchange_strong(seen, block, std::memory_order_relaxed) || seen == block)
        return;
    slot.store(shared_vertex, std::memory_order_relaxed);
}

FaceLayout face_layout(const IndexedMesh& mesh, const BlockGrid& grid) {
    const size_t face_count = mesh.indices.size();
    const size_t block_count = grid.count(0);
    const size_t chunk_count = (face_count + face_chunk - 1) / face_chunk;
    FaceLayout layout;
    layout.blocks.resize(face_count);
    layout.block_faces.resize(face_count);
    const size_t vertex_count = mesh.vertices.size();
    for (WorkArray<int32_t>& owners : layout.owners)
        owners.resize(vertex_count);
    tbb::parallel_for(tbb::blocked_range<size_t>(0, vertex_count, size_t(1) << 16),
                      [&](const tbb::blocked_range<size_t>& range) {
                          for (WorkArray<int32_t>& owners : layout.owners)
                              std::fill(owners.begin() + std::ptrdiff_t(range.begin()),
                                        owners.begin() + std::ptrdiff_t(range.end()), unclaimed);
                      });
    // Per chunk and block, the count of the chunk's faces in the block; then
    // where the chunk's first face of that block goes.
    std::vector<size_t> slots(chunk_count * block_count, 0);
    tbb::parallel_for(size_t(0), chunk_count, [&](size_t c) {
        size_t* counts = slots.data() + c * block_count;
        const PerGrid<int32_t*> owners{layout.owners[0].data(), layout.owners[1].data()};
        const Vec3i32* indices = mesh.indices.data();
        PerGrid<int32_t>* blocks = layout.blocks.data();
        for (size_t f = c * face_chunk, end = std::min(f + face_chunk, face_count); f < end;
             f += 4) {
            const size_t count = std::min(size_t(4), end - f);
            const std::array<int32_t, 4> faces{int32_t(f), int32_t(f + 1), int32_t(f + 2),
                                               int32_t(f + 3)};
            grid.blocks_of(mesh.indices, mesh.vertices, faces.data(), count, blocks + f);
            for (size_t j = f; j < f + count; ++j) {
                const PerGrid<int32_t> face_blocks = blocks[j];
                ++counts[size_t(face_blocks[0])];
                // Atomic where the owner is not yet this block: another
                // thread's faces may claim the same vertex.
                for (int k = 0; k < 3; ++k) {
                    const auto v = size_t(indices[j][k]);
                    for (size_t g = 0; g < grid_count; ++g)
                        if (std::atomic_ref<int32_t>(owners[g][v])
                                .load(std::memory_order_relaxed) != face_blocks[g])
                            claim_vertex(owners[g][v], face_blocks[g]);
                }
            }
        }
    });
    layout.block_starts.resize(block_count + 1);
    size_t next = 0;
    for (size_t b = 0; b < block_count; ++b) {
        layout.block_starts[b] = next;
        for (size_t c = 0; c < chunk_count; ++c)
            next += std::exchange(slots[c * block_count + b], next);
    }
    layout.block_starts[block_count] = next;
    tbb::parallel_for(size_t(0), chunk_count, [&](size_t c) {
        size_t* cursors = slots.data() + c * block_count;
        for (size_t f = c * face_chunk, end = std::min(f + face_chunk, face_count); f < end; ++f)
            layout.block_faces[cursors[size_t(layout.blocks[f][0])]++] = int32_t(f);
    });
    return layout;
}

// The rest of the working state per vertex: its own parent and its flatness:
// the smallest of 1 and the dot products of its normal with the normals of
// its triangles, the lower the sharper the crease it lies on. Every sum and
// minimum is taken in face order, whatever the threads: a vertex of one block
// of the first grid gets them from its block's walk over its faces (listed in
// increasing order), which stays in a patch of the mesh; any other vertex
// from a walk over its own faces.
struct VertexTerms {
    WorkArray<uint32_t> parent;
    WorkArray<float> flatness;
};

// A vertex's weighted sum of its faces' normals and the sum of the weights;
// later its normal.
struct CreaseSum {
    Vec3f normal;
    float weight;
};

// The crease pieces of up to four faces, one face a lane: for the vertex
// normals each face's normal (indexed_mesh_triangle_normal) and corner
// weights (EdgeLengthProduct), for the dot products its unit normal
// (indexed_mesh_face_normal). Read from arrays, faster than lane by lane.
struct CreaseLanes {
    alignas(sizeof(Lanes)) std::array<std::array<float, 4>, 3> normal;
    alignas(sizeof(Lanes)) std::array<std::array<float, 4>, 3> weights;
    alignas(sizeof(Lanes)) std::array<std::array<float, 4>, 3> unit_normal;

    CreaseLanes(std::span<const Vec3i32> indices, std::span<const Vec3f> vertices,
                const int32_t* faces, size_t count) {
        const auto [p0, p1, p2] = corner_lanes(indices, vertices, faces, count);
        const LaneVectors e01 = p1 - p0;
        const LaneVectors e02 = p2 - p0;
        const LaneVectors e12 = p2 - p1;
        const LaneVectors n = e01.cross(e02);
        const Lanes n2 = n.squared_norm();
        store(n.divided(lane_sqrt(n2), n2 > 0), normal);
        // |p0 - p2| is |p2 - p0|: the squares of opposite numbers are equal.
        const Lanes l01 = lane_sqrt(e01.squared_norm());
        const Lanes l12 = lane_sqrt(e12.squared_norm());
        const Lanes l20 = lane_sqrt(e02.squared_norm());
        store({l20 * l01, l01 * l12, l20 * l12}, weights);
        const LaneVectors u = e01.cross(e12);
        const Lanes length = lane_sqrt(u.squared_norm());
        store(u.divided(length, length > 0), unit_normal);
    }

    static void store(const LaneVectors& v, std::array<std::array<float, 4>, 3>& to) {
        std::memcpy(to[0].data(), &v.x, sizeof v.x);
        std::memcpy(to[1].data(), &v.y, sizeof v.y);
        std::memcpy(to[2].data(), &v.z, sizeof v.z);
    }
};

// A face of a block as the block's flatness walk reads it: its unit normal
// and, per corner whose vertex the block owns, that vertex's place among the
// block's own vertices (the others -1).
struct OwnCorners {
    Vec3f unit_normal;
    std::array<int32_t, 3> places;
};

// One block's own vertices while it takes their creases, numbered in the
// order its walk meets them: small arrays that stay in cache, where a sum per
// vertex of the mesh would miss it at every corner. Kept per thread from block
// to block.
struct OwnVertices {
    WorkArray<OwnCorners> faces;
    std::vector<CreaseSum> sums;
    std::vector<float> flatness;
    std::vector<uint32_t> vertices;
};

// The parent of an owned vertex that its block's walk has not met yet.
constexpr uint32_t unplaced = std::numeric_limits<uint32_t>::max();

// The flatness of vertex v from its faces `faces`: their crease pieces four
// faces at a time, into `lanes` (kept from call to call), then their normal
// sums, then their dot products.
float gathered_flatness(const IndexedMesh& mesh, std::span<const uint32_t> faces, size_t v,
                        std::vector<CreaseLanes>& lanes) {
    lanes.clear();
    for (size_t i = 0; i < faces.size(); i += 4) {
        const size_t count = std::min(size_t(4), faces.size() - i);
        std::array<int32_t, 4> four;
        for (size_t j = 0; j < 4; ++j)
            four[j] = int32_t(faces[i + std::min(j, count - 1)]);
        lanes.emplace_back(mesh.indices, mesh.vertices, four.data(), count);
    }
    Vec3f normal = Vec3f::Zero();
    float weight = 0.f;
    for (size_t i = 0; i < faces.size(); ++i) {
        // A face naming the vertex twice is listed twice: taken once,
        // with all its corners at the vertex.
        if (i > 0 && faces[i] == faces[i - 1])
            continue;
        const CreaseLanes& four = lanes[i / 4];
        const size_t j = i % 4;
        const Vec3i32& t = mesh.indices[faces[i]];
        const Vec3f face_normal(four.normal[0][j], four.normal[1][j], four.normal[2][j]);
        for (int k = 0; k < 3; ++k)
            if (size_t(t[k]) == v) {
                normal += four.weights[size_t(k)][j] * face_normal;
                weight += four.weights[size_t(k)][j];
            }
    }
    if (weight != 0)
        normal /= weight;
    float lowest = 1.f;
    for (size_t i = 0; i < faces.size(); ++i) {
        const CreaseLanes& four = lanes[i / 4];
        const size_t j = i % 4;
        lowest = std::min(
            lowest, Vec3f(four.unit_normal[0][j], four.unit_normal[1][j], four.unit_normal[2][j])
                        .dot(normal));
    }
    return lowest;
}

// The parents, and the flatness of the vertices one block of the first grid
// owns: each block takes its vertices' sums, then their flatness while its
// faces are still in cache. The block's faces are read from the mesh once:
// the second walk reads their unit normals and own corners from a list of its
// own. Until its block is done, an owned vertex's parent holds its place
// among the block's vertices. Needs no vertex-face table.
void own_vertex_terms(const IndexedMesh& mesh, const FaceLayout& layout, VertexTerms& terms) {
    const size_t block_count = layout.block_starts.size() - 1;
    const std::span<const int32_t> owners(layout.owners[0]);
    const std::span<uint32_t> parent(terms.parent);
    constexpr size_t vertex_grain = 4096;
    tbb::parallel_for(tbb::blocked_range<size_t>(0, parent.size(), vertex_grain),
                      [&](const tbb::blocked_range<size_t>& range) {
                          for (size_t v = range.begin(); v != range.end(); ++v)
                              parent[v] = owners[v] >= 0 ? unplaced : uint32_t(v);
                      });
    tbb::enumerable_thread_specific<OwnVertices> scratch;
    tbb::parallel_for(size_t(0), block_count, [&](size_t b) {
        // The block's faces, in increasing order.
        const std::span<const int32_t> faces(layout.block_faces.data() + layout.block_starts[b],
                                             layout.block_faces.data() +
                                                 layout.block_starts[b + 1]);
        const std::span<const Vec3i32> indices(mesh.indices);
        const std::span<const Vec3f> vertices(mesh.vertices);
        OwnVertices& own = scratch.local();
        own.faces.resize(faces.size());
        own.sums.clear();
        own.vertices.clear();
        for (size_t i = 0; i < faces.size(); i += 4) {
            // The faces of a block lie spread over the mesh's arrays:
            // a face's corners fetched a few faces ahead, then its
            // positions, owners and places.
            for (size_t j = i; j < i + 4; ++j) {
                if (j + face_lead < faces.size())
                    __builtin_prefetch(&indices[size_t(faces[j + face_lead])]);
                if (j + corner_lead < faces.size())
                    for (const int32_t c : indices[size_t(faces[j + corner_lead])]) {
                        __builtin_prefetch(&vertices[size_t(c)]);
                        __builtin_prefetch(&owners[size_t(c)]);
                        __builtin_prefetch(&parent[size_t(c)]);
                    }
            }
            const size_t count = std::min(size_t(4), faces.size() - i);
            const CreaseLanes lanes(indices, vertices, faces.data() + i, count);
            for (size_t j = 0; j < count; ++j) {
                const Vec3i32& t = indices[size_t(faces[i + j])];
                OwnCorners& corners = own.faces[i + j];
                corners.unit_normal = Vec3f(lanes.unit_normal[0][j], lanes.unit_normal[1][j],
                                            lanes.unit_normal[2][j]);
                const Vec3f normal(lanes.normal[0][j], lanes.normal[1][j], lanes.normal[2][j]);
                for (int k = 0; k < 3; ++k) {
                    const auto v = size_t(t[k]);
                    corners.places[size_t(k)] = -1;
                    if (owners[v] < 0)
                        continue;
                    if (parent[v] == unplaced) {
                        parent[v] = uint32_t(own.sums.size());
                        own.sums.push_back({Vec3f::Zero(), 0.f});
                        own.vertices.push_back(uint32_t(v));
                    }
                    corners.places[size_t(k)] = int32_t(parent[v]);
                    CreaseSum& sum = own.sums[parent[v]];
                    const float weight = lanes.weights[size_t(k)][j];
                    sum.normal += weight * normal;
                    sum.weight += weight;
                }
            }
        }
        own.flatness.assign(own.sums.size(), unnormalised);
        for (const OwnCorners& corners : own.faces)
            for (const int32_t place : corners.places) {
                if (place < 0)
                    continue;
                CreaseSum& sum = own.sums[size_t(place)];
                float& flatness = own.flatness[size_t(place)];
                if (flatness == unnormalised) {
                    // The vertex's first face here: its sum is complete.
                    if (sum.weight != 0)
                        sum.normal /= sum.weight;
                    flatness = 1.f;
                }
                flatness = std::min(flatness, corners.unit_normal.dot(sum.normal));
            }
        for (size_t place = 0; place < own.vertices.size(); ++place) {
            const uint32_t v = own.vertices[place];
            terms.flatness[v] = own.flatness[place];
            parent[v] = v;
        }
    });
}

// The flatness of the vertices no block of the first grid owns, each from its
// own faces (none for a vertex of no face: 1).
void shared_vertex_flatness(const IndexedMesh& mesh, const VertexFaceTable& table,
                            std::span<const int32_t> owners, std::span<float> flatness) {
    constexpr size_t vertex_grain = 4096;
    tbb::parallel_for(tbb::blocked_range<size_t>(0, mesh.vertices.size(), vertex_grain),
                      [&](const tbb::blocked_range<size_t>& range) {
                          std::vector<CreaseLanes> lanes;
                          for (size_t v = range.begin(); v != range.end(); ++v)
                              if (owners[v] < 0)
                                  flatness[v] =
                                      gathered_flatness(mesh, table.faces_of(v), v, lanes);
                      });
}

// Drops face f whose edge towards `across` collapsed: its two other neighbours
// become each other's neighbours.
void unlink_collapsed_face(Vec3i32* neighbours, uint8_t* removed, int32_t f, int32_t across) {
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

// The mesh being decimated. A merged vertex points at the one it merged into
// (union-find without path compression), and each face's corners hold the
// roots last seen, so the chains walked stay short. A vertex owned by one
// block stays owned by it while it only merges with that block's vertices;
// a block then works on its faces alone: the faces of its own vertices, the
// vertex links of its own vertices and the neighbour slots of its own faces
// are touched by no other block, so blocks run concurrently with the result
// of any order.
struct CollapseMesh {
    std::vector<Vec3f>& vertices;
    std::vector<Vec3i32>& corners;
    WorkArray<uint32_t> parent;
    PerGrid<WorkArray<int32_t>> owners;
    WorkArray<PerGrid<int32_t>> blocks;
    std::vector<uint8_t> removed;
    std::vector<Vec3i32> neighbours;
    WorkArray<float> flatness;
    float squared_limit = 0.f;
};

// A walk's view of a CollapseMesh's arrays: copied into each walk, the array
// starts stay in registers rather than being read again after every store to
// a face's flags (a byte store may alias anything).
struct CollapseWalk {
    const Vec3f* vertices;
    Vec3i32* corners;
    uint32_t* parent;
    PerGrid<int32_t*> owners;
    const PerGrid<int32_t>* blocks;
    uint8_t* removed;
    Vec3i32* neighbours;
    const float* flatness;
    float squared_limit;

    explicit CollapseWalk(CollapseMesh& mesh)
        : vertices(mesh.vertices.data()), corners(mesh.corners.data()),
          parent(mesh.parent.data()), owners{mesh.owners[0].data(), mesh.owners[1].data()},
          blocks(mesh.blocks.data()), removed(mesh.removed.data()),
          neighbours(mesh.neighbours.data()), flatness(mesh.flatness.data()),
          squared_limit(mesh.squared_limit) {}

    uint32_t root(uint32_t v) const {
        while (parent[v] != v)
            v = parent[v];
        return v;
    }

    // The first edge of live face f no longer than the limit, or -1; the
    // face's corners are brought up to date on the way.
    int short_edge(int32_t f) {
        Vec3i32& c = corners[size_t(f)];
        // Stored only where it changed: most corners are roots already, and
        // a face left clean is not written back to memory.
        for (int k = 0; k < 3; ++k)
            if (const auto r = int32_t(root(uint32_t(c[k]))); r != c[k])
                c[k] = r;
        for (int k = 0; k < 3; ++k)
            if ((vertices[size_t(c[k])] - vertices[size_t(c[next_corner(k)])]).squaredNorm() <=
                squared_limit)
                return k;
        return -1;
    }

    // Starts fetching what a visit of face f reads first.
    void fetch_face(int32_t f) const {
        __builtin_prefetch(&removed[size_t(f)]);
        __builtin_prefetch(&corners[size_t(f)]);
        __builtin_prefetch(&neighbours[size_t(f)]);
    }

    // Starts fetching the links, positions and owners in `grid` of the
    // corners of face f, whose entry fetch_face has brought in.
    void fetch_corners(int32_t f, size_t grid) const {
        for (const int32_t c : corners[size_t(f)]) {
            __builtin_prefetch(&parent[size_t(c)]);
            __builtin_prefetch(&vertices[size_t(c)]);
            __builtin_prefetch(&owners[grid][size_t(c)]);
        }
    }

    // Whether collapsing edge k of f touches nothing outside `block` of `grid`.
    bool within(int32_t f, int k, size_t grid, int32_t block) const {
        const Vec3i32& c = corners[size_t(f)];
        for (int i = 0; i < 3; ++i)
            if (owners[grid][size_t(c[i])] != block)
                return false;
        const auto inside = [&](int32_t face) {
            return face < 0 || blocks[size_t(face)][grid] == block;
        };
        const Vec3i32& q = neighbours[size_t(f)];
        if (!inside(q[0]) || !inside(q[1]) || !inside(q[2]))
            return false;
        const int32_t across = q[k];
        if (across < 0)
            return true;
        const Vec3i32& r = neighbours[size_t(across)];
        return inside(r[0]) && inside(r[1]) && inside(r[2]);
    }

    // Merges the ends of edge k of f (the flatter one into the sharper) and
    // drops f with the face across that edge.
    void collapse(int32_t f, int k) {
        const auto a = uint32_t(corners[size_t(f)][k]);
        const auto b = uint32_t(corners[size_t(f)][next_corner(k)]);
        const uint32_t kept = flatness[b] < flatness[a] ? b : a;
        const uint32_t gone = kept == a ? b : a;
        parent[gone] = kept;
        for (int32_t* owner : owners)
            if (owner[gone] != owner[kept])
                owner[kept] = shared_vertex;
        const int32_t across = neighbours[size_t(f)][k];
        unlink_collapsed_face(neighbours, removed, f, across);
        if (across >= 0)
            unlink_collapsed_face(neighbours, removed, across, f);
    }
};

// One block's share of a pass: its faces `faces` walked in runs of
// neighbouring entries, the runs in shuffled order (in order without a
// generator: the borders come from shuffled walks already), until `quota`
// collapses are done. A face whose collapse would reach outside the block of `grid`
// goes to `deferred`; the faces left unvisited go to `unvisited`.
size_t collapse_in_block(CollapseMesh& work, std::span<const int32_t> faces, size_t grid,
                         int32_t block, std::mt19937_64* generator, size_t quota,
                         std::vector<int32_t>& deferred, std::vector<int32_t>& unvisited) {
    CollapseWalk walk(work);
    deferred.clear();
    unvisited.clear();
    std::vector<uint32_t> runs((faces.size() + collapse_run - 1) / collapse_run);
    for (size_t r = 0; r < runs.size(); ++r)
        runs[r] = uint32_t(r);
    if (generator)
        portable_shuffle(std::span<uint32_t>(runs), *generator);
    size_t done = 0;
    for (size_t r = 0; r < runs.size(); ++r) {
        const size_t begin = size_t(runs[r]) * collapse_run;
        const size_t end = std::min(begin + collapse_run, faces.size());
        for (size_t i = begin; i < end; ++i) {
            const int32_t f = faces[i];
            if (i + face_lead < end)
                walk.fetch_face(faces[i + face_lead]);
            if (i + corner_lead < end)
                walk.fetch_corners(faces[i + corner_lead], grid);
            if (done == quota) {
                unvisited.insert(unvisited.end(), faces.begin() + std::ptrdiff_t(i),
                                 faces.begin() + std::ptrdiff_t(end));
                for (size_t rest = r + 1; rest < runs.size(); ++rest) {
                    const size_t b = size_t(runs[rest]) * collapse_run;
                    unvisited.insert(unvisited.end(), faces.begin() + std::ptrdiff_t(b),
                                     faces.begin() +
                                         std::ptrdiff_t(std::min(b + collapse_run, faces.size())));
                }
                return done;
            }
            if (walk.removed[size_t(f)])
                continue;
            const int k = walk.short_edge(f);
            if (k < 0)
                continue;
            if (!walk.within(f, k, grid, block)) {
                deferred.push_back(f);
                continue;
            }
            walk.collapse(f, k);
            ++done;
        }
    }
    return done;
}

// The faces the first grid's blocks deferred, listed per block of the second
// grid, each list in the order of the first grid's blocks and of their
// deferred faces. Each block of the first grid finds its faces' blocks on the
// pool, a short walk over the blocks' counts lays the lists out one after
// the other, and the blocks then fill them side by side: a serial scatter of
// all the faces was most of the time between the two grids' walks.
class BorderFaces {
public:
    void gather(std::span<const std::vector<int32_t>> deferred, const PerGrid<int32_t>* blocks,
                size_t block_count) {
        const size_t source_count = deferred.size();
        m_targets.resize(source_count);
        m_runs.resize(source_count);
        tbb::parallel_for(size_t(0), source_count, [&](size_t s) {
            std::vector<int32_t>& targets = m_targets[s];
            std::vector<Run>& runs = m_runs[s];
            targets.clear();
            runs.clear();
            for (const int32_t f : deferred[s]) {
                const int32_t target = blocks[size_t(f)][1];
                targets.push_back(target);
                // A block's faces reach few blocks of the other grid.
                const auto run = std::find_if(runs.begin(), runs.end(),
                                              [&](const Run& r) { return r.target == target; });
                if (run == runs.end())
                    runs.push_back({target, 1});
                else
                    ++run->place;
            }
        });
        m_starts.assign(block_count + 1, 0);
        for (const std::vector<Run>& runs : m_runs)
            for (const Run& run : runs)
                m_starts[size_t(run.target) + 1] += run.place;
        for (size_t b = 0; b < block_count; ++b)
            m_starts[b + 1] += m_starts[b];
        // Each run's count becomes where its faces go.
        std::vector<size_t> cursors(m_starts.begin(), m_starts.end() - 1);
        for (std::vector<Run>& runs : m_runs)
            for (Run& run : runs)
                run.place = std::exchange(cursors[size_t(run.target)],
                                          cursors[size_t(run.target)] + run.place);
        m_faces.resize(m_starts.back());
        tbb::parallel_for(size_t(0), source_count, [&](size_t s) {
            std::vector<Run>& runs = m_runs[s];
            const std::vector<int32_t>& targets = m_targets[s];
            for (size_t i = 0; i < targets.size(); ++i) {
                const auto run = std::find_if(runs.begin(), runs.end(),
                                              [&](const Run& r) { return r.target == targets[i]; });
                m_faces[run->place++] = deferred[s][i];
            }
        });
    }

    std::span<const int32_t> of(size_t block) const {
        return {m_faces.data() + m_starts[block], m_faces.data() + m_starts[block + 1]};
    }
    size_t size() const { return m_faces.size(); }

private:
    // A block of the second grid that a block of the first sends faces to:
    // first how many, then where the next one goes.
    struct Run {
        int32_t target;
        size_t place;
    };
    // Per block of the first grid: its deferred faces' blocks, and its runs.
    std::vector<std::vector<int32_t>> m_targets;
    std::vector<std::vector<Run>> m_runs;
    // Per block of the second grid where its faces start; one entry more.
    std::vector<size_t> m_starts;
    WorkArray<int32_t> m_faces;
};

// The faces of [begin, end) that the passes left and that still have three
// distinct corners, as the roots of their corners, in order.
std::vector<Vec3i32> kept_faces(CollapseMesh& work, size_t begin, size_t end) {
    const CollapseWalk walk(work);
    constexpr uint64_t all_removed = 0x0101010101010101ull;
    std::vector<Vec3i32> faces;
    for (size_t f = begin; f < end; ++f) {
        // Mostly removed by now: eight flags at a time while all are set.
        uint64_t eight = 0;
        while (f + 8 <= end && (std::memcpy(&eight, walk.removed + f, 8), eight == all_removed))
            f += 8;
        if (f == end)
            break;
        if (walk.removed[f])
            continue;
        Vec3i32 roots;
        for (int k = 0; k < 3; ++k)
            roots[k] = int32_t(walk.root(uint32_t(walk.corners[f][k])));
        if (roots[0] != roots[1] && roots[1] != roots[2] && roots[2] != roots[0])
            faces.push_back(roots);
    }
    return faces;
}

} // namespace

void indexed_mesh_collapse_short_edges(IndexedMesh& mesh, size_t target_triangles) {
    CollapseMesh work{mesh.vertices, mesh.indices, {}, {}, {}, {}, {}, {}};
    work.removed.assign(mesh.indices.size(), 0);
    const BlockGrid grid(mesh);
    const PerGrid<size_t> block_counts{grid.count(0), grid.count(1)};
    const size_t block_count = block_counts[0];
    // Per block of the first grid its live faces in increasing order, at
    // [starts[b], ends[b]) of `live`.
    WorkArray<int32_t> live;
    std::vector<size_t> starts, ends;
    {
        // The vertex-face table is built on this thread; the blocks, the
        // owners and the creases of the vertices one block owns need no such
        // table and are found beside it on the rest of the pool. The
        // neighbour pairing and the other vertices' creases join them as
        // soon as the table is there.
        FaceLayout layout;
        VertexTerms terms;
        terms.parent.resize(mesh.vertices.size());
        terms.flatness.resize(mesh.vertices.size());
        // The layout task hands the owned creases to `own_terms` before it
        // ends, so they are under way once `laid_out` has been waited for.
        tbb::task_group laid_out, own_terms;
        laid_out.run([&] {
            layout = face_layout(mesh, grid);
            own_terms.run([&] { own_vertex_terms(mesh, layout, terms); });
        });
        const VertexFaceTable table(mesh);
        tbb::parallel_invoke(
            [&] { work.neighbours = indexed_mesh_face_neighbors_parallel(mesh, table); },
            [&] {
                laid_out.wait();
                shared_vertex_flatness(mesh, table, layout.owners[0], terms.flatness);
            });
        own_terms.wait();
        work.parent = std::move(terms.parent);
        work.owners = std::move(layout.owners);
        work.flatness = std::move(terms.flatness);
        work.blocks = std::move(layout.blocks);
        live = std::move(layout.block_faces);
        starts.assign(layout.block_starts.begin(), layout.block_starts.end() - 1);
        ends.assign(layout.block_starts.begin() + 1, layout.block_starts.end());
    }
    // Per grid and block: the faces the block walks in a pass, its quota,
    // what it did and what it left over; the first grid's blocks shuffle
    // their walks, each with a seed of its own.
    PerGrid<std::vector<std::span<const int32_t>>> walks;
    std::vector<uint64_t> seeds(block_count);
    PerGrid<std::vector<size_t>> quotas, done;
    PerGrid<std::vector<std::vector<int32_t>>> deferred, unvisited;
    for (size_t g = 0; g < grid_count; ++g) {
        walks[g].resize(block_counts[g]);
        quotas[g].resize(block_counts[g]);
        done[g].resize(block_counts[g]);
        deferred[g].resize(block_counts[g]);
        unvisited[g].resize(block_counts[g]);
    }
    // The first grid's deferred faces, gathered per block of the second.
    BorderFaces borders;
    // The blocks with faces to walk.
    std::vector<uint32_t> busy;
    std::mt19937_64 generator(collapse_seed);

    // Walks the blocks of grid g concurrently, `needed` collapses shared by
    // their faces out of `total`; returns the collapses done.
    const auto collapse_in_blocks = [&](size_t g, size_t needed, size_t total) {
        busy.clear();
        for (size_t b = 0; b < block_counts[g]; ++b) {
            if (g == 0)
                seeds[b] = generator();
            quotas[g][b] = needed * walks[g][b].size() / total;
            if (!walks[g][b].empty()) {
                busy.push_back(uint32_t(b));
                continue;
            }
            // Nothing to walk: nothing of an earlier pass stays.
            done[g][b] = 0;
            deferred[g][b].clear();
            unvisited[g][b].clear();
        }
        // Handed out largest first, so no large block is left to run alone
        // at the end; none touches another's data, so the order changes
        // nothing in the result.
        std::stable_sort(busy.begin(), busy.end(), [&](uint32_t a, uint32_t b) {
            return walks[g][a].size() > walks[g][b].size();
        });
        std::atomic<size_t> next_block{0};
        const auto workers = size_t(tbb::this_task_arena::max_concurrency());
        tbb::parallel_for(size_t(0), std::min(workers, busy.size()), [&](size_t) {
            for (size_t i = next_block++; i < busy.size(); i = next_block++) {
                const size_t b = busy[i];
                std::optional<std::mt19937_64> block_generator;
                if (g == 0)
                    block_generator.emplace(seeds[b]);
                done[g][b] = collapse_in_block(work, walks[g][b], g, int32_t(b),
                                               block_generator ? &*block_generator : nullptr,
                                               quotas[g][b], deferred[g][b], unvisited[g][b]);
            }
        });
        size_t sum = 0;
        for (const size_t d : done[g])
            sum += d;
        return sum;
    };

    size_t triangle_count = mesh.indices.size();
    float limit = initial_edge_limit;
    float removed_fraction = 1.f;
    while (triangle_count > target_triangles) {
        limit = float((2. - double(removed_fraction)) * double(limit));
        work.squared_limit = limit * limit;
        // Each collapse removes two triangles (an open edge counts two as well).
        const size_t needed = (triangle_count - target_triangles + 1) / 2;
        size_t left = needed;
        // The needed collapses are shared by the blocks' live faces, so a
        // pass that ends early has still spread them over the whole mesh.
        if (block_count == 1) {
            // One block draws from the pass's generator itself.
            left -= collapse_in_block(work, std::span<const int32_t>(live), 0, 0, &generator,
                                      needed, deferred[0][0], unvisited[0][0]);
        } else {
            for (size_t b = 0; b < block_count; ++b)
                walks[0][b] =
                    std::span<const int32_t>(live.data() + starts[b], live.data() + ends[b]);
            left -= collapse_in_blocks(0, needed, triangle_count);
            // The faces that reached outside their block, in the blocks of the
            // shifted grid, whose middles hold the first grid's borders.
            borders.gather(deferred[0], work.blocks.data(), block_counts[1]);
            for (size_t b = 0; b < block_counts[1]; ++b)
                walks[1][b] = borders.of(b);
            if (left > 0 && borders.size() > 0)
                left -= collapse_in_blocks(1, left, borders.size());
        }
        // The rest on this thread, block by block: the faces that reached
        // outside both their blocks, those left unvisited at the borders,
        // then those a block of the first grid left unvisited.
        const auto finish = [&](const std::vector<int32_t>& faces) {
            CollapseWalk walk(work);
            for (size_t i = 0; i < faces.size() && left > 0; ++i) {
                const int32_t f = faces[i];
                if (walk.removed[size_t(f)])
                    continue;
                const int k = walk.short_edge(f);
                if (k < 0)
                    continue;
                walk.collapse(f, k);
                --left;
            }
        };
        for (size_t b = 0; b < block_counts[1] && left > 0; ++b)
            if (!walks[1][b].empty()) {
                finish(deferred[1][b]);
                finish(unvisited[1][b]);
            }
        for (size_t b = 0; b < block_count && left > 0; ++b)
            finish(unvisited[0][b]);
        const size_t before = triangle_count;
        triangle_count = tbb::parallel_reduce(
            tbb::blocked_range<size_t>(0, block_count, 1), size_t(0),
            [&](const tbb::blocked_range<size_t>& range, size_t count) {
                for (size_t b = range.begin(); b != range.end(); ++b) {
                    const std::span<int32_t> faces(live.data() + starts[b], live.data() + ends[b]);
                    ends[b] =
                        starts[b] + size_t(std::remove_if(faces.begin(), faces.end(),
                                                          [&](int32_t f) {
                                                              return work.removed[size_t(f)] != 0;
                                                          }) -
                                           faces.begin());
                    count += ends[b] - starts[b];
                }
                return count;
            },
            std::plus<size_t>());
        removed_fraction = float(before - triangle_count) / float(before);
    }

    // The faces left, with their corners' roots, found chunk by chunk on the
    // pool; then numbered in order on this thread.
    const size_t face_count = mesh.indices.size();
    const size_t chunk_count = (face_count + face_chunk - 1) / face_chunk;
    std::vector<std::vector<Vec3i32>> kept(chunk_count);
    WorkArray<int32_t> renumbered(mesh.vertices.size());
    tbb::parallel_invoke(
        [&] {
            tbb::parallel_for(size_t(0), chunk_count, [&](size_t c) {
                kept[c] =
                    kept_faces(work, c * face_chunk, std::min((c + 1) * face_chunk, face_count));
            });
        },
        [&] {
            tbb::parallel_for(tbb::blocked_range<size_t>(0, renumbered.size(), size_t(1) << 16),
                              [&](const tbb::blocked_range<size_t>& range) {
                                  std::fill(renumbered.begin() + std::ptrdiff_t(range.begin()),
                                            renumbered.begin() + std::ptrdiff_t(range.end()), -1);
                              });
        });
    std::vector<Vec3f> vertices;
    std::vector<Vec3i32> indices;
    indices.reserve(triangle_count);
    for (const std::vector<Vec3i32>& faces : kept)
        for (Vec3i32 roots : faces) {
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
