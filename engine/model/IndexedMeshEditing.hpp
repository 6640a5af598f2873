#pragma once

// In-place edits of an indexed triangle set.

#include "engine/model/IndexedMesh.hpp"

#include <cstddef>

namespace Plyvex {

// Drops the vertices no face uses and renumbers the faces; with `shrink` the
// spare capacity of the vertex list is released. Returns the number dropped.
size_t indexed_mesh_compact_vertices(IndexedMesh& mesh, bool shrink);

// Reverses every face by swapping its second and third index.
void indexed_mesh_flip_triangles(IndexedMesh& mesh);

// Appends the other set's vertices, then its faces renumbered past this set's
// vertices; properties are left as they were.
void indexed_mesh_merge(IndexedMesh& mesh, const IndexedMesh& other);

// Appends the other set's vertices through the transform (in double precision, as
// indexed_mesh_transform places them), then its faces renumbered past this set's
// vertices; properties are left as they were. Runs in parallel, every vertex and
// face even inside a task group being cancelled.
void indexed_mesh_append_transformed(IndexedMesh& mesh, const IndexedMesh& other,
                                     const Transform3d& transform);

} // namespace Plyvex
