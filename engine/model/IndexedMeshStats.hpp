#pragma once

// Cached statistics of an indexed mesh and the counters of the repair it went
// through before it became indexed.

#include "engine/geometry/Vec.hpp"

#include <cstdint>

namespace Plyvex {

struct IndexedMesh;

struct MeshRepairCounts {
    int32_t edges_fixed = 0;
    int32_t degenerate_facets = 0;
    int32_t facets_removed = 0;
    int32_t facets_reversed = 0;
    int32_t backwards_edges = 0;

    MeshRepairCounts& operator+=(const MeshRepairCounts& other);
    bool operator==(const MeshRepairCounts&) const = default;
};

struct IndexedMeshStats {
    uint32_t number_of_facets = 0;
    Vec3f max = Vec3f::Zero();
    Vec3f min = Vec3f::Zero();
    Vec3f size = Vec3f::Zero();
    // Exactly -1 while not computed.
    float volume = -1.f;
    // Groups of faces connected across edges.
    int32_t number_of_parts = 0;
    // Face edges without a neighbour.
    int32_t open_edges = 0;
    MeshRepairCounts repaired_errors;

    // Statistics of two meshes put together; an empty side gives the other record.
    IndexedMeshStats merge(const IndexedMeshStats& other) const;

    bool operator==(const IndexedMeshStats&) const = default;
};

// min, max and size of the vertices; all zero without vertices.
void indexed_mesh_update_bounds(const IndexedMesh& mesh, IndexedMeshStats& stats);

} // namespace Plyvex
