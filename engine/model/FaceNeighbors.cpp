#include "engine/model/FaceNeighbors.hpp"

#include <algorithm>
#include <tuple>

#include <tbb/blocked_range.h>
#include <tbb/enumerable_thread_specific.h>
#include <tbb/parallel_for.h>
#include <tbb/task_arena.h>

namespace Plyvex {

VertexFaceTable::VertexFaceTable(const IndexedMesh& mesh)
    : m_offsets(mesh.vertices.size() + 1, 0), m_faces(mesh.indices.size() * 3) {
    for (const Vec3i32& face : mesh.indices)
        for (int k = 0; k < 3; ++k)
            ++m_offsets[size_t(face[k]) + 1];
    for (size_t v = 1; v < m_offsets.size(); ++v)
        m_offsets[v] += m_offsets[v - 1];
    // Each vertex's start serves as its cursor; afterwards it holds the next
    // vertex's start, so the table shifts back by one.
    for (size_t f = 0; f < mesh.indices.size(); ++f)
        for (int k = 0; k < 3; ++k)
            m_faces[m_offsets[size_t(mesh.indices[f][k])]++] = uint32_t(f);
    for (size_t v = m_offsets.size() - 1; v > 0; --v)
        m_offsets[v] = m_offsets[v - 1];
    m_offsets[0] = 0;
}

namespace {

// Position of vertex v in the face (the first one), or -1.
int position_of(const Vec3i32& face, int32_t v) {
    return face[0] == v ? 0 : face[1] == v ? 1 : face[2] == v ? 2 : -1;
}

// One step of the serial pairing: edge k of face a looks for the first face
// above a that runs it the other way with that slot still free.
void pair_edge_serially(const IndexedMesh& mesh, const VertexFaceTable& table,
                        std::vector<Vec3i32>& neighbors, size_t a, int k) {
    const int32_t s = mesh.indices[a][k];
    const int32_t e = mesh.indices[a][next_corner(k)];
    for (const uint32_t b : table.faces_of(size_t(s))) {
        if (b <= a)
            continue;
        const Vec3i32& other = mesh.indices[b];
        const int f = position_of(other, e);
        if (f < 0 || other[next_corner(f)] != s || neighbors[b][f] != -1)
            continue;
        neighbors[a][k] = int32_t(b);
        neighbors[b][f] = int32_t(a);
        return;
    }
}

} // namespace

namespace {

// A table of unlinked entries, its pages offered for huge pages before the fill.
std::vector<Vec3i32> unlinked_table(size_t face_count) {
    std::vector<Vec3i32> table;
    table.reserve(face_count);
    advise_huge_pages(table.data(), face_count * sizeof(Vec3i32));
    table.resize(face_count, Vec3i32(-1, -1, -1));
    return table;
}

} // namespace

std::vector<Vec3i32> indexed_mesh_face_neighbors(const IndexedMesh& mesh) {
    std::vector<Vec3i32> neighbors = unlinked_table(mesh.indices.size());
    if (mesh.indices.empty())
        return neighbors;
    const VertexFaceTable table(mesh);
    for (size_t a = 0; a < mesh.indices.size(); ++a)
        for (int k = 0; k < 3; ++k)
            if (neighbors[a][k] == -1)
                pair_edge_serially(mesh, table, neighbors, a, k);
    return neighbors;
}

std::vector<Vec3i32> indexed_mesh_face_neighbors_parallel(const IndexedMesh& mesh) {
    return indexed_mesh_face_neighbors_parallel(mesh, VertexFaceTable(mesh));
}

std::vector<Vec3i32> indexed_mesh_face_neighbors_parallel(const IndexedMesh& mesh,
                                                          const VertexFaceTable& table) {
    const size_t face_count = mesh.indices.size();
    std::vector<Vec3i32> neighbors = unlinked_table(face_count);
    if (face_count == 0)
        return neighbors;
    // One byte per edge slot: set when the slot is left to the serial pass.
    std::vector<uint8_t> deferred(face_count * 3, 0);

    // Every edge is settled by the task of its lower vertex, the only one that
    // writes its slots. An edge in exactly two slots of two faces running it
    // opposite ways pairs them, as the serial builder does (no third face can
    // take either slot); an edge in one slot stays open. Any other edge (more
    // faces, the same way twice, a face naming a vertex twice) goes to the serial
    // pass with all its slots, which then sees exactly what the serial builder sees.
    struct Use {
        int32_t other;
        uint32_t face;
        int32_t slot;
        bool outgoing;
    };
    tbb::enumerable_thread_specific<std::vector<Use>> scratch;
    const auto grain = size_t(tbb::this_task_arena::max_concurrency());
    tbb::parallel_for(
        tbb::blocked_range<size_t>(0, mesh.vertices.size(), grain),
        [&](const tbb::blocked_range<size_t>& range) {
            std::vector<Use>& uses = scratch.local();
            for (size_t vertex = range.begin(); vertex != range.end(); ++vertex) {
                const auto s = int32_t(vertex);
                uses.clear();
                for (const uint32_t f : table.faces_of(vertex)) {
                    const Vec3i32& face = mesh.indices[f];
                    for (int k = 0; k < 3; ++k) {
                        const int32_t p = face[k];
                        const int32_t q = face[next_corner(k)];
                        const int32_t other = p == s ? q : q == s ? p : -1;
                        if (other >= s)
                            uses.push_back({other, f, k, p == s});
                    }
                }
                std::sort(uses.begin(), uses.end(), [](const Use& l, const Use& r) {
                    return std::tie(l.other, l.face, l.slot) < std::tie(r.other, r.face, r.slot);
                });
                for (size_t begin = 0, end = 0; begin < uses.size(); begin = end) {
                    end = begin + 1;
                    while (end < uses.size() && uses[end].other == uses[begin].other)
                        ++end;
                    // A face naming this vertex twice is listed twice, so its
                    // slots come in pairs from one face and never settle here.
                    const Use& first = uses[begin];
                    if (end - begin == 1)
                        continue; // open
                    if (end - begin == 2) {
                        const Use& second = uses[begin + 1];
                        if (first.face != second.face && first.outgoing != second.outgoing) {
                            neighbors[first.face][first.slot] = int32_t(second.face);
                            neighbors[second.face][second.slot] = int32_t(first.face);
                            continue;
                        }
                    }
                    for (size_t u = begin; u < end; ++u)
                        deferred[size_t(uses[u].face) * 3 + size_t(uses[u].slot)] = 1;
                }
            }
        });

    for (size_t a = 0; a < face_count; ++a)
        for (int k = 0; k < 3; ++k)
            if (deferred[a * 3 + size_t(k)] != 0 && neighbors[a][k] == -1)
                pair_edge_serially(mesh, table, neighbors, a, k);
    return neighbors;
}

} // namespace Plyvex
