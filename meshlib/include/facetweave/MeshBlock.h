#pragma once
// The mesh block and integer-list encodings of the capture files:
// little-endian, unpadded, counts as signed 32-bit values.

#include "trimesh/TriMesh.h"

#include <istream>
#include <ostream>
#include <vector>

namespace facetweave {

// Marker 1, then vertices, faces, texfaces and colors as counted arrays of
// triples, then the box corners. A mesh with no arrays takes 44 bytes.
std::ostream& writeMeshBlock(std::ostream& out, const trimesh::TriMesh& mesh);

// False, with the mesh untouched, when the marker is not 1, the stream ends
// early or a face names a vertex that does not exist. An array with a count
// of 0 or less keeps the mesh's previous contents.
bool readMeshBlock(std::istream& in, trimesh::TriMesh& mesh);

std::ostream& writeIntLists(std::ostream& out, const std::vector<std::vector<int>>& lists);
// False, with `lists` untouched, when the stream ends early.
bool readIntLists(std::istream& in, std::vector<std::vector<int>>& lists);

} // namespace facetweave
