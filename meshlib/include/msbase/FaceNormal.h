#pragma once

#include "trimesh/TriMesh.h"

#include <vector>

namespace msbase {

// (p1 - p0) x (p2 - p0) of the face, optionally of unit length (a
// degenerate face gives (0, 0, 1)). Bad input: (0, 0, 0) and a warning.
trimesh::Vec<3, float> getFaceNormal(trimesh::TriMesh* mesh, int face, bool normalize);

// Unit normals of all faces and, when `areas` is given, their areas.
void getFaceNormal(trimesh::TriMesh* mesh, std::vector<trimesh::Vec<3, float>>& normals,
                   std::vector<float>* areas = nullptr);

} // namespace msbase
