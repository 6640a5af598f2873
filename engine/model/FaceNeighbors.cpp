#include "engine/model/FaceNeighbors.hpp"

#include <tbb/blocked_range.h>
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

constexpr int next_corner(int k) {
    return k == 2 ? 0 : k + 1;
}

// Position of vertex v in the face (the first one), or -1.
int position_of(const Vec3i32& face, int32_t v) {
    return face[0] == v ? 0 : face[1] == v ? 1 : face[2] == v ? 2 : -1;
}

bool is_degenerate(const Vec3i32& face) {
    return face[0] == face[1] || face[1] == face[2] || face[2] == face[0];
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

std::vector<Vec3i32> indexed_mesh_face_neighbors(const IndexedMesh& mesh) {
    std::vector<Vec3i32> neighbors(mesh.indices.size(), Vec3i32(-1, -1, -1));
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
    const size_t face_count = mesh.indices.size();
    std::vector<Vec3i32> neighbors(face_count, Vec3i32(-1, -1, -1));
    if (face_count == 0)
        return neighbors;
    const VertexFaceTable table(mesh);
    // Bit k set: edge k of the face is left to the serial pass.
    std::vector<uint8_t> deferred(face_count, 0);

    // An edge slot is settled here when its edge occurs in exactly one other
    // slot, of another face, and neither face names a vertex twice: the serial
    // builder then pairs the two when they run the edge in opposite directions
    // and leaves both open otherwise. Each task writes only its own faces, and
    // every edge settled here has both its slots settled here.
    const auto grain = size_t(tbb::this_task_arena::max_concurrency());
    tbb::parallel_for(tbb::blocked_range<size_t>(0, face_count, grain),
                      [&](const tbb::blocked_range<size_t>& range) {
                          for (size_t a = range.begin(); a != range.end(); ++a) {
                              const Vec3i32& face = mesh.indices[a];
                              if (is_degenerate(face)) {
                                  deferred[a] = 7;
                                  continue;
                              }
                              for (int k = 0; k < 3; ++k) {
                                  const int32_t s = face[k];
                                  const int32_t e = face[next_corner(k)];
                                  int occurrences = 0;
                                  int32_t partner = -1;
                                  bool clean = true;
                                  bool reversed = false;
                                  for (const uint32_t b : table.faces_of(size_t(s))) {
                                      if (b == a)
                                          continue;
                                      const Vec3i32& other = mesh.indices[b];
                                      for (int j = 0; j < 3; ++j) {
                                          const int32_t p = other[j];
                                          const int32_t q = other[next_corner(j)];
                                          if ((p == s && q == e) || (p == e && q == s)) {
                                              ++occurrences;
                                              partner = int32_t(b);
                                              reversed = p == e;
                                              clean = clean && !is_degenerate(other);
                                          }
                                      }
                                  }
                                  if (occurrences > 1 || !clean)
                                      deferred[a] |= uint8_t(1u << k);
                                  else if (occurrences == 1 && reversed)
                                      neighbors[a][k] = partner;
                              }
                          }
                      });

    for (size_t a = 0; a < face_count; ++a)
        if (deferred[a] != 0)
            for (int k = 0; k < 3; ++k)
                if ((deferred[a] & (1u << k)) != 0 && neighbors[a][k] == -1)
                    pair_edge_serially(mesh, table, neighbors, a, k);
    return neighbors;
}

} // namespace Plyvex
