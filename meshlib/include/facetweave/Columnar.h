#pragma once
// Closed columns from closed outlines lying in 3D: each outline gets a bottom
// cap on its own points, a top cap raised along +z and side walls.

#include <cstdint>
#include <vector>

#include "trimesh/TriMesh.h"
#include "trimesh/Vec.h"

namespace facetweave {

struct ColumnarParam {
    std::int32_t reserved = 0; // carried for the caller
    float columnHeight = 1.0f; // model units, used when no per-point heights are given
};

// One new mesh (the caller owns it) holding a column per loop: a
// counter-clockwise loop with positive heights gives a closed column whose
// faces point outwards. heights, when given, holds one height per point of
// each loop. Loops of fewer than 3 points add their vertices and no faces.
// Throws std::out_of_range ("invalid vector subscript") when heights lack a
// list for a loop or a list is shorter than its loop.
trimesh::TriMesh* generateColumnar(const std::vector<std::vector<trimesh::vec3>>& outlines,
                                   const ColumnarParam& param,
                                   const std::vector<std::vector<float>>* heights);

} // namespace facetweave
