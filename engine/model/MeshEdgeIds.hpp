#pragma once

// Numbering the edges of a mesh: two faces that share an edge share its number.

#include "engine/model/IndexedMesh.hpp"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace Plyvex {

// One bit per face: bit i mod 32 of word i / 32.
class FaceMask {
public:
    explicit FaceMask(size_t face_count) : m_words((face_count + 31) / 32, 0) {}
    void set(size_t face) { m_words[face / 32] |= uint32_t(1) << (face % 32); }
    bool test(size_t face) const { return (m_words[face / 32] >> (face % 32) & 1u) != 0; }

private:
    std::vector<uint32_t> m_words;
};

// Edge k of `face` between vertices low <= high; side is k + 1 when the face runs
// it from low to high, -(k + 1) otherwise. `face` is -1 once the edge is paired.
struct EdgeRecord {
    int32_t low;
    int32_t high;
    int32_t face;
    int32_t side;

    bool operator==(const EdgeRecord&) const = default;
};

// The edges of every face, or of the faces whose mask bit is set, sorted by
// their vertex pair (then face and side, so the order never varies).
std::vector<EdgeRecord> indexed_mesh_edge_records(const IndexedMesh& mesh,
                                                  const FaceMask* mask = nullptr);

// Per face three edge numbers (-1 where none), counted from 0. An oppositely
// running partner is preferred; more than two faces on an edge share numbers in
// pairs.
std::vector<Vec3i32> indexed_mesh_edge_ids(const IndexedMesh& mesh);
// The same for the faces whose mask bit is set; the table still has a row per face.
std::vector<Vec3i32> indexed_mesh_edge_ids_masked(const IndexedMesh& mesh, const FaceMask& mask);

// Edge numbers from the mesh's own face-neighbour table: an edge shared with a
// neighbour gets one number for both faces, an open edge a number of its own
// when `number_open_edges` is set (else -1). `count` receives how many numbers
// were handed out.
std::vector<Vec3i32> indexed_mesh_edge_ids_from_neighbors(const IndexedMesh& mesh,
                                                          const std::vector<Vec3i32>& neighbors,
                                                          bool number_open_edges,
                                                          size_t* count = nullptr);

} // namespace Plyvex
