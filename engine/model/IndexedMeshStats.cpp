/*
 * Adds up repair counters, combines the statistics of two meshes without revisiting their
 * geometry, and measures the bounds of a vertex list.
 */
#include "engine/model/IndexedMeshStats.hpp"

#include "engine/model/IndexedMesh.hpp"

namespace Plyvex {

MeshRepairCounts& MeshRepairCounts::operator+=(const MeshRepairCounts& other) {
    edges_fixed += other.edges_fixed;
    degenerate_facets += other.degenerate_facets;
    facets_removed += other.facets_removed;
    facets_reversed += other.facets_reversed;
    backwards_edges += other.backwards_edges;
    return *this;
}

IndexedMeshStats IndexedMeshStats::merge(const IndexedMeshStats& other) const {
    // An empty record is left out entirely, since its zero bounds would pull the box to the origin
    // and its volume of -1 would enter the sum.
    if (number_of_facets == 0)
        return other;
    if (other.number_of_facets == 0)
        return *this;
    IndexedMeshStats out = *this;
    out.number_of_facets += other.number_of_facets;
    out.min = min.cwiseMin(other.min);
    out.max = max.cwiseMax(other.max);
    // Derived from the joint box, not added: spans 0 to 2 and 5 to 6 give 6, not 3.
    out.size = out.max - out.min;
    out.volume += other.volume;
    out.number_of_parts += other.number_of_parts;
    out.open_edges += other.open_edges;
    out.repaired_errors += other.repaired_errors;
    return out;
}

void indexed_mesh_update_bounds(const IndexedMesh& mesh, IndexedMeshStats& stats) {
    if (mesh.vertices.empty()) {
        stats.min = stats.max = stats.size = Vec3f::Zero();
        return;
    }
    // Starts from a real vertex so the origin is not included by accident. Vertices that no face
    // uses still count.
    Vec3f lo = mesh.vertices.front();
    Vec3f hi = lo;
    for (const Vec3f& v : mesh.vertices) {
        lo = lo.cwiseMin(v);
        hi = hi.cwiseMax(v);
    }
    stats.min = lo;
    stats.max = hi;
    stats.size = hi - lo;
}

} // namespace Plyvex
