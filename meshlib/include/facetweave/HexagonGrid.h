#pragma once
// Laying out the hexagon grid, linking each cell edge to the cell across it,
// and deciding which shared walls can take a round hole.

#include "facetweave/HexaPolygons.h"

namespace facetweave {

// Cells row by row; cell number = row * columns + column. Fewer than one row,
// no columns, or a wall so wide that no cell is left give no cells.
HexaPolygons GenerateHexagonsGridArray(const HexagonArrayParam& param);

// Fills the maps of complete cells, sizes missing neighbour records to the
// points, links edges to the cells across them, merges the spans of linked
// walls and marks the walls a hole fits into.
void GenerateHexagonNeighbors(HexaPolygons& cells, const ColumnarHoleParam& param);

// Direction 0..5 from cube coordinates a to b, or -1 when not adjacent.
int neighborDirection(const trimesh::ivec3& a, const trimesh::ivec3& b);

// The vertical layout of the holes of a cell set of circumradius `radius`.
struct HoleLayout {
    float W = 0.0f;  // hole radius
    float P = 0.0f;  // pitch
    float z0 = 0.0f; // centre of hole 0
    float T0 = 0.0f; // top of hole 0
    float H = 0.0f;  // half pitch

    HoleLayout(float radius, const ColumnarHoleParam& param);
    float centre(int k) const { return z0 + float(k) * P; }
};

enum class WallHoleFit { None, Low, Periodic };

// Whether a hole fits the wall span [lo, hi], and how: hole 0 from below, or
// the hole nearest to the span's middle. Shared by the neighbour finder and
// the column builder so that their decisions cannot differ.
WallHoleFit wallHoleFit(float lo, float hi, const HoleLayout& layout);

} // namespace facetweave
