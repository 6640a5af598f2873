#pragma once

// Face-neighbour tables: for every face the face across each of its three edges,
// or -1 where the edge has no neighbour.

#include "engine/model/IndexedMesh.hpp"
#include "engine/utils/HugePageAllocator.hpp"

#include <cstdint>
#include <span>
#include <vector>

namespace Plyvex {

// The faces that use each vertex, in increasing face order; a face that names a
// vertex twice is listed twice for it. Built on the task-scheduler pool.
class VertexFaceTable {
public:
    explicit VertexFaceTable(const IndexedMesh& mesh);

    std::span<const uint32_t> faces_of(size_t vertex) const {
        return {m_faces.data() + m_offsets[vertex], m_faces.data() + m_offsets[vertex + 1]};
    }

private:
    // The same table: on one thread in a single pass, else by runs of vertices
    // on the task-scheduler pool, which costs more work but no serial pass.
    void fill_in_one_pass(const IndexedMesh& mesh);
    void fill_by_runs(const IndexedMesh& mesh);

    // One entry per vertex plus one; the faces of vertex v are at
    // [m_offsets[v], m_offsets[v + 1]). Face numbers fit 32 bits (faces are
    // numbered by signed 32-bit indices), which halves the memory the search reads.
    // Both are filled completely by the constructor, so not zeroed first.
    std::vector<uint64_t, NoInitAllocator<uint64_t>> m_offsets;
    std::vector<uint32_t, NoInitAllocator<uint32_t>> m_faces;
};

// Only oppositely wound faces pair up, each edge slot pairs at most once, and
// where more than two faces share an edge the lowest-numbered candidate wins
// (faces are visited in increasing order). About linear, also where thousands of
// faces share one edge or one vertex.
std::vector<Vec3i32> indexed_mesh_face_neighbors(const IndexedMesh& mesh);

// The same table, built on the task-scheduler pool. Every edge is resolved by the
// task of its lower vertex, its faces taken in face order exactly as the serial
// builder takes them, so the result never depends on thread timing.
std::vector<Vec3i32> indexed_mesh_face_neighbors_parallel(const IndexedMesh& mesh);
// The same from a vertex-face table of the mesh that the caller keeps.
std::vector<Vec3i32> indexed_mesh_face_neighbors_parallel(const IndexedMesh& mesh,
                                                          const VertexFaceTable& table);

} // namespace Plyvex
