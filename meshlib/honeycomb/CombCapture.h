#pragma once
// Writing a honeycomb request to its capture file.

#include "facetweave/HoneyComb.h"

namespace facetweave {

// Records mesh (vertices, faces, box), the parameters and the caller's code
// at param.captureFile; a file that cannot be created is logged, not fatal.
void writeCombCapture(const trimesh::TriMesh& mesh, ErrorCode code, const CombParam& param);

} // namespace facetweave
