#pragma once

// The engine's triangle mesh: an indexed triangle set with cached statistics.
// Model volumes share finished meshes read-only; a changed mesh is a new object.

#include "engine/geometry/BoundingBox3.hpp"
#include "engine/geometry/Transform3d.hpp"
#include "engine/model/IndexedMesh.hpp"
#include "engine/model/IndexedMeshStats.hpp"

namespace Plyvex {

struct FacetSet;

class TriangleMesh {
public:
    IndexedMesh its;
    IndexedMeshStats stats;
    // The offset by which the model centred this mesh; carried, never applied.
    Vec3d init_shift = Vec3d::Zero();

    // Empty arrays, zero statistics, volume not computed.
    TriangleMesh() = default;
    explicit TriangleMesh(const IndexedMesh& mesh);
    explicit TriangleMesh(IndexedMesh&& mesh, const MeshRepairCounts& repaired = {});

    // Fills this mesh from a sized and measured facet set, repairing the set in
    // place first when asked; the repair counts stay in the set. Always true.
    bool from_facet_set(FacetSet& set, bool repair);
    // Recomputes every statistic but the repair counters from `its`.
    void compute_stats();
    // The cached volume, computed on first use.
    float volume();
    // The cached bounds, defined even for an empty mesh.
    BoundingBox3d bounds() const;
    // Box of every vertex under the transform; undefined for an empty mesh.
    BoundingBox3d transformed_bounds(const Transform3d& transform) const;
    // With `fix_left_handed` a mirroring transform reverses every face so the
    // volume stays positive.
    void transform(const Transform3d& transform, bool fix_left_handed);
    void translate(const Vec3f& offset);
    void translate(float x, float y, float z) { translate(Vec3f(x, y, z)); }
    // Reverses every face; the cached volume changes sign.
    void reverse_winding();
    // Appends the other mesh's vertices and faces; properties and init_shift stay.
    void merge(const TriangleMesh& other);
    // The convex hull of the vertices as a new mesh.
    TriangleMesh hull_mesh() const;

    size_t facets_count() const { return its.indices.size(); }
    bool empty() const { return its.indices.empty(); }
};

} // namespace Plyvex
