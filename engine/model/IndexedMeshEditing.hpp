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

} // namespace Plyvex
